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
// the plain conversion). The red term takes 2c, which the green term needs too.
inline __m256i RedTerm(__m256i doubled) {
    return _mm256_mulhrs_epi16(doubled, _mm256_set1_epi16(22970));
}
inline __m256i BlueTerm(__m256i c) {
    return _mm256_mulhrs_epi16(_mm256_add_epi16(c, c), _mm256_set1_epi16(29033));
}

// The green term (-22554 cb - 46802 cr + 32768) >> 16 from cb and 2cr in 16-bit lanes: -46802 is
// 2 x -23401, so one multiply-add of the pairs (cb, 2cr) by (-22554, -23401) gives the exact sum
// (each product and the sum are far inside 32 bits), rounded and shifted, packed back to 16 bits.
inline __m256i GreenTerm(__m256i cb, __m256i doubledCr) {
    const __m256i factors = _mm256_set1_epi32(
        static_cast<int>(static_cast<uint32_t>(static_cast<uint16_t>(-23401)) << 16 |
                         static_cast<uint16_t>(-22554)));
    const __m256i half = _mm256_set1_epi32(32768);
    const __m256i lo =
        _mm256_add_epi32(_mm256_madd_epi16(_mm256_unpacklo_epi16(cb, doubledCr), factors), half);
    const __m256i hi =
        _mm256_add_epi32(_mm256_madd_epi16(_mm256_unpackhi_epi16(cb, doubledCr), factors), half);
    return _mm256_packs_epi32(_mm256_srai_epi32(lo, 16), _mm256_srai_epi32(hi, 16));
}

// A term of 8 chroma samples a lane (16-bit) as the positive and negative byte parts of the 16
// pixels they serve, each sample twice.
// (The unsigned saturation of the pack drops the other sign.)
inline void SplitTerm(__m256i t, __m256i& positive, __m256i& negative) {
    const __m256i parts = _mm256_packus_epi16(t, _mm256_sub_epi16(_mm256_setzero_si256(), t));
    positive = _mm256_unpacklo_epi8(parts, parts);
    negative = _mm256_unpackhi_epi8(parts, parts);
}

// The 24-bit conversion adds terms already laid out as its output bytes. Per lane, output block
// k (16 bytes, k = 0..2) byte j is component (16k + j) % 3 (blue, green, red) of pixel
// (16k + j) / 3 of the lane's 16, whose chroma sample is the pixel's half. The masks pick: `luma`,
// the pixel's luma byte; `low` and `high`, the byte of the pixel's term from registers holding,
// as dwords, the blue, green and red terms of the lane's samples 0-3 (`low`) or 4-7 (`high`),
// byte 4 x component + sample % 4; -128 selects zero. Block 0 takes samples 0-2 only, block 2
// samples 5-7, block 1 samples 2-5 from both.
struct ReplicateMasks {
    alignas(32) int8_t luma[3][32];
    alignas(32) int8_t low[3][32];
    alignas(32) int8_t high[3][32];
    constexpr ReplicateMasks() : luma{}, low{}, high{} {
        for (int k = 0; k < 3; ++k)
            for (int i = 0; i < 32; ++i) {
                const int p = 16 * k + i % 16, pixel = p / 3, component = p % 3;
                const int sample = pixel / 2;
                luma[k][i] = static_cast<int8_t>(pixel);
                low[k][i] = static_cast<int8_t>(sample < 4 ? 4 * component + sample : -128);
                high[k][i] = static_cast<int8_t>(sample >= 4 ? 4 * component + sample - 4 : -128);
            }
    }
};
constexpr ReplicateMasks kReplicate;

inline __m256i Mask256(const int8_t* m) {
    return _mm256_load_si256(reinterpret_cast<const __m256i*>(m));
}

// Terms of a row pair's 32 pixels laid out as output blocks 0-2, and their positive and negative
// parts.
struct OutputBlocks {
    __m256i block0, block1, block2;
};
struct OutputTerms {
    OutputBlocks positive, negative;
};

// 32 pixels of one row: luma + term clamped to 0..255 is subs(adds(luma, p), n) in bytes, with
// the luma byte of each output byte put in place by one shuffle a block.
__attribute__((always_inline)) inline void ConvertRow32(const uint8_t* row, uint8_t* out,
                                                        const OutputTerms& t) {
    const __m256i luma = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row));
    const auto block = [&luma](int k, __m256i positive, __m256i negative) {
        const __m256i placed = _mm256_shuffle_epi8(luma, Mask256(kReplicate.luma[k]));
        return _mm256_subs_epu8(_mm256_adds_epu8(placed, positive), negative);
    };
    const __m256i v0 = block(0, t.positive.block0, t.negative.block0);
    const __m256i v1 = block(1, t.positive.block1, t.negative.block1);
    const __m256i v2 = block(2, t.positive.block2, t.negative.block2);
    // Lane 0 holds the blocks of output bytes 0-47, lane 1 those of bytes 48-95; stored a lane at
    // a time: a store of the high lane needs no shuffle.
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

// Dwords 0-1 of each lane from a and 2-3 from b, as _mm256_shuffle_ps picks them (a 2-bit index
// each, from bit 0 up).
template <int kOrder>
inline __m256i GatherDwords(__m256i a, __m256i b) {
    return _mm256_castps_si256(
        _mm256_shuffle_ps(_mm256_castsi256_ps(a), _mm256_castsi256_ps(b), kOrder));
}

// 32 pixels of a row pair from 32 luma samples of each row and 16 of each chroma row. The terms
// are packed to bytes with unsigned saturation, which keeps the positive part of a term and of
// its negation; one dword shuffle a register then gathers the three colours of samples 0-3 and of
// 4-7, from which each output block of terms is one or two byte shuffles, shared by both rows.
__attribute__((always_inline)) inline void ConvertPair32(const uint8_t* y0, const uint8_t* y1,
                                                         const uint8_t* cbRow, const uint8_t* crRow,
                                                         uint8_t* out0, uint8_t* out1) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i center = _mm256_set1_epi16(128);
    const __m256i cb = _mm256_sub_epi16(
        _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(cbRow))), center);
    const __m256i cr = _mm256_sub_epi16(
        _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(crRow))), center);
    const __m256i cr2 = _mm256_add_epi16(cr, cr);
    const __m256i red = RedTerm(cr2);
    const __m256i blue = BlueTerm(cb);
    const __m256i green = GreenTerm(cb, cr2);
    // Dwords a lane: [b 0-3, b 4-7, g 0-3, g 4-7] of the positive or the negative parts, and
    // [r 0-3, r 4-7, -r 0-3, -r 4-7].
    const __m256i positiveBg = _mm256_packus_epi16(blue, green);
    const __m256i negativeBg =
        _mm256_packus_epi16(_mm256_sub_epi16(zero, blue), _mm256_sub_epi16(zero, green));
    const __m256i redParts = _mm256_packus_epi16(red, _mm256_sub_epi16(zero, red));
    const __m256i positiveLow = GatherDwords<0b10'00'10'00>(positiveBg, redParts);   // b g r+ r-
    const __m256i positiveHigh = GatherDwords<0b11'01'11'01>(positiveBg, redParts);  // 4-7
    const __m256i negativeLow = GatherDwords<0b00'10'10'00>(negativeBg, redParts);   // b g r- r+
    const __m256i negativeHigh = GatherDwords<0b01'11'11'01>(negativeBg, redParts);  // 4-7
    const auto lay = [](__m256i low, __m256i high) -> OutputBlocks {
        const auto place = [](__m256i v, const int8_t* mask) {
            return _mm256_shuffle_epi8(v, Mask256(mask));
        };
        return {place(low, kReplicate.low[0]),
                _mm256_or_si256(place(low, kReplicate.low[1]), place(high, kReplicate.high[1])),
                place(high, kReplicate.high[2])};
    };
    const OutputTerms t = {lay(positiveLow, positiveHigh), lay(negativeLow, negativeHigh)};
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

// Rows r and r + 1 of a 16 x 16 tile (low lanes) and rows r + 8 and r + 9 (high lanes) as 5-6-5
// words: left[k] and right[k] hold columns 0-7 and 8-15 of rows k and k + 8. The rows share one
// row of chroma a lane.
template <int r>
__attribute__((always_inline)) inline void TileRows(const uint8_t* luma, ptrdiff_t lumaStride,
                                                    const uint8_t* cbTile, const uint8_t* crTile,
                                                    ptrdiff_t chromaStride, __m256i* left,
                                                    __m256i* right) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i center = _mm256_set1_epi16(128);
    const ptrdiff_t chroma = (r / 2) * chromaStride;
    const __m256i cb = _mm256_sub_epi16(
        _mm256_unpacklo_epi8(Load2x8(cbTile + chroma, 4 * chromaStride), zero), center);
    const __m256i cr = _mm256_sub_epi16(
        _mm256_unpacklo_epi8(Load2x8(crTile + chroma, 4 * chromaStride), zero), center);
    const __m256i cr2 = _mm256_add_epi16(cr, cr);
    __m256i rPos, rNeg, gPos, gNeg, bPos, bNeg;
    SplitTerm(RedTerm(cr2), rPos, rNeg);
    SplitTerm(BlueTerm(cb), bPos, bNeg);
    SplitTerm(GreenTerm(cb, cr2), gPos, gNeg);
    const auto row = [&](int k) __attribute__((always_inline)) {
        const __m256i y = Load2x16(luma + k * lumaStride, 8 * lumaStride);
        const __m256i red = _mm256_subs_epu8(_mm256_adds_epu8(y, rPos), rNeg);
        const __m256i green = _mm256_subs_epu8(_mm256_adds_epu8(y, gPos), gNeg);
        const __m256i blue = _mm256_subs_epu8(_mm256_adds_epu8(y, bPos), bNeg);
        const __m256i high =
            _mm256_or_si256(_mm256_and_si256(red, _mm256_set1_epi8(static_cast<char>(0xF8))),
                            _mm256_and_si256(_mm256_srli_epi16(green, 5), _mm256_set1_epi8(0x07)));
        const __m256i low =
            _mm256_or_si256(_mm256_and_si256(_mm256_slli_epi16(green, 3),
                                             _mm256_set1_epi8(static_cast<char>(0xE0))),
                            _mm256_and_si256(_mm256_srli_epi16(blue, 3), _mm256_set1_epi8(0x1F)));
        left[k] = _mm256_unpacklo_epi8(low, high);
        right[k] = _mm256_unpackhi_epi8(low, high);
    };
    row(r);
    row(r + 1);
}

// The least mask byte of a 16 x 16 tile in each byte position of the rows' pairs.
inline __m256i LeastMaskByte(const uint8_t* mask, ptrdiff_t width) {
    __m256i least = Load2x16(mask, 8 * width);
    for (int k = 1; k < 8; ++k)
        least = _mm256_min_epu8(least, Load2x16(mask + k * width, 8 * width));
    return least;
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
    // The job's fields in locals: the stores below may write any memory as far as the compiler
    // knows, which would have it load them again for every tile.
    const uint8_t* const yPlane = job.y;
    const uint8_t* const cbPlane = job.cb;
    const uint8_t* const crPlane = job.cr;
    const uint8_t* const maskPlane = job.mask;
    const uint8_t* const marks = job.tileMarks;
    const ptrdiff_t lumaStride = job.lumaStride;
    const ptrdiff_t chromaStride = job.chromaStride;
    const ptrdiff_t width = job.width;
    const ptrdiff_t pitch = yPitch;
    const int tilesAcross = (job.width + 15) / 16;
    const __m256i zero = _mm256_setzero_si256();
    for (int y0 = 0; y0 < h16; y0 += 16) {
        for (int x0 = 0; x0 < w16; x0 += 16) {
            const int mark = marks ? marks[(y0 / 16) * tilesAcross + x0 / 16] : -1;
            if (mark == kTileHidden)
                continue;
            const uint8_t* luma = yPlane + y0 * lumaStride + x0;
            const uint8_t* cb = cbPlane + (y0 / 2) * chromaStride + x0 / 2;
            const uint8_t* cr = crPlane + (y0 / 2) * chromaStride + x0 / 2;
            __m256i left[8], right[8];
            TileRows<0>(luma, lumaStride, cb, cr, chromaStride, left, right);
            TileRows<2>(luma, lumaStride, cb, cr, chromaStride, left, right);
            TileRows<4>(luma, lumaStride, cb, cr, chromaStride, left, right);
            TileRows<6>(luma, lumaStride, cb, cr, chromaStride, left, right);
            Transpose8x16Lanes(left);
            Transpose8x16Lanes(right);
            uint8_t* column = origin + static_cast<ptrdiff_t>(y0) * 2 - x0 * pitch;
            const ptrdiff_t rightOffset = -8 * pitch;
            // Without marks the tile's mask is read to tell whether it has a hole.
            const uint8_t* mask = maskPlane + y0 * width + x0;
            bool shown = mark == kTileShown;
            if (mark < 0) {
                const __m256i holes = _mm256_cmpeq_epi8(LeastMaskByte(mask, width), zero);
                shown = _mm256_testz_si256(holes, holes);
            }
            if (shown) {
                for (int c = 0; c < 8; ++c, column -= pitch) {
                    _mm256_storeu_si256(reinterpret_cast<__m256i*>(column), left[c]);
                    _mm256_storeu_si256(reinterpret_cast<__m256i*>(column + rightOffset), right[c]);
                }
                continue;
            }
            __m256i keepLeft[8], keepRight[8];
            for (int k = 0; k < 8; ++k) {
                const __m256i kept = _mm256_cmpeq_epi8(Load2x16(mask + k * width, 8 * width), zero);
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
            for (int c = 0; c < 8; ++c, column -= pitch) {
                blend(column, left[c], keepLeft[c]);
                blend(column + rightOffset, right[c], keepRight[c]);
            }
        }
    }
}

}  // namespace tarn::video::avx2
