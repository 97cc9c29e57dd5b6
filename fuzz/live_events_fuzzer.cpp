// Fuzzes the two live event payloads the window reads on the receive thread: any bytes as a camera
// status and as a camera-control event. Both must end, read nothing outside the payload, and give
// a known event kind.
#include <cstdint>
#include <cstdlib>

#include "session/live_events.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto length = static_cast<int32_t>(size > 0x7FFFFFFF ? 0x7FFFFFFF : size);
    (void)tarn::session::ReadCameraStatus(data, length);
    const tarn::session::CameraControlEvent event = tarn::session::ReadCameraControlEvent(data, length);
    switch (event.kind) {
    case tarn::session::CameraControlEventKind::None:
    case tarn::session::CameraControlEventKind::BeginSessionSuccess:
    case tarn::session::CameraControlEventKind::BeginSessionFailure:
    case tarn::session::CameraControlEventKind::SessionTerminated:
        break;
    default:
        std::abort();
    }
    return 0;
}
