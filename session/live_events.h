// What the main window reads from the unit's two live event payloads: the camera status
// (`CamInfo`: can the camera be steered?) and the camera-control event (`CamCtrlEvent`: a control
// session granted, refused or ended, with its id). Plain parsing without Qt, so that the window and
// the fuzz target share it. Names compare without letter case; unknown items are skipped.
#pragma once

#include <cstdint>
#include <string_view>

namespace tarn::session {

// The payload of a `<CamInfo>` message (single-byte text). True when any start tag, at any depth,
// is named `Type`, whatever its value: the camera can pan, tilt and zoom.
bool ReadCameraStatus(const uint8_t* payload, int32_t length);

enum class CameraControlEventKind {
    None,  // no name, or a name the viewer does not know
    BeginSessionSuccess,
    BeginSessionFailure,
    SessionTerminated,
};

struct CameraControlEvent {
    CameraControlEventKind kind = CameraControlEventKind::None;
    int32_t sessionId = -1;  // -1 until a `SessionID` element is read
};

// The payload of a `<CamCtrlEvent` message: the event name is the `Name` attribute of a
// `CamCtrlEvent` start tag, the session id the last `SessionID` element's value.
CameraControlEvent ReadCameraControlEvent(const uint8_t* payload, int32_t length);

// A number of these payloads: decimal text of at most 31 characters with an optional sign, read up
// to the first character that is not a digit (longer text counts as 0; beyond 32 bits saturates).
int32_t ReadEventNumber(std::u16string_view text);

}  // namespace tarn::session
