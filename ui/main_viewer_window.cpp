// MainViewerWindow: construction and teardown order, the control pad, painting, the receive
// thread's handlers and their window-thread halves, menus, commands, the full view, the dialogs,
// keys and the idle timer.
#include "ui/main_viewer_window.h"

#include "net/tcp_client.h"
#include "platform/bitmaps.h"
#include "platform/codepage.h"
#include "platform/device_screen.h"
#include "platform/keys.h"
#include "platform/message_box.h"
#include "platform/popup_menu.h"
#include "platform/power.h"
#include "platform/trace.h"
#include "session/live_events.h"
#include "session/request_sender.h"
#include "settings/settings_store.h"
#include "ui/dialogs/about_dialog.h"
#include "ui/dialogs/login_dialog.h"
#include "ui/dialogs/setup_dialog.h"
#include "video/colour_convert.h"

#include <QCoreApplication>
#include <QFont>
#include <QFontMetrics>
#include <QPainter>

#include <chrono>
#include <cstring>
#include <thread>

namespace tarn::ui {

namespace {

using platform::ToUtf8;

// Window-private messages from the receive thread.
constexpr uint32_t kMsgPictureReady = 0x0600;
constexpr uint32_t kMsgCameraStatus = 0x0601;        // wParam live generation
constexpr uint32_t kMsgCameraControlEvent = 0x0602;  // wParam generation, lParam kind << 32 | id
constexpr uint32_t kMsgLostConnection = 0x0603;      // wParam generation
constexpr uint32_t kMsgStartSelection = 0x0604;

static_assert(sizeof(intptr_t) >= 8, "a camera-control event travels in one lParam");

// The least time between two repaints of the picture: a screen's refresh (60 a second).
constexpr int64_t kMinRepaintIntervalMs = 16;

// The status line: drawn from (5, 165), clipped to (0, 168)-(144, 183).
constexpr int kStatusX = 5;
constexpr int kStatusY = 165;
const QRect kStatusClip(0, 168, 144, 15);
// What a status change invalidates (with erasing).
const QRect kStatusArea(0, 168, 196, 15);

QString ToQString(const std::u16string& text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

std::u16string FromQString(const QString& text) {
    return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()),
                          static_cast<size_t>(text.size()));
}

// The handshake's wait pumps the window's events, as the platform's wait pumped its messages.
class WindowPump : public session::MessagePump {
public:
    explicit WindowPump(const bool& endRequested) : endRequested_(endRequested) {}
    bool Pump() override {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return !endRequested_;
    }

private:
    const bool& endRequested_;
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Construction, initialisation, teardown

MainViewerWindow::MainViewerWindow(Options options)
    : options_(std::move(options)),
      unitSession_(
          [&] {
              net::TcpClientOptions o;
              o.connectTimeoutMs = options_.connectTimeoutMs;
              return o;
          }(),
          options_.handshakeTimeoutMs) {
    settings_ = options_.settingsPath.empty()
                    ? std::make_unique<settings::SettingsStore>()
                    : std::make_unique<settings::SettingsStore>(options_.settingsPath);
    pictureBuffer_.assign(kPictureBufferSize, 0);
    scratchBuffer_.assign(kPictureBufferSize, 0);
    video::BuildColourTables();
    pictureHeader_.bmiHeader.biSize = 40;
    pictureHeader_.bmiHeader.biWidth = kPictureWidth;
    pictureHeader_.bmiHeader.biHeight = -kPictureHeight;
    pictureHeader_.bmiHeader.biPlanes = 1;
    pictureHeader_.bmiHeader.biBitCount = 24;
    pictureHeader_.bmiHeader.biCompression = platform::kBiRgb;

    setWindowTitle(QStringLiteral("Tarnview"));
    setWindowIcon(QIcon(QPixmap::fromImage(platform::Bitmaps::Load(platform::kAppIconId))));
    setFixedSize(platform::kDeviceScreenWidth, platform::kDeviceScreenHeight);
    setFocusPolicy(Qt::StrongFocus);

    OnMessage(platform::kWmInitDialog, [this](uintptr_t, intptr_t) { InitDialog(); });
    OnMessage(platform::kWmTimer, [this](uintptr_t id, intptr_t) {
        if (id == kIdleTimerId)
            Post(kMsgResetIdleTimer, 0, 0);
    });
    OnMessage(kMsgResetIdleTimer, [](uintptr_t, intptr_t) { platform::Power::ResetIdleTimer(); });
    OnMessage(kMsgIgnored, [](uintptr_t, intptr_t) {});
    // The pen on the window itself does nothing; the buttons take their own taps.
    for (uint32_t pen : {platform::kWmLButtonDown, platform::kWmLButtonUp, platform::kWmMouseMove})
        OnMessage(pen, [](uintptr_t, intptr_t) {});
    OnMessage(platform::kWmKeyDown, [this](uintptr_t vk, intptr_t) {
        if (!fullViewActive_)
            OnKeyDown(static_cast<uint16_t>(vk));
    });
    OnMessage(platform::kWmKeyUp, [this](uintptr_t vk, intptr_t) {
        if (!fullViewActive_)
            OnKeyUp(static_cast<uint16_t>(vk));
    });
    OnMessage(platform::kWmActivate, [this](uintptr_t state, intptr_t) {
        if (state == platform::kWaInactive)
            StopHeldMovements();
    });
    // OK and Cancel end the program; a handshake waiting meanwhile gives up.
    for (uint32_t id : {static_cast<uint32_t>(platform::kIdOk), static_cast<uint32_t>(platform::kIdCancel)}) {
        OnCommand(id, [this](uint32_t command) {
            endRequested_ = true;
            // Behind the full view this window is hidden, and a hidden window's modal run does
            // not end: the view goes first (without restarting the stream, which ends too).
            if (fullViewActive_ && fullView_) {
                const auto lock = framePath_.LockAheadOfFrames();
                fullView_->Close();
                fullView_->EndCameraControl();
                drawMode_ = kDrawModeWindow;
                fullViewActive_ = false;
                show();
            }
            EndDialog(static_cast<int>(command));
        });
    }

    OnMessage(kMsgUnitsButton, [this](uintptr_t, intptr_t) { OpenUnitsMenu(); });
    OnMessage(kMsgCamerasButton, [this](uintptr_t, intptr_t) { OpenCamerasMenu(); });
    OnMessage(kMsgFullViewButton, [this](uintptr_t, intptr_t) { OnFullViewButton(); });
    OnMessage(kMsgSetupButton, [this](uintptr_t, intptr_t) {
        if (!Busy())
            Setup();
    });
    OnMessage(kMsgAboutButton, [this](uintptr_t, intptr_t) {
        if (!Busy())
            RunAboutBox();
    });
    OnMessage(kMsgPtzButton, [this](uintptr_t, intptr_t) { TogglePtzMode(); });
    OnMessage(kMsgNextCameraButton, [this](uintptr_t, intptr_t) { ChangeCamera(+1, true); });
    OnMessage(kMsgPreviousCameraButton, [this](uintptr_t, intptr_t) { ChangeCamera(-1, true); });
    OnMessage(kMsgStopButton, [this](uintptr_t, intptr_t) { StopVideo(); });
    OnCommandRange(kUnitCommandFirst, kUnitCommandLast, [this](uint32_t id) {
        SelectUnit(static_cast<int>(id - kUnitCommandFirst));
    });
    OnCommandRange(kCameraCommandFirst, kCameraCommandLast, [this](uint32_t id) {
        ChangeCamera(static_cast<int>(id - kCameraCommandFirst), false);
    });
    OnMessage(WM_USER_CLOSE_FULLVIEW, [this](uintptr_t, intptr_t) { OnCloseFullView(); });
    OnMessage(WM_USER_FULLVIEW_CHANGE_CAMERA,
              [this](uintptr_t wParam, intptr_t) { OnFullViewChangeCamera(wParam); });

    OnMessage(kMsgPictureReady, [this](uintptr_t, intptr_t) { ApplyPicture(); });
    repaintTimer_.setSingleShot(true);
    QObject::connect(&repaintTimer_, &QTimer::timeout, this, [this] {
        if (teardownDone_)
            return;
        lastPictureRepaint_ = std::chrono::steady_clock::now();
        repaintPosted_ = false;
        update(QRect(kPictureX, kPictureY, kPictureWidth, kPictureHeight));
    });
    OnMessage(kMsgCameraStatus, [this](uintptr_t g, intptr_t) { ApplyCameraStatus(g); });
    OnMessage(kMsgCameraControlEvent,
              [this](uintptr_t g, intptr_t packed) { ApplyCameraControlEvent(g, packed); });
    OnMessage(kMsgLostConnection, [this](uintptr_t g, intptr_t) { ApplyLostConnection(g); });
    OnMessage(kMsgStartSelection, [this](uintptr_t, intptr_t) {
        if (startUnit_ < 0 || !unitsMenu_)
            return;
        SelectUnit(startUnit_);
        if (startCamera_ >= 0 && liveOpen_)
            ChangeCamera(startCamera_, false);
    });
}

MainViewerWindow::~MainViewerWindow() {
    Teardown();
    // Then the status text, the menus, the settings store (which saves the file), the live
    // address, the image object and the unit session, as the members go.
}

void MainViewerWindow::SetStartSelection(int unitPosition, int cameraPosition) {
    startUnit_ = unitPosition;
    startCamera_ = cameraPosition;
}

void MainViewerWindow::InitDialog() {
    platform::DeviceScreen::Place(this);

    // A settings file that could not be read whole is said once, before anything else asks for
    // it (the login compares with what was read).
    if (!settings_->LoadMessage().empty())
        platform::ShowMessageBox(this, settings_->LoadMessage(), u"Tarnview");

    receiver_ = std::make_unique<session::EventReceiver>(this);
    net::TcpClientOptions liveOptions;
    liveOptions.readTimeoutMs = options_.readTimeoutMs;
    liveOptions.connectTimeoutMs = options_.connectTimeoutMs;
    live_ = std::make_unique<net::TcpClient>(receiver_.get(), liveOptions);
    sender_ = std::make_unique<session::RequestSender>(live_.get(), kPictureWidth, kPictureHeight);
    mover_.SetSender(sender_.get());

    if (!display_.Open(this, platform::kGxFullScreen))
        return;  // no buttons, menus, status or timer
    display_.OpenInput();
    displayRecord_ = display_.Properties();
    keys_ = platform::DefaultKeys(platform::kNormalKeys);
    platform::Trace("Display: %u x %u, x pitch %d, y pitch %d, %d bits, format 0x%X",
                    displayRecord_.cxWidth, displayRecord_.cyHeight, displayRecord_.cbxPitch,
                    displayRecord_.cbyPitch, displayRecord_.cBPP, displayRecord_.ffFormat);
    platform::Trace("Gx Opened successfully");

    settings::SecurityInfo security;
    settings_->GetSecurity(security);
    if (security.Type != settings::NoPassword && !RunLoginDialog()) {
        endRequested_ = true;
        EndDialog(platform::kIdCancel);
        return;
    }

    std::u16string authentication;
    settings_->GetAuthenticationText(authentication);
    sender_->SetAuthenticationText(std::move(authentication));

    CreateButtons();
    BuildUnitsMenu(-1);
    SetStatusText(kNoCameraConnected);
    StartIdleTimer();
    initialised_ = true;
    if (startUnit_ >= 0)
        Post(kMsgStartSelection, 0, 0);
}

void MainViewerWindow::CreateButtons() {
    const bool anyUnit = settings_->UnitCount() > 0;
    const struct {
        ButtonId id;
        int first, second, third, x, y;
        uint32_t message;
        ButtonKind kind;
        ButtonState state;
    } pad[] = {
        {kUnitsButton, 203, 206, 214, 0, 0, kMsgUnitsButton, ButtonKind::Push,
         anyUnit ? ButtonState::Normal : ButtonState::Disabled},
        {kCamerasButton, 205, 204, 213, 0, 32, kMsgCamerasButton, ButtonKind::Push, ButtonState::Disabled},
        {kFullViewButton, 155, 154, 217, 0, 64, kMsgFullViewButton, ButtonKind::Push, ButtonState::Disabled},
        {kSetupButton, 133, 141, 0, 0, 96, kMsgSetupButton, ButtonKind::Push, ButtonState::Normal},
        {kAboutButton, 138, 137, 0, 0, 128, kMsgAboutButton, ButtonKind::Push, ButtonState::Normal},
        {kStopButton, 282, 283, 284, 144, 160, kMsgStopButton, ButtonKind::Toggle, ButtonState::Disabled},
        {kPtzButton, 192, 194, 193, 176, 160, kMsgPtzButton, ButtonKind::Toggle, ButtonState::Disabled},
        {kPreviousCameraButton, 281, 281, 289, 208, 160, kMsgPreviousCameraButton, ButtonKind::Toggle,
         ButtonState::Disabled},
        {kNextCameraButton, 280, 280, 288, 224, 160, kMsgNextCameraButton, ButtonKind::Toggle,
         ButtonState::Disabled},
    };
    for (const auto& b : pad) {
        buttons_[b.id] = std::make_unique<PictureButton>(this, b.first, b.second, b.third, b.x, b.y,
                                                         b.message, b.kind, b.state);
    }
}

void MainViewerWindow::StartIdleTimer() {
    const platform::IdleTimeouts t = platform::Power::ReadIdleTimeouts();
    uint32_t chosen = t.battery;
    if (t.external > 0 && t.external < t.battery)
        chosen = t.external;
    else if (t.wakeup > 0 && t.wakeup < t.battery)
        chosen = t.wakeup;
    if (chosen == 0)
        return;
    // Two seconds before the device would suspend (at least a second between resets).
    const uint64_t period = static_cast<uint64_t>(chosen) * 1000;
    SetTimer(kIdleTimerId, static_cast<uint32_t>(period > 3000 ? period - 2000 : 1000));
}

void MainViewerWindow::Teardown() {
    if (teardownDone_)
        return;
    teardownDone_ = true;
    endRequested_ = true;
    display_.CloseInput();
    display_.Close();
    framePath_.SetClosing(true);
    if (sender_) {
        StopPtz();
        StopLiveVideo(currentCamera_.load());
    }
    currentCamera_ = -1;
    // The receive thread leaves before anything it could reach goes: the transport is closed
    // first (closing already stops the frame path from acknowledging).
    if (live_)
        live_->Close();
    {
        // No frame can reach the view any more (closing, and the receive thread has left).
        const auto lock = framePath_.LockAheadOfFrames();
        fullView_.reset();
        fullViewActive_ = false;
    }
    mover_.SetSender(nullptr);
    sender_.reset();
    live_.reset();
    receiver_.reset();
    {
        const auto lock = framePath_.LockAheadOfFrames();
        pictureBuffer_.clear();
        pictureBuffer_.shrink_to_fit();
        scratchBuffer_.clear();
        scratchBuffer_.shrink_to_fit();
    }
    for (auto& b : buttons_)
        b.reset();
    KillTimer(kIdleTimerId);
}

// The advanced login saves the remembered login; a save that fails is said as Setup's are.
bool MainViewerWindow::RunLoginDialog() {
    const uint32_t saves = settings_->SaveAttempts();
    bool passed;
    {
        LoginDialog login(*settings_, this);
        passed = login.RunModal() == platform::kIdOk;
    }
    if (passed && settings_->SaveAttempts() != saves && !settings_->LastSaveSucceeded())
        platform::ShowMessageBox(this, settings_->SaveMessage(), u"Tarnview");
    return passed;
}

// Every change in Setup is saved at once, applied to what the file holds then (the store reads
// it again under the settings lock). A save the store refuses or cannot make (a file it could not
// read is never written over) would otherwise go unnoticed until the change is missing at the
// next start: the user is told once, when Setup closes, with the store's reason.
void MainViewerWindow::RunSetupDialog() {
    const uint32_t saves = settings_->SaveAttempts();
    {
        SetupDialog setup(*settings_, this);
        setup.RunModal();
    }
    if (settings_->SaveAttempts() != saves && !settings_->LastSaveSucceeded())
        platform::ShowMessageBox(this, settings_->SaveMessage(), u"Tarnview");
}

void MainViewerWindow::RunAboutBox() {
    AboutDialog about(this);
    about.RunModal();
}

// ---------------------------------------------------------------------------------------------
// Status text, buttons, painting

void MainViewerWindow::SetStatusText(const std::u16string& text) {
    statusText_ = text;
    {
        const auto lock = framePath_.LockAheadOfFrames();
        if (!pictureBuffer_.empty())
            std::memset(pictureBuffer_.data(), 0, pictureBuffer_.size());
    }
    // The cleared picture shows at the next paint; the status line is drawn at once.
    update(QRect(kPictureX, kPictureY, kPictureWidth, kPictureHeight));
    repaint(kStatusArea);
}

void MainViewerWindow::SetButtonState(ButtonId id, ButtonState state) {
    if (buttons_[id])
        buttons_[id]->SetState(state);
}

void MainViewerWindow::SetVideoButtons(ButtonState state, std::initializer_list<ButtonId> ids) {
    for (ButtonId id : ids)
        SetButtonState(id, state);
}

void MainViewerWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    {
        // The image object takes its own copy of the picture, so the receive thread waits only
        // for that copy.
        const auto lock = framePath_.LockAheadOfFrames();
        if (!pictureBuffer_.empty())
            imageObject_.Create(pictureHeader_, pictureBuffer_);
    }
    imageObject_.Draw(painter, kPictureX, kPictureY);

    painter.save();
    painter.setClipRect(kStatusClip);
    QFont font = painter.font();
    font.setPixelSize(12);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(QPoint(kStatusX, kStatusY + QFontMetrics(font).ascent()),
                     ToQString(statusText_));
    painter.restore();

    painter.drawImage(0, 186, platform::Bitmaps::Load(211));
    painter.drawImage(30, 203, platform::Bitmaps::Load(202));
}

std::vector<uint8_t> MainViewerWindow::CopyPicture() {
    const auto lock = framePath_.LockAheadOfFrames();
    const size_t n = std::min<size_t>(pictureBuffer_.size(), size_t{kPictureStride} * kPictureHeight);
    return std::vector<uint8_t>(pictureBuffer_.begin(), pictureBuffer_.begin() + static_cast<ptrdiff_t>(n));
}

int MainViewerWindow::PictureHeaderWidth() {
    const auto lock = framePath_.LockAheadOfFrames();
    return pictureHeader_.bmiHeader.biWidth;
}

// ---------------------------------------------------------------------------------------------
// Receive thread

void MainViewerWindow::OnLiveVideo(const uint8_t* data, int32_t length) {
    framePath_.OnLiveVideo(data, static_cast<size_t>(length < 0 ? 0 : length));
}

void MainViewerWindow::AcknowledgeFrame() {
    // Only reached while the window is not closing, so the sender is there.
    if (sender_)
        sender_->AcknowledgeFrame();
}

// Under the frame lock, on the receive thread.
void MainViewerWindow::PresentPicture(const video::FrameDecoder& decoder, int width, int height) {
    const int mode = drawMode_.load();
    if (mode == kDrawModeFullView) {
        // Straight into display memory, turned; the view replaces the job's output.
        if (!fullView_ || width != kFullViewPictureWidth || height != kFullViewPictureHeight ||
            pictureBuffer_.empty()) {
            return;
        }
        fullView_->DrawPicture(video::MakeConvertJob(decoder, kFullViewPictureWidth,
                                                     kFullViewPictureHeight, pictureBuffer_.data(),
                                                     kFullViewPictureWidth * 3));
        presented_.fetch_add(1);
        return;
    }
    if (mode != kDrawModeWindow || width != kPictureWidth || height != kPictureHeight ||
        decoder.Height() < kPictureHeight || decoder.LumaStride() < kPictureBufferWidth ||
        pictureBuffer_.empty()) {
        return;
    }
    video::ConvertToBgr24(video::MakeConvertJob(decoder, kPictureBufferWidth, kPictureHeight,
                                                scratchBuffer_.data(), kPictureStride));
    pictureHeader_.bmiHeader.biWidth = kPictureBufferWidth;
    // All 214 columns of every row.
    for (int row = 0; row < kPictureHeight; ++row) {
        const size_t at = static_cast<size_t>(row) * kPictureStride;
        std::memcpy(pictureBuffer_.data() + at, scratchBuffer_.data() + at, kPictureWidth * 3);
    }
    presented_.fetch_add(1);
    // One repaint request at a time: frames faster than the window paints add none.
    if (!repaintPosted_.exchange(true))
        Post(kMsgPictureReady, 0, 0);
}

void MainViewerWindow::OnCameraStatus(const uint8_t* payload, int32_t length) {
    std::lock_guard lock(framePath_.FrameLock());
    ptzCapable_ = false;
    const bool ptz = session::ReadCameraStatus(payload, length);
    ptzCapable_ = ptz;
    // The view is made under this lock, so it is there or not for the whole handler.
    if (fullViewActive_ && fullView_)
        fullView_->SetPtzCapable(ptz);
    Post(kMsgCameraStatus, liveGeneration_.load(), 0);
}

void MainViewerWindow::OnCameraControlEvent(const uint8_t* payload, int32_t length) {
    const session::CameraControlEvent event = session::ReadCameraControlEvent(payload, length);
    if (event.kind == session::CameraControlEventKind::None)
        return;
    const intptr_t packed = static_cast<intptr_t>(
        (static_cast<uint64_t>(event.kind) << 32) | static_cast<uint32_t>(event.sessionId));
    Post(kMsgCameraControlEvent, liveGeneration_.load(), packed);
}

void MainViewerWindow::OnLostConnection(uint32_t code, const std::u16string& text) {
    if (currentCamera_.load() == -1)
        return;
    // Once per live connection: a read time-out repeats every period of silence.
    if (lossReported_.exchange(true))
        return;
    {
        std::lock_guard lock(lossMutex_);
        lossCode_ = code;
        lossText_ = text;
    }
    Post(kMsgLostConnection, liveGeneration_.load(), 0);
}

// ---------------------------------------------------------------------------------------------
// Window thread: what the receive thread reported

void MainViewerWindow::ApplyPicture() {
    // The request stays marked while a repaint is held back, so that the receive thread does not
    // post (and wake this thread) for every picture in between.
    if (teardownDone_ || repaintTimer_.isActive())
        return;
    // A screen shows at most its refresh rate: a stream faster than that is painted at that rate,
    // with its newest picture, instead of spending the window thread on pictures nobody sees.
    const auto now = std::chrono::steady_clock::now();
    const auto since = std::chrono::duration_cast<std::chrono::milliseconds>(now - lastPictureRepaint_);
    if (since.count() >= kMinRepaintIntervalMs) {
        lastPictureRepaint_ = now;
        repaintPosted_ = false;
        update(QRect(kPictureX, kPictureY, kPictureWidth, kPictureHeight));
    } else {
        repaintTimer_.start(static_cast<int>(kMinRepaintIntervalMs - since.count()));
    }
}

void MainViewerWindow::ApplyCameraStatus(uintptr_t generation) {
    if (generation != liveGeneration_.load() || teardownDone_)
        return;
    SetVideoButtons(ButtonState::Normal,
                    {kCamerasButton, kStopButton, kFullViewButton, kNextCameraButton, kPreviousCameraButton});
    SetButtonState(kPtzButton, ptzCapable_ ? ButtonState::Normal : ButtonState::Disabled);
}

void MainViewerWindow::ApplyCameraControlEvent(uintptr_t generation, intptr_t packed) {
    if (generation != liveGeneration_.load() || teardownDone_)
        return;
    const auto kind = static_cast<session::CameraControlEventKind>(static_cast<uint64_t>(packed) >> 32);
    const auto sessionId = static_cast<uint32_t>(static_cast<uint64_t>(packed) & 0xFFFFFFFFu);
    switch (kind) {
    case session::CameraControlEventKind::BeginSessionSuccess:
        if (!fullViewActive_) {
            mover_.SetSession(static_cast<int32_t>(sessionId));
            SetButtonState(kPtzButton, ButtonState::Pressed);
            ptzMode_ = true;
        } else if (fullView_) {
            fullView_->SetSessionId(static_cast<int32_t>(sessionId));
            fullView_->MarkPtzCapable(true);
        }
        break;
    case session::CameraControlEventKind::BeginSessionFailure:
        ptzMode_ = false;
        SetButtonState(kPtzButton, ButtonState::Normal);
        break;
    case session::CameraControlEventKind::SessionTerminated:
        if (!fullViewActive_) {
            mover_.SetSession(0);
            SetButtonState(kPtzButton, ButtonState::Normal);
            ptzMode_ = false;
        } else if (fullView_) {
            fullView_->SetSessionId(0);
            fullView_->MarkPtzCapable(false);
        }
        break;
    case session::CameraControlEventKind::None:
        break;
    }
}

void MainViewerWindow::ApplyLostConnection(uintptr_t generation) {
    if (generation != liveGeneration_.load() || teardownDone_ || currentCamera_.load() == -1)
        return;
    uint32_t code;
    std::u16string text;
    {
        std::lock_guard lock(lossMutex_);
        code = lossCode_;
        text = lossText_;
    }
    const QString address = ToQString(liveAddress_);
    // The window is brought up to date first, so that it is right behind the box.
    SetStatusText(kLostConnection);
    liveAddress_.clear();
    if (selectedUnit_ >= 0 && unitsMenu_)
        unitsMenu_->CheckItem(selectedUnit_, false);
    SetVideoButtons(ButtonState::Disabled, {kCamerasButton, kFullViewButton, kStopButton, kPtzButton,
                                            kNextCameraButton, kPreviousCameraButton});
    framePath_.SetVideoFlowing(false);
    // With the full-screen view open, it goes black, without a box: stepping and camera control
    // are shown disabled there. A view left earlier (hidden, kept for the next time) does not
    // swallow the box.
    if (fullViewActive_ && fullView_) {
        fullView_->Blank(true);
        return;
    }
    platform::ShowMessageBox(
        this,
        QStringLiteral("Connection to remote unit %1 was unexpectedly disconnected with error code:%2 %3")
            .arg(address)
            .arg(static_cast<int>(code))
            .arg(ToQString(text)),
        ToQString(kLostConnection));
}

// ---------------------------------------------------------------------------------------------
// Live video

void MainViewerWindow::StartLiveVideo(int camera, int second, int width, int height, int quality,
                                      int luma, int chroma) {
    presented_ = 0;
    framePath_.StartStream(camera, second, width, height, quality, luma, chroma);
    if (sender_) {
        sender_->StartLiveVideo(static_cast<int16_t>(camera), static_cast<int16_t>(width),
                                static_cast<int16_t>(height), static_cast<int16_t>(quality),
                                static_cast<int16_t>(luma), static_cast<int16_t>(chroma));
    }
}

void MainViewerWindow::StopLiveVideo(int camera) {
    StopPtz();
    framePath_.StopStream();
    if (sender_)
        sender_->StopLiveVideo(static_cast<int16_t>(camera));
}

void MainViewerWindow::StopPtz() {
    if (mover_.Session() == 0 || fullViewActive_ || !sender_)
        return;
    // Tilt, then pan (each with both of its stops), then both zooms, then the session's end.
    mover_.EndSession();
    SetButtonState(kPtzButton, ButtonState::Normal);
    ptzMode_ = false;
}

// ---------------------------------------------------------------------------------------------
// Menus and commands

void MainViewerWindow::BuildUnitsMenu(int checked) {
    const int count = settings_->UnitCount();
    if (count == 0)
        return;
    unitsMenu_ = std::make_unique<platform::PopupMenu>();
    for (int i = 0; i < count; ++i) {
        std::u16string name;
        settings_->GetUnitName(i, name);
        unitsMenu_->AppendItem(kUnitCommandFirst + static_cast<uint32_t>(i), ToQString(name));
    }
    unitsMenu_->CheckItem(checked, true);
}

void MainViewerWindow::BuildCamerasMenu(int checked) {
    camerasMenu_ = std::make_unique<platform::PopupMenu>();
    for (int i = 0; i < unitSession_.CameraCount(); ++i) {
        camerasMenu_->AppendItem(kCameraCommandFirst + static_cast<uint32_t>(i),
                                 ToQString(unitSession_.CameraName(i)));
    }
    camerasMenu_->CheckItem(checked, true);
}

void MainViewerWindow::OpenUnitsMenu() {
    if (Busy() || !unitsMenu_)
        return;
    unitsMenu_->Track(this, QPoint(kUnitsMenuX, kUnitsMenuY));
}

void MainViewerWindow::OpenCamerasMenu() {
    if (Busy() || !camerasMenu_)
        return;
    camerasMenu_->Track(this, QPoint(kCamerasMenuX, kCamerasMenuY));
}

void MainViewerWindow::SelectUnit(int position) {
    // A selection while a handshake waits would tear down the waiting one's connection.
    if (Busy() || !unitsMenu_)
        return;
    if (selectedUnit_ >= 0)
        unitsMenu_->CheckItem(selectedUnit_, false);
    selectedUnit_ = position;
    unitsMenu_->CheckItem(position, true);
    const std::u16string name = FromQString(unitsMenu_->ItemText(position));
    statusText_ = name;
    platform::Trace("Calling Get Connect for %s", ToUtf8(name).c_str());

    std::u16string address;
    int32_t livePort = 0, dataPort = 0;
    if (!settings_->FindUnitByName(name, address, livePort, dataPort))
        return;
    StopLiveVideo(currentCamera_.load());
    currentCamera_ = -1;
    livePort_ = livePort;
    platform::Trace("Got Data : %s, %d, %d", ToUtf8(address).c_str(), livePort, dataPort);

    handshakeActive_ = true;
    WindowPump pump(endRequested_);
    const bool ok = unitSession_.FetchUnitInfo(address, static_cast<uint32_t>(dataPort), pump);
    handshakeActive_ = false;
    if (endRequested_ || teardownDone_)
        return;
    if (ok) {
        platform::Trace("Following RequestUnitInfo");
        BuildCamerasMenu(-1);
        selectedCamera_ = 0;
        camerasMenu_->CheckItem(0, true);
        SetStatusText(name + u":" + FromQString(camerasMenu_->ItemText(0)));
        SelectCamera(address, 0);
    } else {
        SetStatusText(kConnectFail);
        SetVideoButtons(ButtonState::Disabled, {kCamerasButton, kFullViewButton, kStopButton,
                                                kPtzButton, kNextCameraButton, kPreviousCameraButton});
    }
}

void MainViewerWindow::SelectCamera(const std::u16string& address, int camera) {
    // The same unit only when both the address and the live port match: two units behind one
    // address each have their own live port.
    const bool sameUnit = address == liveAddress_ && livePort_ == connectedLivePort_;
    if (sameUnit && liveOpen_) {
        if (camera == currentCamera_.load())
            return;
        if (currentCamera_.load() != -1) {
            StopLiveVideo(currentCamera_.load());
            currentCamera_ = -1;
        }
    } else {
        if (liveOpen_) {
            StopLiveVideo(currentCamera_.load());
            currentCamera_ = -1;
        }
        // The old receive thread is gone before the new connection's generation starts, so
        // nothing it posted late can pass for the new connection's.
        live_->Close();
        liveGeneration_.fetch_add(1);
        lossReported_ = false;
        liveOpen_ = live_->Connect(address, static_cast<uint32_t>(livePort_));
        connectedLivePort_ = livePort_;
        if (!liveOpen_) {
            platform::Trace("Live connect to %s:%d failed: %s", ToUtf8(address).c_str(), livePort_,
                            ToUtf8(live_->LastError).c_str());
            return;
        }
    }
    StopPtz();
    orientation_ = 1;
    sender_->SetOrientation(orientation_);
    const bool full = fullViewActive_.load();
    StartLiveVideo(camera, 0, full ? 320 : kPictureWidth, full ? 240 : kPictureHeight, kLiveQuality,
                   kLiveLuma, kLiveChroma);
    liveAddress_ = address;
    currentCamera_ = camera;
    SetVideoButtons(ButtonState::Disabled,
                    {kPtzButton, kStopButton, kFullViewButton, kNextCameraButton, kPreviousCameraButton});
    ptzMode_ = false;
}

void MainViewerWindow::ChangeCamera(int position, bool step, bool repaintStatus) {
    if (Busy() || !camerasMenu_)
        return;
    camerasMenu_->CheckItem(selectedCamera_, false);
    if (step) {
        // Over the 16 positions the menu commands have, whatever the unit's number of cameras.
        selectedCamera_ = (selectedCamera_ + position + 16) % 16;
    } else {
        selectedCamera_ = position;
    }
    camerasMenu_->CheckItem(selectedCamera_, true);

    std::u16string status = unitsMenu_ ? FromQString(unitsMenu_->ItemText(selectedUnit_)) : u"";
    const std::u16string cameraText = FromQString(camerasMenu_->ItemText(selectedCamera_));
    std::u16string address;
    int32_t livePort = 0, dataPort = 0;
    if (settings_->FindUnitByName(status, address, livePort, dataPort)) {
        livePort_ = livePort;
        SelectCamera(address, selectedCamera_);
        status += u":" + cameraText;
    }
    if (repaintStatus) {
        SetStatusText(status);
    } else {
        // The window is hidden behind the full view: the text is kept and the picture cleared,
        // nothing is repainted now.
        statusText_ = status;
        const auto lock = framePath_.LockAheadOfFrames();
        if (!pictureBuffer_.empty())
            std::memset(pictureBuffer_.data(), 0, pictureBuffer_.size());
    }
}

void MainViewerWindow::StopVideo() {
    if (Busy() || !liveOpen_)
        return;
    if (camerasMenu_)
        camerasMenu_->CheckItem(selectedCamera_, false);
    StopLiveVideo(currentCamera_.load());
    currentCamera_ = -1;
    SetStatusText(kNoCameraConnected);
    SetVideoButtons(ButtonState::Disabled,
                    {kStopButton, kFullViewButton, kNextCameraButton, kPreviousCameraButton, kPtzButton});
}

void MainViewerWindow::TogglePtzMode() {
    if (Busy())
        return;
    if (ptzMode_) {
        ptzMode_ = false;
        StopPtz();
        return;
    }
    if (mover_.Session() == 0 && ptzCapable_ && sender_)
        sender_->BeginControlSession(currentCamera_.load());
    ptzMode_ = true;
}

void MainViewerWindow::Setup() {
    RunSetupDialog();
    if (settings_->UnitCount() == 0) {
        SetVideoButtons(ButtonState::Disabled, {kUnitsButton, kStopButton, kFullViewButton,
                                                kNextCameraButton, kPreviousCameraButton, kPtzButton});
    } else {
        SetButtonState(kUnitsButton, ButtonState::Normal);
        BuildUnitsMenu(selectedUnit_);
    }
}

// The full view: entered, left and stepped under the frame lock, so that draw mode, the request
// size and the view never change under a frame being drawn.
void MainViewerWindow::OnFullViewButton() {
    if (Busy() || !liveOpen_ || fullViewActive_ || !sender_)
        return;
    const auto lock = framePath_.LockAheadOfFrames();
    StopPtz();
    const int camera = currentCamera_.load();
    if (!fullView_)
        fullView_ = std::make_unique<FullScreenView>(camera, this, sender_.get(), display_);
    else
        fullView_->SetCamera(camera);  // camera control steers the camera on screen
    // Hidden as a plain widget: the dialog's own hide would end its modal run, and with it the
    // program. Hiding lets go of any key held here (as its key-up would).
    QWidget::setVisible(false);
    sender_->SetSize(kFullViewPictureWidth, kFullViewPictureHeight);
    orientation_ = 1;
    sender_->SetOrientation(orientation_);
    fullView_->SetOrientation(orientation_);
    fullView_->Create();
    StopLiveVideo(camera);
    drawMode_ = kDrawModeFullView;
    StartLiveVideo(camera, 0, kFullViewPictureWidth, kFullViewPictureHeight, kLiveQuality,
                   kLiveLuma, kLiveChroma);
    fullViewActive_ = true;
}

void MainViewerWindow::OnCloseFullView() {
    if (!fullViewActive_ || !fullView_ || teardownDone_)
        return;
    const auto lock = framePath_.LockAheadOfFrames();
    fullView_->Close();
    fullView_->EndCameraControl();
    sender_->SetSize(kPictureWidth, kPictureHeight);
    orientation_ = 1;
    sender_->SetOrientation(orientation_);
    fullView_->SetOrientation(orientation_);
    show();
    raise();
    activateWindow();
    const int camera = currentCamera_.load();
    if (framePath_.VideoFlowing()) {
        StopLiveVideo(camera);
        drawMode_ = kDrawModeWindow;
        StartLiveVideo(camera, 0, kPictureWidth, kPictureHeight, kLiveQuality, kLiveLuma,
                       kLiveChroma);
    } else {
        drawMode_ = kDrawModeWindow;
    }
    fullViewActive_ = false;
    ptzMode_ = false;
}

void MainViewerWindow::OnFullViewChangeCamera(uintptr_t wParam) {
    if (Busy() || !fullViewActive_ || !fullView_)
        return;
    // After a lost connection a step would connect again, and closing the old connection waits
    // for its receive thread, which may wait for this lock: the view has stepping disabled then,
    // and a step it posted before the loss is dropped.
    if (liveAddress_.empty() || !liveOpen_)
        return;
    const auto lock = framePath_.LockAheadOfFrames();
    fullView_->Blank(false);
    ChangeCamera(wParam == kStepNextCamera ? +1 : -1, true, false);
    fullView_->SetCamera(selectedCamera_);
}

// ---------------------------------------------------------------------------------------------
// Keys and focus

// The keys steer only in PTZ mode with a granted session.
void MainViewerWindow::OnKeyDown(uint16_t vk) {
    mover_.Press(vk, ptzMode_ && mover_.Session() != 0);
}

void MainViewerWindow::OnKeyUp(uint16_t vk) {
    mover_.Release(vk, ptzMode_ && mover_.Session() != 0);
}

// On a desktop the key-up of a held key can go to another window: every key still held is let
// go here, exactly as its key-up would, so the camera does not move on for good.
void MainViewerWindow::StopHeldMovements() {
    mover_.ReleaseAll(ptzMode_ && mover_.Session() != 0);
}

void MainViewerWindow::hideEvent(QHideEvent* e) {
    StopHeldMovements();
    platform::MessageWindow::hideEvent(e);
}

}  // namespace tarn::ui
