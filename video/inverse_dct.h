// The inverse DCT, the decoder's last stage, and what its three instruction-set versions share:
// the fixed-point constants, the block-shape tables that choose a transform's shortcuts, the
// bound under which a block may be transformed in 16-bit lanes, and the plain (scalar) transform,
// which is the reference and the one non-x86 processors build.
//
// The algorithm is the Arai-Agui-Nakajima factorisation in 8-bit fixed point (T.81's fast integer
// IDCT as the well-known decoders write it): columns first, each product shifted right by 8
// without rounding, outputs taken >> 5 through a 1024-entry range table. Dequantisation is folded
// into the AAN scale factors by the entropy decoder (multiplier = quantiser x scale, 2 fraction
// bits), so each 8-point pass needs five multiplications. Columns and rows whose AC terms are all
// zero take a shortcut with the same result.
//
// Invariant: every sum is computed on unsigned 32-bit values. Well-formed pictures never come near
// 31 bits, but corrupt ones can, and then the sums wrap as two's complement does instead of being
// undefined; the vector versions wrap the same way, so all paths give the same bytes on any data.
#pragma once

#include <cstdint>

namespace tarn::video {

// Fixed-point constants, 8 fraction bits.
constexpr uint32_t FIX_1_082392200 = 277;
constexpr uint32_t FIX_1_414213562 = 362;
constexpr uint32_t FIX_1_847759065 = 473;
constexpr uint32_t FIX_2_613125930 = 669;

// Over zig-zag positions 0..k: the highest row and column holding a term; and 256 g(u) for the
// row u of position k (see kNarrowLimit). k goes up to 79, the guard positions standing for
// position 63.
// (Written without library calls: the AVX2 transform's file, built for another instruction set,
// includes this header and must not emit shared inline code.)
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
        if (n / 8 > row)
            row = n / 8;
        if (n % 8 > column)
            column = n % 8;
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

// What the entropy decoder multiplies the term at one zig-zag position by.
struct TermFactors {
    // Quantiser x AAN scale, 2 fraction bits: dequantisation folded into the transform's scaling.
    uint32_t multiplier;
    // multiplier x 256 g(row): the term's share of the sum checked against kNarrowLimit, for each
    // unit of its magnitude.
    uint32_t narrowWeight;
};

// Runs `transform.template operator()<kLowRows, kLowColumns>()` for the vector transforms' variant
// that fits: `lowRows` when rows 4-7 of the terms are all zero, `lowColumns` when columns 4-7 are.
template <typename Transform>
inline void WithLowVariant(bool lowRows, bool lowColumns, Transform&& transform) {
    if (lowRows && lowColumns)
        transform.template operator()<true, true>();
    else if (lowColumns)
        transform.template operator()<false, true>();
    else if (lowRows)
        transform.template operator()<true, false>();
    else
        transform.template operator()<false, false>();
}

// Inverse-transforms one block of 32-bit terms (natural order, dequantised) into 8 rows of 8
// samples at `out`, `stride` bytes apart.
void InverseTransform(const uint32_t* in, uint8_t* out, int stride);

// A block with nothing but its DC term: 64 equal samples, what InverseTransform gives for it.
void FillBlock(uint32_t dc, uint8_t* out, int stride);

}  // namespace tarn::video
