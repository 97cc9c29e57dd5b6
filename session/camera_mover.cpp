// CameraMover: the key maps of the main window and the full view, held keys, and the starts and
// stops of pan, tilt and zoom.
#include "session/camera_mover.h"

#include "session/request_sender.h"

#include <algorithm>

namespace tarn::session {

namespace {

MoverKey Key(const platform::KeyEntry& entry, MoveAxis axis, int start, int stop) {
    return MoverKey{entry.vkCode, axis, start, stop};
}

}  // namespace

// In this map each key's start and stop command are the same; Send's start flag is what tells a
// start from a stop.
KeyMap WindowKeyMap(const platform::KeyList& keys) {
    KeyMap map;
    map.keys = {Key(keys.vkUp, MoveAxis::Tilt, kTiltUp, kTiltUp),
                Key(keys.vkDown, MoveAxis::Tilt, kTiltDown, kTiltDown),
                Key(keys.vkLeft, MoveAxis::Pan, kPanLeft, kPanLeft),
                Key(keys.vkRight, MoveAxis::Pan, kPanRight, kPanRight),
                Key(keys.vkA, MoveAxis::Zoom, kZoomIn, kZoomIn),
                Key(keys.vkB, MoveAxis::Zoom, kZoomOut, kZoomOut)};
    map.firstStopped = MoveAxis::Tilt;
    map.tiltStops = {kTiltUp, kTiltDown};
    map.panStops = {kPanLeft, kPanRight};
    return map;
}

KeyMap TurnedKeyMap(const platform::KeyList& keys, int32_t orientation) {
    // The picture's up is the screen's left: up and down pan, left and right tilt.
    const bool turned = orientation == 1;
    KeyMap map;
    // Only the start commands depend on `turned`; the stop column is fixed, so a key's key-up
    // sends the same command under every orientation.
    map.keys = {Key(keys.vkUp, MoveAxis::Pan, turned ? kPanRight : kPanLeft, kPanRight),
                Key(keys.vkDown, MoveAxis::Pan, turned ? kPanLeft : kPanRight, kPanLeft),
                Key(keys.vkLeft, MoveAxis::Tilt, turned ? kTiltUp : kTiltDown, kTiltUp),
                Key(keys.vkRight, MoveAxis::Tilt, turned ? kTiltDown : kTiltUp, kTiltDown),
                Key(keys.vkA, MoveAxis::Zoom, kZoomIn, kZoomIn),
                Key(keys.vkB, MoveAxis::Zoom, kZoomOut, kZoomOut)};
    map.firstStopped = MoveAxis::Pan;
    map.panStops = {kPanRight, kPanLeft};
    map.tiltStops = {kTiltUp, kTiltDown};
    return map;
}

CameraMover::CameraMover(RequestSender* sender, const KeyMap& map) : sender_(sender), map_(map) {}

const MoverKey* CameraMover::Find(uint16_t vk) const {
    // Zero never matches, so key list entries whose vkCode is 0 map to nothing even though several
    // of them share that code.
    if (vk == 0)
        return nullptr;
    for (const MoverKey& key : map_.keys)
        if (key.vk == vk)
            return &key;
    return nullptr;
}

void CameraMover::Send(int command, bool start, int32_t speed) {
    if (sender_)
        sender_->Move(session_, command, start, speed);
}

void CameraMover::Press(uint16_t vk, bool drive) {
    const MoverKey* key = Find(vk);
    if (!key)
        return;
    const auto end = held_.begin() + static_cast<ptrdiff_t>(heldCount_);
    // An auto-repeated key-down already in the list is not added again; once six keys are held, a
    // further key is not recorded but still drives below.
    if (std::find(held_.begin(), end, vk) == end && heldCount_ < held_.size())
        held_[heldCount_++] = vk;
    if (!drive)
        return;
    // Zoom keeps no running mark, so every zoom key-down sends its start, repeats included.
    if (key->axis == MoveAxis::Zoom) {
        Send(key->start, true, kZoomSpeed);
        return;
    }
    // While one key of an axis holds it moving, the other key of the pair starts nothing.
    bool& moving = Mark(key->axis);
    // With the window map: left down starts PanLeft; right down while left is held sends nothing;
    // right up then sends PanRight's stop and clears the mark, so left's later key-up sends
    // nothing.
    if (moving)
        return;
    moving = true;
    Send(key->start, true, kMoveSpeed);
}

void CameraMover::Release(uint16_t vk, bool drive) {
    const MoverKey* key = Find(vk);
    if (!key)
        return;
    const auto end = held_.begin() + static_cast<ptrdiff_t>(heldCount_);
    const auto at = std::find(held_.begin(), end, vk);
    if (at != end) {
        // Shifts the later keys down by one, so the remaining keys keep the order they went down
        // in.
        std::copy(at + 1, end, at);
        --heldCount_;
    }
    if (!drive)
        return;
    if (key->axis == MoveAxis::Zoom) {
        Send(key->stop, false, kZoomSpeed);
        return;
    }
    // Either key of the pair stops the movement the other may have started.
    bool& moving = Mark(key->axis);
    if (!moving)
        return;
    Send(key->stop, false, kMoveSpeed);
    moving = false;
}

void CameraMover::ReleaseAll(bool drive) {
    // Releases the oldest held key on each round until none is recorded.
    while (heldCount_ > 0)
        Release(held_[0], drive);
}

void CameraMover::StopAxis(MoveAxis axis) {
    bool& moving = Mark(axis);
    if (!moving)
        return;
    // Both stop commands of the axis are sent, because the mark records that the axis moves but
    // not in which direction.
    const std::array<int, 2>& stops = axis == MoveAxis::Pan ? map_.panStops : map_.tiltStops;
    Send(stops[0], false, kMoveSpeed);
    Send(stops[1], false, kMoveSpeed);
    moving = false;
}

bool CameraMover::EndSession() {
    if (session_ == 0)
        return false;
    // The other of pan and tilt, so both axes are stopped, in the map's order.
    const MoveAxis second = map_.firstStopped == MoveAxis::Pan ? MoveAxis::Tilt : MoveAxis::Pan;
    StopAxis(map_.firstStopped);
    StopAxis(second);
    // The zoom stops are sent whatever the keys did, since no zoom mark exists to check.
    Send(kZoomIn, false, kZoomSpeed);
    Send(kZoomOut, false, kZoomSpeed);
    if (sender_)
        sender_->EndControlSession(session_);
    // Forgotten even when no sender is set and nothing was sent.
    session_ = 0;
    return true;
}

// The session id and the key map are left as they are.
void CameraMover::Reset() {
    heldCount_ = 0;
    panning_ = false;
    tilting_ = false;
}

}  // namespace tarn::session
