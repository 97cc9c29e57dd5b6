// The decoder's inverse DCT and the 24-bit colour conversion have an SSE2 path beside the plain
// one on x86-64 (SSE2 is part of every x86-64 processor). Both give the same bytes; the plain path
// is the reference and the one other processors build. The switch lets tests compare the two and
// benchmarks measure both; it is on by default.
#pragma once

namespace tarn::video {

void SetVectorPaths(bool enabled);
bool VectorPaths();

}  // namespace tarn::video
