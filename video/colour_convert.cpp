// Colour conversion with per-sample tables: one lookup per chroma term, chroma read once per
// 2 x 2 block, and a clamping table instead of branches.
#include "video/colour_convert.h"

#include <cstddef>
#include <cstring>

#if defined(__x86_64__) && defined(__SSE2__)
#include <immintrin.h>

#include "video/sse2_transpose.h"

#define TARN_X86_VECTORS 1
#endif

#include "video/vector_paths.h"

namespace tarn::video {

namespace {

struct ColourTables {
    int32_t crR[256];
    int32_t cbB[256];
    int32_t crG[256];           // unshifted, 16 fraction bits
    int32_t cbG[256];           // unshifted, with the rounding half
    uint8_t limitStorage[768];  // 256 zeros, 0..255, 256 x 255
    const uint8_t* limit;       // limit[v] = v clamped to 0..255, for v in -256..511
};

const ColourTables& Tables() {
    static const ColourTables* tables = [] {
        static ColourTables t;
        for (int x = 0; x < 256; ++x) {
            const int32_t c = x - 128;
            t.crR[x] = (91881 * c + 32768) >> 16;
            t.cbB[x] = (116130 * c + 32768) >> 16;
            t.crG[x] = -46802 * c;
            t.cbG[x] = -22554 * c + 32768;
        }
        std::memset(t.limitStorage, 0, 256);
        for (int i = 0; i < 256; ++i) t.limitStorage[256 + i] = static_cast<uint8_t>(i);
        std::memset(t.limitStorage + 512, 255, 256);
        t.limit = t.limitStorage + 256;
        return &t;
    }();
    return *tables;
}

// The chroma terms of one 2 x 2 block.
struct Chroma {
    int32_t r, g, b;
};

inline Chroma ChromaTerms(const ColourTables& t, uint8_t cb, uint8_t cr) {
    return {t.crR[cr], (t.cbG[cb] + t.crG[cr]) >> 16, t.cbB[cb]};
}

#if TARN_X86_VECTORS
// Sixteen pixels of two rows at a time. The table values are rebuilt from exact integer
// identities that keep every factor within 16 bits, so the results equal the tables' bit for bit
// (c = sample - 128, >> is arithmetic):
//   CrR = (91881 c + 32768) >> 16             = c  + ((26345 c + 2 * 16384) >> 16)
//   CbB = (116130 c + 32768) >> 16            = 2c + ((-14942 c + 2 * 16384) >> 16)
//   (CbG + CrG) >> 16 = (-22554 cb - 46802 cr + 32768) >> 16
//                                             = -cr + ((-22554 cb + 18734 cr + 32768) >> 16)
// and the limit table is the unsigned saturation of packus (every sum is within -256..511).
namespace sse2 {

// Pairs (x, y) of 16-bit lanes times (p, q): x p + y q, >> 16, packed back to 16 bits.
inline __m128i MultiplyAdd(__m128i x, __m128i y, __m128i pq, __m128i add) {
    const __m128i lo = _mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(x, y), pq), add);
    const __m128i hi = _mm_add_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(x, y), pq), add);
    return _mm_packs_epi32(_mm_srai_epi32(lo, 16), _mm_srai_epi32(hi, 16));
}

inline __m128i Pair(int low, int high) {
    return _mm_set1_epi32(
        static_cast<int>(static_cast<uint32_t>(high) << 16 | static_cast<uint16_t>(low)));
}

// Four pixels in the low 12 bytes, from four 32-bit B, G, R, 0 pixels.
inline __m128i Pack24(__m128i v) {
    const __m128i first = _mm_set_epi32(0, 0x00FFFFFF, 0, 0x00FFFFFF);
    const __m128i second = _mm_set_epi32(0x0000FFFF, static_cast<int>(0xFF000000u), 0x0000FFFF,
                                         static_cast<int>(0xFF000000u));
    const __m128i q =
        _mm_or_si128(_mm_and_si128(v, first), _mm_and_si128(_mm_srli_epi64(v, 8), second));
    return _mm_or_si128(_mm_move_epi64(q), _mm_slli_si128(_mm_srli_si128(q, 8), 6));
}

// Writes 16 pixels (48 bytes) from the B, G and R bytes.
inline void Store48(uint8_t* out, __m128i b, __m128i g, __m128i r) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i bgLo = _mm_unpacklo_epi8(b, g);
    const __m128i bgHi = _mm_unpackhi_epi8(b, g);
    const __m128i rLo = _mm_unpacklo_epi8(r, zero);
    const __m128i rHi = _mm_unpackhi_epi8(r, zero);
    const __m128i p0 = Pack24(_mm_unpacklo_epi16(bgLo, rLo));
    const __m128i p1 = Pack24(_mm_unpackhi_epi16(bgLo, rLo));
    const __m128i p2 = Pack24(_mm_unpacklo_epi16(bgHi, rHi));
    const __m128i p3 = Pack24(_mm_unpackhi_epi16(bgHi, rHi));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_or_si128(p0, _mm_slli_si128(p1, 12)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16),
                     _mm_or_si128(_mm_srli_si128(p1, 4), _mm_slli_si128(p2, 8)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 32),
                     _mm_or_si128(_mm_srli_si128(p2, 8), _mm_slli_si128(p3, 4)));
}

// The same 16 pixels, and 2 bytes after them that the caller owns and writes later: each pair of
// pixels is put together in a 64-bit lane with shifts and masks, which run beside the shuffles,
// and stored 8 bytes at a time 6 bytes apart, each store covering the 2 spare bytes of the one
// before. Four shuffles instead of Store48's twenty.
inline void Store48Spilling(uint8_t* out, __m128i b, __m128i g, __m128i r) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i bgLo = _mm_unpacklo_epi8(b, g);
    const __m128i bgHi = _mm_unpackhi_epi8(b, g);
    const __m128i rLo = _mm_unpacklo_epi8(r, zero);
    const __m128i rHi = _mm_unpackhi_epi8(r, zero);
    // B, G, R, 0 of pixel 2i in bytes 0-3 of a 64-bit lane and of pixel 2i + 1 in bytes 4-7 ->
    // the six colour bytes in bytes 0-5.
    const __m128i second = _mm_set1_epi64x(0x0000FFFFFF000000);
    const auto pack = [&](__m128i v) {
        return _mm_or_si128(_mm_andnot_si128(second, v),
                            _mm_and_si128(_mm_srli_epi64(v, 8), second));
    };
    const __m128i p[4] = {pack(_mm_unpacklo_epi16(bgLo, rLo)), pack(_mm_unpackhi_epi16(bgLo, rLo)),
                          pack(_mm_unpacklo_epi16(bgHi, rHi)), pack(_mm_unpackhi_epi16(bgHi, rHi))};
    for (int i = 0; i < 4; ++i) {
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 12 * i), p[i]);
        _mm_storeh_pd(reinterpret_cast<double*>(out + 12 * i + 6), _mm_castsi128_pd(p[i]));
    }
}

// (f c + 32768) >> 16 for samples c in -128..127 and |f| < 32768, in 16-bit lanes: the high half
// of (c << 8) f is floor(c f / 256), and floor((floor(x / 256) + 128) / 256) = floor((x + 32768) /
// 65536) for any integer x. No shuffles, unlike MultiplyAdd.
inline __m128i RoundedHigh(__m128i c, int16_t f) {
    const __m128i high = _mm_mulhi_epi16(_mm_slli_epi16(c, 8), _mm_set1_epi16(f));
    return _mm_srai_epi16(_mm_add_epi16(high, _mm_set1_epi16(128)), 8);
}

// The blue, green and red chroma terms of 8 chroma samples, each doubled for the two
// neighbouring pixels it serves: lo for pixels 0-7, hi for 8-15.
struct Terms {
    __m128i bLo, bHi, gLo, gHi, rLo, rHi;
};

// Written as a macro body so that the AVX2 function below compiles it with its own instruction
// set; the arithmetic is the same in both.
#define TARN_CHROMA_TERMS(cbRow, crRow, x, terms)                                                  \
    do {                                                                                           \
        const __m128i zero_ = _mm_setzero_si128();                                                 \
        const __m128i center_ = _mm_set1_epi16(128);                                               \
        const __m128i cb_ = _mm_sub_epi16(                                                         \
            _mm_unpacklo_epi8(                                                                     \
                _mm_loadl_epi64(reinterpret_cast<const __m128i*>((cbRow) + (x) / 2)), zero_),      \
            center_);                                                                              \
        const __m128i cr_ = _mm_sub_epi16(                                                         \
            _mm_unpacklo_epi8(                                                                     \
                _mm_loadl_epi64(reinterpret_cast<const __m128i*>((crRow) + (x) / 2)), zero_),      \
            center_);                                                                              \
        const __m128i r_ = _mm_add_epi16(cr_, RoundedHigh(cr_, 26345));                            \
        const __m128i b_ = _mm_add_epi16(_mm_add_epi16(cb_, cb_), RoundedHigh(cb_, -14942));       \
        const __m128i g_ =                                                                         \
            _mm_sub_epi16(MultiplyAdd(cb_, cr_, Pair(-22554, 18734), _mm_set1_epi32(32768)), cr_); \
        (terms).bLo = _mm_unpacklo_epi16(b_, b_);                                                  \
        (terms).bHi = _mm_unpackhi_epi16(b_, b_);                                                  \
        (terms).gLo = _mm_unpacklo_epi16(g_, g_);                                                  \
        (terms).gHi = _mm_unpackhi_epi16(g_, g_);                                                  \
        (terms).rLo = _mm_unpacklo_epi16(r_, r_);                                                  \
        (terms).rHi = _mm_unpackhi_epi16(r_, r_);                                                  \
    } while (0)

// Sixteen luma samples plus the terms, then `store` of the B, G and R bytes.
#define TARN_CONVERT_ROW(row, out, x, t, store)                                               \
    do {                                                                                      \
        const __m128i luma_ = _mm_loadu_si128(reinterpret_cast<const __m128i*>((row) + (x))); \
        const __m128i lo_ = _mm_unpacklo_epi8(luma_, _mm_setzero_si128());                    \
        const __m128i hi_ = _mm_unpackhi_epi8(luma_, _mm_setzero_si128());                    \
        store((out) + 3 * (x),                                                                \
              _mm_packus_epi16(_mm_add_epi16(lo_, (t).bLo), _mm_add_epi16(hi_, (t).bHi)),     \
              _mm_packus_epi16(_mm_add_epi16(lo_, (t).gLo), _mm_add_epi16(hi_, (t).gHi)),     \
              _mm_packus_epi16(_mm_add_epi16(lo_, (t).rLo), _mm_add_epi16(hi_, (t).rHi)));    \
    } while (0)

// Converts columns [0, x) of one row pair, x a multiple of 16 not above the width; returns x.
int ConvertBgr24Rows(const ConvertJob& job, const uint8_t* y0, const uint8_t* y1,
                     const uint8_t* cbRow, const uint8_t* crRow, uint8_t* out0, uint8_t* out1) {
    int x = 0;
    // While the row goes on for more than the 2 bytes that Store48Spilling writes past 16 pixels.
    for (; x + 17 <= job.width; x += 16) {
        Terms t;
        TARN_CHROMA_TERMS(cbRow, crRow, x, t);
        TARN_CONVERT_ROW(y0, out0, x, t, Store48Spilling);
        TARN_CONVERT_ROW(y1, out1, x, t, Store48Spilling);
    }
    for (; x + 16 <= job.width; x += 16) {
        Terms t;
        TARN_CHROMA_TERMS(cbRow, crRow, x, t);
        TARN_CONVERT_ROW(y0, out0, x, t, Store48);
        TARN_CONVERT_ROW(y1, out1, x, t, Store48);
    }
    return x;
}

// Columns [x, width rounded up to even) of one row pair, fewer than 16: the last 16 columns of the
// rows converted again, or, in a picture narrower than that, through a scratch block copied out
// (the planes are padded to whole macroblocks, so the 16 luma and 8 chroma samples read are
// there). False (nothing done) when the strides say they are not.
bool ConvertBgr24Tail(const ConvertJob& job, const uint8_t* y0, const uint8_t* y1,
                      const uint8_t* cbRow, const uint8_t* crRow, uint8_t* out0, uint8_t* out1,
                      int x) {
    const int end = (job.width + 1) & ~1;
    if (end >= 16) {
        // The 16 pixels that end the row, some of them converted again: the same bytes.
        const int start = end - 16;
        Terms t;
        TARN_CHROMA_TERMS(cbRow, crRow, start, t);
        TARN_CONVERT_ROW(y0, out0, start, t, Store48);
        TARN_CONVERT_ROW(y1, out1, start, t, Store48);
        return true;
    }
    if (x + 16 > job.lumaStride || x / 2 + 8 > job.chromaStride) return false;
    alignas(16) uint8_t block0[48];
    alignas(16) uint8_t block1[48];
    Terms t;
    TARN_CHROMA_TERMS(cbRow, crRow, x, t);
    TARN_CONVERT_ROW(y0 + x, block0, 0, t, Store48);
    TARN_CONVERT_ROW(y1 + x, block1, 0, t, Store48);
    const size_t bytes = static_cast<size_t>(((job.width + 1) & ~1) - x) * 3;
    std::memcpy(out0 + 3 * x, block0, bytes);
    std::memcpy(out1 + 3 * x, block1, bytes);
    return true;
}

}  // namespace sse2

// With AVX2 (and so SSSE3) the interleave of B, G and R into 48 bytes is nine byte shuffles.
namespace avx2 {

#define TARN_AVX2 __attribute__((target("avx2")))

using sse2::MultiplyAdd;
using sse2::Pair;
using sse2::RoundedHigh;
using sse2::Terms;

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

TARN_AVX2 inline __m128i Mask(int block, int c) {
    return _mm_load_si128(reinterpret_cast<const __m128i*>(kInterleave.m[block][c]));
}

TARN_AVX2 inline __m256i Mask256(int block, int c) {
    return _mm256_load_si256(reinterpret_cast<const __m256i*>(kInterleave.m[block][c]));
}

// Output block `block` (16 bytes) of the pixels in each lane of b, g and r.
TARN_AVX2 inline __m256i Interleave(__m256i b, __m256i g, __m256i r, int block) {
    return _mm256_or_si256(_mm256_or_si256(_mm256_shuffle_epi8(b, Mask256(block, 0)),
                                           _mm256_shuffle_epi8(g, Mask256(block, 1))),
                           _mm256_shuffle_epi8(r, Mask256(block, 2)));
}

TARN_AVX2 inline void Store48(uint8_t* out, __m128i b, __m128i g, __m128i r) {
    for (int block = 0; block < 3; ++block) {
        const __m128i v = _mm_or_si128(
            _mm_or_si128(_mm_shuffle_epi8(b, Mask(block, 0)), _mm_shuffle_epi8(g, Mask(block, 1))),
            _mm_shuffle_epi8(r, Mask(block, 2)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16 * block), v);
    }
}

// The chroma terms of 16 chroma samples in 256-bit lanes: the same identities as above.
TARN_AVX2 inline __m256i RoundedHigh(__m256i c, int16_t f) {
    const __m256i high = _mm256_mulhi_epi16(_mm256_slli_epi16(c, 8), _mm256_set1_epi16(f));
    return _mm256_srai_epi16(_mm256_add_epi16(high, _mm256_set1_epi16(128)), 8);
}

TARN_AVX2 inline __m256i MultiplyAdd256(__m256i x, __m256i y, int low, int high, int add) {
    const __m256i pq = _mm256_set1_epi32(
        static_cast<int>(static_cast<uint32_t>(high) << 16 | static_cast<uint16_t>(low)));
    const __m256i lo = _mm256_add_epi32(_mm256_madd_epi16(_mm256_unpacklo_epi16(x, y), pq),
                                        _mm256_set1_epi32(add));
    const __m256i hi = _mm256_add_epi32(_mm256_madd_epi16(_mm256_unpackhi_epi16(x, y), pq),
                                        _mm256_set1_epi32(add));
    return _mm256_packs_epi32(_mm256_srai_epi32(lo, 16), _mm256_srai_epi32(hi, 16));
}

// 32 pixels of one row from the doubled terms (lo: pixels 0-7 and 16-23, hi: 8-15 and 24-31,
// as the in-lane unpacks of AVX2 order them, which is also how they pack back).
TARN_AVX2 inline void ConvertRow32(const uint8_t* row, uint8_t* out, __m256i bLo, __m256i bHi,
                                   __m256i gLo, __m256i gHi, __m256i rLo, __m256i rHi) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i luma = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row));
    const __m256i lo = _mm256_unpacklo_epi8(luma, zero);
    const __m256i hi = _mm256_unpackhi_epi8(luma, zero);
    const __m256i b = _mm256_packus_epi16(_mm256_add_epi16(lo, bLo), _mm256_add_epi16(hi, bHi));
    const __m256i g = _mm256_packus_epi16(_mm256_add_epi16(lo, gLo), _mm256_add_epi16(hi, gHi));
    const __m256i r = _mm256_packus_epi16(_mm256_add_epi16(lo, rLo), _mm256_add_epi16(hi, rHi));
    // Lane 0 holds the blocks of output bytes 0-47, lane 1 those of bytes 48-95.
    const __m256i v0 = Interleave(b, g, r, 0);
    const __m256i v1 = Interleave(b, g, r, 1);
    const __m256i v2 = Interleave(b, g, r, 2);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_permute2x128_si256(v0, v1, 0x20));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 32),
                        _mm256_permute2x128_si256(v2, v0, 0x30));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 64),
                        _mm256_permute2x128_si256(v1, v2, 0x31));
}

// 32 pixels of a row pair from 32 luma samples of each row and 16 of each chroma row.
TARN_AVX2 inline void ConvertPair32(const uint8_t* y0, const uint8_t* y1, const uint8_t* cbRow,
                                    const uint8_t* crRow, uint8_t* out0, uint8_t* out1) {
    const __m256i center = _mm256_set1_epi16(128);
    const __m256i cb = _mm256_sub_epi16(
        _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(cbRow))), center);
    const __m256i cr = _mm256_sub_epi16(
        _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(crRow))), center);
    const __m256i r = _mm256_add_epi16(cr, RoundedHigh(cr, 26345));
    const __m256i b = _mm256_add_epi16(_mm256_add_epi16(cb, cb), RoundedHigh(cb, -14942));
    const __m256i g = _mm256_sub_epi16(MultiplyAdd256(cb, cr, -22554, 18734, 32768), cr);
    const __m256i bLo = _mm256_unpacklo_epi16(b, b), bHi = _mm256_unpackhi_epi16(b, b);
    const __m256i gLo = _mm256_unpacklo_epi16(g, g), gHi = _mm256_unpackhi_epi16(g, g);
    const __m256i rLo = _mm256_unpacklo_epi16(r, r), rHi = _mm256_unpackhi_epi16(r, r);
    ConvertRow32(y0, out0, bLo, bHi, gLo, gHi, rLo, rHi);
    ConvertRow32(y1, out1, bLo, bHi, gLo, gHi, rLo, rHi);
}

// Converts columns [0, x) of one row pair and returns x: the width rounded up to even when a last,
// partial step can be taken (as the last 32 columns of the rows converted again, or in a narrower
// picture, where the padded planes hold its samples, through a scratch block copied out), else a
// multiple of 16 not above the width.
TARN_AVX2 int ConvertBgr24Rows(const ConvertJob& job, const uint8_t* y0, const uint8_t* y1,
                               const uint8_t* cbRow, const uint8_t* crRow, uint8_t* out0,
                               uint8_t* out1) {
    int x = 0;
    for (; x + 32 <= job.width; x += 32) {
        ConvertPair32(y0 + x, y1 + x, cbRow + x / 2, crRow + x / 2, out0 + 3 * x, out1 + 3 * x);
    }
    const int end = (job.width + 1) & ~1;
    if (x < job.width && end >= 32) {
        // The 32 pixels that end the row, some of them converted again: the same bytes.
        const int start = end - 32;
        ConvertPair32(y0 + start, y1 + start, cbRow + start / 2, crRow + start / 2,
                      out0 + 3 * start, out1 + 3 * start);
        return end;
    }
    if (x < job.width && x + 32 <= job.lumaStride && x / 2 + 16 <= job.chromaStride) {
        alignas(32) uint8_t block0[96];
        alignas(32) uint8_t block1[96];
        ConvertPair32(y0 + x, y1 + x, cbRow + x / 2, crRow + x / 2, block0, block1);
        const size_t bytes = static_cast<size_t>(end - x) * 3;
        std::memcpy(out0 + 3 * x, block0, bytes);
        std::memcpy(out1 + 3 * x, block1, bytes);
        return end;
    }
    for (; x + 16 <= job.width; x += 16) {
        Terms t;
        TARN_CHROMA_TERMS(cbRow, crRow, x, t);
        TARN_CONVERT_ROW(y0, out0, x, t, Store48);
        TARN_CONVERT_ROW(y1, out1, x, t, Store48);
    }
    return x;
}

}  // namespace avx2
#endif

}  // namespace

void BuildColourTables() {
    Tables();
}

void ConvertToBgr24(const ConvertJob& job) {
    const ColourTables& t = Tables();
    const uint8_t* limit = t.limit;
    const VectorLevel level = CurrentVectorLevel();
    for (int y = 0; y < job.height; y += 2) {
        const uint8_t* y0 = job.y + static_cast<ptrdiff_t>(y) * job.lumaStride;
        const uint8_t* y1 = y0 + job.lumaStride;
        const uint8_t* cbRow = job.cb + static_cast<ptrdiff_t>(y / 2) * job.chromaStride;
        const uint8_t* crRow = job.cr + static_cast<ptrdiff_t>(y / 2) * job.chromaStride;
        uint8_t* out0 = job.output + static_cast<ptrdiff_t>(y) * job.outputStride;
        uint8_t* out1 = out0 + job.outputStride;
        int x = 0;
#if TARN_X86_VECTORS
        if (level == VectorLevel::Avx2) {
            x = avx2::ConvertBgr24Rows(job, y0, y1, cbRow, crRow, out0, out1);
        } else if (level == VectorLevel::Sse2) {
            x = sse2::ConvertBgr24Rows(job, y0, y1, cbRow, crRow, out0, out1);
        }
        if (level != VectorLevel::Plain && x < job.width &&
            sse2::ConvertBgr24Tail(job, y0, y1, cbRow, crRow, out0, out1, x)) {
            continue;
        }
#else
        (void)level;
#endif
        for (; x < job.width; x += 2) {
            const Chroma c = ChromaTerms(t, cbRow[x / 2], crRow[x / 2]);
            const auto put = [&](uint8_t* out, int luma) {
                out[0] = limit[luma + c.b];
                out[1] = limit[luma + c.g];
                out[2] = limit[luma + c.r];
            };
            put(out0 + 3 * x, y0[x]);
            put(out0 + 3 * x + 3, y0[x + 1]);
            put(out1 + 3 * x, y1[x]);
            put(out1 + 3 * x + 3, y1[x + 1]);
        }
    }
}

namespace {

// Picture pixels [x0, x1) x [y0, y1) (x0, y0 even) one by one.
void ConvertRgb565Region(const ConvertJob& job, uint8_t* origin, int xPitch, int yPitch, int x0,
                         int x1, int y0, int y1) {
    const ColourTables& t = Tables();
    const uint8_t* limit = t.limit;
    for (int y = y0; y < y1; y += 2) {
        const uint8_t* cbRow = job.cb + static_cast<ptrdiff_t>(y / 2) * job.chromaStride;
        const uint8_t* crRow = job.cr + static_cast<ptrdiff_t>(y / 2) * job.chromaStride;
        for (int x = x0; x < x1; x += 2) {
            const Chroma c = ChromaTerms(t, cbRow[x / 2], crRow[x / 2]);
            // The mask covers width x height pixels only: an odd size converts no extra pixel.
            for (int dy = 0; dy < 2 && y + dy < y1; ++dy) {
                const int py = y + dy;
                const uint8_t* lumaRow = job.y + static_cast<ptrdiff_t>(py) * job.lumaStride;
                const uint8_t* maskRow = job.mask + static_cast<ptrdiff_t>(py) * job.width;
                for (int dx = 0; dx < 2 && x + dx < x1; ++dx) {
                    const int px = x + dx;
                    if (maskRow[px] == 0) continue;
                    const int luma = lumaRow[px];
                    const uint16_t v = static_cast<uint16_t>((limit[luma + c.r] & 0xF8) << 8 |
                                                             (limit[luma + c.g] & 0xFC) << 3 |
                                                             limit[luma + c.b] >> 3);
                    uint8_t* p = origin + static_cast<ptrdiff_t>(py) * xPitch -
                                 static_cast<ptrdiff_t>(px) * yPitch;
                    std::memcpy(p, &v, 2);
                }
            }
        }
    }
}

#if TARN_X86_VECTORS
namespace sse2 {

inline __m128i Load32(const uint8_t* p) {
    int32_t v;
    std::memcpy(&v, p, 4);
    return _mm_cvtsi32_si128(v);
}

// Picture pixels [xBegin, xEnd) x [yBegin, yEnd) in tiles of 8 x 8 (all multiples of 8) on a
// display whose neighbouring pixels along a screen row are 2 bytes apart: a tile's picture column
// is 8 consecutive screen pixels, so each is one masked 16-byte store after an 8 x 8 transpose.
void ConvertRgb565Tiles(const ConvertJob& job, uint8_t* origin, int yPitch, int xBegin, int xEnd,
                        int yBegin, int yEnd) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i center = _mm_set1_epi16(128);
    const __m128i two = _mm_set1_epi16(2);
    for (int y0 = yBegin; y0 < yEnd; y0 += 8) {
        for (int x0 = xBegin; x0 < xEnd; x0 += 8) {
            __m128i pixels[8], keep[8];
            for (int r = 0; r < 8; r += 2) {
                const ptrdiff_t chroma =
                    static_cast<ptrdiff_t>((y0 + r) / 2) * job.chromaStride + x0 / 2;
                const __m128i cb =
                    _mm_sub_epi16(_mm_unpacklo_epi8(Load32(job.cb + chroma), zero), center);
                const __m128i cr =
                    _mm_sub_epi16(_mm_unpacklo_epi8(Load32(job.cr + chroma), zero), center);
                __m128i rt = _mm_add_epi16(cr, MultiplyAdd(cr, two, Pair(26345, 16384), zero));
                __m128i bt = _mm_add_epi16(_mm_add_epi16(cb, cb),
                                           MultiplyAdd(cb, two, Pair(-14942, 16384), zero));
                __m128i gt = _mm_sub_epi16(
                    MultiplyAdd(cb, cr, Pair(-22554, 18734), _mm_set1_epi32(32768)), cr);
                rt = _mm_unpacklo_epi16(rt, rt);
                gt = _mm_unpacklo_epi16(gt, gt);
                bt = _mm_unpacklo_epi16(bt, bt);
                for (int i = 0; i < 2; ++i) {
                    const int py = y0 + r + i;
                    const __m128i luma = _mm_unpacklo_epi8(
                        _mm_loadl_epi64(reinterpret_cast<const __m128i*>(
                            job.y + static_cast<ptrdiff_t>(py) * job.lumaStride + x0)),
                        zero);
                    // Samples clamped to 0..255 by the saturating pack, then widened again.
                    const __m128i red =
                        _mm_unpacklo_epi8(_mm_packus_epi16(_mm_add_epi16(luma, rt), zero), zero);
                    const __m128i green =
                        _mm_unpacklo_epi8(_mm_packus_epi16(_mm_add_epi16(luma, gt), zero), zero);
                    const __m128i blue =
                        _mm_unpacklo_epi8(_mm_packus_epi16(_mm_add_epi16(luma, bt), zero), zero);
                    pixels[r + i] = _mm_or_si128(
                        _mm_or_si128(_mm_slli_epi16(_mm_and_si128(red, _mm_set1_epi16(0xF8)), 8),
                                     _mm_slli_epi16(_mm_and_si128(green, _mm_set1_epi16(0xFC)), 3)),
                        _mm_srli_epi16(blue, 3));
                    const __m128i mask = _mm_unpacklo_epi8(
                        _mm_loadl_epi64(reinterpret_cast<const __m128i*>(
                            job.mask + static_cast<ptrdiff_t>(py) * job.width + x0)),
                        zero);
                    keep[r + i] = _mm_cmpeq_epi16(mask, zero);
                }
            }
            Transpose8x16(pixels);
            Transpose8x16(keep);
            for (int c = 0; c < 8; ++c) {
                uint8_t* p = origin + static_cast<ptrdiff_t>(y0) * 2 -
                             static_cast<ptrdiff_t>(x0 + c) * yPitch;
                const __m128i old = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
                const __m128i v =
                    _mm_or_si128(_mm_and_si128(keep[c], old), _mm_andnot_si128(keep[c], pixels[c]));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
            }
        }
    }
}

}  // namespace sse2

// Tiles of 16 x 16 in 256-bit registers: picture rows y0 + k in the low half, y0 + 8 + k in the
// high half, 16 columns each. The chroma terms are the SSE2 tile's, computed in 16-bit lanes; the
// colours are then made in bytes, 32 pixels at a time: with a term t split into its positive
// part p and negative part n (each at most 227), luma + t clamped to 0..255 is exactly
// subs(adds(luma, p), n) in unsigned saturating bytes. The 5-6-5 word is put together from a high
// byte (red's top 5 bits, green's top 3) and a low byte (green's next 3, blue's top 5), and the
// in-lane transpose turns the two 8-column halves; each picture column becomes 16 consecutive
// screen pixels, one 32-byte store. Tiles without a hole in the mask are stored without reading
// the screen.
namespace avx2 {

TARN_AVX2 inline __m256i Halves(__m128i low, __m128i high) {
    return _mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1);
}

TARN_AVX2 inline void Transpose8x16Lanes(__m256i* v) {
    const __m256i a0 = _mm256_unpacklo_epi16(v[0], v[1]), a1 = _mm256_unpackhi_epi16(v[0], v[1]);
    const __m256i a2 = _mm256_unpacklo_epi16(v[2], v[3]), a3 = _mm256_unpackhi_epi16(v[2], v[3]);
    const __m256i a4 = _mm256_unpacklo_epi16(v[4], v[5]), a5 = _mm256_unpackhi_epi16(v[4], v[5]);
    const __m256i a6 = _mm256_unpacklo_epi16(v[6], v[7]), a7 = _mm256_unpackhi_epi16(v[6], v[7]);
    const __m256i b0 = _mm256_unpacklo_epi32(a0, a2), b1 = _mm256_unpackhi_epi32(a0, a2);
    const __m256i b2 = _mm256_unpacklo_epi32(a1, a3), b3 = _mm256_unpackhi_epi32(a1, a3);
    const __m256i b4 = _mm256_unpacklo_epi32(a4, a6), b5 = _mm256_unpackhi_epi32(a4, a6);
    const __m256i b6 = _mm256_unpacklo_epi32(a5, a7), b7 = _mm256_unpackhi_epi32(a5, a7);
    v[0] = _mm256_unpacklo_epi64(b0, b4);
    v[1] = _mm256_unpackhi_epi64(b0, b4);
    v[2] = _mm256_unpacklo_epi64(b1, b5);
    v[3] = _mm256_unpackhi_epi64(b1, b5);
    v[4] = _mm256_unpacklo_epi64(b2, b6);
    v[5] = _mm256_unpackhi_epi64(b2, b6);
    v[6] = _mm256_unpacklo_epi64(b3, b7);
    v[7] = _mm256_unpackhi_epi64(b3, b7);
}

// A term of 8 chroma samples a lane (16-bit) as the positive and negative byte parts of the 16
// pixels they serve, each sample twice.
// (The unsigned saturation of the pack drops the other sign.)
TARN_AVX2 inline void SplitTerm(__m256i t, __m256i& positive, __m256i& negative) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i p = _mm256_packus_epi16(t, zero);
    const __m256i n = _mm256_packus_epi16(_mm256_sub_epi16(zero, t), zero);
    positive = _mm256_unpacklo_epi8(p, p);
    negative = _mm256_unpacklo_epi8(n, n);
}


TARN_AVX2 inline __m256i Load2x16(const uint8_t* low, ptrdiff_t highOffset) {
    return Halves(_mm_loadu_si128(reinterpret_cast<const __m128i*>(low)),
                  _mm_loadu_si128(reinterpret_cast<const __m128i*>(low + highOffset)));
}

TARN_AVX2 inline __m256i Load2x8(const uint8_t* low, ptrdiff_t highOffset) {
    return Halves(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(low)),
                  _mm_loadl_epi64(reinterpret_cast<const __m128i*>(low + highOffset)));
}

// Picture pixels [0, w16) x [0, h16) (multiples of 16).
TARN_AVX2 void ConvertRgb565Tiles(const ConvertJob& job, uint8_t* origin, int yPitch, int w16,
                                  int h16) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i center = _mm256_set1_epi16(128);
    const __m256i redBits = _mm256_set1_epi8(static_cast<char>(0xF8));
    const __m256i greenHigh = _mm256_set1_epi8(0x07);
    const __m256i greenLow = _mm256_set1_epi8(static_cast<char>(0xE0));
    const __m256i blueBits = _mm256_set1_epi8(0x1F);
    const ptrdiff_t lumaHalf = 8 * static_cast<ptrdiff_t>(job.lumaStride);
    const ptrdiff_t chromaHalf = 4 * static_cast<ptrdiff_t>(job.chromaStride);
    const ptrdiff_t maskHalf = 8 * static_cast<ptrdiff_t>(job.width);
    for (int y0 = 0; y0 < h16; y0 += 16) {
        for (int x0 = 0; x0 < w16; x0 += 16) {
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
                SplitTerm(_mm256_add_epi16(cr, RoundedHigh(cr, 26345)), rPos, rNeg);
                SplitTerm(_mm256_add_epi16(_mm256_add_epi16(cb, cb), RoundedHigh(cb, -14942)), bPos,
                          bNeg);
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
                    least = _mm256_min_epu8(
                        least,
                        Load2x16(job.mask + static_cast<ptrdiff_t>(py) * job.width + x0, maskHalf));
                }
            }
            Transpose8x16Lanes(left);
            Transpose8x16Lanes(right);
            uint8_t* column =
                origin + static_cast<ptrdiff_t>(y0) * 2 - static_cast<ptrdiff_t>(x0) * yPitch;
            const ptrdiff_t rightOffset = -8 * static_cast<ptrdiff_t>(yPitch);
            const __m256i holes = _mm256_cmpeq_epi8(least, zero);
            if (_mm256_testz_si256(holes, holes)) {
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
            const auto blend = [](uint8_t* p, __m256i v, __m256i keep) TARN_AVX2 {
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

}  // namespace avx2
#endif

}  // namespace

void ConvertToRgb565Turned(const ConvertJob& job, int xPitch, int yPitch, int screenRows) {
    // Address of picture pixel (0, 0); x moves by -yPitch, y by +xPitch.
    uint8_t* origin = job.output + static_cast<ptrdiff_t>(screenRows - 1) * yPitch;
#if TARN_X86_VECTORS
    const VectorLevel level = CurrentVectorLevel();
    if (level != VectorLevel::Plain && xPitch == 2) {
        const int w8 = job.width & ~7;
        const int h8 = job.height & ~7;
        const bool avx2 = level == VectorLevel::Avx2;
        const int w16 = avx2 ? job.width & ~15 : 0;
        const int h16 = avx2 ? job.height & ~15 : 0;
        if (w16 > 0 && h16 > 0)
            avx2::ConvertRgb565Tiles(job, origin, yPitch, w16, h16);
        sse2::ConvertRgb565Tiles(job, origin, yPitch, w16, w8, 0, h16);
        sse2::ConvertRgb565Tiles(job, origin, yPitch, 0, w8, h16, h8);
        ConvertRgb565Region(job, origin, xPitch, yPitch, w8, job.width, 0, job.height);
        ConvertRgb565Region(job, origin, xPitch, yPitch, 0, w8, h8, job.height);
        return;
    }
#endif
    ConvertRgb565Region(job, origin, xPitch, yPitch, 0, job.width, 0, job.height);
}

}  // namespace tarn::video
