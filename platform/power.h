// Power: the system's idle time-outs and the reset of its idle timer, so that the device does not
// suspend while the viewer runs. On this platform the time-outs come from TARNVIEW_IDLE_TIMEOUTS
// ("battery,external,wakeup" in seconds) and are 0 where unknown; the reset asks the desktop's
// screen saver to count user activity over D-Bus where the program was built with Qt's D-Bus
// module and a session bus is there, and does nothing otherwise.
#pragma once

#include <cstdint>

namespace tarn::platform {

struct IdleTimeouts {
    uint32_t battery = 0;   // seconds on battery power
    uint32_t external = 0;  // seconds on external power
    uint32_t wakeup = 0;    // seconds after a wake-up
};

class Power {
public:
    static IdleTimeouts ReadIdleTimeouts();

    // Counts as user activity; never blocks.
    static void ResetIdleTimer();

    // How often ResetIdleTimer has been called in this program.
    static int ResetCount();
};

}  // namespace tarn::platform
