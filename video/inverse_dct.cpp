// The plain inverse DCT (algorithm and invariants in the header).
#include "video/inverse_dct.h"

#include <cstring>

namespace tarn::video {

namespace {

// Range table: a transform output (>> 5, modulo 1024) -> sample: value + 128 clamped to 0..255.
struct RangeTable {
    // The table is indexed by 10 bits of the shifted transform output.
    uint8_t v[1024];
};
constexpr RangeTable MakeRangeTable() {
    RangeTable t{};
    for (int i = 0; i < 1024; ++i) {
        // Worked values: i = 100 gives 228, i = 511 gives 639 clamped to 255, and i = 600 gives
        // -424 + 128, clamped to 0.
        const int v = (i < 512 ? i : i - 1024) + 128;
        t.v[i] = static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
    }
    return t;
}
constexpr RangeTable kRange = MakeRangeTable();

// (v * c) >> 8 with an arithmetic shift and no rounding, v and the product taken as signed.
inline uint32_t Multiply(uint32_t v, uint32_t c) {
    // The product wraps modulo 2^32, and then a signed shift floors it. For example, v = -4 and c
    // = 362 give -1448, which shifts to -6.
    return static_cast<uint32_t>(static_cast<int32_t>(v * c) >> 8);
}

inline uint8_t Sample(uint32_t v) {
    // The shift is arithmetic, then only the low 10 bits are kept. For example, v = 3200 gives 100
    // and the sample 228, while v = -32 gives -1, index 1023, and the sample 127.
    return kRange.v[static_cast<uint32_t>(static_cast<int32_t>(v) >> 5) & 1023];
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
        // `0u - 669` is -669 once Multiply reads the product as signed.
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

}  // namespace

void InverseTransform(const uint32_t* in, uint8_t* out, int stride) {
    uint32_t ws[64];
    for (int c = 0; c < 8; ++c) {
        const uint32_t* col = in + c;
        uint32_t* w = ws + c;
        // With all AC terms of the column zero, every Butterfly product is zero, so all eight
        // outputs equal col[0]. Copying it gives the same words.
        if ((col[8] | col[16] | col[24] | col[32] | col[40] | col[48] | col[56]) == 0) {
            for (int r = 0; r < 8; ++r)
                w[8 * r] = col[0];
            continue;
        }
        const Butterfly b(col[0], col[8], col[16], col[24], col[32], col[40], col[48], col[56]);
        for (int r = 0; r < 8; ++r)
            w[8 * r] = b.o[r];
    }
    // Rows are processed after all columns, and each writes 8 samples and then advances `out` by
    // `stride`.
    for (int r = 0; r < 8; ++r, out += stride) {
        const uint32_t* w = ws + 8 * r;
        if ((w[1] | w[2] | w[3] | w[4] | w[5] | w[6] | w[7]) == 0) {
            // A row with only w[0] set gives 8 equal samples, the same as the Butterfly path.
            std::memset(out, Sample(w[0]), 8);
            continue;
        }
        const Butterfly b(w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7]);
        for (int i = 0; i < 8; ++i)
            out[i] = Sample(b.o[i]);
    }
}

void FillBlock(uint32_t dc, uint8_t* out, int stride) {
    // For a DC-only block, the column shortcut puts dc at the start of every row, and the row
    // shortcut fills each row with Sample(dc). This is the same 64 bytes at one lookup.
    const uint8_t v = Sample(dc);
    for (int r = 0; r < 8; ++r, out += stride)
        std::memset(out, v, 8);
}

}  // namespace tarn::video
