// The decoder's inverse DCT and the 24-bit colour conversion have vector paths beside the plain
// one on x86-64: SSE2 (part of every x86-64 processor) and AVX2 (chosen at run time where the
// processor has it). All give the same bytes; the plain path is the reference and the one other
// processors build. The level can be lowered so that tests compare the paths and benchmarks
// measure each; it starts at the best the processor runs.
#pragma once

namespace tarn::video {

enum class VectorLevel { Plain = 0, Sse2 = 1, Avx2 = 2 };

// The best level this build and processor run.
VectorLevel BestVectorLevel();
// Sets the level used from now on, capped at BestVectorLevel().
void SetVectorLevel(VectorLevel level);
VectorLevel CurrentVectorLevel();

}  // namespace tarn::video
