// The picture decoder. Three stages per block, each built for a processor without floating point:
//
// Entropy decoding (T.81 F.2.2): a 64-bit bit buffer refilled a whole word at a time, so a symbol
// and its magnitude bits are taken without a per-byte loop. Every Huffman table carries the T.81
// MAXCODE / value offset pair for codes of any length and a lookahead table (5 bits for DC tables,
// 11 for AC) that resolves the common short codes with one lookup. Beside them, a "fast" table
// over the next 11 bits resolves a whole coefficient (code, run and EXTENDed magnitude), a DC
// difference, a zero run or the end of block with one lookup where code and magnitude bits fit;
// anything longer takes the plain path, which gives the same result.
//
// Dequantisation is folded into the AAN scale factors (multiplier = quantiser x scale, 2 fraction
// bits), so the inverse DCT needs five multiplications per 8-point pass.
//
// Inverse DCT: the Arai-Agui-Nakajima factorisation in 8-bit fixed point, columns first, products
// shifted right by 8 without rounding, outputs taken >> 5 through a 1024-entry range table. Columns
// and rows whose AC terms are all zero take a shortcut with the same result. All sums are computed
// on unsigned 32-bit values: well-formed pictures never come near 31 bits, but corrupt ones can,
// and then the sums wrap as two's complement does instead of being undefined. On x86-64 the same
// arithmetic runs in SSE2 or (chosen at run time) AVX2 32-bit lanes, bit for bit equal. There,
// too, the entropy decoder stores the terms as 16-bit values and sums their magnitudes weighted
// by how far each can move a multiplied value; a block whose sum shows that none can leave 16 bits
// (nearly all) is transformed in 16-bit lanes, eight columns or rows at a time, whose sums modulo
// 2^16 give the same output bits. The rare other blocks are decoded again as 32-bit terms.
#include "video/frame_decoder.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#if defined(__x86_64__) && defined(__SSE2__)
#include <immintrin.h>

#include "video/sse2_transpose.h"

#define TARN_X86_VECTORS 1
#endif

#include "video/jpeg_tables.h"
#include "video/vector_paths.h"

namespace tarn::video {

namespace {

// ---------------------------------------------------------------------------------------------
// Shared tables

// A derived Huffman decoding table (T.81 F.2.2.3) with its lookahead.
struct HuffmanTable {
    int lookBits = 0;              // 5 (DC) or 11 (AC)
    int32_t maxCode[18] = {};      // by code length; -1 where a length has no codes; [17] sentinel
    int32_t valueOffset[17] = {};  // index of the first symbol of a length minus its first code
    uint8_t values[256] = {};      // symbols in code order; the unused rest are 0
    // Lookahead, indexed by the next lookBits bits: the length of the code they begin with
    // (0: longer than lookBits) and its symbol.
    uint8_t lookLength[2048] = {};
    uint8_t lookSymbol[2048] = {};
};

// A "fast" entry over the next 11 bits, resolving a whole coefficient where its code and its
// magnitude bits fit: `length` bits give `run` zeros and then `value` (for DC tables run is 0 and
// value the DC difference). A zero-run of 16 is run 15 with value 0; the end of block is run
// kEndOfBlock. length 0: the code or its magnitude is longer; take the plain path.
struct FastEntry {
    int16_t value;
    uint8_t run;
    uint8_t length;
};
constexpr uint8_t kEndOfBlock = 0x80;
constexpr int kFastBits = 11;

struct SharedTables {
    HuffmanTable lumaDc, chromaDc, lumaAc, chromaAc;
    FastEntry lumaDcFast[1 << kFastBits];
    FastEntry chromaDcFast[1 << kFastBits];
    FastEntry lumaAcFast[1 << kFastBits];
    FastEntry chromaAcFast[1 << kFastBits];
    // IDCT output (>> 5, modulo 1024) -> sample: value + 128 clamped to 0..255.
    uint8_t range[1024];
};

int32_t Extend(uint32_t bits, int size) {
    const int32_t v = static_cast<int32_t>(bits);
    return v < (1 << (size - 1)) ? v - (1 << size) + 1 : v;
}

void BuildHuffmanTable(const HuffmanDefinition& table, int lookBits, HuffmanTable& t) {
    t.lookBits = lookBits;
    // T.81 C.1 and C.2: code sizes and codes in symbol order.
    int sizes[257];
    uint32_t codes[257];
    int n = 0;
    for (int len = 1; len <= 16; ++len) {
        for (int i = 0; i < table.counts[len - 1]; ++i) sizes[n++] = len;
    }
    uint32_t code = 0;
    int size = sizes[0];
    for (int i = 0; i < n;) {
        while (i < n && sizes[i] == size) codes[i++] = code++;
        code <<= 1;
        ++size;
    }
    int first = 0;
    for (int len = 1; len <= 16; ++len) {
        const int count = table.counts[len - 1];
        if (count == 0) {
            t.maxCode[len] = -1;
            continue;
        }
        t.valueOffset[len] = first - static_cast<int32_t>(codes[first]);
        first += count;
        t.maxCode[len] = static_cast<int32_t>(codes[first - 1]);
    }
    t.maxCode[17] = 0xFFFFF;
    std::copy(table.values, table.values + table.valueCount, t.values);
    for (int i = 0; i < n; ++i) {
        if (sizes[i] > lookBits) continue;
        const int spare = lookBits - sizes[i];
        const uint32_t base = codes[i] << spare;
        for (uint32_t j = 0; j < (1u << spare); ++j) {
            t.lookLength[base + j] = static_cast<uint8_t>(sizes[i]);
            t.lookSymbol[base + j] = table.values[i];
        }
    }
}

void BuildFast(const HuffmanDefinition& table, bool ac, FastEntry* fast) {
    for (int i = 0; i < (1 << kFastBits); ++i) fast[i] = {0, 0, 0};
    uint32_t code = 0;
    int k = 0;
    for (int len = 1; len <= 16; ++len, code <<= 1) {
        for (int i = 0; i < table.counts[len - 1]; ++i, ++k, ++code) {
            if (len > kFastBits) continue;
            const int symbol = table.values[k];
            const int size = ac ? symbol & 15 : symbol;
            const int run = ac ? symbol >> 4 : 0;
            if (len + size > kFastBits) continue;
            const int spare = kFastBits - len;
            for (uint32_t j = 0; j < (1u << spare); ++j) {
                FastEntry& e = fast[(code << spare) | j];
                if (size == 0) {
                    // DC difference 0, zero-run of 16, or end of block.
                    e = {0, static_cast<uint8_t>(ac && run == 0 ? kEndOfBlock : run),
                         static_cast<uint8_t>(len)};
                } else {
                    const uint32_t bits = (j >> (spare - size)) & ((1u << size) - 1);
                    e = {static_cast<int16_t>(Extend(bits, size)), static_cast<uint8_t>(run),
                         static_cast<uint8_t>(len + size)};
                }
            }
        }
    }
}

const SharedTables& Tables() {
    // Built once, on first use (the first decoder's construction), read-only afterwards.
    static const SharedTables* tables = [] {
        static SharedTables t;
        BuildHuffmanTable(kLuminanceDcCodes, 5, t.lumaDc);
        BuildHuffmanTable(kChrominanceDcCodes, 5, t.chromaDc);
        BuildHuffmanTable(kLuminanceAcCodes, 11, t.lumaAc);
        BuildHuffmanTable(kChrominanceAcCodes, 11, t.chromaAc);
        BuildFast(kLuminanceDcCodes, false, t.lumaDcFast);
        BuildFast(kChrominanceDcCodes, false, t.chromaDcFast);
        BuildFast(kLuminanceAcCodes, true, t.lumaAcFast);
        BuildFast(kChrominanceAcCodes, true, t.chromaAcFast);
        for (int i = 0; i < 1024; ++i) {
            const int v = i < 512 ? i : i - 1024;
            t.range[i] = static_cast<uint8_t>(std::clamp(v + 128, 0, 255));
        }
        return &t;
    }();
    return *tables;
}

void BuildMultipliers(const uint8_t* base, int quality, uint32_t* out) {
    const auto q = ScaledQuantTable(base, quality);
    for (int i = 0; i < 64; ++i) {
        out[kZigZagPosition[i]] = (static_cast<uint32_t>(q[i]) * kAanScales[i] + 2048) >> 12;
    }
    for (int i = 64; i < 64 + 16; ++i) out[i] = out[63];
}

// ---------------------------------------------------------------------------------------------
// Bit reader

// MSB-first bits of the compressed data. The buffer holds `count_` valid bits at its top; the
// bits below them are either zero or the bits that follow, so a refill may OR a whole 64-bit word
// in at the count position. Past the end of the data every bit reads as zero.
class BitReader {
public:
    BitReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    // Makes at least 32 bits available: enough for any code (up to 17 bits with an overlong
    // one) and its magnitude bits.
    void Fill() {
        if (count_ < 32) Refill();
    }
    // The next n bits (1 <= n <= 32), not taken.
    uint32_t Peek(int n) const { return static_cast<uint32_t>(buffer_ >> (64 - n)); }
    void Skip(int n) {
        buffer_ <<= n;
        count_ -= n;
    }
    uint32_t Take(int n) {
        const uint32_t v = Peek(n);
        Skip(n);
        return v;
    }
    // True once more bits were taken than the data holds.
    bool PastEnd() const { return pos_ * 8 > size_ * 8 + static_cast<size_t>(count_); }

private:
    void Refill() {
        uint64_t word;
        if (pos_ + 8 <= size_) {
            std::memcpy(&word, data_ + pos_, 8);
            word = __builtin_bswap64(word);
        } else {
            word = 0;
            for (size_t i = 0; i < 8; ++i) {
                word <<= 8;
                if (pos_ + i < size_) word |= data_[pos_ + i];
            }
        }
        buffer_ |= word >> count_;
        const int bytes = (63 - count_) >> 3;
        pos_ += static_cast<size_t>(bytes);
        count_ += bytes * 8;
    }

    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;  // next byte to load; may run past size_ (those bytes read as zero)
    uint64_t buffer_ = 0;
    int count_ = 0;
};

// A symbol and the length of its code.
struct Symbol {
    int value;
    int length;
};

// Decodes the symbol whose code begins the 32 bits `next` (MSB first) without the reader, which
// so stays in registers in the block loop. Kept out of line: the fast tables resolve most codes.
__attribute__((noinline)) Symbol DecodeSymbol(uint32_t next, const HuffmanTable& t) {
    const uint32_t look = next >> (32 - t.lookBits);
    if (const int len = t.lookLength[look]; len != 0)
        return {t.lookSymbol[look], len};
    int len = t.lookBits + 1;
    int32_t code = static_cast<int32_t>(next >> (32 - len));
    while (code > t.maxCode[len]) {
        ++len;
        code = static_cast<int32_t>(next >> (32 - len));
    }
    if (len > 16)
        return {0, len};  // no such code: decodes as symbol 0
    return {t.values[static_cast<uint32_t>(t.valueOffset[len] + code) & 0xFF], len};
}

// Over zig-zag positions 0..k: the highest row and column holding a term; and 256 g(u) for the
// row u of position k (see kNarrowLimit). k goes up to 79, the guard positions standing for
// position 63.
constexpr auto kMaxRowColumn = [] {
    struct {
        uint8_t row[80];
        uint8_t column[80];
        uint16_t weight[80];
    } t{};
    const uint16_t weightByRow[8] = {256, 256, 256, 302, 256, 452, 618, 1287};
    const uint8_t natural[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                                 12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                                 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                                 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};
    uint8_t row = 0, column = 0;
    for (int k = 0; k < 80; ++k) {
        const uint8_t n = natural[k < 64 ? k : 63];
        row = std::max<uint8_t>(row, n / 8);
        column = std::max<uint8_t>(column, n % 8);
        t.row[k] = row;
        t.column[k] = column;
        t.weight[k] = weightByRow[n / 8];
    }
    return t;
}();
constexpr const uint8_t* kMaxRow = kMaxRowColumn.row;
constexpr const uint8_t* kMaxColumn = kMaxRowColumn.column;
constexpr const uint16_t* kRowWeight = kMaxRowColumn.weight;

// Whether a block's inverse DCT may run in 16-bit lanes with the same result. The DC term is
// only ever added, so modulo 2^16 is enough for it. A column-pass output moves by at most
// g(u) = 1, 1, 1, 302/256, 1, 452/256, 618/256, 1287/256 times term u of its column (row u of
// the block), plus less than 5 for the fractions the products drop. A term that the column pass
// multiplies is a +-1 sum of the column's AC terms, and one that the row pass multiplies a +-1
// sum of at most four outputs of columns 1-7; both stay within W + 20, W the sum over the AC
// terms of g(u) x |term|. For W up to 32000 every product then takes its exact input, and every
// sum, taken modulo 2^16, is the 32-bit sum modulo 2^16, which decides the samples (output bits
// 5-14). Blocks are checked by 256 W, summed as they are decoded.
constexpr uint64_t kNarrowLimit = 32000 * 256;

inline uint32_t Magnitude(uint32_t v) {
    return static_cast<int32_t>(v) < 0 ? 0u - v : v;
}

// Decodes one block into `coef` (natural order, zero on entry). `pred` is the component's DC
// predictor in quantised units; the multipliers are linear, so this equals predicting the
// dequantised value. Returns the highest zig-zag position written (0: the DC term only).
// With 16-bit terms (Coef = int16_t) each is stored modulo 2^16 and `magnitude` gets the sum
// checked against kNarrowLimit (each term is below 2^15 x 2^11: magnitude bits, multiplier).
// Inlined into the decoding pass, whose reader then lives in
// registers.
template <typename Coef>
__attribute__((always_inline)) inline int DecodeBlock(
    BitReader& br, const HuffmanTable& dc, const FastEntry* dcFast, const HuffmanTable& ac,
    const FastEntry* acFast, const uint32_t* m, uint32_t& pred, Coef* coef, uint64_t& magnitude) {
    constexpr bool kNarrow = std::is_same_v<Coef, int16_t>;
    br.Fill();
    if (const FastEntry d = dcFast[br.Peek(kFastBits)]; d.length != 0) {
        br.Skip(d.length);
        pred += static_cast<uint32_t>(d.value);
    } else {
        const Symbol s = DecodeSymbol(br.Peek(32), dc);
        br.Skip(s.length);
        if (s.value != 0)
            pred += static_cast<uint32_t>(Extend(br.Take(s.value), s.value));
    }
    coef[0] = static_cast<Coef>(pred * m[0]);

    int k = 1;
    int last = 0;
    while (k < 64) {
        br.Fill();
        const FastEntry e = acFast[br.Peek(kFastBits)];
        uint32_t v;
        if (e.length != 0) {
            br.Skip(e.length);
            if (e.run == kEndOfBlock) break;
            // A zero-run of 16 stores a zero 15 places on, where nothing was stored yet.
            k += e.run;
            v = static_cast<uint32_t>(e.value) * m[k];
        } else {
            const Symbol s = DecodeSymbol(br.Peek(32), ac);
            br.Skip(s.length);
            const int run = s.value >> 4;
            const int size = s.value & 15;
            if (size == 0) {
                if (run != 15)
                    break;  // end of block
                k += 16;
                continue;
            }
            k += run;
            v = static_cast<uint32_t>(Extend(br.Take(size), size)) * m[k];
        }
        coef[kNaturalOrder[k]] = static_cast<Coef>(v);
        if constexpr (kNarrow)
            magnitude += uint64_t{Magnitude(v)} * kRowWeight[k];
        last = k++;
    }
    return last;
}

// A block's terms decoded again as 32-bit values from the reader and predictor it began with,
// for the rare block whose terms are too large for the 16-bit inverse DCT. Out of line, and
// taking and giving back the reader by value, so that the block loop keeps its reader in
// registers.
struct WideBlock {
    BitReader br;
    uint32_t pred;
    int last;
};

__attribute__((noinline)) WideBlock DecodeWideBlock(BitReader br, const HuffmanTable& dc,
                                                    const FastEntry* dcFast, const HuffmanTable& ac,
                                                    const FastEntry* acFast, const uint32_t* m,
                                                    uint32_t pred, uint32_t* coef) {
    uint64_t unused = 0;
    const int last = DecodeBlock(br, dc, dcFast, ac, acFast, m, pred, coef, unused);
    return {br, pred, last};
}

// ---------------------------------------------------------------------------------------------
// Inverse DCT

// Fixed-point constants, 8 fraction bits.
constexpr uint32_t FIX_1_082392200 = 277;
constexpr uint32_t FIX_1_414213562 = 362;
constexpr uint32_t FIX_1_847759065 = 473;
constexpr uint32_t FIX_2_613125930 = 669;

// (v * c) >> 8 with an arithmetic shift and no rounding, v and the product taken as signed.
inline uint32_t Multiply(uint32_t v, uint32_t c) {
    return static_cast<uint32_t>(static_cast<int32_t>(v * c) >> 8);
}

inline uint8_t Sample(const uint8_t* range, uint32_t v) {
    return range[static_cast<uint32_t>(static_cast<int32_t>(v) >> 5) & 1023];
}

// One 8-point pass over in[0], in[step], ..., in[7 * step], results to out[] likewise.
struct Butterfly {
    uint32_t o[8];
    Butterfly(uint32_t i0, uint32_t i1, uint32_t i2, uint32_t i3, uint32_t i4, uint32_t i5,
              uint32_t i6, uint32_t i7) {
        // Even part.
        const uint32_t t10 = i0 + i4;
        const uint32_t t11 = i0 - i4;
        const uint32_t t13 = i2 + i6;
        const uint32_t t12 = Multiply(i2 - i6, FIX_1_414213562) - t13;
        const uint32_t t0 = t10 + t13;
        const uint32_t t3 = t10 - t13;
        const uint32_t t1 = t11 + t12;
        const uint32_t t2 = t11 - t12;
        // Odd part.
        const uint32_t z13 = i5 + i3;
        const uint32_t z10 = i5 - i3;
        const uint32_t z11 = i1 + i7;
        const uint32_t z12 = i1 - i7;
        const uint32_t t7 = z11 + z13;
        const uint32_t u11 = Multiply(z11 - z13, FIX_1_414213562);
        const uint32_t z5 = Multiply(z10 + z12, FIX_1_847759065);
        const uint32_t u10 = Multiply(z12, FIX_1_082392200) - z5;
        const uint32_t u12 = Multiply(z10, 0u - FIX_2_613125930) + z5;
        const uint32_t t6 = u12 - t7;
        const uint32_t t5 = u11 - t6;
        const uint32_t t4 = u10 + t5;
        o[0] = t0 + t7;
        o[7] = t0 - t7;
        o[1] = t1 + t6;
        o[6] = t1 - t6;
        o[2] = t2 + t5;
        o[5] = t2 - t5;
        o[4] = t3 + t4;
        o[3] = t3 - t4;
    }
};

void InverseTransform(const uint32_t* in, uint8_t* out, int stride, const uint8_t* range) {
    uint32_t ws[64];
    for (int c = 0; c < 8; ++c) {
        const uint32_t* col = in + c;
        uint32_t* w = ws + c;
        if ((col[8] | col[16] | col[24] | col[32] | col[40] | col[48] | col[56]) == 0) {
            for (int r = 0; r < 8; ++r) w[8 * r] = col[0];
            continue;
        }
        const Butterfly b(col[0], col[8], col[16], col[24], col[32], col[40], col[48], col[56]);
        for (int r = 0; r < 8; ++r) w[8 * r] = b.o[r];
    }
    for (int r = 0; r < 8; ++r, out += stride) {
        const uint32_t* w = ws + 8 * r;
        if ((w[1] | w[2] | w[3] | w[4] | w[5] | w[6] | w[7]) == 0) {
            std::memset(out, Sample(range, w[0]), 8);
            continue;
        }
        const Butterfly b(w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7]);
        for (int i = 0; i < 8; ++i) out[i] = Sample(range, b.o[i]);
    }
}

#if TARN_X86_VECTORS
// The same inverse DCT on four columns (then four rows) at a time in 32-bit lanes, so every sum
// and product is the plain path's, bit for bit. SSE2 has no 32-bit multiply; with constants below
// 2^15 the low 32 bits of x * c are mullo16(x, c) + (mulhi_u16(x, c) << 16), lane by lane (the
// high halves of mullo16 carry hi(x) * c mod 2^16, and the shift drops mulhi's high halves).
namespace sse2 {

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
    for (int k = 0; k < 8; ++k) column[k] = _mm_packs_epi32(Wrap10(top[k]), Wrap10(bottom[k]));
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

// The inverse DCT of a block whose terms pass kNarrowLimit, in 16-bit lanes: all eight columns
// (then rows) at once. (x * c) >> 8 is taken as whole multiples of x plus the high half of
// x * (f << 8), f the fraction left: 362 = 256 + 106, 473 = 512 - 39, 277 = 256 + 21,
// -669 = -768 + 99; both sides are floor(x * c / 256) for every 16-bit x.
namespace narrow {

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
// through the column pass). Inlined into a function for each vector level, so that the AVX2 one
// gets three-operand code.
template <bool kLowRows, bool kLowColumns>
__attribute__((always_inline)) inline void InverseTransform(const int16_t* in, uint8_t* out,
                                                            int stride) {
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

}  // namespace narrow

}  // namespace sse2

// The inverse DCT on all eight columns (then rows) at once in the 32-bit lanes of AVX2, which
// has the 32-bit multiply: again the plain path's arithmetic, bit for bit. Chosen at run time.
namespace avx2 {

#define TARN_AVX2 __attribute__((target("avx2")))

// (x * c) >> 8, the product modulo 2^32 as in the plain path.
TARN_AVX2 inline __m256i Multiply(__m256i x, int c) {
    return _mm256_srai_epi32(_mm256_mullo_epi32(x, _mm256_set1_epi32(c)), 8);
}

TARN_AVX2 inline void Butterfly(__m256i* v) {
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
TARN_AVX2 inline void Transpose8(__m256i* r) {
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
TARN_AVX2 inline __m256i Wrap10(__m256i o) {
    return _mm256_srai_epi32(_mm256_slli_epi32(o, 17), 22);
}

// Four rows of 32-bit outputs to four rows of samples.
TARN_AVX2 inline void StoreRows(const __m256i* rows, uint8_t* out, int stride) {
    const __m256i center = _mm256_set1_epi16(128);
    const __m256i p01 =
        _mm256_add_epi16(_mm256_packs_epi32(Wrap10(rows[0]), Wrap10(rows[1])), center);
    const __m256i p23 =
        _mm256_add_epi16(_mm256_packs_epi32(Wrap10(rows[2]), Wrap10(rows[3])), center);
    // Bytes, lane by lane: rows 0-3 columns 0-3 | rows 0-3 columns 4-7; then rows together.
    const __m256i bytes = _mm256_permutevar8x32_epi32(_mm256_packus_epi16(p01, p23),
                                                      _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
    const __m128i lo = _mm256_castsi256_si128(bytes);
    const __m128i hi = _mm256_extracti128_si256(bytes, 1);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), lo);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + stride), _mm_unpackhi_epi64(lo, lo));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 2 * stride), hi);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 3 * stride), _mm_unpackhi_epi64(hi, hi));
}

TARN_AVX2 void InverseTransform(const uint32_t* in, uint8_t* out, int stride) {
    __m256i v[8];
    for (int r = 0; r < 8; ++r)
        v[r] = _mm256_load_si256(reinterpret_cast<const __m256i*>(in + 8 * r));
    Butterfly(v);   // columns
    Transpose8(v);  // v[k]: element k of every row
    Butterfly(v);   // rows
    Transpose8(v);  // v[r]: row r
    StoreRows(v, out, stride);
    StoreRows(v + 4, out + 4 * stride, stride);
}

}  // namespace avx2
#endif

// A block with nothing but its DC term: 64 equal samples.
void FillBlock(uint32_t dc, uint8_t* out, int stride, const uint8_t* range) {
    const uint8_t v = Sample(range, dc);
    for (int r = 0; r < 8; ++r, out += stride) std::memset(out, v, 8);
}

// ---------------------------------------------------------------------------------------------
// The decoding pass

// Inverse-transforms one decoded block (`last`: its highest zig-zag position) into a plane.
template <VectorLevel kLevel>
inline void StoreBlock(const uint32_t* coef, int last, uint8_t* out, int stride,
                       const uint8_t* range) {
    if (last == 0) {
        FillBlock(coef[0], out, stride, range);
        return;
    }
#if TARN_X86_VECTORS
    if constexpr (kLevel == VectorLevel::Avx2) {
        avx2::InverseTransform(coef, out, stride);
        return;
    }
    if constexpr (kLevel == VectorLevel::Sse2) {
        const bool lowRows = kMaxRow[last] < 4;
        const bool lowColumns = kMaxColumn[last] < 4;
        if (lowRows && lowColumns) {
            sse2::InverseTransform<true, true>(coef, out, stride);
        } else if (lowColumns) {
            sse2::InverseTransform<false, true>(coef, out, stride);
        } else if (lowRows) {
            sse2::InverseTransform<true, false>(coef, out, stride);
        } else {
            sse2::InverseTransform<false, false>(coef, out, stride);
        }
        return;
    }
#endif
    InverseTransform(coef, out, stride, range);
}

#if TARN_X86_VECTORS
// Inverse-transforms one block of 16-bit terms that pass kNarrowLimit and hold AC terms, with
// the shortcuts for terms only in the top left 4 x 4 or its half.
#define TARN_NARROW_TRANSFORM(coef, last, out, stride)                       \
    do {                                                                     \
        const bool lowRows_ = kMaxRow[last] < 4;                             \
        const bool lowColumns_ = kMaxColumn[last] < 4;                       \
        if (lowRows_ && lowColumns_) {                                       \
            sse2::narrow::InverseTransform<true, true>(coef, out, stride);   \
        } else if (lowColumns_) {                                            \
            sse2::narrow::InverseTransform<false, true>(coef, out, stride);  \
        } else if (lowRows_) {                                               \
            sse2::narrow::InverseTransform<true, false>(coef, out, stride);  \
        } else {                                                             \
            sse2::narrow::InverseTransform<false, false>(coef, out, stride); \
        }                                                                    \
    } while (0)

namespace sse2 {
void NarrowTransform(const int16_t* coef, int last, uint8_t* out, int stride) {
    TARN_NARROW_TRANSFORM(coef, last, out, stride);
}
}  // namespace sse2

namespace avx2 {
TARN_AVX2 void NarrowTransform(const int16_t* coef, int last, uint8_t* out, int stride) {
    TARN_NARROW_TRANSFORM(coef, last, out, stride);
}
}  // namespace avx2

// Inverse-transforms one block of 16-bit terms that pass kNarrowLimit into a plane.
template <VectorLevel kLevel>
inline void StoreNarrowBlock(const int16_t* coef, int last, uint8_t* out, int stride,
                             const uint8_t* range) {
    if (last == 0) {
        FillBlock(static_cast<uint32_t>(coef[0]), out, stride, range);
    } else if constexpr (kLevel == VectorLevel::Avx2) {
        avx2::NarrowTransform(coef, last, out, stride);
    } else {
        sse2::NarrowTransform(coef, last, out, stride);
    }
}
#endif

// Zeroes what a block decoded up to zig-zag position `last` can have written: the rows up to
// the last one holding a term.
template <typename Coef>
inline void ClearBlock(Coef* coef, int last) {
    for (int r = 0; r <= kMaxRow[last]; ++r)
        std::memset(coef + 8 * r, 0, 8 * sizeof(Coef));
}

// The six blocks of one macroblock: four Y, Cb, Cr, as 16-bit terms on the vector paths where
// they pass kNarrowLimit, else (and always on the plain path) as 32-bit ones. A macroblock is
// decoded whole before its blocks are transformed, so the vector loads of the transform do not
// wait on the scalar stores of the entropy decoder still in flight. Zero at the start of a
// picture; every block is cleared again once transformed.
struct MacroblockCoefficients {
    alignas(32) uint32_t wide[6][64];
    alignas(16) int16_t narrow[6][64];
    int last[6];
    bool isWide[6];
};

// Reads the run-length macroblock map into `map` (2 * macroblocks entries, capacity
// 2 * macroblocks + 256) and returns how many input bytes it took. A map cut short by the end of
// the data marks the rest not coded.
size_t ReadMacroblockMap(const uint8_t* in, size_t length, uint8_t* map, size_t macroblocks) {
    const size_t entries = 2 * macroblocks;
    size_t count = 0;
    size_t pos = 0;
    if (length > 0) {
        uint8_t value = in[pos++];
        while (count < entries && pos < length) {
            const uint8_t run = in[pos++];
            // count < entries before and run <= 255: within the 256 spare entries.
            std::memset(map + count, value, run);
            count += run;
            if (run < 255) value = value != 0 ? 0 : 1;
        }
    }
    if (count < entries) std::memset(map + count, 0, entries - count);
    return pos;
}

template <VectorLevel kLevel>
void RunDecodePass(const DecodeJob& job, size_t macroblocks, uint8_t* mapBuffer) {
    const SharedTables& t = Tables();
    const uint8_t* in = job.input;
    size_t length = in != nullptr ? job.inputLength : 0;
    const uint8_t* map = nullptr;
    if (job.map != nullptr) {
        const size_t used = ReadMacroblockMap(in, length, mapBuffer, macroblocks);
        map = mapBuffer;
        in += used;
        length -= used;
    }
    BitReader br(in, length);
    uint32_t predY = 0, predCb = 0, predCr = 0;
    MacroblockCoefficients mb{};

    const auto decode = [&](int b, const HuffmanTable& dc, const FastEntry* dcFast,
                            const HuffmanTable& ac, const FastEntry* acFast, const uint32_t* m,
                            uint32_t& pred) __attribute__((always_inline)) {
        uint64_t magnitude = 0;
        if constexpr (kLevel == VectorLevel::Plain) {
            mb.last[b] = DecodeBlock(br, dc, dcFast, ac, acFast, m, pred, mb.wide[b], magnitude);
        } else {
            const BitReader start = br;
            const uint32_t startPred = pred;
            mb.last[b] = DecodeBlock(br, dc, dcFast, ac, acFast, m, pred, mb.narrow[b], magnitude);
            mb.isWide[b] = magnitude > kNarrowLimit;
            if (mb.isWide[b]) {
                ClearBlock(mb.narrow[b], mb.last[b]);
                const WideBlock w =
                    DecodeWideBlock(start, dc, dcFast, ac, acFast, m, startPred, mb.wide[b]);
                br = w.br;
                pred = w.pred;
                mb.last[b] = w.last;
            }
        }
    };
    const auto store = [&](int b, uint8_t* out, int stride) __attribute__((always_inline)) {
#if TARN_X86_VECTORS
        if (kLevel != VectorLevel::Plain && !mb.isWide[b]) {
            StoreNarrowBlock<kLevel>(mb.narrow[b], mb.last[b], out, stride, t.range);
            ClearBlock(mb.narrow[b], mb.last[b]);
            return;
        }
#endif
        StoreBlock<kLevel>(mb.wide[b], mb.last[b], out, stride, t.range);
        ClearBlock(mb.wide[b], mb.last[b]);
    };

    const int lumaStride = job.lumaStride;
    const int chromaStride = job.chromaStride;
    const int columns = lumaStride / 16;
    // The plane holds H16 / 16 macroblock rows; ((height - 1) / 16) + 1 is the same for any
    // height from 1 on, and a height of 0 gets no rows.
    const int planeRows = job.height > 0 ? (job.height + 15) / 16 : 0;
    size_t index = 0;
    for (int my = 0; my < planeRows; ++my) {
        uint8_t* yRow = job.y + static_cast<size_t>(my) * 16 * lumaStride;
        uint8_t* cbRow = job.cb + static_cast<size_t>(my) * 8 * chromaStride;
        uint8_t* crRow = job.cr + static_cast<size_t>(my) * 8 * chromaStride;
        for (int mx = 0; mx < columns; ++mx, ++index) {
            const bool lumaCoded = map == nullptr || map[index] != 0;
            const bool chromaCoded = map == nullptr || map[macroblocks + index] != 0;
            if (lumaCoded) {
                for (int b = 0; b < 4; ++b) {
                    decode(b, t.lumaDc, t.lumaDcFast, t.lumaAc, t.lumaAcFast, job.lumaMultipliers,
                           predY);
                }
            }
            if (chromaCoded) {
                decode(4, t.chromaDc, t.chromaDcFast, t.chromaAc, t.chromaAcFast,
                       job.chromaMultipliers, predCb);
                decode(5, t.chromaDc, t.chromaDcFast, t.chromaAc, t.chromaAcFast,
                       job.chromaMultipliers, predCr);
            }
            if (lumaCoded) {
                uint8_t* out = yRow + mx * 16;
                store(0, out, lumaStride);
                store(1, out + 8, lumaStride);
                store(2, out + 8 * lumaStride, lumaStride);
                store(3, out + 8 * lumaStride + 8, lumaStride);
            }
            if (chromaCoded) {
                store(4, cbRow + mx * 8, chromaStride);
                store(5, crRow + mx * 8, chromaStride);
            }
            // The data ran out: what follows would be decoded from zero bits; the rest of the
            // picture keeps its samples instead.
            if (br.PastEnd()) return;
        }
    }
}

}  // namespace

FrameDecoder::FrameDecoder() {
    Tables();
}

FrameDecoder::~FrameDecoder() = default;

bool FrameDecoder::Configure(int width, int height, int quality) {
    if (configured_) Release();
    width_ = static_cast<int16_t>(width);
    height_ = static_cast<int16_t>(height);
    quality_ = static_cast<int16_t>(quality);
    if (width_ < 0 || height_ < 0) return false;

    const int w16 = (width_ + 15) & ~15;
    const int h16 = (height_ + 15) & ~15;
    macroblocks_ =
        static_cast<size_t>((width_ + 15) / 16) * static_cast<size_t>((height_ + 15) / 16);
    planeBytes_ = static_cast<size_t>(w16) * h16 * 3 / 2;
    map_ = std::make_unique<uint8_t[]>(2 * macroblocks_ + 256);
    planes_ = std::make_unique<uint8_t[]>(planeBytes_);
    job_ = std::make_unique<DecodeJob>();
    job_->width = width_;
    job_->height = height_;
    job_->lumaStride = w16;
    job_->chromaStride = w16 / 2;
    job_->y = planes_.get();
    job_->cr = job_->y + static_cast<size_t>(w16) * h16;
    job_->cb = job_->cr + static_cast<size_t>(w16 / 2) * (h16 / 2);
    BuildMultipliers(kLuminanceQuant, quality_, job_->lumaMultipliers);
    BuildMultipliers(kChrominanceQuant, quality_, job_->chromaMultipliers);
    configured_ = true;
    return true;
}

void FrameDecoder::Release() {
    planes_.reset();
    map_.reset();
    job_.reset();
    planeBytes_ = 0;
    macroblocks_ = 0;
    configured_ = false;
}

void FrameDecoder::Decode(bool keyPicture, int quality, int mode, const uint8_t* input,
                          size_t length) {
    if (!configured_ || mode != kMode) return;
    if (keyPicture && quality != quality_) {
        quality_ = quality;
        BuildMultipliers(kLuminanceQuant, quality_, job_->lumaMultipliers);
        BuildMultipliers(kChrominanceQuant, quality_, job_->chromaMultipliers);
    }
    job_->input = input;
    job_->inputLength = input != nullptr ? length : 0;
    job_->map = keyPicture ? nullptr : map_.get();
    switch (CurrentVectorLevel()) {
        case VectorLevel::Avx2:
            RunDecodePass<VectorLevel::Avx2>(*job_, macroblocks_, map_.get());
            break;
        case VectorLevel::Sse2:
            RunDecodePass<VectorLevel::Sse2>(*job_, macroblocks_, map_.get());
            break;
        case VectorLevel::Plain:
            RunDecodePass<VectorLevel::Plain>(*job_, macroblocks_, map_.get());
            break;
    }
}

}  // namespace tarn::video
