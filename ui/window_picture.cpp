// WindowPicture: presenting, repainting, copying and clearing the main window's picture.
#include "ui/window_picture.h"

#include "platform/message_window.h"
#include "ui/full_screen_view.h"
#include "ui/image_object.h"
#include "video/colour_convert.h"
#include "video/frame_path.h"

#include <algorithm>
#include <cstring>

namespace tarn::ui {

namespace {

// The least time between two repaints of the picture: a screen's refresh (60 a second).
constexpr int64_t kMinRepaintIntervalMs = 16;

const QRect kPictureArea(kPictureX, kPictureY, kPictureWidth, kPictureHeight);

}  // namespace

WindowPicture::WindowPicture(platform::MessageWindow& window, video::FramePath& path)
    : window_(window), path_(path) {
    buffer_.assign(kPictureBufferSize, 0);
    scratch_.assign(kPictureBufferSize, 0);
    header_.bmiHeader.biSize = 40;
    header_.bmiHeader.biWidth = kPictureWidth;
    header_.bmiHeader.biHeight = -kPictureHeight;
    header_.bmiHeader.biPlanes = 1;
    header_.bmiHeader.biBitCount = 24;
    header_.bmiHeader.biCompression = platform::kBiRgb;

    repaintTimer_.setSingleShot(true);
    QObject::connect(&repaintTimer_, &QTimer::timeout, &window_, [this] {
        if (released_)
            return;
        lastRepaint_ = std::chrono::steady_clock::now();
        repaintPosted_ = false;
        window_.update(kPictureArea);
    });
}

// Under the frame lock, on the receive thread.
void WindowPicture::Present(const video::FrameDecoder& decoder, int width, int height,
                            FullScreenView* view) {
    const int mode = drawMode_.load();
    if (mode == kDrawModeFullView) {
        // Straight into display memory, turned; the view replaces the job's output.
        if (!view || width != kFullViewPictureWidth || height != kFullViewPictureHeight ||
            buffer_.empty()) {
            return;
        }
        // The view checks the decoder's planes as the window's own drawing does below.
        view->DrawDecoded(decoder);
        presented_.fetch_add(1);
        total_.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    if (mode != kDrawModeWindow || width != kPictureWidth || height != kPictureHeight ||
        decoder.Height() < kPictureHeight || decoder.LumaStride() < kPictureBufferWidth ||
        buffer_.empty()) {
        return;
    }
    video::ConvertToBgr24(video::MakeConvertJob(decoder, kPictureBufferWidth, kPictureHeight,
                                                scratch_.data(), kPictureStride));
    header_.bmiHeader.biWidth = kPictureBufferWidth;
    // All 214 columns of every row.
    for (int row = 0; row < kPictureHeight; ++row) {
        const size_t at = static_cast<size_t>(row) * kPictureStride;
        std::memcpy(buffer_.data() + at, scratch_.data() + at, kPictureWidth * 3);
    }
    presented_.fetch_add(1);
    total_.fetch_add(1, std::memory_order_relaxed);
    // One repaint request at a time: frames faster than the window paints add none.
    if (!repaintPosted_.exchange(true))
        window_.Post(kMsgPictureReady, 0, 0);
}

void WindowPicture::Apply() {
    // The request stays marked while a repaint is held back, so that the receive thread does not
    // post (and wake this thread) for every picture in between.
    if (released_ || repaintTimer_.isActive())
        return;
    // A screen shows at most its refresh rate: a stream faster than that is painted at that rate,
    // with its newest picture, instead of spending the window thread on pictures nobody sees.
    const auto now = std::chrono::steady_clock::now();
    const auto since = std::chrono::duration_cast<std::chrono::milliseconds>(now - lastRepaint_);
    if (since.count() >= kMinRepaintIntervalMs) {
        lastRepaint_ = now;
        repaintPosted_ = false;
        window_.update(kPictureArea);
    } else {
        repaintTimer_.start(static_cast<int>(kMinRepaintIntervalMs - since.count()));
    }
}

void WindowPicture::Clear() {
    const auto lock = path_.LockAheadOfFrames();
    if (!buffer_.empty())
        std::memset(buffer_.data(), 0, buffer_.size());
}

void WindowPicture::CopyTo(ImageObject& image) {
    const auto lock = path_.LockAheadOfFrames();
    if (!buffer_.empty())
        image.Create(header_, buffer_);
}

std::vector<uint8_t> WindowPicture::Copy() {
    const auto lock = path_.LockAheadOfFrames();
    const size_t n = std::min<size_t>(buffer_.size(), size_t{kPictureStride} * kPictureHeight);
    return std::vector<uint8_t>(buffer_.begin(), buffer_.begin() + static_cast<ptrdiff_t>(n));
}

int WindowPicture::HeaderWidth() {
    const auto lock = path_.LockAheadOfFrames();
    return header_.bmiHeader.biWidth;
}

void WindowPicture::Release() {
    released_ = true;
    repaintTimer_.stop();
    const auto lock = path_.LockAheadOfFrames();
    buffer_.clear();
    buffer_.shrink_to_fit();
    scratch_.clear();
    scratch_.shrink_to_fit();
}

}  // namespace tarn::ui
