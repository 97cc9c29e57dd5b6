// The inverse DCT on x86-64 processors with AVX2, chosen at run time: the plain transform's
// arithmetic on all eight columns (then rows) at once in 32-bit lanes, which AVX2 can multiply,
// bit for bit; and the 16-bit transform of video/inverse_dct_narrow.h for blocks whose terms pass
// kNarrowLimit, compiled here with AVX2's three-operand instructions.
//
// Same contract as the SSE2 file. Only call these after the processor was found to have AVX2.
#pragma once

#include <cstdint>

namespace tarn::video::avx2 {

// A block of 32-bit terms, natural order, 32-byte aligned.
void InverseTransform(const uint32_t* in, int last, uint8_t* out, int stride);

// A block of 16-bit terms that passes kNarrowLimit, natural order, 16-byte aligned.
void NarrowTransform(const int16_t* in, int last, uint8_t* out, int stride);

// Two such blocks at once, into rows `stride` bytes apart at outA and outB (16 consecutive bytes
// a row when outB is outA + 8). One of them may hold only its DC term (`last` 0): the transform
// gives such a block FillBlock's 64 equal samples.
void NarrowTransformPair(const int16_t* a, int lastA, uint8_t* outA, const int16_t* b, int lastB,
                         uint8_t* outB, int stride);

}  // namespace tarn::video::avx2
