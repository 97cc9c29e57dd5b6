// The full-screen view: turned drawing into display memory, the control strips, taps, keys and
// activation.
#include "ui/full_screen_view.h"

#include "platform/bitmaps.h"
#include "platform/device_screen.h"
#include "platform/keys.h"
#include "platform/message_window.h"
#include "platform/shell.h"
#include "platform/tick.h"
#include "platform/trace.h"
#include "platform/window_messages.h"
#include "session/request_sender.h"

#include <algorithm>
#include <cstring>

namespace tarn::ui {

namespace {

constexpr int kStripWidth = 32;   // bitmap columns, running up the screen
constexpr int kStripHeight = 16;  // bitmap rows, running across the screen from the left edge
constexpr int kStrip2BaseRow = 32;

// Taps: the strips' zones along the left edge, tested on t = 319 - y with x < 16.
constexpr int kZoneColumns = 16;
constexpr int kCloseZone = 304;
constexpr int kCameraControlZone = 288;
constexpr int kNextZone = 272;
constexpr int kPreviousZone = 256;

constexpr uint32_t kDoubleTapMs = 250;
constexpr int32_t kMoveSpeed = 24;
constexpr int32_t kZoomSpeed = 0;

// The strips' bitmaps.
constexpr int kStripIds[10] = {189, 190, 191, 195, 196, 197, 285, 286, 287, 290};

// The mask's zero area: picture rows 0 to 15, columns 256 to 319, which the turn puts on screen
// columns 0 to 15, rows 0 to 63, where the strips lie.
constexpr int kMaskRows = 16;
constexpr int kMaskFirstColumn = 256;

inline uint16_t Rgb565(QRgb c) {
    return static_cast<uint16_t>((qRed(c) & 0xF8) << 8 | (qGreen(c) & 0xFC) << 3 | qBlue(c) >> 3);
}

inline void Store16(uint8_t* p, uint16_t v) {
    std::memcpy(p, &v, 2);
}

// The display this view draws on: 16-bit pixels and room for the turned picture.
bool Drawable(const platform::DisplayRecord& r) {
    return r.cBPP == 16 && r.cxWidth >= static_cast<uint32_t>(kFullViewPictureHeight) &&
           r.cyHeight >= static_cast<uint32_t>(kFullViewPictureWidth);
}

}  // namespace

FullScreenView::FullScreenView(int32_t camera, platform::MessageWindow* mainWindow,
                               session::RequestSender* sender, platform::DirectDisplay& display)
    : mainWindow_(mainWindow),
      sender_(sender),
      display_(display),
      keys_(platform::DefaultKeys(platform::kNormalKeys)),
      videoMask_(static_cast<size_t>(kFullViewPictureWidth) * kFullViewPictureHeight, 1),
      camera_(camera),
      tick_(&platform::GetTickCount) {
    for (int y = 0; y < kMaskRows; ++y)
        std::fill_n(videoMask_.begin() + y * kFullViewPictureWidth + kMaskFirstColumn,
                    kFullViewPictureWidth - kMaskFirstColumn, uint8_t{0});
    // The strips are drawn after every picture: convert their bitmaps once, here.
    for (size_t i = 0; i < strips_.size(); ++i) {
        Strip& strip = strips_[i];
        strip.id = kStripIds[i];
        const QImage image = platform::Bitmaps::Load(strip.id);
        for (int bx = 0; bx < kStripWidth; ++bx)
            for (int by = 0; by < kStripHeight; ++by) {
                const bool inside = bx < image.width() && by < image.height();
                strip.pixels[bx * kStripHeight + by] = inside ? Rgb565(image.pixel(bx, by)) : 0;
            }
    }
    heldKeys_.reserve(8);
}

FullScreenView::~FullScreenView() {
    if (window_)
        Close();
}

// --- The window ----------------------------------------------------------------------------

void FullScreenView::Create() {
    if (window_) {
        platform::Shell::SetForegroundWindow(window_.get());
        return;
    }
    {
        std::lock_guard guard(stateLock_);
        steppingEnabled_ = true;
    }
    window_ = std::make_unique<platform::DisplaySurface>(
        display_, nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    platform::DisplaySurface* w = window_.get();
    w->setWindowTitle(QStringLiteral("Full View"));
    w->setCursor(Qt::BlankCursor);
    w->setFocusPolicy(Qt::StrongFocus);
    using platform::LParamX;
    using platform::LParamY;
    w->OnMessage(platform::kWmLButtonDown,
                 [this](uintptr_t, intptr_t l) { OnTapDown(LParamX(l), LParamY(l)); });
    w->OnMessage(platform::kWmLButtonUp,
                 [this](uintptr_t, intptr_t l) { OnTapUp(LParamX(l), LParamY(l)); });
    w->OnMessage(platform::kWmMouseMove, [](uintptr_t, intptr_t) {});
    w->OnMessage(platform::kWmKeyDown,
                 [this](uintptr_t vk, intptr_t) { OnKeyDown(static_cast<uint16_t>(vk)); });
    w->OnMessage(platform::kWmKeyUp,
                 [this](uintptr_t vk, intptr_t) { OnKeyUp(static_cast<uint16_t>(vk)); });
    w->OnMessage(platform::kWmActivate,
                 [this](uintptr_t state, intptr_t) { OnActivate(state != platform::kWaInactive); });
    // Enter and Escape are no commands here: the view ends only through its close zone.
    w->OnCommand(platform::kIdOk, [](uint32_t) {});
    w->OnCommand(platform::kIdCancel, [](uint32_t) {});
    platform::DeviceScreen::Place(w);
    w->show();
    platform::Shell::SetForegroundWindow(w);
}

void FullScreenView::Close() {
    {
        std::lock_guard guard(stateLock_);
        ReleaseHeldKeysLocked();
    }
    platform::Shell::FullScreen(window_.get(), platform::kShfsShowAll);
    if (window_) {
        // Hiding first deactivates the window while its handlers can still run.
        window_->hide();
        window_.reset();
    }
}

void FullScreenView::OnActivate(bool active) {
    if (active) {
        platform::Shell::SetForegroundWindow(window_.get());
        platform::Shell::FullScreen(window_.get(), platform::kShfsHideAll);
        return;
    }
    platform::Shell::FullScreen(window_.get(), platform::kShfsShowAll);
    // The key-ups may now go to another window: a held key must not leave the camera moving.
    std::lock_guard guard(stateLock_);
    ReleaseHeldKeysLocked();
}

void FullScreenView::Post(uint32_t message, uintptr_t wParam) {
    if (mainWindow_)
        mainWindow_->Post(message, wParam, 0);
}

// --- Drawing -------------------------------------------------------------------------------

void FullScreenView::DrawPicture(video::ConvertJob job) {
    // The mask is made for this size; any other picture would be read past it.
    if (job.width != kFullViewPictureWidth || job.height != kFullViewPictureHeight)
        return;
    uint8_t* memory = display_.BeginDraw();
    if (!memory)
        return;
    const platform::DisplayRecord record = display_.Properties();
    if (Drawable(record)) {
        job.output = memory;
        job.outputStride = record.cbxPitch;
        job.mask = videoMask_.data();
        video::ConvertToRgb565Turned(job, record.cbxPitch, record.cbyPitch,
                                     static_cast<int>(record.cyHeight));
        DrawStrips(memory, record, StripBitmaps());
    }
    display_.EndDraw();
}

void FullScreenView::Blank(bool clearStates) {
    uint8_t* memory = display_.BeginDraw();
    if (!memory)
        return;
    const platform::DisplayRecord r = display_.Properties();
    const int width = static_cast<int>(r.cxWidth);
    const int height = static_cast<int>(r.cyHeight);
    if (r.cBPP == 16 || r.cBPP == 8) {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                uint8_t* p = memory + static_cast<ptrdiff_t>(x) * r.cbxPitch +
                             static_cast<ptrdiff_t>(y) * r.cbyPitch;
                if (r.cBPP == 16)
                    Store16(p, 0);
                else
                    *p = 0;
            }
    }
    std::array<int, 2> ids;
    {
        std::lock_guard guard(stateLock_);
        if (clearStates) {
            ptzCapable_ = false;
            steppingEnabled_ = false;
        }
        ids = StripBitmapsLocked();
    }
    if (r.cBPP == 16)
        DrawStrips(memory, r, ids);
    display_.EndDraw();
}

const FullScreenView::Strip* FullScreenView::FindStrip(int id) const {
    for (const Strip& strip : strips_)
        if (strip.id == id)
            return &strip;
    return nullptr;
}

void FullScreenView::DrawStrips(uint8_t* memory, const platform::DisplayRecord& r,
                                std::array<int, 2> ids) const {
    if (r.cxWidth < static_cast<uint32_t>(kStripHeight) ||
        r.cyHeight < static_cast<uint32_t>(kStrip2BaseRow + kStripWidth))
        return;
    const int baseRows[2] = {0, kStrip2BaseRow};
    for (int s = 0; s < 2; ++s) {
        const Strip* strip = FindStrip(ids[s]);
        if (!strip)
            continue;
        // Bitmap column bx runs up the screen from the strip's last row; bitmap row by runs
        // across it from the left edge.
        for (int bx = 0; bx < kStripWidth; ++bx) {
            uint8_t* column =
                memory + static_cast<ptrdiff_t>(baseRows[s] + kStripWidth - 1 - bx) * r.cbyPitch;
            const uint16_t* source = &strip->pixels[bx * kStripHeight];
            for (int by = 0; by < kStripHeight; ++by)
                Store16(column + static_cast<ptrdiff_t>(by) * r.cbxPitch, source[by]);
        }
    }
}

std::array<int, 2> FullScreenView::StripBitmaps() const {
    std::lock_guard guard(stateLock_);
    return StripBitmapsLocked();
}

std::array<int, 2> FullScreenView::StripBitmapsLocked() const {
    int first;
    if (ptzCapable_) {
        if (closeShownPressed_)
            first = ptzOn_ ? 195 : 191;
        else
            first = ptzOn_ ? 190 : 189;
    } else {
        first = closeShownPressed_ ? 197 : 196;
    }
    int second;
    if (nextPressed_)
        second = 286;
    else if (previousPressed_)
        second = 287;
    else
        second = steppingEnabled_ ? 285 : 290;
    return {first, second};
}

// --- State set by the main window ------------------------------------------------------------

void FullScreenView::SetPtzCapable(bool capable) {
    std::lock_guard guard(stateLock_);
    ptzCapable_ = capable;
    ptzZonePressed_ = false;
    ptzOn_ = false;
}

void FullScreenView::MarkPtzCapable(bool capable) {
    std::lock_guard guard(stateLock_);
    ptzCapable_ = capable;
}

int32_t FullScreenView::SessionId() const {
    std::lock_guard guard(stateLock_);
    return sessionId_;
}

void FullScreenView::SetSessionId(int32_t sessionId) {
    std::lock_guard guard(stateLock_);
    sessionId_ = sessionId;
}

void FullScreenView::SetOrientation(int32_t orientation) {
    std::lock_guard guard(stateLock_);
    orientation_ = orientation;
}

void FullScreenView::SetCamera(int32_t camera) {
    std::lock_guard guard(stateLock_);
    camera_ = camera;
}

int32_t FullScreenView::Camera() const {
    std::lock_guard guard(stateLock_);
    return camera_;
}

bool FullScreenView::PtzCapable() const {
    std::lock_guard guard(stateLock_);
    return ptzCapable_;
}

bool FullScreenView::PtzOn() const {
    std::lock_guard guard(stateLock_);
    return ptzOn_;
}

bool FullScreenView::SteppingEnabled() const {
    std::lock_guard guard(stateLock_);
    return steppingEnabled_;
}

// --- Camera control ------------------------------------------------------------------------
// Requests are sent with the state lock held: a send is one whole envelope under the transport's
// own send lock, which is never held while waiting for this one.

void FullScreenView::EndCameraControl() {
    std::lock_guard guard(stateLock_);
    EndCameraControlLocked();
}

void FullScreenView::BeginCameraControlLocked() {
    if (sessionId_ == 0 && sender_)
        sender_->BeginControlSession(camera_);
}

void FullScreenView::EndCameraControlLocked() {
    if (sessionId_ == 0 || !sender_)
        return;
    if (panning_) {
        sender_->Move(sessionId_, session::kPanRight, false, kMoveSpeed);
        sender_->Move(sessionId_, session::kPanLeft, false, kMoveSpeed);
        panning_ = false;
    }
    if (tilting_) {
        sender_->Move(sessionId_, session::kTiltUp, false, kMoveSpeed);
        sender_->Move(sessionId_, session::kTiltDown, false, kMoveSpeed);
        tilting_ = false;
    }
    sender_->Move(sessionId_, session::kZoomIn, false, kZoomSpeed);
    sender_->Move(sessionId_, session::kZoomOut, false, kZoomSpeed);
    sender_->EndControlSession(sessionId_);
    sessionId_ = 0;
}

// --- Taps ----------------------------------------------------------------------------------

void FullScreenView::OnTapDown(int x, int y) {
    std::lock_guard guard(stateLock_);
    penDown_ = true;
    platform::Trace("x:%d y: %d\n", 319 - y, x);

    const uint32_t now = tick_();
    const uint32_t sinceLast = now - lastTapTime_;
    const bool doubleTap = tapSeen_ && sinceLast < kDoubleTapMs;
    lastTapTime_ = now;
    tapSeen_ = true;
    if (doubleTap) {
        platform::Trace("Down - Dbl %d\n", static_cast<int>(sinceLast));
        return;
    }

    if (x < kZoneColumns) {
        const int t = 319 - y;
        if (t > kCloseZone) {
            closeArmed_ = true;
            closeShownPressed_ = true;
        } else if (ptzCapable_ && t > kCameraControlZone) {
            ptzZonePressed_ = true;
            ptzOn_ = !ptzCommitted_;
            if (ptzOn_)
                BeginCameraControlLocked();
            else
                EndCameraControlLocked();
        } else if (t > kNextZone) {
            if (steppingEnabled_)
                nextPressed_ = true;
        } else if (t > kPreviousZone && steppingEnabled_) {
            previousPressed_ = true;
        }
    }
    platform::Trace("Down\n");
}

void FullScreenView::OnTapUp(int x, int y) {
    std::lock_guard guard(stateLock_);
    if (!penDown_)
        return;
    if (x < kZoneColumns) {
        const int t = 319 - y;
        if (t > kCloseZone) {
            if (closeArmed_) {
                closeArmed_ = false;
                closeShownPressed_ = false;
                ptzZonePressed_ = false;
                ptzCommitted_ = false;
                ptzCapable_ = false;
                Post(WM_USER_CLOSE_FULLVIEW, 0);
                platform::Trace("Sent WM_USER_CLOSE_FULLVIEW\n");
            } else {
                ptzZonePressed_ = false;
            }
        } else if (t > kCameraControlZone) {
            if (ptzZonePressed_) {
                ptzZonePressed_ = false;
                ptzCommitted_ = ptzOn_;
            } else {
                closeShownPressed_ = false;
            }
        } else if (t > kNextZone && nextPressed_) {
            nextPressed_ = false;
            Post(WM_USER_FULLVIEW_CHANGE_CAMERA, kStepNextCamera);
            platform::Trace("Sent WM_USER_FULLVIEW_CHANGE_CAMERA\n");
        } else if (t > kPreviousZone && previousPressed_) {
            previousPressed_ = false;
            Post(WM_USER_FULLVIEW_CHANGE_CAMERA, kStepPreviousCamera);
            platform::Trace("Sent WM_USER_FULLVIEW_CHANGE_CAMERA\n");
        }
    }
    penDown_ = false;
}

// --- Keys ----------------------------------------------------------------------------------
// Turned with the picture (orientation 1): the picture's up is the screen's left, so up and down
// pan and left and right tilt.

void FullScreenView::OnKeyDown(uint16_t vk) {
    std::lock_guard guard(stateLock_);
    const bool known = vk == keys_.vkUp.vkCode || vk == keys_.vkDown.vkCode ||
                       vk == keys_.vkLeft.vkCode || vk == keys_.vkRight.vkCode ||
                       vk == keys_.vkA.vkCode || vk == keys_.vkB.vkCode;
    if (!known)
        return;
    if (std::find(heldKeys_.begin(), heldKeys_.end(), vk) == heldKeys_.end())
        heldKeys_.push_back(vk);
    if (!ptzOn_ || !sender_)
        return;
    const bool turned = orientation_ == 1;
    if (vk == keys_.vkUp.vkCode || vk == keys_.vkDown.vkCode) {
        if (!panning_) {
            panning_ = true;
            const bool up = vk == keys_.vkUp.vkCode;
            sender_->Move(sessionId_, up == turned ? session::kPanRight : session::kPanLeft, true,
                          kMoveSpeed);
        }
    } else if (vk == keys_.vkLeft.vkCode || vk == keys_.vkRight.vkCode) {
        if (!tilting_) {
            tilting_ = true;
            const bool left = vk == keys_.vkLeft.vkCode;
            sender_->Move(sessionId_, left == turned ? session::kTiltUp : session::kTiltDown, true,
                          kMoveSpeed);
        }
    } else if (vk == keys_.vkA.vkCode) {
        sender_->Move(sessionId_, session::kZoomIn, true, kZoomSpeed);
    } else {
        sender_->Move(sessionId_, session::kZoomOut, true, kZoomSpeed);
    }
}

void FullScreenView::OnKeyUp(uint16_t vk) {
    std::lock_guard guard(stateLock_);
    const auto held = std::find(heldKeys_.begin(), heldKeys_.end(), vk);
    if (held != heldKeys_.end())
        heldKeys_.erase(held);
    KeyUpLocked(vk);
}

void FullScreenView::KeyUpLocked(uint16_t vk) {
    if (!ptzOn_ || !sender_)
        return;
    // The key-up stops what its own key-down would start in the turned orientation, whichever
    // key of the pair started the movement.
    if (vk == keys_.vkUp.vkCode || vk == keys_.vkDown.vkCode) {
        if (panning_) {
            sender_->Move(sessionId_,
                          vk == keys_.vkUp.vkCode ? session::kPanRight : session::kPanLeft, false,
                          kMoveSpeed);
            panning_ = false;
        }
    } else if (vk == keys_.vkLeft.vkCode || vk == keys_.vkRight.vkCode) {
        if (tilting_) {
            sender_->Move(sessionId_,
                          vk == keys_.vkLeft.vkCode ? session::kTiltUp : session::kTiltDown, false,
                          kMoveSpeed);
            tilting_ = false;
        }
    } else if (vk == keys_.vkA.vkCode) {
        sender_->Move(sessionId_, session::kZoomIn, false, kZoomSpeed);
    } else if (vk == keys_.vkB.vkCode) {
        sender_->Move(sessionId_, session::kZoomOut, false, kZoomSpeed);
    }
}

void FullScreenView::ReleaseHeldKeysLocked() {
    for (uint16_t vk : heldKeys_)
        KeyUpLocked(vk);
    heldKeys_.clear();
}

}  // namespace tarn::ui
