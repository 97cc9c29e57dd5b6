// DirectDisplay: the display memory of the device screen, 240 x 320 pixels of 16 bits (5-6-5),
// that the full-screen view writes straight into, from the live connection's receive thread.
// BeginDraw hands out the memory and its pitches, EndDraw has the window that shows the memory
// (a DisplaySurface) repaint itself on the window thread. Key input opens and closes with it.
#pragma once

#include "platform/display_record.h"
#include "platform/message_window.h"

#include <QEvent>
#include <QImage>

#include <atomic>
#include <cstdint>
#include <mutex>

class QPainter;

namespace tarn::platform {

class DisplaySurface;

// Open flag: the program takes the whole screen.
inline constexpr uint32_t kGxFullScreen = 0x01;

class DirectDisplay {
public:
    DirectDisplay();
    ~DirectDisplay();

    DirectDisplay(const DirectDisplay&) = delete;
    DirectDisplay& operator=(const DirectDisplay&) = delete;

    // Opens the display for a window with the given flags; fails only where no display can be
    // had (SetAvailable(false)). The memory starts black.
    bool Open(QWidget* window, uint32_t flags);
    void Close();
    bool IsOpen() const;

    // Whether Open can succeed: a device without a usable display refuses it.
    void SetAvailable(bool available);

    // Direct key input: opened and closed with the display by the main window.
    bool OpenInput();
    void CloseInput();
    bool IsInputOpen() const;

    // The display's size, pitches, depth and format; all zero while the display is not open.
    DisplayRecord Properties() const;

    // The first byte of the display memory (the top left pixel), or nullptr when the display
    // cannot be drawn now (not open, or suspended). A non-null BeginDraw keeps the memory to the
    // calling thread until EndDraw on the same thread; drawing in between needs no other lock.
    uint8_t* BeginDraw();
    void EndDraw();

    // While suspended (the program is not in front), BeginDraw gives nothing.
    void Suspend();
    void Resume();

    // Draws the memory into a painter at (0, 0): the window thread's side of the display.
    void PaintTo(QPainter& painter) const;

    // A copy of the memory, for checks and screenshots.
    QImage Snapshot() const;

private:
    friend class DisplaySurface;
    void Attach(DisplaySurface* surface);
    void Detach(DisplaySurface* surface);

    // The memory, the flags and the surface. Re-entrant: a draw pass may read the properties.
    mutable std::recursive_mutex lock_;
    QImage memory_;
    bool open_ = false;
    bool available_ = true;
    bool suspended_ = false;
    bool inputOpen_ = false;
    DisplaySurface* surface_ = nullptr;
    // One repaint request at a time: frames that come faster than the window paints add none.
    std::atomic<bool> repaintPosted_{false};
};

// The window that shows the display memory: it covers the device screen, paints the memory and
// repaints after every EndDraw. Its message table takes the pen, keys and activation as any
// MessageWindow's. The display must outlive the surface.
class DisplaySurface : public MessageWindow {
public:
    explicit DisplaySurface(DirectDisplay& display, QWidget* parent = nullptr,
                            Qt::WindowFlags flags = {});
    ~DisplaySurface() override;

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    friend class DirectDisplay;
    static QEvent::Type ChangedEventType();

    DirectDisplay& display_;
};

}  // namespace tarn::platform
