// The command-line wait's pump.
#include "cmdline/deadline_pump.h"

#include <thread>

namespace tarn::cmdline {

bool DeadlinePump::Pump() {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return std::chrono::steady_clock::now() < deadline_;
}

}  // namespace tarn::cmdline
