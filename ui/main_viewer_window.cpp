// MainViewerWindow: construction and teardown order, the control pad, painting, the receive
// thread's handlers and their window-thread halves, reconnecting and the stale mark, menus,
// commands, the full view, the dialogs, keys and the idle timer.
#include "ui/main_viewer_window.h"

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
#include "ui/stale_mark.h"
#include "ui/viewer_config.h"
#include "video/colour_convert.h"

#include <QCoreApplication>
#include <QFont>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QPainter>

#include <chrono>
#include <cstring>
#include <thread>

namespace tarn::ui {

namespace {

using platform::ToUtf8;

// Window-private messages from the receive thread (kMsgPictureReady 0x0600 is the picture's).
constexpr uint32_t kMsgCameraStatus = 0x0601;        // wParam live generation
constexpr uint32_t kMsgCameraControlEvent = 0x0602;  // wParam generation, lParam kind << 32 | id
constexpr uint32_t kMsgLostConnection = 0x0603;      // wParam generation
constexpr uint32_t kMsgStartSelection = 0x0604;
constexpr uint32_t kMsgReconnectTried = 0x0605;      // from the link's reconnect thread
constexpr uint32_t kMsgSnapshotSaved = 0x0606;       // from the snapshot writer's thread

static_assert(sizeof(intptr_t) >= 8, "a camera-control event travels in one lParam");

// How often the stale mark and the reconnect countdown are looked at.
constexpr int kMarkIntervalMs = 250;

// How long "Saved NAME" (or why not) stays in the status line.
constexpr int kTransientStatusMs = 3000;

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

session::LiveLinkOptions LinkOptions(const MainViewerWindow::Options& options) {
    session::LiveLinkOptions o;
    o.readTimeoutMs = options.readTimeoutMs;
    o.connectTimeoutMs = options.connectTimeoutMs;
    return o;
}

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
          options_.handshakeTimeoutMs),
      link_(std::make_unique<session::LiveLink>(*this, *this, LinkOptions(options_))),
      picture_(*this, link_->Path()),
      reconnect_(options_.reconnect),
      figures_(*this, *link_) {
    settings_ = options_.settingsPath.empty()
                    ? std::make_unique<settings::SettingsStore>()
                    : std::make_unique<settings::SettingsStore>(options_.settingsPath);
    ReadViewerConfig();
    figures_.SetShown(LoadViewerConfig(ViewerConfigPath(settings_->FilePath())).showFigures);
    video::BuildColourTables();
    transientTimer_.setSingleShot(true);
    QObject::connect(&transientTimer_, &QTimer::timeout, this, [this] {
        // Only what it put there goes; a status set since stays.
        if (statusText_ == transientText_) {
            statusText_ = statusUnderTransient_;
            repaint(kStatusArea);
        }
    });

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
                const auto lock = link_->Path().LockAheadOfFrames();
                fullView_->Close();
                fullView_->EndCameraControl();
                picture_.SetDrawMode(kDrawModeWindow);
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

    OnMessage(kMsgPictureReady, [this](uintptr_t, intptr_t) {
        if (!teardownDone_)
            picture_.Apply();
    });
    OnMessage(kMsgReconnectTried, [this](uintptr_t, intptr_t) { ApplyReconnectTried(); });
    OnMessage(kMsgSnapshotSaved, [this](uintptr_t, intptr_t) { ApplySnapshotsSaved(); });
    QObject::connect(&markTimer_, &QTimer::timeout, this, [this] { CheckStale(); });
    markTimer_.start(kMarkIntervalMs);
    OnMessage(kMsgCameraStatus, [this](uintptr_t g, intptr_t) { ApplyCameraStatus(g); });
    OnMessage(kMsgCameraControlEvent,
              [this](uintptr_t g, intptr_t packed) { ApplyCameraControlEvent(g, packed); });
    OnMessage(kMsgLostConnection, [this](uintptr_t g, intptr_t) { ApplyLostConnection(g); });
    OnMessage(kMsgStartSelection, [this](uintptr_t, intptr_t) {
        if (startUnit_ < 0 || !unitsMenu_)
            return;
        SelectUnit(startUnit_);
        if (startCamera_ >= 0 && link_->Connected())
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

    sender_ = &link_->Sender();
    mover_.SetSender(sender_);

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
    markTimer_.stop();
    figures_.SetPaused(true);
    snapshots_.reset();  // a snapshot asked for is still written
    display_.CloseInput();
    display_.Close();
    link_->Path().SetClosing(true);
    if (sender_) {
        StopPtz();
        StopLiveVideo(currentCamera_.load());
    }
    currentCamera_ = -1;
    // The receive thread (and a reconnect try) leave before anything they could reach goes: the
    // link is closed first (closing already stops the frame path from acknowledging).
    link_->Close();
    {
        // No frame can reach the view any more (closing, and the receive thread has left).
        const auto lock = link_->Path().LockAheadOfFrames();
        fullView_.reset();
        fullViewActive_ = false;
    }
    mover_.SetSender(nullptr);
    sender_ = nullptr;
    picture_.Release();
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

// Reconnecting is on with --reconnect for this run, else as the viewer's option says.
void MainViewerWindow::ReadViewerConfig() {
    const ViewerConfig config = LoadViewerConfig(ViewerConfigPath(settings_->FilePath()));
    reconnect_ = options_.reconnect || config.reconnect;
    snapshotFolderOption_ = QString::fromStdString(config.snapshotFolder);
}

void MainViewerWindow::RunAboutBox() {
    AboutDialog about(this);
    about.RunModal();
}

// ---------------------------------------------------------------------------------------------
// Status text, buttons, painting

void MainViewerWindow::SetStatusText(const std::u16string& text) {
    statusText_ = text;
    picture_.Clear();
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
    // The image object takes its own copy of the picture, so the receive thread waits only for
    // that copy.
    picture_.CopyTo(imageObject_);
    imageObject_.Draw(painter, kPictureX, kPictureY);
    // A frozen picture never passes for live.
    if (staleSeconds_ >= 0 && !fullViewActive_)
        DrawStaleMark(painter, QRect(kPictureX, kPictureY, kPictureWidth, kPictureHeight), staleSeconds_);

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
    figures_.Draw(painter);
}

// ---------------------------------------------------------------------------------------------
// Receive thread

// Under the frame lock, on the receive thread.
void MainViewerWindow::PresentPicture(const video::FrameDecoder& decoder, int width, int height) {
    picture_.Present(decoder, width, height, fullView_.get());
}

void MainViewerWindow::OnLinkCameraStatus(uint32_t generation, const uint8_t* payload,
                                          int32_t length) {
    std::lock_guard lock(link_->Path().FrameLock());
    ptzCapable_ = false;
    const bool ptz = session::ReadCameraStatus(payload, length);
    ptzCapable_ = ptz;
    // The view is made under this lock, so it is there or not for the whole handler.
    if (fullViewActive_ && fullView_)
        fullView_->SetPtzCapable(ptz);
    Post(kMsgCameraStatus, generation, 0);
}

void MainViewerWindow::OnLinkCameraControlEvent(uint32_t generation,
                                                session::CameraControlEvent event) {
    const intptr_t packed = static_cast<intptr_t>(
        (static_cast<uint64_t>(event.kind) << 32) | static_cast<uint32_t>(event.sessionId));
    Post(kMsgCameraControlEvent, generation, packed);
}

void MainViewerWindow::OnLinkLost(uint32_t generation) {
    Post(kMsgLostConnection, generation, 0);
}

void MainViewerWindow::OnLinkReconnectTried(bool) {
    Post(kMsgReconnectTried, 0, 0);
}

// ---------------------------------------------------------------------------------------------
// Window thread: what the receive thread reported

void MainViewerWindow::ApplyCameraStatus(uintptr_t generation) {
    if (generation != link_->Generation() || teardownDone_)
        return;
    SetVideoButtons(ButtonState::Normal,
                    {kCamerasButton, kStopButton, kFullViewButton, kNextCameraButton, kPreviousCameraButton});
    SetButtonState(kPtzButton, ptzCapable_ ? ButtonState::Normal : ButtonState::Disabled);
}

void MainViewerWindow::ApplyCameraControlEvent(uintptr_t generation, intptr_t packed) {
    if (generation != link_->Generation() || teardownDone_)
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

// A loss other than the read time-out has already closed the connection in the link, whether or
// not it is applied here; it is applied (the connection's one report) only while a camera is
// current.
void MainViewerWindow::ApplyLostConnection(uintptr_t generation) {
    session::LinkLoss loss;
    const bool apply = !teardownDone_ && currentCamera_.load() != -1;
    if (!link_->TakeLoss(static_cast<uint32_t>(generation), apply, loss))
        return;
    if (reconnect_) {
        // Reconnecting is for the unit the user stays on: one deleted in Setup meanwhile (the
        // loss came after Setup closed) is not tried again.
        std::u16string address;
        int32_t livePort = 0, dataPort = 0;
        if (!setupRunning_ &&
            !settings_->FindUnitByName(selectedUnitName_, address, livePort, dataPort)) {
            EndReconnect();
            return;
        }
        ScheduleReconnect();
        return;
    }
    const QString address = ToQString(link_->Address());
    // Closed now (a silent unit's receive thread still runs): no late frame can paint over the
    // black of the full view, and the next selection connects again.
    link_->Close();
    // The window is brought up to date first, so that it is right behind the box.
    SetStatusText(kLostConnection);
    if (selectedUnit_ >= 0 && unitsMenu_)
        unitsMenu_->CheckItem(selectedUnit_, false);
    SetVideoButtons(ButtonState::Disabled, {kCamerasButton, kFullViewButton, kStopButton, kPtzButton,
                                            kNextCameraButton, kPreviousCameraButton});
    link_->Path().SetVideoFlowing(false);
    // With the full-screen view open, it goes black, without a box: stepping and camera control
    // are shown disabled there. A view left earlier (hidden, kept for the next time) does not
    // swallow the box.
    if (fullViewActive_ && fullView_) {
        const auto lock = link_->Path().LockAheadOfFrames();
        fullView_->Blank(true);
        return;
    }
    platform::ShowMessageBox(
        this,
        QStringLiteral("Connection to remote unit %1 was unexpectedly disconnected with error code:%2 %3")
            .arg(address)
            .arg(static_cast<int>(loss.code))
            .arg(ToQString(loss.text)),
        ToQString(kLostConnection));
}

// ---------------------------------------------------------------------------------------------
// Reconnecting and the stale mark

// A loss with reconnecting on: no box; the same unit, camera and view are tried again after the
// schedule's delay, and the status line says when.
void MainViewerWindow::ScheduleReconnect() {
    // The first try after a loss keeps what to come back to; the next tries keep it too.
    if (reconnectStatus_.empty()) {
        reconnectStatus_ = statusText_;
        reconnectAddress_ = link_->Address();
        reconnectPort_ = link_->Port();
    }
    StopPtz();
    link_->Path().SetVideoFlowing(false);
    SetVideoButtons(ButtonState::Disabled, {kFullViewButton, kPtzButton});
    // Setup pauses reconnecting: a loss while it runs is tried once Setup has closed.
    if (setupRunning_) {
        link_->Close();
        reconnectAfterSetup_ = true;
        return;
    }
    // The link closes the old connection first. The full view keeps its last picture (with the
    // stale mark once it is old) and its strips: a step meanwhile is dropped, as it would have to
    // connect.
    link_->ScheduleReconnect(reconnectAddress_, reconnectPort_);
    platform::Trace("Reconnecting to %s:%u in %d ms", ToUtf8(reconnectAddress_).c_str(),
                    reconnectPort_, static_cast<int>(link_->TimeToReconnect().count()));
    ShowReconnectStatus();
}

void MainViewerWindow::ShowReconnectStatus() {
    const int seconds = static_cast<int>((link_->TimeToReconnect().count() + 999) / 1000);
    const std::u16string text = u"Reconnecting in " + FromQString(QString::number(seconds)) + u" s";
    if (text == statusText_)
        return;
    // Only the status line: the last picture stays, with its stale mark.
    statusText_ = text;
    repaint(kStatusArea);
}

void MainViewerWindow::ApplyReconnectTried() {
    if (teardownDone_)
        return;
    switch (link_->FinishReconnect()) {
    case session::LiveLink::ReconnectResult::None:
        return;
    case session::LiveLink::ReconnectResult::Failed:
        ScheduleReconnect();
        return;
    case session::LiveLink::ReconnectResult::Connected:
        break;
    }
    // The same camera at the size of the view the user is in.
    const int camera = currentCamera_.load();
    const bool full = fullViewActive_.load();
    platform::Trace("Reconnected (%d so far)", link_->ReconnectCount());
    StartLiveVideo(camera, 0, full ? kFullViewPictureWidth : kPictureWidth,
                   full ? kFullViewPictureHeight : kPictureHeight, session::kLiveQuality,
                   session::kLiveLuma, session::kLiveChroma);
    statusText_ = reconnectStatus_;
    reconnectStatus_.clear();
    repaint(kStatusArea);
}

// Ends reconnecting for good (the unit was deleted in Setup): as a lost connection ends.
void MainViewerWindow::EndReconnect() {
    link_->Close();
    reconnectStatus_.clear();
    currentCamera_ = -1;
    SetStatusText(kNoCameraConnected);
    SetVideoButtons(ButtonState::Disabled, {kCamerasButton, kFullViewButton, kStopButton, kPtzButton,
                                            kNextCameraButton, kPreviousCameraButton});
}

// The stale mark shows when no picture came for longer than the link allows while video should
// flow; it counts the picture's age in seconds. While pictures flow nothing is repainted here.
void MainViewerWindow::CheckStale() {
    if (teardownDone_)
        return;
    TracePictureCount();
    const bool shouldFlow = currentCamera_.load() != -1 &&
                            (link_->Path().VideoFlowing() || link_->Reconnecting());
    const int seconds = shouldFlow && link_->Stale()
                            ? static_cast<int>(link_->PictureAge().count() / 1000)
                            : -1;
    if (link_->Reconnecting())
        ShowReconnectStatus();
    if (seconds == staleSeconds_)
        return;
    staleSeconds_ = seconds;
    if (fullViewActive_) {
        if (seconds >= 0)
            DrawStaleMarkInFullView();
    } else {
        update(QRect(kPictureX, kPictureY, kPictureWidth, kPictureHeight));
    }
}

// With the trace on, the running count of pictures shown, at most once a second while it grows:
// written from this thread, so a window that hangs stops it (the soak watches it).
void MainViewerWindow::TracePictureCount() {
    const int64_t total = picture_.Total();
    const auto now = std::chrono::steady_clock::now();
    if (total == tracedPictures_ || now - lastPictureTrace_ < std::chrono::seconds(1))
        return;
    tracedPictures_ = total;
    lastPictureTrace_ = now;
    platform::Trace("Pictures shown (%lld so far)", static_cast<long long>(total));
}

// In the full view the mark goes into display memory, under the frame lock, over the picture:
// the next picture drawn there replaces it.
void MainViewerWindow::DrawStaleMarkInFullView() {
    if (!fullView_)
        return;
    const auto lock = link_->Path().LockAheadOfFrames();
    uint8_t* memory = display_.BeginDraw();
    if (!memory)
        return;
    DrawStaleMarkTurned(memory, display_.Properties(), staleSeconds_);
    display_.EndDraw();
}

// ---------------------------------------------------------------------------------------------
// Live video

void MainViewerWindow::StartLiveVideo(int camera, int, int width, int height, int quality,
                                      int luma, int chroma) {
    picture_.ResetPresented();
    session::LiveRequest request;
    request.camera = camera;
    request.width = width;
    request.height = height;
    request.quality = quality;
    request.luma = luma;
    request.chroma = chroma;
    link_->Start(request);
}

void MainViewerWindow::StopLiveVideo(int camera) {
    StopPtz();
    reconnectStatus_.clear();
    link_->Stop(camera);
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
    selectedUnitName_ = name;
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
        if (!SelectCamera(address, 0))
            ShowConnectFail();
    } else {
        ShowConnectFail();
    }
}

// A unit that answered the handshake but whose live port cannot be reached fails as one that
// did not answer: nothing of the previous unit stays enabled.
void MainViewerWindow::ShowConnectFail() {
    SetStatusText(kConnectFail);
    SetVideoButtons(ButtonState::Disabled, {kCamerasButton, kFullViewButton, kStopButton,
                                            kPtzButton, kNextCameraButton, kPreviousCameraButton});
}

bool MainViewerWindow::SelectCamera(const std::u16string& address, int camera) {
    // The same unit only when both the address and the live port match: two units behind one
    // address each have their own live port. A connection whose receive thread has ended (a
    // loss, applied or not) is no longer connected.
    const bool sameUnit = link_->ConnectedTo(address, static_cast<uint32_t>(livePort_));
    if (sameUnit) {
        if (camera == currentCamera_.load())
            return true;
        if (currentCamera_.load() != -1) {
            StopLiveVideo(currentCamera_.load());
            currentCamera_ = -1;
        }
    } else {
        if (link_->Connected()) {
            StopLiveVideo(currentCamera_.load());
            currentCamera_ = -1;
        }
        // Open closes the old connection (and ends a reconnect) first.
        reconnectStatus_.clear();
        if (!link_->Open(address, static_cast<uint32_t>(livePort_))) {
            platform::Trace("Live connect to %s:%d failed: %s", ToUtf8(address).c_str(), livePort_,
                            ToUtf8(link_->LastError()).c_str());
            currentCamera_ = -1;
            return false;
        }
    }
    StopPtz();
    orientation_ = 1;
    const bool full = fullViewActive_.load();
    StartLiveVideo(camera, 0, full ? kFullViewPictureWidth : kPictureWidth,
                   full ? kFullViewPictureHeight : kPictureHeight, session::kLiveQuality,
                   session::kLiveLuma, session::kLiveChroma);
    currentCamera_ = camera;
    SetVideoButtons(ButtonState::Disabled,
                    {kPtzButton, kStopButton, kFullViewButton, kNextCameraButton, kPreviousCameraButton});
    ptzMode_ = false;
    return true;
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
        if (!SelectCamera(address, selectedCamera_)) {
            ShowConnectFail();
            return;
        }
        status += u":" + cameraText;
    }
    if (repaintStatus) {
        SetStatusText(status);
    } else {
        // The window is hidden behind the full view: the text is kept and the picture cleared,
        // nothing is repainted now.
        statusText_ = status;
        picture_.Clear();
    }
}

void MainViewerWindow::StopVideo() {
    // While reconnecting Stop ends it at once.
    if (Busy() || !(link_->Connected() || link_->Reconnecting()))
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
    // Reconnecting pauses while Setup runs, and goes on with the unit as Setup left it.
    // A try that has just ended is taken first (a connection made is kept).
    ApplyReconnectTried();
    bool reconnecting = link_->Reconnecting();
    if (reconnecting)
        link_->CancelReconnect();
    const std::u16string unitName = unitsMenu_ && selectedUnit_ >= 0
                                        ? FromQString(unitsMenu_->ItemText(selectedUnit_))
                                        : std::u16string();
    setupRunning_ = true;
    reconnectAfterSetup_ = false;
    RunSetupDialog();
    setupRunning_ = false;
    reconnecting = reconnecting || reconnectAfterSetup_;
    reconnectAfterSetup_ = false;
    ReadViewerConfig();  // the Options entry may have changed it
    if (reconnecting) {
        std::u16string address;
        int32_t livePort = 0, dataPort = 0;
        if (settings_->FindUnitByName(unitName, address, livePort, dataPort)) {
            livePort_ = livePort;
            reconnectAddress_ = address;
            reconnectPort_ = static_cast<uint32_t>(livePort);
            ScheduleReconnect();
        } else {
            EndReconnect();
        }
    }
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
    if (Busy() || !link_->Connected() || fullViewActive_ || !sender_)
        return;
    const auto lock = link_->Path().LockAheadOfFrames();
    StopPtz();
    const int camera = currentCamera_.load();
    if (!fullView_)
        fullView_ = std::make_unique<FullScreenView>(camera, this, sender_, display_);
    else
        fullView_->SetCamera(camera);  // camera control steers the camera on screen
    // Hidden as a plain widget: the dialog's own hide would end its modal run, and with it the
    // program. Hiding lets go of any key held here (as its key-up would).
    QWidget::setVisible(false);
    orientation_ = 1;
    fullView_->SetOrientation(orientation_);
    fullView_->Create();
    // Ctrl+S and Ctrl+I reach the viewer from the view's window too (installed once).
    if (fullView_->Window())
        fullView_->Window()->installEventFilter(this);
    figures_.SetPaused(true);
    StopLiveVideo(camera);
    picture_.SetDrawMode(kDrawModeFullView);
    StartLiveVideo(camera, 0, kFullViewPictureWidth, kFullViewPictureHeight, session::kLiveQuality,
                   session::kLiveLuma, session::kLiveChroma);
    fullViewActive_ = true;
}

void MainViewerWindow::OnCloseFullView() {
    if (!fullViewActive_ || !fullView_ || teardownDone_)
        return;
    const auto lock = link_->Path().LockAheadOfFrames();
    fullView_->Close();
    fullView_->EndCameraControl();
    orientation_ = 1;
    fullView_->SetOrientation(orientation_);
    show();
    raise();
    activateWindow();
    const int camera = currentCamera_.load();
    // Restarted only on a live connection: a reconnect in progress comes back at the window's
    // size by itself, and stopping it here would wait for its try under the lock.
    if (link_->Path().VideoFlowing() && link_->Connected()) {
        StopLiveVideo(camera);
        picture_.SetDrawMode(kDrawModeWindow);
        StartLiveVideo(camera, 0, kPictureWidth, kPictureHeight, session::kLiveQuality,
                       session::kLiveLuma, session::kLiveChroma);
    } else {
        picture_.SetDrawMode(kDrawModeWindow);
    }
    fullViewActive_ = false;
    ptzMode_ = false;
    figures_.SetPaused(false);
}

void MainViewerWindow::OnFullViewChangeCamera(uintptr_t wParam) {
    if (Busy() || !fullViewActive_ || !fullView_)
        return;
    // A step never connects: closing the old connection waits for its receive thread, which may
    // wait for the lock the step holds. After a lost connection the view has stepping disabled,
    // and a step it posted before the loss is dropped; so is a step after Setup changed the
    // unit's address or live port (the next selection from the window connects anew).
    if (!link_->Connected() || !unitsMenu_ || selectedUnit_ < 0)
        return;
    std::u16string address;
    int32_t livePort = 0, dataPort = 0;
    if (settings_->FindUnitByName(FromQString(unitsMenu_->ItemText(selectedUnit_)), address,
                                  livePort, dataPort) &&
        !link_->ConnectedTo(address, static_cast<uint32_t>(livePort))) {
        platform::Trace("Step from the full view dropped: the unit's address or live port changed");
        return;
    }
    const auto lock = link_->Path().LockAheadOfFrames();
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

// ---------------------------------------------------------------------------------------------
// The viewer's two keys: Ctrl+S keeps the picture being shown, Ctrl+I shows the stream figures.

void MainViewerWindow::keyPressEvent(QKeyEvent* e) {
    if (HandleViewerKey(*e))
        return;
    platform::MessageWindow::keyPressEvent(e);
}

bool MainViewerWindow::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::KeyPress && fullView_ && watched == fullView_->Window() &&
        HandleViewerKey(*static_cast<QKeyEvent*>(e))) {
        return true;
    }
    return platform::MessageWindow::eventFilter(watched, e);
}

bool MainViewerWindow::HandleViewerKey(const QKeyEvent& e) {
    if (!(e.modifiers() & Qt::ControlModifier) || (e.key() != Qt::Key_S && e.key() != Qt::Key_I))
        return false;
    if (e.isAutoRepeat() || Busy())
        return true;  // one snapshot or toggle a press
    if (e.key() == Qt::Key_S)
        SaveSnapshot();
    else
        ToggleFigures();
    return true;
}

void MainViewerWindow::ToggleFigures() {
    if (fullViewActive_)
        return;  // the picture fills the screen there
    figures_.SetShown(!figures_.Shown());
}

QString MainViewerWindow::SnapshotFolderPath() const {
    return SnapshotFolder(QString::fromStdString(options_.snapshotDir), snapshotFolderOption_);
}

void MainViewerWindow::SaveSnapshot() {
    QString why;
    QImage picture = PictureShown(why);
    if (picture.isNull()) {
        ShowTransientStatus(FromQString(why));
        return;
    }
    const QString unit = unitsMenu_ && selectedUnit_ >= 0 ? unitsMenu_->ItemText(selectedUnit_) : QString();
    const QString camera =
        camerasMenu_ && selectedCamera_ >= 0 && selectedCamera_ < camerasMenu_->ItemCount()
            ? camerasMenu_->ItemText(selectedCamera_)
            : QString();
    if (!snapshots_) {
        snapshots_ = std::make_unique<SnapshotWriter>([this](const SnapshotResult& result) {
            {
                std::lock_guard lock(snapshotMutex_);
                snapshotResults_.push_back(result);
            }
            Post(kMsgSnapshotSaved, 0, 0);
        });
    }
    snapshots_->Save(std::move(picture), SnapshotFolderPath(),
                     SnapshotBaseName(unit, camera, QDateTime::currentDateTime()));
}

// The picture as the user sees it: the window's 214 x 160 (the converted picture, all 214
// columns), or in the full view the 320 x 240 decoded picture upright. Copied under the frame
// lock; nothing else changes.
QImage MainViewerWindow::PictureShown(QString& why) {
    why = QStringLiteral("No picture to save");
    if (currentCamera_.load() == -1 || !link_->HasPicture())
        return {};
    if (fullViewActive_) {
        // The conversion may write a little past a row's end: a buffer with room to spare.
        constexpr int kStride = kFullViewPictureWidth * 3;
        std::vector<uint8_t> rows(static_cast<size_t>(kStride) * kFullViewPictureHeight + 64);
        {
            const auto lock = link_->Path().LockAheadOfFrames();
            const video::FrameDecoder* decoder = link_->Path().Parameters().decoder.get();
            if (decoder == nullptr || decoder->Height() < kFullViewPictureHeight ||
                decoder->LumaStride() < kFullViewPictureWidth ||
                decoder->ChromaStride() < kFullViewPictureWidth / 2) {
                return {};
            }
            video::ConvertToBgr24(video::MakeConvertJob(*decoder, kFullViewPictureWidth,
                                                        kFullViewPictureHeight, rows.data(), kStride));
        }
        QImage image(kFullViewPictureWidth, kFullViewPictureHeight, QImage::Format_BGR888);
        for (int y = 0; y < kFullViewPictureHeight; ++y)
            std::memcpy(image.scanLine(y), rows.data() + static_cast<size_t>(y) * kStride, kStride);
        return image;
    }
    const std::vector<uint8_t> rows = picture_.Copy();
    if (rows.size() < static_cast<size_t>(kPictureStride) * kPictureHeight)
        return {};
    QImage image(kPictureWidth, kPictureHeight, QImage::Format_BGR888);
    for (int y = 0; y < kPictureHeight; ++y)
        std::memcpy(image.scanLine(y), rows.data() + static_cast<size_t>(y) * kPictureStride,
                    kPictureWidth * 3);
    return image;
}

void MainViewerWindow::ApplySnapshotsSaved() {
    std::vector<SnapshotResult> results;
    {
        std::lock_guard lock(snapshotMutex_);
        results.swap(snapshotResults_);
    }
    for (const SnapshotResult& result : results) {
        if (result.ok)
            ++snapshotsSaved_;
        platform::Trace("Snapshot: %s", result.message.toUtf8().constData());
        ShowTransientStatus(FromQString(result.message));
    }
}

// The status line only, for a few seconds: the picture stays.
void MainViewerWindow::ShowTransientStatus(const std::u16string& text) {
    if (!transientTimer_.isActive() || statusText_ != transientText_)
        statusUnderTransient_ = statusText_;
    transientText_ = text;
    statusText_ = text;
    repaint(kStatusArea);
    transientTimer_.start(kTransientStatusMs);
}

void MainViewerWindow::hideEvent(QHideEvent* e) {
    StopHeldMovements();
    platform::MessageWindow::hideEvent(e);
}

}  // namespace tarn::ui
