// WindowPicture: what the live connection's receive thread writes for the main window, with one
// owner: the picture buffers and their header, the draw mode (this window or the full view's
// display memory), the count of presented pictures and the repaint throttle. The receive thread
// presents under the frame lock and posts one repaint request at a time; the window thread
// applies it, copies and clears the picture under the same lock.
#pragma once

#include "platform/bitmap_info.h"

#include <QRect>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tarn::platform {
class MessageWindow;
}
namespace tarn::video {
class FrameDecoder;
class FramePath;
}

namespace tarn::ui {

class FullScreenView;
class ImageObject;

// The picture: 214 x 160 at (32, 0); the buffers hold 320 x 240 x 3 bytes.
inline constexpr int kPictureX = 32;
inline constexpr int kPictureY = 0;
inline constexpr int kPictureWidth = 214;
inline constexpr int kPictureHeight = 160;
inline constexpr int kPictureBufferWidth = 224;  // pixels a row of the converted picture
inline constexpr int kPictureStride = kPictureBufferWidth * 3;
inline constexpr size_t kPictureBufferSize = 230400;

// Draw modes: the picture in this window, or straight into display memory in the full view.
inline constexpr int kDrawModeWindow = 9;
inline constexpr int kDrawModeFullView = 4;

// The window-private message a presented picture posts (no parameters).
inline constexpr uint32_t kMsgPictureReady = 0x0600;

class WindowPicture {
public:
    // The window is where repaint requests are posted and what is repainted; the frame path's
    // lock guards everything here that both threads touch.
    WindowPicture(platform::MessageWindow& window, video::FramePath& path);

    // Receive thread, under the frame lock: converts the decoded picture into the buffer (draw
    // mode 9) or has the view draw it into display memory (draw mode 4); a size the mode cannot
    // show is dropped. Allocates nothing.
    void Present(const video::FrameDecoder& decoder, int width, int height, FullScreenView* view);

    // Window thread, for kMsgPictureReady: repaints the picture area, at most at the screen's
    // refresh rate.
    void Apply();
    // Clears the picture (black); the next paint shows it.
    void Clear();
    // Hands the picture to the image object for the paint (which takes its own copy).
    void CopyTo(ImageObject& image);
    // The buffer's first 160 rows (672 bytes each).
    std::vector<uint8_t> Copy();
    // The width the picture header gives the paint (214 until the first picture, then 224).
    int HeaderWidth();
    // At teardown, after the receive thread has left: no repaint any more, buffers freed.
    void Release();

    int DrawMode() const { return drawMode_.load(); }
    void SetDrawMode(int mode) { drawMode_.store(mode); }
    int Presented() const { return presented_.load(); }
    void ResetPresented() { presented_.store(0); }
    // Pictures presented since the window was made (never reset; any thread).
    int64_t Total() const { return total_.load(std::memory_order_relaxed); }

private:
    platform::MessageWindow& window_;
    video::FramePath& path_;
    std::atomic<int> drawMode_{kDrawModeWindow};
    std::vector<uint8_t> buffer_;   // under the frame lock
    std::vector<uint8_t> scratch_;  // the 24-bit conversion's target, under the frame lock
    platform::BitmapInfo header_;   // under the frame lock
    std::atomic<int> presented_{0};
    std::atomic<int64_t> total_{0};
    std::atomic<bool> repaintPosted_{false};
    QTimer repaintTimer_;  // a repaint held back to the screen's refresh
    std::chrono::steady_clock::time_point lastRepaint_;
    bool released_ = false;
};

}  // namespace tarn::ui
