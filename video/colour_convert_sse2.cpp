// The SSE2 colour conversions (what they compute and why it equals the tables: the header).
#include "video/colour_convert_sse2.h"

#include <immintrin.h>

#include <cstddef>
#include <cstring>

#include "video/sse2_transpose.h"

namespace tarn::video::sse2 {

namespace {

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

// The same 16 pixels, and 2 bytes after them that the caller owns and writes later. Each pixel
// pair 2j, 2j + 1 is three 16-bit words, B G, R B, G R, made from the colour bytes with masks and
// 16-bit shifts (word j of a colour register holds both pixels of the pair); two word unpacks put
// the first two of a pair together, a dword unpack adds the third, and each 64-bit lane, a pair's
// 6 bytes and 2 spare ones, is stored 8 bytes at a time 6 bytes apart, each store covering the
// spare bytes of the one before. Eight shuffles instead of Store48's twenty.
inline void Store48Spilling(uint8_t* out, __m128i b, __m128i g, __m128i r) {
    const __m128i low = _mm_set1_epi16(0x00FF);
    const __m128i high = _mm_set1_epi16(static_cast<int16_t>(0xFF00));
    const __m128i bg = _mm_or_si128(_mm_and_si128(b, low), _mm_slli_epi16(g, 8));
    const __m128i rb = _mm_or_si128(_mm_and_si128(r, low), _mm_and_si128(b, high));
    const __m128i gr = _mm_or_si128(_mm_srli_epi16(g, 8), _mm_and_si128(r, high));
    const __m128i first[2] = {_mm_unpacklo_epi16(bg, rb), _mm_unpackhi_epi16(bg, rb)};
    const __m128i third[2] = {_mm_unpacklo_epi16(gr, gr), _mm_unpackhi_epi16(gr, gr)};
    for (int h = 0; h < 2; ++h) {
        const __m128i pairs[2] = {_mm_unpacklo_epi32(first[h], third[h]),
                                  _mm_unpackhi_epi32(first[h], third[h])};
        for (int i = 0; i < 2; ++i) {
            uint8_t* p = out + 24 * h + 12 * i;
            _mm_storel_epi64(reinterpret_cast<__m128i*>(p), pairs[i]);
            // (movhps: a store of the high half; the address is not 8-byte aligned.)
            _mm_storeh_pi(reinterpret_cast<__m64*>(p + 6), _mm_castsi128_ps(pairs[i]));
        }
    }
}

// (f c + 32768) >> 16 for samples c in -128..127 and |f| < 32768, in 16-bit lanes: the high half
// of (c << 8) f is floor(c f / 256), and floor((floor(x / 256) + 128) / 256) = floor((x + 32768) /
// 65536) for any integer x. No shuffles, unlike MultiplyAdd.
inline __m128i RoundedHigh(__m128i c, int16_t f) {
    const __m128i high = _mm_mulhi_epi16(_mm_slli_epi16(c, 8), _mm_set1_epi16(f));
    return _mm_srai_epi16(_mm_add_epi16(high, _mm_set1_epi16(128)), 8);
}

// The blue, green and red chroma terms of 8 chroma samples for the 16 pixels they serve, each
// split into its positive and its negative part as bytes: luma + t clamped to 0..255 is then
// subs(adds(luma, p), n) in unsigned saturating bytes (each part is at most 227).
struct Terms {
    __m128i bPos, bNeg, gPos, gNeg, rPos, rNeg;
};

// A term's parts, each sample twice (the two neighbouring pixels it serves).
inline void SplitTerm(__m128i t, __m128i& positive, __m128i& negative) {
    const __m128i parts = _mm_packus_epi16(t, _mm_sub_epi16(_mm_setzero_si128(), t));
    positive = _mm_unpacklo_epi8(parts, parts);
    negative = _mm_unpackhi_epi8(parts, parts);
}

// The terms of the 8 chroma samples at x / 2 of the two chroma rows.
inline Terms MakeTerms(const uint8_t* cbRow, const uint8_t* crRow, int x) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i center = _mm_set1_epi16(128);
    const __m128i cb = _mm_sub_epi16(
        _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(cbRow + x / 2)), zero),
        center);
    const __m128i cr = _mm_sub_epi16(
        _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(crRow + x / 2)), zero),
        center);
    Terms t;
    SplitTerm(_mm_add_epi16(_mm_add_epi16(cb, cb), RoundedHigh(cb, -14942)), t.bPos, t.bNeg);
    SplitTerm(_mm_sub_epi16(MultiplyAdd(cb, cr, Pair(-22554, 18734), _mm_set1_epi32(32768)), cr),
              t.gPos, t.gNeg);
    SplitTerm(_mm_add_epi16(cr, RoundedHigh(cr, 26345)), t.rPos, t.rNeg);
    return t;
}

// Sixteen luma samples at row + x plus the terms, then `Store` of the B, G and R bytes at
// out + 3 x.
template <void (*Store)(uint8_t*, __m128i, __m128i, __m128i)>
inline void ConvertRow(const uint8_t* row, uint8_t* out, int x, const Terms& t) {
    const __m128i luma = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
    Store(out + 3 * x, _mm_subs_epu8(_mm_adds_epu8(luma, t.bPos), t.bNeg),
          _mm_subs_epu8(_mm_adds_epu8(luma, t.gPos), t.gNeg),
          _mm_subs_epu8(_mm_adds_epu8(luma, t.rPos), t.rNeg));
}

inline __m128i Load32(const uint8_t* p) {
    int32_t v;
    std::memcpy(&v, p, 4);
    return _mm_cvtsi32_si128(v);
}

}  // namespace

int ConvertBgr24Rows(const ConvertJob& job, const uint8_t* y0, const uint8_t* y1,
                     const uint8_t* cbRow, const uint8_t* crRow, uint8_t* out0, uint8_t* out1,
                     int x) {
    // While the row goes on for more than the 2 bytes that Store48Spilling writes past 16 pixels.
    for (; x + 17 <= job.width; x += 16) {
        const Terms t = MakeTerms(cbRow, crRow, x);
        ConvertRow<Store48Spilling>(y0, out0, x, t);
        ConvertRow<Store48Spilling>(y1, out1, x, t);
    }
    for (; x + 16 <= job.width; x += 16) {
        const Terms t = MakeTerms(cbRow, crRow, x);
        ConvertRow<Store48>(y0, out0, x, t);
        ConvertRow<Store48>(y1, out1, x, t);
    }
    return x;
}

bool ConvertBgr24Tail(const ConvertJob& job, const uint8_t* y0, const uint8_t* y1,
                      const uint8_t* cbRow, const uint8_t* crRow, uint8_t* out0, uint8_t* out1,
                      int x) {
    const int end = (job.width + 1) & ~1;
    if (end >= 16) {
        // The 16 pixels that end the row, some of them converted again: the same bytes.
        const int start = end - 16;
        const Terms t = MakeTerms(cbRow, crRow, start);
        ConvertRow<Store48>(y0, out0, start, t);
        ConvertRow<Store48>(y1, out1, start, t);
        return true;
    }
    if (x + 16 > job.lumaStride || x / 2 + 8 > job.chromaStride)
        return false;
    alignas(16) uint8_t block0[48];
    alignas(16) uint8_t block1[48];
    const Terms t = MakeTerms(cbRow, crRow, x);
    ConvertRow<Store48>(y0 + x, block0, 0, t);
    ConvertRow<Store48>(y1 + x, block1, 0, t);
    const size_t bytes = static_cast<size_t>(((job.width + 1) & ~1) - x) * 3;
    std::memcpy(out0 + 3 * x, block0, bytes);
    std::memcpy(out1 + 3 * x, block1, bytes);
    return true;
}

void ConvertRgb565Tiles(const ConvertJob& job, uint8_t* origin, int yPitch, int xBegin, int xEnd,
                        int yBegin, int yEnd) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i center = _mm_set1_epi16(128);
    const int tilesAcross = (job.width + 15) / 16;
    for (int y0 = yBegin; y0 < yEnd; y0 += 8) {
        for (int x0 = xBegin; x0 < xEnd; x0 += 8) {
            // The mark of the 16 x 16 tile that holds this one; without marks, the mask is read.
            const int mark =
                job.tileMarks ? job.tileMarks[(y0 / 16) * tilesAcross + x0 / 16] : int{kTileMixed};
            if (mark == kTileHidden)
                continue;
            const bool blend = mark != kTileShown;
            __m128i pixels[8], keep[8];
            for (int r = 0; r < 8; r += 2) {
                const ptrdiff_t chroma =
                    static_cast<ptrdiff_t>((y0 + r) / 2) * job.chromaStride + x0 / 2;
                const __m128i cb =
                    _mm_sub_epi16(_mm_unpacklo_epi8(Load32(job.cb + chroma), zero), center);
                const __m128i cr =
                    _mm_sub_epi16(_mm_unpacklo_epi8(Load32(job.cr + chroma), zero), center);
                __m128i rt = _mm_add_epi16(cr, RoundedHigh(cr, 26345));
                __m128i bt = _mm_add_epi16(_mm_add_epi16(cb, cb), RoundedHigh(cb, -14942));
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
                    if (blend) {
                        const __m128i mask = _mm_unpacklo_epi8(
                            _mm_loadl_epi64(reinterpret_cast<const __m128i*>(
                                job.mask + static_cast<ptrdiff_t>(py) * job.width + x0)),
                            zero);
                        keep[r + i] = _mm_cmpeq_epi16(mask, zero);
                    }
                }
            }
            Transpose8x16(pixels);
            if (!blend) {
                for (int c = 0; c < 8; ++c) {
                    uint8_t* p = origin + static_cast<ptrdiff_t>(y0) * 2 -
                                 static_cast<ptrdiff_t>(x0 + c) * yPitch;
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), pixels[c]);
                }
                continue;
            }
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

}  // namespace tarn::video::sse2
