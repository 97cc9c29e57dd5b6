// The inverse DCT of a block whose terms pass kNarrowLimit, in 16-bit SSE2 lanes: all eight
// columns (then rows) at once. (x * c) >> 8 is taken as whole multiples of x plus the high half of
// x * (f << 8), f the fraction left: 362 = 256 + 106, 473 = 512 - 39, 277 = 256 + 21,
// -669 = -768 + 99; both sides are floor(x * c / 256) for every 16-bit x. Every sum is then the
// 32-bit sum modulo 2^16, and the output bits 5-14 that decide a sample are the same.
//
// Included by the SSE2 and the AVX2 transform files, which compile it each with its own
// instruction set (the AVX2 one gets three-operand code). So that neither copy can stand in for
// the other at link time, everything here has internal linkage.
#pragma once

#include <immintrin.h>

#include <cstdint>

#include "video/inverse_dct.h"
#include "video/sse2_transpose.h"

namespace tarn::video::narrow {
namespace {

inline __m128i Multiply362(__m128i x) {
    return _mm_add_epi16(x, _mm_mulhi_epi16(x, _mm_set1_epi16(106 * 256)));
}
inline __m128i Multiply473(__m128i x) {
    return _mm_add_epi16(_mm_add_epi16(x, x), _mm_mulhi_epi16(x, _mm_set1_epi16(-39 * 256)));
}
inline __m128i Multiply277(__m128i x) {
    return _mm_add_epi16(x, _mm_mulhi_epi16(x, _mm_set1_epi16(21 * 256)));
}
inline __m128i MultiplyMinus669(__m128i x) {
    return _mm_sub_epi16(_mm_mulhi_epi16(x, _mm_set1_epi16(99 * 256)),
                         _mm_add_epi16(_mm_add_epi16(x, x), x));
}

// The 8-point pass over v[0..7], in place; `kLow4`: v[4..7] are zero.
template <bool kLow4>
inline void Butterfly(__m128i* v) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i i4 = kLow4 ? zero : v[4], i5 = kLow4 ? zero : v[5];
    const __m128i i6 = kLow4 ? zero : v[6], i7 = kLow4 ? zero : v[7];
    // Even part.
    const __m128i t10 = _mm_add_epi16(v[0], i4);
    const __m128i t11 = _mm_sub_epi16(v[0], i4);
    const __m128i t13 = _mm_add_epi16(v[2], i6);
    const __m128i t12 = _mm_sub_epi16(Multiply362(_mm_sub_epi16(v[2], i6)), t13);
    const __m128i t0 = _mm_add_epi16(t10, t13);
    const __m128i t3 = _mm_sub_epi16(t10, t13);
    const __m128i t1 = _mm_add_epi16(t11, t12);
    const __m128i t2 = _mm_sub_epi16(t11, t12);
    // Odd part.
    const __m128i z13 = _mm_add_epi16(i5, v[3]);
    const __m128i z10 = _mm_sub_epi16(i5, v[3]);
    const __m128i z11 = _mm_add_epi16(v[1], i7);
    const __m128i z12 = _mm_sub_epi16(v[1], i7);
    const __m128i t7 = _mm_add_epi16(z11, z13);
    const __m128i u11 = Multiply362(_mm_sub_epi16(z11, z13));
    const __m128i z5 = Multiply473(_mm_add_epi16(z10, z12));
    const __m128i u10 = _mm_sub_epi16(Multiply277(z12), z5);
    const __m128i u12 = _mm_add_epi16(MultiplyMinus669(z10), z5);
    const __m128i t6 = _mm_sub_epi16(u12, t7);
    const __m128i t5 = _mm_sub_epi16(u11, t6);
    const __m128i t4 = _mm_add_epi16(u10, t5);
    v[0] = _mm_add_epi16(t0, t7);
    v[7] = _mm_sub_epi16(t0, t7);
    v[1] = _mm_add_epi16(t1, t6);
    v[6] = _mm_sub_epi16(t1, t6);
    v[2] = _mm_add_epi16(t2, t5);
    v[5] = _mm_sub_epi16(t2, t5);
    v[4] = _mm_add_epi16(t3, t4);
    v[3] = _mm_sub_epi16(t3, t4);
}

// Output bits 5-14 as a signed value, + 128: the range table's index and mapping before the
// unsigned saturating pack clamps.
inline __m128i Centre(__m128i o) {
    return _mm_add_epi16(_mm_srai_epi16(_mm_slli_epi16(o, 1), 6), _mm_set1_epi16(128));
}

// `kLowRows`: rows 4-7 of the input are zero; `kLowColumns`: columns 4-7 are (and so stay zero
// through the column pass).
template <bool kLowRows, bool kLowColumns>
inline void InverseTransform(const int16_t* in, uint8_t* out, int stride) {
    const auto row = [in](int r) {
        return _mm_load_si128(reinterpret_cast<const __m128i*>(in + 8 * r));
    };
    const __m128i zero = _mm_setzero_si128();
    __m128i v[8] = {row(0), row(1), row(2), row(3)};
    v[4] = kLowRows ? zero : row(4);
    v[5] = kLowRows ? zero : row(5);
    v[6] = kLowRows ? zero : row(6);
    v[7] = kLowRows ? zero : row(7);
    Butterfly<kLowRows>(v);  // columns: lane c is column c
    Transpose8x16(v);        // v[k]: element k of every row
    Butterfly<kLowColumns>(v);
    // v[k]: output column k of every row (lane r). Packed to bytes and transposed to rows.
    const __m128i a0 = _mm_packus_epi16(Centre(v[0]), Centre(v[4]));
    const __m128i a1 = _mm_packus_epi16(Centre(v[1]), Centre(v[5]));
    const __m128i a2 = _mm_packus_epi16(Centre(v[2]), Centre(v[6]));
    const __m128i a3 = _mm_packus_epi16(Centre(v[3]), Centre(v[7]));
    const __m128i b0 = _mm_unpacklo_epi8(a0, a1);   // columns 0, 1 of rows 0-7
    const __m128i b1 = _mm_unpackhi_epi8(a0, a1);   // columns 4, 5
    const __m128i b2 = _mm_unpacklo_epi8(a2, a3);   // columns 2, 3
    const __m128i b3 = _mm_unpackhi_epi8(a2, a3);   // columns 6, 7
    const __m128i c0 = _mm_unpacklo_epi16(b0, b2);  // columns 0-3 of rows 0-3
    const __m128i c1 = _mm_unpackhi_epi16(b0, b2);  // columns 0-3 of rows 4-7
    const __m128i c2 = _mm_unpacklo_epi16(b1, b3);  // columns 4-7 of rows 0-3
    const __m128i c3 = _mm_unpackhi_epi16(b1, b3);  // columns 4-7 of rows 4-7
    const __m128i rows[4] = {_mm_unpacklo_epi32(c0, c2), _mm_unpackhi_epi32(c0, c2),
                             _mm_unpacklo_epi32(c1, c3), _mm_unpackhi_epi32(c1, c3)};
    for (int r = 0; r < 4; ++r) {
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out), rows[r]);
        _mm_storeh_pd(reinterpret_cast<double*>(out + stride), _mm_castsi128_pd(rows[r]));
        out += 2 * stride;
    }
}

// The variant for a block's highest zig-zag position `last` (at least 1).
inline void TransformBlock(const int16_t* in, int last, uint8_t* out, int stride) {
    WithLowVariant(kMaxRow[last] < 4, kMaxColumn[last] < 4,
                   [&]<bool kLowRows, bool kLowColumns>() {
                       InverseTransform<kLowRows, kLowColumns>(in, out, stride);
                   });
}

}  // namespace
}  // namespace tarn::video::narrow
