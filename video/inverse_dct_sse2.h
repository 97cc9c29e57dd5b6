// The inverse DCT on x86-64 with SSE2, which every x86-64 processor has: the plain transform's
// arithmetic on four columns (then four rows) at a time in 32-bit lanes, bit for bit; and, for the
// blocks whose terms pass kNarrowLimit (nearly all), the same transform in 16-bit lanes, eight
// columns or rows at a time, whose sums modulo 2^16 give the same output bits
// (video/inverse_dct_narrow.h, shared with the AVX2 file).
//
// Both take the block's highest zig-zag position `last` (at least 1: a block with only its DC
// term is FillBlock's) and choose from it the shortcuts for terms only in the top left 4 x 4 or
// its half: a zero column stays zero through the column pass, so those passes shrink or drop out.
#pragma once

#include <cstdint>

namespace tarn::video::sse2 {

// A block of 32-bit terms, natural order, 16-byte aligned.
void InverseTransform(const uint32_t* in, int last, uint8_t* out, int stride);

// A block of 16-bit terms that passes kNarrowLimit, natural order, 16-byte aligned.
void NarrowTransform(const int16_t* in, int last, uint8_t* out, int stride);

}  // namespace tarn::video::sse2
