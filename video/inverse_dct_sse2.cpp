// The SSE2 inverse DCT (what it computes and why it equals the plain one: the header and
// video/inverse_dct_narrow.h).
#include "video/inverse_dct_sse2.h"

#include <immintrin.h>

#include "video/inverse_dct.h"
#include "video/inverse_dct_narrow.h"
#include "video/sse2_transpose.h"

namespace tarn::video::sse2 {

namespace {

// The same inverse DCT on four columns (then four rows) at a time in 32-bit lanes, so every sum
// and product is the plain path's, bit for bit. SSE2 has no 32-bit multiply; with constants below
// 2^15 the low 32 bits of x * c are mullo16(x, c) + (mulhi_u16(x, c) << 16), lane by lane (the
// high halves of mullo16 carry hi(x) * c mod 2^16, and the shift drops mulhi's high halves).
inline __m128i Product(__m128i x, __m128i c) {
    return _mm_add_epi32(_mm_mullo_epi16(x, c), _mm_slli_epi32(_mm_mulhi_epu16(x, c), 16));
}

// The constant in every 16-bit lane, as Product wants it.
inline __m128i Constant(uint32_t c) {
    return _mm_set1_epi16(static_cast<short>(c));
}

// The 8-point pass over v[0..7] (each four lanes of independent data), in place.
inline void Butterfly(__m128i* v) {
    const __m128i k362 = Constant(FIX_1_414213562);
    const __m128i k473 = Constant(FIX_1_847759065);
    const __m128i k277 = Constant(FIX_1_082392200);
    const __m128i k669 = Constant(FIX_2_613125930);
    // Even part.
    const __m128i t10 = _mm_add_epi32(v[0], v[4]);
    const __m128i t11 = _mm_sub_epi32(v[0], v[4]);
    const __m128i t13 = _mm_add_epi32(v[2], v[6]);
    const __m128i t12 =
        _mm_sub_epi32(_mm_srai_epi32(Product(_mm_sub_epi32(v[2], v[6]), k362), 8), t13);
    const __m128i t0 = _mm_add_epi32(t10, t13);
    const __m128i t3 = _mm_sub_epi32(t10, t13);
    const __m128i t1 = _mm_add_epi32(t11, t12);
    const __m128i t2 = _mm_sub_epi32(t11, t12);
    // Odd part.
    const __m128i z13 = _mm_add_epi32(v[5], v[3]);
    const __m128i z10 = _mm_sub_epi32(v[5], v[3]);
    const __m128i z11 = _mm_add_epi32(v[1], v[7]);
    const __m128i z12 = _mm_sub_epi32(v[1], v[7]);
    const __m128i t7 = _mm_add_epi32(z11, z13);
    const __m128i u11 = _mm_srai_epi32(Product(_mm_sub_epi32(z11, z13), k362), 8);
    const __m128i z5 = _mm_srai_epi32(Product(_mm_add_epi32(z10, z12), k473), 8);
    const __m128i u10 = _mm_sub_epi32(_mm_srai_epi32(Product(z12, k277), 8), z5);
    // z10 * -669 is -(z10 * 669) modulo 2^32.
    const __m128i u12 = _mm_add_epi32(
        _mm_srai_epi32(_mm_sub_epi32(_mm_setzero_si128(), Product(z10, k669)), 8), z5);
    const __m128i t6 = _mm_sub_epi32(u12, t7);
    const __m128i t5 = _mm_sub_epi32(u11, t6);
    const __m128i t4 = _mm_add_epi32(u10, t5);
    v[0] = _mm_add_epi32(t0, t7);
    v[7] = _mm_sub_epi32(t0, t7);
    v[1] = _mm_add_epi32(t1, t6);
    v[6] = _mm_sub_epi32(t1, t6);
    v[2] = _mm_add_epi32(t2, t5);
    v[5] = _mm_sub_epi32(t2, t5);
    v[4] = _mm_add_epi32(t3, t4);
    v[3] = _mm_sub_epi32(t3, t4);
}

// The same pass when v[4..7] are known to be zero (the terms that vanish are left out; the
// products are the same products).
inline void ButterflyLow4(__m128i* v) {
    const __m128i k362 = Constant(FIX_1_414213562);
    const __m128i k473 = Constant(FIX_1_847759065);
    const __m128i k277 = Constant(FIX_1_082392200);
    const __m128i k669 = Constant(FIX_2_613125930);
    // Even part: t10 = t11 = v0, t13 = v2.
    const __m128i t12 = _mm_sub_epi32(_mm_srai_epi32(Product(v[2], k362), 8), v[2]);
    const __m128i t0 = _mm_add_epi32(v[0], v[2]);
    const __m128i t3 = _mm_sub_epi32(v[0], v[2]);
    const __m128i t1 = _mm_add_epi32(v[0], t12);
    const __m128i t2 = _mm_sub_epi32(v[0], t12);
    // Odd part: z13 = v3, z10 = -v3, z11 = z12 = v1.
    const __m128i t7 = _mm_add_epi32(v[1], v[3]);
    const __m128i d = _mm_sub_epi32(v[1], v[3]);
    const __m128i u11 = _mm_srai_epi32(Product(d, k362), 8);
    const __m128i z5 = _mm_srai_epi32(Product(d, k473), 8);
    const __m128i u10 = _mm_sub_epi32(_mm_srai_epi32(Product(v[1], k277), 8), z5);
    // (-v3) * -669 is v3 * 669 modulo 2^32.
    const __m128i u12 = _mm_add_epi32(_mm_srai_epi32(Product(v[3], k669), 8), z5);
    const __m128i t6 = _mm_sub_epi32(u12, t7);
    const __m128i t5 = _mm_sub_epi32(u11, t6);
    const __m128i t4 = _mm_add_epi32(u10, t5);
    v[0] = _mm_add_epi32(t0, t7);
    v[7] = _mm_sub_epi32(t0, t7);
    v[1] = _mm_add_epi32(t1, t6);
    v[6] = _mm_sub_epi32(t1, t6);
    v[2] = _mm_add_epi32(t2, t5);
    v[5] = _mm_sub_epi32(t2, t5);
    v[4] = _mm_add_epi32(t3, t4);
    v[3] = _mm_sub_epi32(t3, t4);
}

// Transposes the 4 x 4 block of 32-bit values in r[0..3] into c[0..3].
inline void Transpose4(const __m128i* r, __m128i* c) {
    const __m128i t0 = _mm_unpacklo_epi32(r[0], r[1]);
    const __m128i t1 = _mm_unpacklo_epi32(r[2], r[3]);
    const __m128i t2 = _mm_unpackhi_epi32(r[0], r[1]);
    const __m128i t3 = _mm_unpackhi_epi32(r[2], r[3]);
    c[0] = _mm_unpacklo_epi64(t0, t1);
    c[1] = _mm_unpackhi_epi64(t0, t1);
    c[2] = _mm_unpacklo_epi64(t2, t3);
    c[3] = _mm_unpackhi_epi64(t2, t3);
}

// (o >> 5) AND 1023 taken as a signed 10-bit value: what the range table is indexed by.
inline __m128i Wrap10(__m128i o) {
    return _mm_srai_epi32(_mm_slli_epi32(o, 17), 22);
}

// `lowRows`: rows 4-7 of the input are zero; `lowColumns`: columns 4-7 are. Most blocks of
// camera pictures have their terms in the top left 4 x 4, and a zero column stays zero through
// the column pass, so those passes shrink or drop out.
template <bool kLowRows, bool kLowColumns>
void InverseTransform(const uint32_t* in, uint8_t* out, int stride) {
    // Column pass: left[r] holds columns 0-3 of row r, right[r] columns 4-7.
    __m128i left[8], right[8];
    for (int r = 0; r < 8; ++r) {
        left[r] = _mm_load_si128(reinterpret_cast<const __m128i*>(in + 8 * r));
        if constexpr (!kLowColumns) {
            right[r] = _mm_load_si128(reinterpret_cast<const __m128i*>(in + 8 * r + 4));
        }
    }
    // Row pass: top[k] holds element k of rows 0-3, bottom[k] of rows 4-7.
    __m128i top[8], bottom[8];
    if constexpr (kLowRows) {
        ButterflyLow4(left);
    } else {
        Butterfly(left);
    }
    Transpose4(left, top);
    Transpose4(left + 4, bottom);
    if constexpr (kLowColumns) {
        ButterflyLow4(top);
        ButterflyLow4(bottom);
    } else {
        if constexpr (kLowRows) {
            ButterflyLow4(right);
        } else {
            Butterfly(right);
        }
        Transpose4(right, top + 4);
        Transpose4(right + 4, bottom + 4);
        Butterfly(top);
        Butterfly(bottom);
    }
    // column[k]: output column k of rows 0-7 as 16-bit values (|value| < 512 after Wrap10).
    __m128i column[8];
    for (int k = 0; k < 8; ++k)
        column[k] = _mm_packs_epi32(Wrap10(top[k]), Wrap10(bottom[k]));
    Transpose8x16(column);  // now the rows
    const __m128i* rows = column;
    // + 128, clamped to 0..255 by the unsigned saturating pack: the range table's mapping.
    const __m128i center = _mm_set1_epi16(128);
    for (int r = 0; r < 8; r += 2) {
        const __m128i pair =
            _mm_packus_epi16(_mm_add_epi16(rows[r], center), _mm_add_epi16(rows[r + 1], center));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out), pair);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + stride), _mm_srli_si128(pair, 8));
        out += 2 * stride;
    }
}

}  // namespace

void InverseTransform(const uint32_t* in, int last, uint8_t* out, int stride) {
    WithLowVariant(kMaxRow[last] < 4, kMaxColumn[last] < 4,
                   [&]<bool kLowRows, bool kLowColumns>() {
                       InverseTransform<kLowRows, kLowColumns>(in, out, stride);
                   });
}

void NarrowTransform(const int16_t* in, int last, uint8_t* out, int stride) {
    narrow::TransformBlock(in, last, out, stride);
}

}  // namespace tarn::video::sse2
