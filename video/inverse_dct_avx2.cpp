// The AVX2 inverse DCT (what it computes: the header). This file is built with -mavx2, so every
// function in it may use AVX2: it defines nothing with external linkage but the entry points,
// and includes only headers whose code has internal linkage or is made of intrinsics.
#include "video/inverse_dct_avx2.h"

#include "video/avx2_transpose.h"

#include <immintrin.h>

#include "video/inverse_dct.h"
#include "video/inverse_dct_narrow.h"

namespace tarn::video::avx2 {

namespace {

// (x * c) >> 8, the product modulo 2^32 as in the plain path.
inline __m256i Multiply(__m256i x, int c) {
    // _mm256_mullo_epi32 keeps the low 32 bits of each lane's product, and the arithmetic shift
    // floors toward minus infinity. For example, x = -3 and c = 362 give -1086 >> 8 = -5.
    return _mm256_srai_epi32(_mm256_mullo_epi32(x, _mm256_set1_epi32(c)), 8);
}

// The 8-point pass over v[0..7], in place. Each register holds eight independent lanes: eight
// columns on the first call, eight rows after Transpose8. Every add, subtract and product wraps
// modulo 2^32, the same steps as the 16-bit pass below but in 32-bit lanes.
inline void Butterfly(__m256i* v) {
    const int k362 = FIX_1_414213562, k473 = FIX_1_847759065, k277 = FIX_1_082392200;
    const int k669 = FIX_2_613125930;
    const __m256i t10 = _mm256_add_epi32(v[0], v[4]);
    const __m256i t11 = _mm256_sub_epi32(v[0], v[4]);
    const __m256i t13 = _mm256_add_epi32(v[2], v[6]);
    const __m256i t12 = _mm256_sub_epi32(Multiply(_mm256_sub_epi32(v[2], v[6]), k362), t13);
    const __m256i t0 = _mm256_add_epi32(t10, t13);
    const __m256i t3 = _mm256_sub_epi32(t10, t13);
    const __m256i t1 = _mm256_add_epi32(t11, t12);
    const __m256i t2 = _mm256_sub_epi32(t11, t12);
    const __m256i z13 = _mm256_add_epi32(v[5], v[3]);
    const __m256i z10 = _mm256_sub_epi32(v[5], v[3]);
    const __m256i z11 = _mm256_add_epi32(v[1], v[7]);
    const __m256i z12 = _mm256_sub_epi32(v[1], v[7]);
    const __m256i t7 = _mm256_add_epi32(z11, z13);
    const __m256i u11 = Multiply(_mm256_sub_epi32(z11, z13), k362);
    const __m256i z5 = Multiply(_mm256_add_epi32(z10, z12), k473);
    const __m256i u10 = _mm256_sub_epi32(Multiply(z12, k277), z5);
    // The negative constant goes straight into the 32-bit multiply; the SSE2 pass instead negates
    // the product of the positive constant.
    const __m256i u12 = _mm256_add_epi32(Multiply(z10, -k669), z5);
    const __m256i t6 = _mm256_sub_epi32(u12, t7);
    const __m256i t5 = _mm256_sub_epi32(u11, t6);
    const __m256i t4 = _mm256_add_epi32(u10, t5);
    v[0] = _mm256_add_epi32(t0, t7);
    v[7] = _mm256_sub_epi32(t0, t7);
    v[1] = _mm256_add_epi32(t1, t6);
    v[6] = _mm256_sub_epi32(t1, t6);
    v[2] = _mm256_add_epi32(t2, t5);
    v[5] = _mm256_sub_epi32(t2, t5);
    v[4] = _mm256_add_epi32(t3, t4);
    v[3] = _mm256_sub_epi32(t3, t4);
}

// Transposes the 8 x 8 block of 32-bit values in r[0..7], in place.
inline void Transpose8(__m256i* r) {
    // The 32-bit and then 64-bit unpacks build a 4 x 4 transpose inside each 128-bit lane. For
    // example, u0 = r0[0] r1[0] r2[0] r3[0] | r0[4] r1[4] r2[4] r3[4], and u4 holds the same for
    // rows 4-7.
    const __m256i t0 = _mm256_unpacklo_epi32(r[0], r[1]);
    const __m256i t1 = _mm256_unpackhi_epi32(r[0], r[1]);
    const __m256i t2 = _mm256_unpacklo_epi32(r[2], r[3]);
    const __m256i t3 = _mm256_unpackhi_epi32(r[2], r[3]);
    const __m256i t4 = _mm256_unpacklo_epi32(r[4], r[5]);
    const __m256i t5 = _mm256_unpackhi_epi32(r[4], r[5]);
    const __m256i t6 = _mm256_unpacklo_epi32(r[6], r[7]);
    const __m256i t7 = _mm256_unpackhi_epi32(r[6], r[7]);
    const __m256i u0 = _mm256_unpacklo_epi64(t0, t2);
    const __m256i u1 = _mm256_unpackhi_epi64(t0, t2);
    const __m256i u2 = _mm256_unpacklo_epi64(t1, t3);
    const __m256i u3 = _mm256_unpackhi_epi64(t1, t3);
    const __m256i u4 = _mm256_unpacklo_epi64(t4, t6);
    const __m256i u5 = _mm256_unpackhi_epi64(t4, t6);
    const __m256i u6 = _mm256_unpacklo_epi64(t5, t7);
    const __m256i u7 = _mm256_unpackhi_epi64(t5, t7);
    // Selector 0x20 joins the low lanes of u_i and u_(i+4), giving element i of all eight rows.
    // Selector 0x31 joins the high lanes, giving element i + 4.
    r[0] = _mm256_permute2x128_si256(u0, u4, 0x20);
    r[1] = _mm256_permute2x128_si256(u1, u5, 0x20);
    r[2] = _mm256_permute2x128_si256(u2, u6, 0x20);
    r[3] = _mm256_permute2x128_si256(u3, u7, 0x20);
    r[4] = _mm256_permute2x128_si256(u0, u4, 0x31);
    r[5] = _mm256_permute2x128_si256(u1, u5, 0x31);
    r[6] = _mm256_permute2x128_si256(u2, u6, 0x31);
    r[7] = _mm256_permute2x128_si256(u3, u7, 0x31);
}

// (o >> 5) AND 1023 as a signed 10-bit value.
inline __m256i Wrap10(__m256i o) {
    // The left shift by 17 puts bit 14 at bit 31, and the arithmetic right shift by 22 brings bits
    // 5-14 down sign-extended, so results lie in -512..511. For example, o = 0x7FE0 (bits 5-14 all
    // set) gives -1.
    return _mm256_srai_epi32(_mm256_slli_epi32(o, 17), 22);
}

// Four rows of 32-bit outputs to four rows of samples.
inline void StoreRows(const __m256i* rows, uint8_t* out, int stride) {
    // Wrapped values fit 16 bits, so packs_epi32 never saturates. Adding 128 gives -384..639,
    // which packus_epi16 clamps to 0..255.
    const __m256i center = _mm256_set1_epi16(128);
    const __m256i p01 =
        _mm256_add_epi16(_mm256_packs_epi32(Wrap10(rows[0]), Wrap10(rows[1])), center);
    const __m256i p23 =
        _mm256_add_epi16(_mm256_packs_epi32(Wrap10(rows[2]), Wrap10(rows[3])), center);
    // Bytes, lane by lane: rows 0-3 columns 0-3 | rows 0-3 columns 4-7; then rows together.
    const __m256i bytes = _mm256_permutevar8x32_epi32(_mm256_packus_epi16(p01, p23),
                                                      _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
    // lo holds rows 0 and 1, and hi holds rows 2 and 3, eight bytes each. The stores are 8-byte
    // and need no alignment.
    const __m128i lo = _mm256_castsi256_si128(bytes);
    const __m128i hi = _mm256_extracti128_si256(bytes, 1);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), lo);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + stride), _mm_unpackhi_epi64(lo, lo));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 2 * stride), hi);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 3 * stride), _mm_unpackhi_epi64(hi, hi));
}
// The 16-bit transform of video/inverse_dct_narrow.h on two blocks at once, one in each 128-bit
// lane: every instruction below works within lanes, so each lane computes exactly what the
// 128-bit transform computes for its block.
namespace pair {

// These four helpers split the product as in video/inverse_dct_narrow.h. mulhi_epi16 with f * 256
// gives floor(x * f / 256). For example, x = 100 gives 100 + 41 = 141 = floor(36200 / 256).
inline __m256i Multiply362(__m256i x) {
    return _mm256_add_epi16(x, _mm256_mulhi_epi16(x, _mm256_set1_epi16(106 * 256)));
}
inline __m256i Multiply473(__m256i x) {
    return _mm256_add_epi16(_mm256_add_epi16(x, x),
                            _mm256_mulhi_epi16(x, _mm256_set1_epi16(-39 * 256)));
}
inline __m256i Multiply277(__m256i x) {
    return _mm256_add_epi16(x, _mm256_mulhi_epi16(x, _mm256_set1_epi16(21 * 256)));
}
inline __m256i MultiplyMinus669(__m256i x) {
    return _mm256_sub_epi16(_mm256_mulhi_epi16(x, _mm256_set1_epi16(99 * 256)),
                            _mm256_add_epi16(_mm256_add_epi16(x, x), x));
}

// With kLow4, v[4..7] are never read and are treated as zero; all eight registers are still
// written.
template <bool kLow4>
inline void Butterfly(__m256i* v) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i i4 = kLow4 ? zero : v[4], i5 = kLow4 ? zero : v[5];
    const __m256i i6 = kLow4 ? zero : v[6], i7 = kLow4 ? zero : v[7];
    // Even part.
    const __m256i t10 = _mm256_add_epi16(v[0], i4);
    const __m256i t11 = _mm256_sub_epi16(v[0], i4);
    const __m256i t13 = _mm256_add_epi16(v[2], i6);
    const __m256i t12 = _mm256_sub_epi16(Multiply362(_mm256_sub_epi16(v[2], i6)), t13);
    const __m256i t0 = _mm256_add_epi16(t10, t13);
    const __m256i t3 = _mm256_sub_epi16(t10, t13);
    const __m256i t1 = _mm256_add_epi16(t11, t12);
    const __m256i t2 = _mm256_sub_epi16(t11, t12);
    // Odd part.
    const __m256i z13 = _mm256_add_epi16(i5, v[3]);
    const __m256i z10 = _mm256_sub_epi16(i5, v[3]);
    const __m256i z11 = _mm256_add_epi16(v[1], i7);
    const __m256i z12 = _mm256_sub_epi16(v[1], i7);
    const __m256i t7 = _mm256_add_epi16(z11, z13);
    const __m256i u11 = Multiply362(_mm256_sub_epi16(z11, z13));
    const __m256i z5 = Multiply473(_mm256_add_epi16(z10, z12));
    const __m256i u10 = _mm256_sub_epi16(Multiply277(z12), z5);
    const __m256i u12 = _mm256_add_epi16(MultiplyMinus669(z10), z5);
    const __m256i t6 = _mm256_sub_epi16(u12, t7);
    const __m256i t5 = _mm256_sub_epi16(u11, t6);
    const __m256i t4 = _mm256_add_epi16(u10, t5);
    v[0] = _mm256_add_epi16(t0, t7);
    v[7] = _mm256_sub_epi16(t0, t7);
    v[1] = _mm256_add_epi16(t1, t6);
    v[6] = _mm256_sub_epi16(t1, t6);
    v[2] = _mm256_add_epi16(t2, t5);
    v[5] = _mm256_sub_epi16(t2, t5);
    v[4] = _mm256_add_epi16(t3, t4);
    v[3] = _mm256_sub_epi16(t3, t4);
}

// Shifting left by 1 drops bit 15, and the arithmetic shift by 6 brings bits 5-14 down as a signed
// value before the + 128.
inline __m256i Centre(__m256i o) {
    return _mm256_add_epi16(_mm256_srai_epi16(_mm256_slli_epi16(o, 1), 6), _mm256_set1_epi16(128));
}

// Block a goes in the low 128-bit lane and block b in the high lane. Both row pointers are loaded
// with _mm_load_si128, so both need 16-byte alignment.
template <bool kLowRows, bool kLowColumns>
inline void InverseTransform(const int16_t* a, const int16_t* b, uint8_t* outA, uint8_t* outB,
                             int stride) {
    // Row r of both blocks in one register: a's eight terms in lanes 0-7 and b's in lanes 8-15.
    const auto row = [a, b](int r) {
        return _mm256_inserti128_si256(
            _mm256_castsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(a + 8 * r))),
            _mm_load_si128(reinterpret_cast<const __m128i*>(b + 8 * r)), 1);
    };
    const __m256i zero = _mm256_setzero_si256();
    __m256i v[8] = {row(0), row(1), row(2), row(3)};
    // With kLowRows, rows 4-7 are not loaded, and zeros stand in for them.
    v[4] = kLowRows ? zero : row(4);
    v[5] = kLowRows ? zero : row(5);
    v[6] = kLowRows ? zero : row(6);
    v[7] = kLowRows ? zero : row(7);
    Butterfly<kLowRows>(v);  // columns
    Transpose8x16Lanes(v);  // v[k]: element k of every row
    // Row pass. kLowColumns holds only when both blocks have columns 4-7 zero, and those stay zero
    // through the column pass, so v[4..7] are zero here.
    Butterfly<kLowColumns>(v);
    // As in the 128-bit transform: bytes, transposed back to rows within each lane.
    const __m256i a0 = _mm256_packus_epi16(Centre(v[0]), Centre(v[4]));
    const __m256i a1 = _mm256_packus_epi16(Centre(v[1]), Centre(v[5]));
    const __m256i a2 = _mm256_packus_epi16(Centre(v[2]), Centre(v[6]));
    const __m256i a3 = _mm256_packus_epi16(Centre(v[3]), Centre(v[7]));
    const __m256i b0 = _mm256_unpacklo_epi8(a0, a1);
    const __m256i b1 = _mm256_unpackhi_epi8(a0, a1);
    const __m256i b2 = _mm256_unpacklo_epi8(a2, a3);
    const __m256i b3 = _mm256_unpackhi_epi8(a2, a3);
    const __m256i c0 = _mm256_unpacklo_epi16(b0, b2);
    const __m256i c1 = _mm256_unpackhi_epi16(b0, b2);
    const __m256i c2 = _mm256_unpacklo_epi16(b1, b3);
    const __m256i c3 = _mm256_unpackhi_epi16(b1, b3);
    // rows[i], each lane: its block's rows 2i and 2i + 1.
    const __m256i rows[4] = {_mm256_unpacklo_epi32(c0, c2), _mm256_unpackhi_epi32(c0, c2),
                             _mm256_unpacklo_epi32(c1, c3), _mm256_unpackhi_epi32(c1, c3)};
    // When the blocks sit side by side, each picture row is A's eight bytes then B's. In rows[i],
    // qwords 0 and 1 are A's rows 2i and 2i + 1, and qwords 2 and 3 are B's. This branch never
    // advances outB because it writes only through outA.
    if (outB == outA + 8) {
        // Side by side: each picture row is 16 consecutive bytes.
        for (int i = 0; i < 4; ++i) {
            // After the permute, the low 128 bits are picture row 2i (A then B) and the high 128
            // bits are picture row 2i + 1. Selector 0xD8 is binary 11 01 10 00.
            const __m256i q = _mm256_permute4x64_epi64(rows[i], 0xD8);  // qwords 0, 2, 1, 3
            _mm_storeu_si128(reinterpret_cast<__m128i*>(outA), _mm256_castsi256_si128(q));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(outA + stride),
                             _mm256_extracti128_si256(q, 1));
            outA += 2 * stride;
        }
        return;
    }
    // Apart: each 128-bit lane is written to its own block, with its low qword at the first of its
    // two rows and its high qword at the second.
    for (int i = 0; i < 4; ++i) {
        const __m128i lo = _mm256_castsi256_si128(rows[i]);
        const __m128i hi = _mm256_extracti128_si256(rows[i], 1);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(outA), lo);
        // storeh_pd writes the upper eight bytes, with the double cast used only to reach that
        // store.
        _mm_storeh_pd(reinterpret_cast<double*>(outA + stride), _mm_castsi128_pd(lo));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(outB), hi);
        _mm_storeh_pd(reinterpret_cast<double*>(outB + stride), _mm_castsi128_pd(hi));
        outA += 2 * stride;
        outB += 2 * stride;
    }
}

}  // namespace pair

}  // namespace

// The highest zig-zag position is ignored, so every block takes both full passes. The input is
// loaded with _mm256_load_si256 and so must be 32-byte aligned. The second transpose turns columns
// back into rows for StoreRows.
void InverseTransform(const uint32_t* in, int, uint8_t* out, int stride) {
    __m256i v[8];
    for (int r = 0; r < 8; ++r)
        v[r] = _mm256_load_si256(reinterpret_cast<const __m256i*>(in + 8 * r));
    Butterfly(v);   // columns
    Transpose8(v);  // v[k]: element k of every row
    Butterfly(v);   // rows
    Transpose8(v);  // v[r]: row r
    StoreRows(v, out, stride);
    // StoreRows writes four rows per call; this call writes rows 4-7.
    StoreRows(v + 4, out + 4 * stride, stride);
}

void NarrowTransform(const int16_t* in, int last, uint8_t* out, int stride) {
    // The 128-bit narrow transform from the shared header, compiled in this file with AVX2's
    // three-operand encodings.
    narrow::TransformBlock(in, last, out, stride);
}

void NarrowTransformPair(const int16_t* a, int lastA, uint8_t* outA, const int16_t* b, int lastB,
                         uint8_t* outB, int stride) {
    // One instruction stream serves both lanes, so a shortcut is taken only when both blocks allow
    // it; otherwise both blocks take the full pass.
    WithLowVariant(kMaxRow[lastA] < 4 && kMaxRow[lastB] < 4,
                   kMaxColumn[lastA] < 4 && kMaxColumn[lastB] < 4,
                   [&]<bool kLowRows, bool kLowColumns>() {
                       pair::InverseTransform<kLowRows, kLowColumns>(a, b, outA, outB, stride);
                   });
}

}  // namespace tarn::video::avx2
