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
#include "video/frame_decoder.h"
#include "video/frame_path.h"

#include <QThread>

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

}  // namespace

FullScreenView::FullScreenView(int32_t camera, platform::MessageWindow* mainWindow,
                               session::RequestSender* sender, platform::DirectDisplay& display)
    : mainWindow_(mainWindow),
      sender_(sender),
      display_(display),
      keys_(platform::DefaultKeys(platform::kNormalKeys)),
      videoMask_(static_cast<size_t>(kFullViewPictureWidth) * kFullViewPictureHeight, 1),
      camera_(camera),
      tick_(&platform::GetTickCount),
      mover_(sender, session::TurnedKeyMap(keys_, 1)) {
    for (int y = 0; y < kMaskRows; ++y)
        std::fill_n(videoMask_.begin() + y * kFullViewPictureWidth + kMaskFirstColumn,
                    kFullViewPictureWidth - kMaskFirstColumn, uint8_t{0});
    videoTileMarks_.resize(
        static_cast<size_t>(video::MaskTileCount(kFullViewPictureWidth, kFullViewPictureHeight)));
    video::MarkMaskTiles(videoMask_.data(), kFullViewPictureWidth, kFullViewPictureHeight,
                         videoTileMarks_.data());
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
        // A view left with camera control on, a key held or a strip pressed starts afresh.
        std::lock_guard guard(stateLock_);
        steppingEnabled_ = true;
        ptzOn_ = false;
        ptzZonePressed_ = false;
        ptzCommitted_ = false;
        closeArmed_ = false;
        closeShownPressed_ = false;
        nextPressed_ = false;
        previousPressed_ = false;
        penDown_ = false;
        controlOffPending_ = false;
    }
    mover_.Reset();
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
    ApplyControlOff();
    ReleaseHeldKeys();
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
    ApplyControlOff();
    ReleaseHeldKeys();
}

void FullScreenView::Post(uint32_t message, uintptr_t wParam) {
    if (mainWindow_)
        mainWindow_->Post(message, wParam, 0);
}

// --- Drawing -------------------------------------------------------------------------------

bool FullScreenView::Drawable(const platform::DisplayRecord& r) {
    // The strips lie in rows 0 to 63 and the taps are tested on t = 319 - y: on any other size
    // the picture, the strips and the zones would not line up.
    return r.cBPP == 16 && r.cxWidth == static_cast<uint32_t>(kFullViewPictureHeight) &&
           r.cyHeight == static_cast<uint32_t>(kFullViewPictureWidth);
}

void FullScreenView::DrawDecoded(const video::FrameDecoder& decoder) {
    if (decoder.Height() < kFullViewPictureHeight || decoder.LumaStride() < kFullViewPictureWidth ||
        decoder.ChromaStride() < kFullViewPictureWidth / 2)
        return;
    DrawPicture(video::MakeConvertJob(decoder, kFullViewPictureWidth, kFullViewPictureHeight,
                                      nullptr, 0));
}

void FullScreenView::DrawPicture(video::ConvertJob job) {
    // The mask is made for this size; any other picture would be read past it. Planes whose rows
    // are narrower than the picture belong to a decoder set up for another size.
    if (job.width != kFullViewPictureWidth || job.height != kFullViewPictureHeight ||
        job.lumaStride < kFullViewPictureWidth || job.chromaStride < kFullViewPictureWidth / 2 ||
        !job.y || !job.cb || !job.cr)
        return;
    // Read before the display is locked: the window thread never waits for the display while
    // it holds the state.
    const std::array<int, 2> ids = StripBitmaps();
    uint8_t* memory = display_.BeginDraw();
    if (!memory)
        return;
    const platform::DisplayRecord record = display_.Properties();
    if (Drawable(record)) {
        job.output = memory;
        job.outputStride = record.cbxPitch;
        job.mask = videoMask_.data();
        job.tileMarks = videoTileMarks_.data();
        video::ConvertToRgb565Turned(job, record.cbxPitch, record.cbyPitch,
                                     static_cast<int>(record.cyHeight));
        DrawStrips(memory, record, ids);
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
    bool wasOn;
    {
        std::lock_guard guard(stateLock_);
        ptzCapable_ = capable;
        ptzZonePressed_ = false;
        wasOn = ptzOn_;
        ptzOn_ = false;
        if (wasOn) {
            // Off for good: the next tap in the zone switches it on again with a new session,
            // instead of ending the old one.
            ptzCommitted_ = false;
            controlOffPending_ = true;
        }
    }
    if (!wasOn)
        return;
    if (QThread::currentThread() == windowThread_.thread())
        ApplyControlOff();
    else
        QMetaObject::invokeMethod(&windowThread_, [this] { ApplyControlOff(); },
                                  Qt::QueuedConnection);
}

void FullScreenView::ApplyControlOff() {
    {
        std::lock_guard guard(stateLock_);
        if (!controlOffPending_)
            return;
        controlOffPending_ = false;
    }
    // The keys drove the camera until now: each held key stops its movement as its key-up
    // would, then the session ends.
    mover_.ReleaseAll(true);
    mover_.EndSession();
}

void FullScreenView::MarkPtzCapable(bool capable) {
    std::lock_guard guard(stateLock_);
    ptzCapable_ = capable;
}

int32_t FullScreenView::SessionId() const {
    return mover_.Session();
}

void FullScreenView::SetSessionId(int32_t sessionId) {
    mover_.SetSession(sessionId);
}

void FullScreenView::SetOrientation(int32_t orientation) {
    mover_.SetKeyMap(session::TurnedKeyMap(keys_, orientation));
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
// On the window thread, outside the state lock: a send may wait for a slow unit.

void FullScreenView::EndCameraControl() {
    ApplyControlOff();
    mover_.EndSession();
}

void FullScreenView::BeginCameraControl() {
    if (mover_.Session() == 0 && sender_)
        sender_->BeginControlSession(Camera());
}

void FullScreenView::ReleaseHeldKeys() {
    bool on;
    {
        std::lock_guard guard(stateLock_);
        on = ptzOn_;
    }
    mover_.ReleaseAll(on);
}

// --- Taps ----------------------------------------------------------------------------------

void FullScreenView::OnTapDown(int x, int y) {
    ApplyControlOff();
    Control control;
    {
        std::lock_guard guard(stateLock_);
        control = TapDownLocked(x, y);
    }
    if (control == Control::Begin)
        BeginCameraControl();
    else if (control == Control::End)
        EndCameraControl();
}

FullScreenView::Control FullScreenView::TapDownLocked(int x, int y) {
    penDown_ = true;
    platform::Trace("x:%d y: %d\n", 319 - y, x);

    const uint32_t now = tick_();
    const uint32_t sinceLast = now - lastTapTime_;
    const bool doubleTap = tapSeen_ && sinceLast < kDoubleTapMs;
    lastTapTime_ = now;
    tapSeen_ = true;
    if (doubleTap) {
        platform::Trace("Down - Dbl %d\n", static_cast<int>(sinceLast));
        return Control::None;
    }

    Control control = Control::None;
    if (x < kZoneColumns) {
        const int t = 319 - y;
        if (t > kCloseZone) {
            closeArmed_ = true;
            closeShownPressed_ = true;
        } else if (ptzCapable_ && t > kCameraControlZone) {
            ptzZonePressed_ = true;
            ptzOn_ = !ptzCommitted_;
            control = ptzOn_ ? Control::Begin : Control::End;
        } else if (t > kNextZone) {
            if (steppingEnabled_)
                nextPressed_ = true;
        } else if (t > kPreviousZone && steppingEnabled_) {
            previousPressed_ = true;
        }
    }
    platform::Trace("Down\n");
    return control;
}

void FullScreenView::StepNextLocked() {
    nextPressed_ = false;
    Post(WM_USER_FULLVIEW_CHANGE_CAMERA, kStepNextCamera);
    platform::Trace("Sent WM_USER_FULLVIEW_CHANGE_CAMERA\n");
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
                // Without camera control these rows are next camera's, for the lift as for
                // the press: the step is made and the strip let go.
                if (!ptzCapable_ && nextPressed_)
                    StepNextLocked();
            }
        } else if (t > kNextZone && nextPressed_) {
            StepNextLocked();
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
// pan and left and right tilt. The mover keeps the keys held and what they started.

void FullScreenView::OnKeyDown(uint16_t vk) {
    ApplyControlOff();
    bool on;
    {
        std::lock_guard guard(stateLock_);
        on = ptzOn_;
    }
    mover_.Press(vk, on);
}

void FullScreenView::OnKeyUp(uint16_t vk) {
    ApplyControlOff();
    bool on;
    {
        std::lock_guard guard(stateLock_);
        on = ptzOn_;
    }
    mover_.Release(vk, on);
}

}  // namespace tarn::ui
