// CameraMover: what the hardware keys do to a camera under camera control. It keeps the keys held
// down, whether a pan and a tilt are running, and the camera-control session, and sends the
// movements' starts and stops through the request sender: a key-down starts its movement unless
// one of the same axis runs, its key-up stops it; ending the session first stops whatever a key
// left running. The main window and the full-screen view each own one, with their own key map
// (the full view turns the keys with the picture).
//
// Threads: one thread drives a mover (the window thread); it holds no lock and sends on the
// caller's thread.
#pragma once

#include "platform/display_record.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace tarn::session {

class RequestSender;

// The movements' speeds: pan and tilt at 24, zoom at 0.
inline constexpr int32_t kMoveSpeed = 24;
inline constexpr int32_t kZoomSpeed = 0;

enum class MoveAxis { Pan, Tilt, Zoom };

// One key: the axis it drives, the command its key-down starts and the one its key-up stops.
struct MoverKey {
    uint16_t vk = 0;
    MoveAxis axis = MoveAxis::Zoom;
    int start = 0;
    int stop = 0;
};

// The six keys (up, down, left, right, A, B) and the stops sent when the session ends: the axis
// stopped first, and each axis's two stop commands in their order.
struct KeyMap {
    std::array<MoverKey, 6> keys{};
    MoveAxis firstStopped = MoveAxis::Tilt;
    std::array<int, 2> panStops{};
    std::array<int, 2> tiltStops{};
};

// The main window's keys: up and down tilt, left and right pan; a session ends tilt first
// (TiltUp, TiltDown), then pan (PanLeft, PanRight).
KeyMap WindowKeyMap(const platform::KeyList& keys);

// The full view's keys, turned with the picture when `orientation` is 1: up pans right, down pans
// left, left tilts up, right tilts down. With any other orientation the key-downs of up and down,
// and of left and right, swap; the key-ups stay. A session ends pan first (PanRight, PanLeft),
// then tilt (TiltUp, TiltDown).
KeyMap TurnedKeyMap(const platform::KeyList& keys, int32_t orientation);

class CameraMover {
  public:
    // The sender is not owned and may be set later; without one nothing is sent.
    CameraMover(RequestSender* sender, const KeyMap& map);

    void SetSender(RequestSender* sender) { sender_ = sender; }
    void SetKeyMap(const KeyMap& map) { map_ = map; }

    // A key went down or came up. Keys outside the map are ignored. Held keys are recorded
    // always; commands are sent only with `drive` (camera control is on), with the session id.
    void Press(uint16_t vk, bool drive);
    void Release(uint16_t vk, bool drive);
    // Every key still held comes up, in the order they went down, exactly as its key-up would.
    void ReleaseAll(bool drive);

    // With a session: stops a running pan and tilt (both stop commands of the axis) in the map's
    // order, stops both zooms, ends the session and forgets its id. False without a session.
    bool EndSession();

    // Forgets the held keys and the running marks without sending anything (a new start).
    void Reset();

    int32_t Session() const { return session_; }
    void SetSession(int32_t session) { session_ = session; }
    bool Panning() const { return panning_; }
    bool Tilting() const { return tilting_; }
    size_t HeldCount() const { return heldCount_; }

  private:
    const MoverKey* Find(uint16_t vk) const;
    bool& Mark(MoveAxis axis) { return axis == MoveAxis::Pan ? panning_ : tilting_; }
    void Send(int command, bool start, int32_t speed);
    void StopAxis(MoveAxis axis);

    RequestSender* sender_;
    KeyMap map_;
    int32_t session_ = 0;
    bool panning_ = false;
    bool tilting_ = false;
    // The keys held down, in the order they went down (each key once).
    std::array<uint16_t, 6> held_{};
    size_t heldCount_ = 0;
};

}  // namespace tarn::session
