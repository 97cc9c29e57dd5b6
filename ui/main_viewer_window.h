// MainViewerWindow: the viewer's one main window and the place everything is driven from. It owns
// the unit session (handshake), the live link (session/live_link.h: the live connection's whole
// life), the picture the link presents to (WindowPicture, painted at (32, 0)), the nine picture
// buttons, the units and cameras menus and the settings store. Its commands pick a unit, pick and
// step cameras, stop video, switch PTZ mode, enter and leave the full-screen view and open Setup
// and About; the hardware keys steer a camera in PTZ mode. With reconnecting on, a lost
// connection is tried again for the same camera and view; a picture that stops coming gets a
// stale mark (a red frame and its age).
//
// Threads: every handler of the message table runs on the window thread. The link's receive
// thread calls the observer's handlers and PresentPicture; they change plain state (under the
// frame lock where the picture is concerned) and post a message for everything visible, never
// touching a widget and never waiting for the window thread.
#pragma once

#include "platform/bitmap_info.h"
#include "platform/direct_display.h"
#include "platform/display_record.h"
#include "platform/keys.h"
#include "platform/message_window.h"
#include "session/camera_mover.h"
#include "session/live_link.h"
#include "session/unit_session.h"
#include "ui/figures_overlay.h"
#include "ui/full_screen_view.h"
#include "ui/image_object.h"
#include "ui/picture_button.h"
#include "ui/snapshot_file.h"
#include "ui/window_picture.h"
#include "video/frame_path.h"

#include <QString>
#include <QTimer>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace tarn::net {
class TcpClient;
}
namespace tarn::session {
class RequestSender;
}
namespace tarn::settings {
class SettingsStore;
}
namespace tarn::platform {
class PopupMenu;
}

namespace tarn::ui {

// The messages of the control pad and the idle timer (the full-screen view's two are with it).
inline constexpr uint32_t kMsgResetIdleTimer = 0x401;
inline constexpr uint32_t kMsgIgnored = 0x3FF;
inline constexpr uint32_t kMsgUnitsButton = 0x1402;
inline constexpr uint32_t kMsgCamerasButton = 0x1403;
inline constexpr uint32_t kMsgFullViewButton = 0x1404;
inline constexpr uint32_t kMsgSetupButton = 0x1405;
inline constexpr uint32_t kMsgAboutButton = 0x1406;
inline constexpr uint32_t kMsgPtzButton = 0x1407;
inline constexpr uint32_t kMsgNextCameraButton = 0x1408;
inline constexpr uint32_t kMsgPreviousCameraButton = 0x1409;
inline constexpr uint32_t kMsgStopButton = 0x140A;

// Menu commands: units 1000 + position, cameras 1131 + position.
inline constexpr uint32_t kUnitCommandFirst = 1000;
inline constexpr uint32_t kUnitCommandLast = 1128;
inline constexpr uint32_t kCameraCommandFirst = 1131;
inline constexpr uint32_t kCameraCommandLast = 1146;

// Screen positions of the two popup menus.
inline constexpr int kUnitsMenuX = 36, kUnitsMenuY = 32;
inline constexpr int kCamerasMenuX = 36, kCamerasMenuY = 60;

inline constexpr uint32_t kIdleTimerId = 100;

// The status texts of the window.
inline constexpr char16_t kNoCameraConnected[] = u"No camera connected";
inline constexpr char16_t kConnectFail[] = u"Connect Fail";
inline constexpr char16_t kLostConnection[] = u"Lost Connection";

// The nine buttons, in the order the window creates them.
enum ButtonId : int {
    kUnitsButton,
    kCamerasButton,
    kFullViewButton,
    kSetupButton,
    kAboutButton,
    kStopButton,
    kPtzButton,
    kPreviousCameraButton,
    kNextCameraButton,
    kButtonCount
};

class MainViewerWindow : public platform::MessageWindow,
                         public session::LiveLinkObserver,
                         public video::PicturePresenter {
public:
    struct Options {
        std::string settingsPath;         // empty: the settings file of this machine
        uint32_t readTimeoutMs = 10000;   // silence on the live connection that counts as a loss
        uint32_t connectTimeoutMs = 8000;  // bound on each connect (data and live port)
        uint32_t handshakeTimeoutMs = session::kHandshakeTimeoutMs;
        bool reconnect = false;            // --reconnect: on for this run, whatever the option
        std::string snapshotDir;           // --snapshot-dir: where Ctrl+S writes, for this run
    };

    explicit MainViewerWindow(Options options);
    MainViewerWindow() : MainViewerWindow(Options{}) {}
    ~MainViewerWindow() override;

    // After initialisation, select the unit at this position as its menu item would, then the
    // camera position (when >= 0) as the cameras menu would. Used for the command line.
    void SetStartSelection(int unitPosition, int cameraPosition);

    // --- operations the other windows use (window thread) ---
    void SetStatusText(const std::u16string& text);
    void StopPtz();
    void StartLiveVideo(int camera, int second, int width, int height, int quality, int luma,
                        int chroma);
    void StopLiveVideo(int camera);
    void SetButtonState(ButtonId id, ButtonState state);
    std::recursive_mutex& FrameLock() { return link_->Path().FrameLock(); }

    // Reconnecting after a loss: the command line's --reconnect or the viewer option.
    bool Reconnect() const { return reconnect_; }

    // Ctrl+S: writes the picture being shown (214 x 160 here, 320 x 240 upright in the full
    // view) as a PNG into the snapshot folder, off this thread; the status line says "Saved NAME"
    // for 3 s, or why nothing was written.
    void SaveSnapshot();
    // Ctrl+I: shows or hides the stream figures under the banner (nothing in the full view).
    void ToggleFigures();
    const FiguresOverlay& Figures() const { return figures_; }
    // Where Ctrl+S writes: --snapshot-dir, else the viewer option, else Pictures/Tarnview.
    QString SnapshotFolderPath() const;
    // The snapshots written so far, for tests (window thread, once each is reported).
    int SnapshotsSaved() const { return snapshotsSaved_; }

    // --- receive thread (session::LiveLinkObserver, video::PicturePresenter) ---
    void OnLinkCameraStatus(uint32_t generation, const uint8_t* payload, int32_t length) override;
    void OnLinkCameraControlEvent(uint32_t generation, session::CameraControlEvent event) override;
    void OnLinkLost(uint32_t generation) override;
    void OnLinkReconnectTried(bool connected) override;
    void PresentPicture(const video::FrameDecoder& decoder, int width, int height) override;

    // --- state, for the full-screen view, the command line and tests (window thread) ---
    PictureButton* Button(ButtonId id) const { return buttons_[id].get(); }
    const std::u16string& StatusText() const { return statusText_; }
    platform::PopupMenu* UnitsMenu() const { return unitsMenu_.get(); }
    platform::PopupMenu* CamerasMenu() const { return camerasMenu_.get(); }
    int SelectedUnit() const { return selectedUnit_; }
    int SelectedCamera() const { return selectedCamera_; }
    int CurrentCamera() const { return currentCamera_.load(); }
    // The connected unit's address (empty when not connected).
    std::u16string LiveAddress() const { return link_->Connected() ? link_->Address() : u""; }
    int LivePort() const { return livePort_; }
    bool LiveConnectionOpen() const { return link_->Connected(); }
    uint32_t PtzSessionId() const { return static_cast<uint32_t>(mover_.Session()); }
    bool PtzMode() const { return ptzMode_; }
    bool PtzCapable() const { return ptzCapable_.load(); }
    bool FullViewActive() const { return fullViewActive_.load(); }
    int DrawMode() const { return picture_.DrawMode(); }
    bool VideoFlowing() const { return link_->Path().VideoFlowing(); }
    bool Closing() const { return link_->Path().Closing(); }
    net::TcpClient* LiveTransport() const { return &link_->Transport(); }
    session::RequestSender* Sender() const { return sender_; }
    session::LiveLink& Link() { return *link_; }
    // The stale mark's age in whole seconds, or -1 while none is shown.
    int StaleSeconds() const { return staleSeconds_; }
    session::UnitSession& Session() { return unitSession_; }
    settings::SettingsStore& Settings() { return *settings_; }
    platform::DirectDisplay& Display() { return display_; }
    const platform::DisplayRecord& DisplayProperties() const { return displayRecord_; }
    const platform::KeyList& Keys() const { return keys_; }
    video::FramePath& Path() { return link_->Path(); }

    // The full-screen view once it was entered (kept until the window goes), else nullptr.
    FullScreenView* FullView() const { return fullView_.get(); }

    // Pictures presented (in this window or the full view) since live video was last started
    // (any thread).
    int PresentedPictures() const { return picture_.Presented(); }
    // A copy of the picture buffer's first 160 rows (672 bytes each), taken under the frame lock.
    std::vector<uint8_t> CopyPicture() { return picture_.Copy(); }
    // The width the picture header gives the paint (214 until the first picture, then 224).
    int PictureHeaderWidth() { return picture_.HeaderWidth(); }

protected:
    void paintEvent(QPaintEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    // The full view's window: Ctrl+S and Ctrl+I reach the viewer from there too.
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    // Window thread: initialisation and teardown.
    void InitDialog();
    void Teardown();
    void CreateButtons();
    void StartIdleTimer();

    // The start-up login (false: cancelled, the program ends), Setup and the About box.
    bool RunLoginDialog();
    void RunSetupDialog();
    void RunAboutBox();
    void ReadViewerConfig();

    // Commands.
    void BuildUnitsMenu(int checked);
    void BuildCamerasMenu(int checked);
    void OpenUnitsMenu();
    void OpenCamerasMenu();
    void SelectUnit(int position);
    // False: the live connection could not be made.
    bool SelectCamera(const std::u16string& address, int camera);
    void ShowConnectFail();
    void ChangeCamera(int position, bool step, bool repaintStatus = true);
    void StopVideo();
    void TogglePtzMode();
    void Setup();
    void OnFullViewButton();
    void OnCloseFullView();
    void OnFullViewChangeCamera(uintptr_t wParam);
    bool Busy() const { return handshakeActive_ || teardownDone_; }

    // Keys and focus.
    void OnKeyDown(uint16_t vk);
    void OnKeyUp(uint16_t vk);
    void StopHeldMovements();

    // Posted from the receive thread; applied here.
    void ApplyCameraStatus(uintptr_t generation);
    void ApplyCameraControlEvent(uintptr_t generation, intptr_t packed);
    void ApplyLostConnection(uintptr_t generation);

    // Reconnecting and the stale mark.
    void ScheduleReconnect();
    void ApplyReconnectTried();
    void ShowReconnectStatus();
    void EndReconnect();
    void CheckStale();
    void TracePictureCount();
    void DrawStaleMarkInFullView();
    void SetVideoButtons(ButtonState state, std::initializer_list<ButtonId> ids);

    // Snapshots and figures: the viewer's two keys.
    bool HandleViewerKey(const QKeyEvent& e);
    QImage PictureShown(QString& why);
    void ApplySnapshotsSaved();
    void ShowTransientStatus(const std::u16string& text);

    Options options_;

    // In the order the window makes them.
    session::UnitSession unitSession_;
    ImageObject imageObject_;
    int orientation_ = 1;
    std::atomic<int> currentCamera_{-1};
    int livePort_ = 5001;
    std::unique_ptr<settings::SettingsStore> settings_;
    std::unique_ptr<platform::PopupMenu> unitsMenu_;
    std::unique_ptr<platform::PopupMenu> camerasMenu_;
    int selectedUnit_ = -1;
    std::u16string selectedUnitName_;  // the unit selected last, as its menu item named it
    int selectedCamera_ = 0;
    std::u16string statusText_;
    // The live link (receiver, transport, sender, frame path) and what it presents to.
    std::unique_ptr<session::LiveLink> link_;
    WindowPicture picture_;
    session::RequestSender* sender_ = nullptr;  // the link's, from initialisation to teardown
    std::array<std::unique_ptr<PictureButton>, kButtonCount> buttons_;
    platform::DirectDisplay display_;
    // Made on the first Full view and kept; made and read under the frame lock (the receive
    // thread draws through it in draw mode 4).
    std::unique_ptr<FullScreenView> fullView_;
    platform::DisplayRecord displayRecord_;
    platform::KeyList keys_;

    bool ptzMode_ = false;
    std::atomic<bool> ptzCapable_{false};
    std::atomic<bool> fullViewActive_{false};
    // The keys held in PTZ mode, the pan and tilt they started and the PTZ session id.
    session::CameraMover mover_{nullptr,
                                session::WindowKeyMap(platform::DefaultKeys(platform::kNormalKeys))};

    bool reconnect_ = false;
    bool setupRunning_ = false;         // Setup pauses reconnecting
    bool reconnectAfterSetup_ = false;  // a loss came while Setup ran
    std::u16string reconnectAddress_;  // where the reconnect tries go
    uint32_t reconnectPort_ = 0;
    std::u16string reconnectStatus_;  // the unit and camera, shown again once the video is back
    QTimer markTimer_;       // the stale mark and the reconnect countdown
    int staleSeconds_ = -1;  // the age the mark shows, -1: no mark
    int64_t tracedPictures_ = 0;  // the picture count last traced
    std::chrono::steady_clock::time_point lastPictureTrace_;

    FiguresOverlay figures_;
    QString snapshotFolderOption_;  // the viewer option
    // Written off this thread; each result comes back here through kMsgSnapshotSaved.
    std::unique_ptr<SnapshotWriter> snapshots_;
    std::mutex snapshotMutex_;
    std::vector<SnapshotResult> snapshotResults_;  // under snapshotMutex_
    int snapshotsSaved_ = 0;
    QTimer transientTimer_;             // "Saved NAME" for 3 s
    std::u16string transientText_;      // what it shows
    std::u16string statusUnderTransient_;  // the status line it replaced

    bool handshakeActive_ = false;
    bool endRequested_ = false;
    bool initialised_ = false;
    bool teardownDone_ = false;
    int startUnit_ = -1;
    int startCamera_ = -1;
};

}  // namespace tarn::ui
