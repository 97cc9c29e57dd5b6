// The AVX2 colour conversions (what they compute: the header). This file is built with -mavx2, so
// every function in it may use AVX2: it defines nothing with external linkage but the entry
// points, and includes only headers whose code has internal linkage or is made of intrinsics.
#include "video/colour_convert_avx2.h"

#include "video/avx2_transpose.h"

#include <immintrin.h>

#include <cstddef>

namespace tarn::video::avx2 {

namespace {

// The red and blue terms of centred chroma samples c in -128..127, (91881 c + 32768) >> 16 and
// (116130 c + 32768) >> 16, each from one rounding high multiply of 2c: (2c k + 2^14) >> 15 gives
// the same value for every c in the range with these k (checked for all 256 in the tests through
// the plain conversion).
inline __m256i RedTerm(__m256i c) {
    return _mm256_mulhrs_epi16(_mm256_add_epi16(c, c), _mm256_set1_epi16(22970));
}
inline __m256i BlueTerm(__m256i c) {
    return _mm256_mulhrs_epi16(_mm256_add_epi16(c, c), _mm256_set1_epi16(29033));
}

// Pairs (x, y) of 16-bit lanes times (low, high): x low + y high + add, >> 16, packed back to 16
// bits.
inline __m256i MultiplyAdd256(__m256i x, __m256i y, int low, int high, int add) {
    const __m256i pq = _mm256_set1_epi32(
        static_cast<int>(static_cast<uint32_t>(high) << 16 | static_cast<uint16_t>(low)));
    const __m256i lo = _mm256_add_epi32(_mm256_madd_epi16(_mm256_unpacklo_epi16(x, y), pq),
                                        _mm256_set1_epi32(add));
    const __m256i hi = _mm256_add_epi32(_mm256_madd_epi16(_mm256_unpackhi_epi16(x, y), pq),
                                        _mm256_set1_epi32(add));
    return _mm256_packs_epi32(_mm256_srai_epi32(lo, 16), _mm256_srai_epi32(hi, 16));
}

// Shuffle masks: output byte j of 48 is component j % 3 of pixel j / 3; -128 selects zero. Each
// mask is there twice, for the two lanes of a 256-bit shuffle.
struct InterleaveMasks {
    alignas(32) int8_t m[3][3][32];  // [output block][component][lane * 16 + byte]
    constexpr InterleaveMasks() : m{} {
        for (int block = 0; block < 3; ++block)
            for (int c = 0; c < 3; ++c)
                for (int i = 0; i < 32; ++i) {
                    const int j = 16 * block + i % 16;
                    m[block][c][i] = static_cast<int8_t>(j % 3 == c ? j / 3 : -128);
                }
    }
};
constexpr InterleaveMasks kInterleave;

inline __m256i Mask256(int block, int c) {
    return _mm256_load_si256(reinterpret_cast<const __m256i*>(kInterleave.m[block][c]));
}

// Output block `block` (16 bytes) of the pixels in each lane of b, g and r.
inline __m256i Interleave(__m256i b, __m256i g, __m256i r, int block) {
    return _mm256_or_si256(_mm256_or_si256(_mm256_shuffle_epi8(b, Mask256(block, 0)),
                                           _mm256_shuffle_epi8(g, Mask256(block, 1))),
                           _mm256_shuffle_epi8(r, Mask256(block, 2)));
}

// A term of 8 chroma samples a lane (16-bit) as the positive and negative byte parts of the 16
// pixels they serve, each sample twice.
// (The unsigned saturation of the pack drops the other sign.)
inline void SplitTerm(__m256i t, __m256i& positive, __m256i& negative) {
    const __m256i parts = _mm256_packus_epi16(t, _mm256_sub_epi16(_mm256_setzero_si256(), t));
    positive = _mm256_unpacklo_epi8(parts, parts);
    negative = _mm256_unpackhi_epi8(parts, parts);
}

// The terms of 32 pixels of a row pair, split as SplitTerm does (pixels 0-15 in the low lane).
struct Terms {
    __m256i bPos, bNeg, gPos, gNeg, rPos, rNeg;
};

// 32 pixels of one row: luma + term clamped to 0..255 is subs(adds(luma, p), n) in bytes.
inline void ConvertRow32(const uint8_t* row, uint8_t* out, const Terms& t) {
    const __m256i luma = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row));
    const __m256i b = _mm256_subs_epu8(_mm256_adds_epu8(luma, t.bPos), t.bNeg);
    const __m256i g = _mm256_subs_epu8(_mm256_adds_epu8(luma, t.gPos), t.gNeg);
    const __m256i r = _mm256_subs_epu8(_mm256_adds_epu8(luma, t.rPos), t.rNeg);
    // Lane 0 holds the blocks of output bytes 0-47, lane 1 those of bytes 48-95.
    const __m256i v0 = Interleave(b, g, r, 0);
    const __m256i v1 = Interleave(b, g, r, 1);
    const __m256i v2 = Interleave(b, g, r, 2);
    // Stored a lane at a time: a store of the high lane needs no shuffle.
    const auto store = [](uint8_t* p, __m128i v) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
    };
    store(out, _mm256_castsi256_si128(v0));
    store(out + 16, _mm256_castsi256_si128(v1));
    store(out + 32, _mm256_castsi256_si128(v2));
    store(out + 48, _mm256_extracti128_si256(v0, 1));
    store(out + 64, _mm256_extracti128_si256(v1, 1));
    store(out + 80, _mm256_extracti128_si256(v2, 1));
}

// 32 pixels of a row pair from 32 luma samples of each row and 16 of each chroma row.
inline void ConvertPair32(const uint8_t* y0, const uint8_t* y1, const uint8_t* cbRow,
                          const uint8_t* crRow, uint8_t* out0, uint8_t* out1) {
    const __m256i center = _mm256_set1_epi16(128);
    const __m256i cb = _mm256_sub_epi16(
        _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(cbRow))), center);
    const __m256i cr = _mm256_sub_epi16(
        _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(crRow))), center);
    Terms t;
    SplitTerm(RedTerm(cr), t.rPos, t.rNeg);
    SplitTerm(BlueTerm(cb), t.bPos, t.bNeg);
    SplitTerm(_mm256_sub_epi16(MultiplyAdd256(cb, cr, -22554, 18734, 32768), cr), t.gPos, t.gNeg);
    ConvertRow32(y0, out0, t);
    ConvertRow32(y1, out1, t);
}

inline __m256i Halves(__m128i low, __m128i high) {
    return _mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1);
}

inline __m256i Load2x16(const uint8_t* low, ptrdiff_t highOffset) {
    return Halves(_mm_loadu_si128(reinterpret_cast<const __m128i*>(low)),
                  _mm_loadu_si128(reinterpret_cast<const __m128i*>(low + highOffset)));
}

inline __m256i Load2x8(const uint8_t* low, ptrdiff_t highOffset) {
    return Halves(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(low)),
                  _mm_loadl_epi64(reinterpret_cast<const __m128i*>(low + highOffset)));
}

}  // namespace

int ConvertBgr24Rows(const ConvertJob& job, const uint8_t* y0, const uint8_t* y1,
                     const uint8_t* cbRow, const uint8_t* crRow, uint8_t* out0, uint8_t* out1) {
    const int end = (job.width + 1) & ~1;
    if (end < 32)
        return 0;
    int x = 0;
    for (; x + 32 <= job.width; x += 32) {
        ConvertPair32(y0 + x, y1 + x, cbRow + x / 2, crRow + x / 2, out0 + 3 * x, out1 + 3 * x);
    }
    if (x < job.width) {
        // The 32 pixels that end the row, some of them converted again: the same bytes.
        const int start = end - 32;
        ConvertPair32(y0 + start, y1 + start, cbRow + start / 2, crRow + start / 2,
                      out0 + 3 * start, out1 + 3 * start);
    }
    return end;
}

void ConvertRgb565Tiles(const ConvertJob& job, uint8_t* origin, int yPitch, int w16, int h16) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i center = _mm256_set1_epi16(128);
    const __m256i redBits = _mm256_set1_epi8(static_cast<char>(0xF8));
    const __m256i greenHigh = _mm256_set1_epi8(0x07);
    const __m256i greenLow = _mm256_set1_epi8(static_cast<char>(0xE0));
    const __m256i blueBits = _mm256_set1_epi8(0x1F);
    const ptrdiff_t lumaHalf = 8 * static_cast<ptrdiff_t>(job.lumaStride);
    const ptrdiff_t chromaHalf = 4 * static_cast<ptrdiff_t>(job.chromaStride);
    const ptrdiff_t maskHalf = 8 * static_cast<ptrdiff_t>(job.width);
    const int tilesAcross = (job.width + 15) / 16;
    for (int y0 = 0; y0 < h16; y0 += 16) {
        for (int x0 = 0; x0 < w16; x0 += 16) {
            // Without marks the tile's mask is read along with its rows.
            const int mark =
                job.tileMarks ? job.tileMarks[(y0 / 16) * tilesAcross + x0 / 16] : -1;
            if (mark == kTileHidden)
                continue;
            __m256i left[8], right[8];
            __m256i least = _mm256_set1_epi8(1);  // the least mask byte of the tile, if not 0
            for (int r = 0; r < 8; r += 2) {
                const ptrdiff_t chroma =
                    static_cast<ptrdiff_t>((y0 + r) / 2) * job.chromaStride + x0 / 2;
                const __m256i cb = _mm256_sub_epi16(
                    _mm256_unpacklo_epi8(Load2x8(job.cb + chroma, chromaHalf), zero), center);
                const __m256i cr = _mm256_sub_epi16(
                    _mm256_unpacklo_epi8(Load2x8(job.cr + chroma, chromaHalf), zero), center);
                __m256i rPos, rNeg, gPos, gNeg, bPos, bNeg;
                SplitTerm(RedTerm(cr), rPos, rNeg);
                SplitTerm(BlueTerm(cb), bPos, bNeg);
                SplitTerm(_mm256_sub_epi16(MultiplyAdd256(cb, cr, -22554, 18734, 32768), cr), gPos,
                          gNeg);
                for (int i = 0; i < 2; ++i) {
                    const int k = r + i;
                    const int py = y0 + k;
                    const __m256i luma = Load2x16(
                        job.y + static_cast<ptrdiff_t>(py) * job.lumaStride + x0, lumaHalf);
                    const __m256i red = _mm256_subs_epu8(_mm256_adds_epu8(luma, rPos), rNeg);
                    const __m256i green = _mm256_subs_epu8(_mm256_adds_epu8(luma, gPos), gNeg);
                    const __m256i blue = _mm256_subs_epu8(_mm256_adds_epu8(luma, bPos), bNeg);
                    const __m256i high =
                        _mm256_or_si256(_mm256_and_si256(red, redBits),
                                        _mm256_and_si256(_mm256_srli_epi16(green, 5), greenHigh));
                    const __m256i low =
                        _mm256_or_si256(_mm256_and_si256(_mm256_slli_epi16(green, 3), greenLow),
                                        _mm256_and_si256(_mm256_srli_epi16(blue, 3), blueBits));
                    left[k] = _mm256_unpacklo_epi8(low, high);
                    right[k] = _mm256_unpackhi_epi8(low, high);
                    if (mark < 0)
                        least = _mm256_min_epu8(
                            least, Load2x16(job.mask + static_cast<ptrdiff_t>(py) * job.width + x0,
                                            maskHalf));
                }
            }
            Transpose8x16Lanes(left);
            Transpose8x16Lanes(right);
            uint8_t* column =
                origin + static_cast<ptrdiff_t>(y0) * 2 - static_cast<ptrdiff_t>(x0) * yPitch;
            const ptrdiff_t rightOffset = -8 * static_cast<ptrdiff_t>(yPitch);
            const __m256i holes = _mm256_cmpeq_epi8(least, zero);
            if (mark == kTileShown || (mark < 0 && _mm256_testz_si256(holes, holes))) {
                for (int c = 0; c < 8; ++c, column -= yPitch) {
                    _mm256_storeu_si256(reinterpret_cast<__m256i*>(column), left[c]);
                    _mm256_storeu_si256(reinterpret_cast<__m256i*>(column + rightOffset), right[c]);
                }
                continue;
            }
            __m256i keepLeft[8], keepRight[8];
            for (int k = 0; k < 8; ++k) {
                const __m256i kept = _mm256_cmpeq_epi8(
                    Load2x16(job.mask + static_cast<ptrdiff_t>(y0 + k) * job.width + x0, maskHalf),
                    zero);
                keepLeft[k] = _mm256_unpacklo_epi8(kept, kept);
                keepRight[k] = _mm256_unpackhi_epi8(kept, kept);
            }
            Transpose8x16Lanes(keepLeft);
            Transpose8x16Lanes(keepRight);
            const auto blend = [](uint8_t* p, __m256i v, __m256i keep) {
                const __m256i old = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(p),
                                    _mm256_blendv_epi8(v, old, keep));
            };
            for (int c = 0; c < 8; ++c, column -= yPitch) {
                blend(column, left[c], keepLeft[c]);
                blend(column + rightOffset, right[c], keepRight[c]);
            }
        }
    }
}

}  // namespace tarn::video::avx2
