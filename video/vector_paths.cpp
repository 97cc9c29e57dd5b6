// The switch between the SSE2 and the plain paths.
#include "video/vector_paths.h"

#include <atomic>

namespace tarn::video {

namespace {
std::atomic<bool> enabled{true};
}  // namespace

void SetVectorPaths(bool on) { enabled.store(on, std::memory_order_relaxed); }
bool VectorPaths() {
#if defined(__SSE2__)
    return enabled.load(std::memory_order_relaxed);
#else
    return false;
#endif
}

}  // namespace tarn::video
