// PictureButton: an on-screen button drawn entirely from three bitmaps, one per state, that
// reports a completed tap to its parent window with a message of its own (first parameter the
// kind, second the state after the tap). A Toggle button flips between Normal and Pressed with
// each tap; a Push button is Pressed while held. Sliding the pen off a held button shows the other
// state and a release outside posts nothing; a Disabled button takes no taps.
#pragma once

#include "platform/message_window.h"

#include <QPixmap>
#include <QWidget>

#include <array>
#include <cstdint>

namespace tarn::ui {

enum class ButtonState : uint32_t { Normal = 1, Pressed = 2, Disabled = 3 };
enum class ButtonKind : uint32_t { Toggle = 1, Push = 2 };

class PictureButton : public QWidget {
public:
    // A visible child of the parent at (x, y) of its client area, the size of the first bitmap,
    // showing the initial state. The bitmaps are loaded by number; 0 loads none, and a state
    // without a bitmap shows nothing.
    PictureButton(platform::MessageWindow* parent, int firstBitmap, int secondBitmap,
                  int thirdBitmap, int x, int y, uint32_t message, ButtonKind kind,
                  ButtonState initialState);
    ~PictureButton() override;

    // Stores the state, shows its bitmap and repaints at once. Never posts the message.
    void SetState(ButtonState state);

    ButtonState State() const { return state_; }
    ButtonKind Kind() const { return kind_; }
    uint32_t Message() const { return message_; }
    bool IsTracking() const { return tracking_; }

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    void PenDown();
    void Flip();

    int width_ = 0;
    int height_ = 0;
    ButtonState state_ = ButtonState::Normal;
    ButtonKind kind_ = ButtonKind::Push;
    uint32_t message_ = 0;
    bool tracking_ = false;  // the pen went down on the button and has not come up
    bool inside_ = false;    // the pen is over the button while tracking
    platform::MessageWindow* parent_;
    std::array<QPixmap, 3> bitmaps_;  // Normal, Pressed, Disabled
    const QPixmap* current_ = nullptr;
};

}  // namespace tarn::ui
