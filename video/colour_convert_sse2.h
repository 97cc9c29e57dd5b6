// The 24-bit and the turned 16-bit colour conversions on x86-64 with SSE2, which every x86-64
// processor has: sixteen pixels of two rows at a time for the 24-bit conversion, 8 x 8 tiles
// for the turned one. The table values are rebuilt from exact integer identities that keep every
// factor within 16 bits, so the results equal the tables' bit for bit (c = sample - 128, >> is
// arithmetic):
//   CrR = (91881 c + 32768) >> 16             = c  + ((26345 c + 2 * 16384) >> 16)
//   CbB = (116130 c + 32768) >> 16            = 2c + ((-14942 c + 2 * 16384) >> 16)
//   (CbG + CrG) >> 16 = (-22554 cb - 46802 cr + 32768) >> 16
//                                             = -cr + ((-22554 cb + 18734 cr + 32768) >> 16)
// and the limit table is unsigned saturation (every sum is within -256..511): of packus in the
// turned conversion; in the 24-bit one, of byte adds and subtracts, luma + t clamped being
// subs(adds(luma, p), n) for a term's positive part p and negative part n (each at most 227).
#pragma once

#include <cstdint>

#include "video/colour_convert.h"

namespace tarn::video::sse2 {

// Converts columns [x, x') of one row pair (x a multiple of 16) and returns x', the last multiple
// of 16 not above the width that it reached.
int ConvertBgr24Rows(const ConvertJob& job, const uint8_t* y0, const uint8_t* y1,
                     const uint8_t* cbRow, const uint8_t* crRow, uint8_t* out0, uint8_t* out1,
                     int x);

// Columns [x, width rounded up to even) of one row pair, fewer than 16: the last 16 columns of the
// rows converted again, or, in a picture narrower than that, through a scratch block copied out
// (the planes are padded to whole macroblocks, so the 16 luma and 8 chroma samples read are
// there). False (nothing done) when the strides say they are not.
bool ConvertBgr24Tail(const ConvertJob& job, const uint8_t* y0, const uint8_t* y1,
                      const uint8_t* cbRow, const uint8_t* crRow, uint8_t* out0, uint8_t* out1,
                      int x);

// Picture pixels [xBegin, xEnd) x [yBegin, yEnd) in tiles of 8 x 8 (all multiples of 8) on a
// display whose neighbouring pixels along a screen row are 2 bytes apart: a tile's picture column
// is 8 consecutive screen pixels, so each is one masked 16-byte store after an 8 x 8 transpose.
// With the mask's tile marks, tiles of a wholly shown 16 x 16 tile are stored without reading
// mask or screen, and those of a hidden one are left alone.
// `origin` is the address of picture pixel (0, 0); x moves by -yPitch.
void ConvertRgb565Tiles(const ConvertJob& job, uint8_t* origin, int yPitch, int xBegin, int xEnd,
                        int yBegin, int yEnd);

}  // namespace tarn::video::sse2
