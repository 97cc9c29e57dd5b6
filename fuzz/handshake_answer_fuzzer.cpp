// Fuzzes the unit session's answer handling with any payload as the data port's reply.
#include <cstdint>
#include <cstdlib>

#include "session/unit_session.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static tarn::session::UnitSession session;
    session.OnMessage(data, static_cast<int32_t>(size));
    if (session.CameraCount() < 0 || session.CameraCount() > tarn::session::kMaxCameras) {
        std::abort();
    }
    return 0;
}
