// The 24-bit and the turned 16-bit colour conversions on x86-64 processors with AVX2, chosen at
// run time; the same identities as the SSE2 ones (video/colour_convert_sse2.h), so the same bytes,
// except that the red and blue terms take one rounding high multiply each (with SSSE3's pmulhrsw):
// (91881 c + 32768) >> 16 = (2c x 22970 + 2^14) >> 15 and (116130 c + 32768) >> 16 =
// (2c x 29033 + 2^14) >> 15 for every c in -128..127.
//
// 24-bit: 32 pixels of two rows at a time, made directly in output order: each 16-byte output
// block is the luma bytes placed by one byte shuffle (each pixel's luma three times), plus and
// minus the terms laid out the same way (built once for the row pair: the packed terms of
// samples 0-3 and 4-7 gathered by a dword shuffle, then one or two byte shuffles a block), so a
// row costs three shuffles and six saturating byte operations in place of an interleave of B, G
// and R. The green term comes from one multiply-add of (cb, 2cr) by (-22554, -23401), -46802
// being 2 x -23401.
//
// Turned 16-bit: tiles of 16 x 16 in 256-bit registers: picture rows y0 + k in the low half,
// y0 + 8 + k in the high half, 16 columns each. The chroma terms are computed in 16-bit lanes; the
// colours are then made in bytes, 32 pixels at a time: with a term t split into its positive
// part p and negative part n (each at most 227), luma + t clamped to 0..255 is exactly
// subs(adds(luma, p), n) in unsigned saturating bytes. The 5-6-5 word is put together from a high
// byte (red's top 5 bits, green's top 3) and a low byte (green's next 3, blue's top 5), and the
// in-lane transpose turns the two 8-column halves; each picture column becomes 16 consecutive
// screen pixels, one 32-byte store. Tiles without a hole in the mask are stored without reading
// the screen; with the mask's tile marks the mask is not read either, and hidden tiles are left
// alone.
//
// Only call these after the processor was found to have AVX2.
#pragma once

#include <cstdint>

#include "video/colour_convert.h"

namespace tarn::video::avx2 {

// Converts columns [0, x) of one row pair and returns x: the width rounded up to even when the
// row is at least 32 pixels wide (its last, partial step converts the last 32 columns again: the
// same bytes), else 0.
int ConvertBgr24Rows(const ConvertJob& job, const uint8_t* y0, const uint8_t* y1,
                     const uint8_t* cbRow, const uint8_t* crRow, uint8_t* out0, uint8_t* out1);

// Picture pixels [0, w16) x [0, h16) (multiples of 16) on a display whose neighbouring pixels
// along a screen row are 2 bytes apart; `origin` is the address of picture pixel (0, 0), and x
// moves by -yPitch.
void ConvertRgb565Tiles(const ConvertJob& job, uint8_t* origin, int yPitch, int w16, int h16);

}  // namespace tarn::video::avx2
