// FullScreenView: one camera's live picture on the whole device screen. Each 320 x 240 picture is
// converted straight into the display memory, turned by 90 degrees so that it fills the portrait
// screen, with two control strips at the left edge (close, camera control, next and previous
// camera). Taps on the strips post their messages to the main window; while camera control is
// on, the hardware keys pan, tilt and zoom the camera, turned with the picture.
//
// Threads: DrawPicture runs on the live connection's receive thread (under the main window's
// frame lock); SetPtzCapable and Blank may come from either thread; everything else runs on the
// window thread. The strips' state is kept under the view's own lock, which is held only to read
// or change it, never while a request is sent: DrawPicture reads the strips' state before it
// locks the display memory, so a send that waits on a slow unit never holds up a picture. Camera
// control (keys, movements, the session) lives on the window thread alone, in a CameraMover; a
// camera status from the receive thread that switches camera control off hands the stopping of
// what still moves to the window thread.
//
// How the main window drives it (entering, leaving and stepping under its frame lock):
//   Full view:   view = FullScreenView(camera, this, sender, display) the first time, else
//                SetCamera(camera); SetOrientation(1); Create(); restart the stream at 320 x 240.
//   Draw mode 4: DrawDecoded(decoder) from the frame path for each 320 x 240 picture (it checks
//                the planes and calls DrawPicture(job)).
//   Return:      Close(); EndCameraControl(); SetOrientation(1); restart at 214 x 160.
//   Step:        Blank(false); select the camera; SetCamera(camera).
//   Unit events: camera status SetPtzCapable(flag); BeginSessionSuccess SetSessionId(id) and
//                MarkPtzCapable(true); SessionTerminated SetSessionId(0) and
//                MarkPtzCapable(false); lost connection Blank(true).
#pragma once

#include "platform/direct_display.h"
#include "platform/display_record.h"
#include "session/camera_mover.h"
#include "video/colour_convert.h"

#include <QObject>

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace tarn::session {
class RequestSender;
}

namespace tarn::platform {
class MessageWindow;
}

namespace tarn::video {
class FrameDecoder;
}

namespace tarn::ui {

// Posted to the main window by the view (both parameters 0): return from full view.
inline constexpr uint32_t WM_USER_CLOSE_FULLVIEW = 0x4C9;
// Posted to the main window by the view: step the camera; wParam kStepNextCamera or
// kStepPreviousCamera, lParam 0.
inline constexpr uint32_t WM_USER_FULLVIEW_CHANGE_CAMERA = 0x4CA;
inline constexpr uintptr_t kStepNextCamera = 2;
inline constexpr uintptr_t kStepPreviousCamera = 1;

// The picture the view shows, and the area of it that the strips cover on the screen.
inline constexpr int kFullViewPictureWidth = 320;
inline constexpr int kFullViewPictureHeight = 240;

class FullScreenView {
  public:
    // The view of `camera` for `mainWindow`, sending camera control through `sender` (neither
    // owned; both must outlive the view) and drawing into `display`, which the main window has
    // opened. The window itself is made by Create.
    FullScreenView(int32_t camera, platform::MessageWindow* mainWindow,
                   session::RequestSender* sender, platform::DirectDisplay& display);
    ~FullScreenView();

    FullScreenView(const FullScreenView&) = delete;
    FullScreenView& operator=(const FullScreenView&) = delete;

    // Window thread. Makes the window "Full View": frameless, on top, covering the device screen,
    // showing the display memory; shows it and brings it to the front. The view starts afresh:
    // camera control off, no key held, nothing pressed, stepping enabled again (a lost
    // connection disabled it in the previous view). Does nothing more when it exists.
    void Create();
    // Window thread. Stops a movement that a held key started (as its key-up would), shows the
    // shell's bars again (0x15) and destroys the window. Not to be called from the view's own
    // handlers (the main window does it on WM_USER_CLOSE_FULLVIEW, a posted message).
    void Close();
    // The window while it exists, else nullptr.
    platform::DisplaySurface* Window() const { return window_.get(); }

    // Receive thread, under the frame lock: draws a 320 x 240 picture (job as the frame path makes
    // it; its output is replaced) turned into the display memory through the video mask, then the
    // strips. Skipped when the display cannot be drawn now or is not a 240 x 320 16-bit screen,
    // and when the job's planes are narrower than 320 x 240 needs.
    void DrawPicture(video::ConvertJob job);
    // The same for a decoded picture, after checking that the decoder's planes hold 320 x 240
    // (a decoder set up for another size draws nothing rather than read past its planes).
    void DrawDecoded(const video::FrameDecoder& decoder);

    // The display the strips and the tap zones are laid out for: 240 x 320 pixels of 16 bits.
    static bool Drawable(const platform::DisplayRecord& record);

    // Clears the screen to black and redraws the strips; with clearStates, camera control and
    // stepping are shown disabled (the live connection was lost).
    void Blank(bool clearStates);

    // The unit's camera status: sets PTZ capable and turns camera control off. When it was on, a
    // movement a held key started is stopped as its key-up would stop it and the session is
    // ended (at once on the window thread, else by a call queued to it).
    void SetPtzCapable(bool capable);
    // The unit's camera-control session events: a granted session marks the camera PTZ capable,
    // an ended one clears the mark, without touching camera control's on/off state.
    void MarkPtzCapable(bool capable);
    // Window thread.
    int32_t SessionId() const;
    void SetSessionId(int32_t sessionId);

    // Whether the keys are turned with the picture (1, the only value the viewer uses).
    void SetOrientation(int32_t orientation);
    // The camera that camera control asks a session for. The main window sets it when it steps
    // the camera from the view or enters the view with another camera.
    void SetCamera(int32_t camera);
    int32_t Camera() const;

    // Window thread. Stops every movement and ends the view's camera-control session (when it
    // has one).
    void EndCameraControl();

    // State, for the main window and checks.
    bool PtzCapable() const;
    bool PtzOn() const;
    bool SteppingEnabled() const;
    // The bitmaps the strips show now (strip 1: close and camera control; strip 2: the steps).
    std::array<int, 2> StripBitmaps() const;

    // The mask of the picture's pixels: 1 where the picture is drawn, 0 under the strips.
    const std::vector<uint8_t>& VideoMask() const { return videoMask_; }

    // The clock of the double tap (milliseconds, wrapping); platform::GetTickCount by default.
    using TickSource = uint32_t (*)();
    void SetTickSource(TickSource source) { tick_ = source; }

  private:
    // A strip's bitmap in 5-6-5, column-major as it is stored (by bitmap column, then row).
    struct Strip {
        int id = 0;
        std::array<uint16_t, 32 * 16> pixels{};
    };

    // What a tap down does to camera control, sent once the state lock is let go.
    enum class Control { None, Begin, End };

    void OnTapDown(int x, int y);
    void OnTapUp(int x, int y);
    void OnKeyDown(uint16_t vk);
    void OnKeyUp(uint16_t vk);
    void OnActivate(bool active);

    // Window thread, without stateLock_: camera control.
    void BeginCameraControl();
    void ReleaseHeldKeys();
    // Stops what a camera status left moving when it switched camera control off.
    void ApplyControlOff();

    // With stateLock_ held.
    Control TapDownLocked(int x, int y);
    void StepNextLocked();
    std::array<int, 2> StripBitmapsLocked() const;

    // With the display memory held (between BeginDraw and EndDraw).
    void DrawStrips(uint8_t* memory, const platform::DisplayRecord& record,
                    std::array<int, 2> ids) const;
    const Strip* FindStrip(int id) const;

    void Post(uint32_t message, uintptr_t wParam);

    // Set once at construction, read by every thread.
    platform::MessageWindow* const mainWindow_;
    session::RequestSender* const sender_;
    platform::DirectDisplay& display_;
    const platform::KeyList keys_;
    std::vector<uint8_t> videoMask_;
    std::vector<uint8_t> videoTileMarks_;  // the mask's 16 x 16 tiles, marked once
    std::array<Strip, 10> strips_;

    // The view's state, under stateLock_.
    mutable std::mutex stateLock_;
    bool ptzCapable_ = false;
    bool closeArmed_ = false;
    bool closeShownPressed_ = false;
    bool ptzZonePressed_ = false;
    bool ptzOn_ = false;
    bool ptzCommitted_ = false;
    bool steppingEnabled_ = true;
    int32_t camera_;
    uint32_t lastTapTime_ = 0;
    bool tapSeen_ = false;  // no tap before the first can make it a double tap
    bool penDown_ = false;
    bool nextPressed_ = false;
    bool previousPressed_ = false;
    // A camera status switched camera control off; what moves is still to be stopped.
    bool controlOffPending_ = false;

    // Window thread only.
    std::unique_ptr<platform::DisplaySurface> window_;
    TickSource tick_;
    // Held keys, pan and tilt marks and the session id (with the orientation's key map).
    session::CameraMover mover_;
    // Calls queued to the window thread; dropped with the view.
    QObject windowThread_;
};

}  // namespace tarn::ui
