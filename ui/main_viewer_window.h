// MainViewerWindow: the viewer's one main window and the place everything is driven from. It owns
// the unit session (handshake), the live connection with its event receiver and request sender,
// the frame path with the picture buffer it paints at (32, 0), the nine picture buttons, the units
// and cameras menus and the settings store. Its commands pick a unit, pick and step cameras, stop
// video, switch PTZ mode, enter and leave the full-screen view and open Setup and About; the
// hardware keys steer a camera in PTZ mode.
//
// Threads: every handler of the message table runs on the window thread. The live connection's
// receive thread calls OnLiveVideo, OnCameraStatus, OnCameraControlEvent and OnLostConnection; they
// change plain state (under the frame lock where the picture is concerned) and post a message for
// everything visible, never touching a widget and never waiting for the window thread.
#pragma once

#include "platform/bitmap_info.h"
#include "platform/direct_display.h"
#include "platform/display_record.h"
#include "platform/keys.h"
#include "platform/message_window.h"
#include "session/camera_mover.h"
#include "session/event_receiver.h"
#include "session/unit_session.h"
#include "ui/full_screen_view.h"
#include "ui/image_object.h"
#include "ui/picture_button.h"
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

// The live request of the viewer's commands.
inline constexpr int kLiveQuality = 70;
inline constexpr int kLiveLuma = 100;
inline constexpr int kLiveChroma = 100;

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
                         public session::LiveEventHandler,
                         public video::FrameAcknowledger,
                         public video::PicturePresenter {
public:
    struct Options {
        std::string settingsPath;         // empty: the settings file of this machine
        uint32_t readTimeoutMs = 10000;   // silence on the live connection that counts as a loss
        uint32_t connectTimeoutMs = 8000;  // bound on each connect (data and live port)
        uint32_t handshakeTimeoutMs = session::kHandshakeTimeoutMs;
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
    std::recursive_mutex& FrameLock() { return framePath_.FrameLock(); }

    // --- receive thread (session::LiveEventHandler) ---
    void OnLiveVideo(const uint8_t* data, int32_t length) override;
    void OnCameraStatus(const uint8_t* payload, int32_t length) override;
    void OnCameraControlEvent(const uint8_t* payload, int32_t length) override;
    void OnLostConnection(uint32_t code, const std::u16string& text) override;
    void AcknowledgeFrame() override;
    void PresentPicture(const video::FrameDecoder& decoder, int width, int height) override;

    // --- state, for the full-screen view, the command line and tests (window thread) ---
    PictureButton* Button(ButtonId id) const { return buttons_[id].get(); }
    const std::u16string& StatusText() const { return statusText_; }
    platform::PopupMenu* UnitsMenu() const { return unitsMenu_.get(); }
    platform::PopupMenu* CamerasMenu() const { return camerasMenu_.get(); }
    int SelectedUnit() const { return selectedUnit_; }
    int SelectedCamera() const { return selectedCamera_; }
    int CurrentCamera() const { return currentCamera_.load(); }
    const std::u16string& LiveAddress() const { return liveAddress_; }
    int LivePort() const { return livePort_; }
    bool LiveConnectionOpen() const { return liveOpen_; }
    uint32_t PtzSessionId() const { return static_cast<uint32_t>(mover_.Session()); }
    bool PtzMode() const { return ptzMode_; }
    bool PtzCapable() const { return ptzCapable_.load(); }
    bool FullViewActive() const { return fullViewActive_.load(); }
    int DrawMode() const { return drawMode_.load(); }
    bool VideoFlowing() const { return framePath_.VideoFlowing(); }
    bool Closing() const { return framePath_.Closing(); }
    net::TcpClient* LiveTransport() const { return live_.get(); }
    session::RequestSender* Sender() const { return sender_.get(); }
    session::UnitSession& Session() { return unitSession_; }
    settings::SettingsStore& Settings() { return *settings_; }
    platform::DirectDisplay& Display() { return display_; }
    const platform::DisplayRecord& DisplayProperties() const { return displayRecord_; }
    const platform::KeyList& Keys() const { return keys_; }
    video::FramePath& Path() { return framePath_; }

    // The full-screen view once it was entered (kept until the window goes), else nullptr.
    FullScreenView* FullView() const { return fullView_.get(); }

    // Pictures presented (in this window or the full view) since live video was last started
    // (any thread).
    int PresentedPictures() const { return presented_.load(); }
    // A copy of the picture buffer's first 160 rows (672 bytes each), taken under the frame lock.
    std::vector<uint8_t> CopyPicture();
    // The width the picture header gives the paint (214 until the first picture, then 224).
    int PictureHeaderWidth();

protected:
    void paintEvent(QPaintEvent* e) override;
    void hideEvent(QHideEvent* e) override;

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

    // Commands.
    void BuildUnitsMenu(int checked);
    void BuildCamerasMenu(int checked);
    void OpenUnitsMenu();
    void OpenCamerasMenu();
    void SelectUnit(int position);
    void SelectCamera(const std::u16string& address, int camera);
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
    void ApplyPicture();
    void ApplyCameraStatus(uintptr_t generation);
    void ApplyCameraControlEvent(uintptr_t generation, intptr_t packed);
    void ApplyLostConnection(uintptr_t generation);
    void SetVideoButtons(ButtonState state, std::initializer_list<ButtonId> ids);

    Options options_;

    // In the order the window makes them.
    session::UnitSession unitSession_;
    std::atomic<int> drawMode_{kDrawModeWindow};
    ImageObject imageObject_;
    int orientation_ = 1;
    std::u16string liveAddress_;
    std::atomic<int> currentCamera_{-1};
    int livePort_ = 5001;
    int connectedLivePort_ = 0;
    std::unique_ptr<settings::SettingsStore> settings_;
    std::unique_ptr<platform::PopupMenu> unitsMenu_;
    std::unique_ptr<platform::PopupMenu> camerasMenu_;
    int selectedUnit_ = -1;
    int selectedCamera_ = 0;
    std::u16string statusText_;
    // The frame path: frame lock, closing, video flowing, live view parameters, header scratch.
    video::FramePath framePath_{*this, *this};
    std::vector<uint8_t> pictureBuffer_;  // written and read under the frame lock
    std::vector<uint8_t> scratchBuffer_;  // the 24-bit conversion's target, under the frame lock
    platform::BitmapInfo pictureHeader_;  // under the frame lock

    std::unique_ptr<session::EventReceiver> receiver_;
    std::unique_ptr<net::TcpClient> live_;
    std::unique_ptr<session::RequestSender> sender_;
    std::array<std::unique_ptr<PictureButton>, kButtonCount> buttons_;
    platform::DirectDisplay display_;
    // Made on the first Full view and kept; made and read under the frame lock (the receive
    // thread draws through it in draw mode 4).
    std::unique_ptr<FullScreenView> fullView_;
    platform::DisplayRecord displayRecord_;
    platform::KeyList keys_;

    bool liveOpen_ = false;
    bool ptzMode_ = false;
    std::atomic<bool> ptzCapable_{false};
    std::atomic<bool> fullViewActive_{false};
    // The keys held in PTZ mode, the pan and tilt they started and the PTZ session id.
    session::CameraMover mover_{nullptr,
                                session::WindowKeyMap(platform::DefaultKeys(platform::kNormalKeys))};

    // The live connection's generation: messages posted for an earlier connection are stale.
    std::atomic<uint32_t> liveGeneration_{0};
    // One loss report per live connection.
    std::atomic<bool> lossReported_{false};
    std::mutex lossMutex_;
    uint32_t lossCode_ = 0;       // under lossMutex_
    std::u16string lossText_;     // under lossMutex_
    std::atomic<bool> repaintPosted_{false};
    QTimer repaintTimer_;  // a repaint held back to the screen's refresh
    std::chrono::steady_clock::time_point lastPictureRepaint_;
    std::atomic<int> presented_{0};

    bool handshakeActive_ = false;
    bool endRequested_ = false;
    bool initialised_ = false;
    bool teardownDone_ = false;
    int startUnit_ = -1;
    int startCamera_ = -1;
};

}  // namespace tarn::ui
