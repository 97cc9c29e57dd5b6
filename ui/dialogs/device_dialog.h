// DeviceDialog: what every dialog of the viewer shares. It fills the device screen, carries its
// title line (also its window title) with the separator under it and the banner at the bottom,
// places its controls in dialog units, finds them by id, and takes Enter as its OK command
// wherever the focus is and Escape as cancel.
#pragma once

#include "platform/message_window.h"

#include <QFont>
#include <QString>

#include <map>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace tarn::ui {

// The bitmaps every dialog shows: the separator under the title line, the banner at the bottom.
inline constexpr int kSeparatorBitmap = 211;
inline constexpr int kBannerBitmap = 202;

class DeviceDialog : public platform::MessageWindow {
public:
    DeviceDialog(QWidget* parent, const QString& title);
    ~DeviceDialog() override;

    // The control with this id, or null.
    QWidget* Item(int id) const;
    QLabel* TitleLine() const { return title_; }
    QLabel* Banner() const { return banner_; }

    // The font of the dialogs' controls.
    static QFont DialogFont();

protected:
    // Runs once before the dialog is first shown, after it was made a full-screen form.
    virtual void OnInitDialog() {}

    // Controls at a rectangle in dialog units; id 0 means none. Hidden ones are made hidden.
    QLabel* AddStatic(int id, const QString& text, int x, int y, int width, int height,
                      Qt::Alignment align = Qt::AlignLeft | Qt::AlignTop);
    QLineEdit* AddEdit(int id, int x, int y, int width, int height);
    // Push buttons, check boxes and radio buttons send their id as a command when tapped.
    QPushButton* AddButton(int id, const QString& text, int x, int y, int width, int height);
    QCheckBox* AddCheckBox(int id, const QString& text, int x, int y, int width, int height);
    QRadioButton* AddRadioButton(int id, const QString& text, int x, int y, int width,
                                 int height);
    // A bitmap at its own size, its top left corner at (x, y) in dialog units.
    QLabel* AddBitmap(int bitmapId, int x, int y);

    // Focus into the edit with its whole text selected and the caret in view.
    static void FocusAndSelect(QLineEdit* edit);

    void keyPressEvent(QKeyEvent* e) override;

private:
    void Register(int id, QWidget* widget);

    QLabel* title_ = nullptr;
    QLabel* banner_ = nullptr;
    std::map<int, QWidget*> items_;  // owned by Qt's parent chain
};

}  // namespace tarn::ui
