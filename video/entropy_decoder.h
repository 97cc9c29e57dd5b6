// Entropy decoding of the picture data (T.81 F.2.2) and the run-length macroblock map of partial
// pictures: the first of the decoder's three stages.
//
// The bit reader keeps a 64-bit buffer, refilled a whole word at a time, so that a symbol and its
// magnitude bits are taken without a per-byte loop; past the end of the data every bit reads as
// zero and nothing beyond the data is ever loaded. Every Huffman table carries the T.81 MAXCODE /
// value offset pair for codes of any length and a lookahead table (5 bits for DC tables, 11 for
// AC) that resolves the common short codes with one lookup. Beside them, a "fast" table over the
// next 10 bits resolves a whole coefficient (code, run and EXTENDed magnitude), a DC difference, a
// zero run or the end of block with one lookup where code and magnitude bits fit; anything longer
// takes the plain path, which gives the same result.
//
// Invariants: a block's coefficients are written only at natural positions through
// kNaturalOrder, whose guard entries send runs past 63 to position 63; the multiplier tables have
// the same 16 guard entries. Coefficient arrays are zero on entry and the caller clears what a
// block wrote (its rows up to kMaxRow[last]) after transforming it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "video/inverse_dct.h"
#include "video/jpeg_tables.h"

namespace tarn::video {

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

// A "fast" entry over the next kFastBits bits, resolving a whole coefficient where its code and
// its magnitude bits fit: `length` bits give `run` zeros and then `value` (for DC tables run is 0 and
// value the DC difference). A zero-run of 16 is run 15 with value 0; the end of block is run
// kEndOfBlock. length 0: the code or its magnitude is longer; take the plain path.
// The length comes first, in the low byte of the entry's word, where a shift by it can take it
// without extracting it first.
struct FastEntry {
    uint8_t length;
    uint8_t run;
    int16_t value;
};
constexpr uint8_t kEndOfBlock = 0x80;
// 10 bits catch most coefficients of camera pictures; 11 or 12 catch a few more but make the four
// tables too large to stay in the level-1 cache beside the rest, and are slower.
constexpr int kFastBits = 10;

// The decoder's Huffman tables (Annex K, the only ones units use), built once on first use and
// read-only afterwards.
struct EntropyTables {
    HuffmanTable lumaDc, chromaDc, lumaAc, chromaAc;
    FastEntry lumaDcFast[1 << kFastBits];
    FastEntry chromaDcFast[1 << kFastBits];
    FastEntry lumaAcFast[1 << kFastBits];
    FastEntry chromaAcFast[1 << kFastBits];
};
const EntropyTables& GetEntropyTables();

// T.81 EXTEND: the signed value of `size` magnitude bits.
inline int32_t Extend(uint32_t bits, int size) {
    const int32_t v = static_cast<int32_t>(bits);
    return v < (1 << (size - 1)) ? v - (1 << size) + 1 : v;
}

// MSB-first bits of the compressed data. The buffer holds `count_` valid bits at its top; the
// bits below them are either zero or the bits that follow, so a refill may OR a whole 64-bit word
// in at the count position. Past the end of the data every bit reads as zero.
class BitReader {
  public:
    BitReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    // Makes at least 32 bits available: enough for any code (up to 17 bits with an overlong
    // one) and its magnitude bits.
    void Fill() {
        if (count_ < 32)
            Refill();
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
                if (pos_ + i < size_)
                    word |= data_[pos_ + i];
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
// so stays in registers in the block loop. Out of line: the fast tables resolve most codes.
Symbol DecodeSymbol(uint32_t next, const HuffmanTable& t);

// Decodes one block into `coef` (natural order, zero on entry). `pred` is the component's DC
// predictor in quantised units; the multipliers are linear, so this equals predicting the
// dequantised value. Returns the highest zig-zag position written (0: the DC term only).
// With 16-bit terms (Coef = int16_t) each is stored modulo 2^16 and `magnitude` gets the sum
// checked against kNarrowLimit: |value| x narrowWeight, the same as |value x multiplier| x
// 256 g(row), as no term's product comes near 2^31 (below 2^15 x 2^11: magnitude bits,
// multiplier). Inlined into the decoding pass, whose reader then lives in registers.
template <typename Coef>
__attribute__((always_inline)) inline int DecodeBlock(BitReader& br, const HuffmanTable& dc,
                                                      const FastEntry* dcFast,
                                                      const HuffmanTable& ac,
                                                      const FastEntry* acFast, const TermFactors* m,
                                                      uint32_t& pred, Coef* coef,
                                                      uint64_t& magnitude) {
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
    coef[0] = static_cast<Coef>(pred * m[0].multiplier);

    int k = 1;
    int last = 0;
    while (k < 64) {
        br.Fill();
        const FastEntry e = acFast[br.Peek(kFastBits)];
        int32_t value;
        if (e.length != 0) {
            br.Skip(e.length);
            if (e.run == kEndOfBlock)
                break;
            // A zero-run of 16 stores a zero 15 places on, where nothing was stored yet.
            k += e.run;
            value = e.value;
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
            value = Extend(br.Take(size), size);
        }
        coef[kNaturalOrder[k]] = static_cast<Coef>(static_cast<uint32_t>(value) * m[k].multiplier);
        if constexpr (kNarrow) {
            const uint32_t size = static_cast<uint32_t>(value < 0 ? -value : value);
            magnitude += uint64_t{size} * m[k].narrowWeight;
        }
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
WideBlock DecodeWideBlock(BitReader br, const HuffmanTable& dc, const FastEntry* dcFast,
                          const HuffmanTable& ac, const FastEntry* acFast, const TermFactors* m,
                          uint32_t pred, uint32_t* coef);

// Reads the run-length macroblock map into `map` (2 * macroblocks entries, capacity
// 2 * macroblocks + 256) and returns how many input bytes it took. A map cut short by the end of
// the data marks the rest not coded.
size_t ReadMacroblockMap(const uint8_t* in, size_t length, uint8_t* map, size_t macroblocks);

}  // namespace tarn::video
