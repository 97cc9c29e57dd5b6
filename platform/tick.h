// A millisecond tick count from a steady clock, wrapping at 2^32 like the handheld's, so that waits
// compute elapsed time as an unsigned difference.
#pragma once

#include <cstdint>

namespace tarn::platform {

uint32_t GetTickCount();

// Sleeps the calling thread for the given milliseconds.
void SleepMs(uint32_t ms);

}  // namespace tarn::platform
