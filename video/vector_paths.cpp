// The choice between the plain, SSE2 and AVX2 paths.
#include "video/vector_paths.h"

#include <algorithm>
#include <atomic>

namespace tarn::video {

namespace {

VectorLevel Detect() {
#if defined(__x86_64__) && defined(__SSE2__)
    __builtin_cpu_init();
    // The AVX2 paths also use BMI2, which came with AVX2 on every processor that has both.
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi2") ? VectorLevel::Avx2
                                                                             : VectorLevel::Sse2;
#else
    return VectorLevel::Plain;
#endif
}

std::atomic<int>& Level() {
    static std::atomic<int> level{static_cast<int>(BestVectorLevel())};
    return level;
}

}  // namespace

VectorLevel BestVectorLevel() {
    static const VectorLevel best = Detect();
    return best;
}

void SetVectorLevel(VectorLevel level) {
    Level().store(std::min(static_cast<int>(level), static_cast<int>(BestVectorLevel())),
                  std::memory_order_relaxed);
}

VectorLevel CurrentVectorLevel() {
    return static_cast<VectorLevel>(Level().load(std::memory_order_relaxed));
}

}  // namespace tarn::video
