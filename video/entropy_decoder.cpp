// Entropy decoding: the derived Huffman tables and their lookahead and fast tables, the long-code
// path, and the macroblock map (algorithm and invariants in the header).
#include "video/entropy_decoder.h"

#include <algorithm>

namespace tarn::video {

namespace {

// Fills the T.81 MAXCODE and value-offset arrays and the lookahead of `t` from a definition's
// per-length code counts and its symbols. The table needs at least one code, since sizes[0] is
// read before any count is checked.
void BuildHuffmanTable(const HuffmanDefinition& table, int lookBits, HuffmanTable& t) {
    t.lookBits = lookBits;
    // T.81 C.1 and C.2: code sizes and codes in symbol order.
    int sizes[257];
    uint32_t codes[257];
    int n = 0;
    for (int len = 1; len <= 16; ++len) {
        for (int i = 0; i < table.counts[len - 1]; ++i)
            sizes[n++] = len;
    }
    // Canonical codes: each code is the previous one plus 1, and the code is shifted left whenever
    // the length grows. For one code of length 2 and five of length 3, this gives 00, then 010,
    // 011, 100, 101 and 110.
    uint32_t code = 0;
    int size = sizes[0];
    for (int i = 0; i < n;) {
        while (i < n && sizes[i] == size)
            codes[i++] = code++;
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
        // A symbol's index is valueOffset[len] + code. In the example above, length 3 starts at
        // index 1 with code 2, so its offset is -1, and code 4 maps to index 3.
        t.valueOffset[len] = first - static_cast<int32_t>(codes[first]);
        first += count;
        t.maxCode[len] = static_cast<int32_t>(codes[first - 1]);
    }
    // This sentinel stops the long-code search at length 17, because every 17-bit code (at most
    // 0x1FFFF) is not above it.
    t.maxCode[17] = 0xFFFFF;
    std::copy(table.values, table.values + table.valueCount, t.values);
    for (int i = 0; i < n; ++i) {
        if (sizes[i] > lookBits)
            continue;
        // A code of `size` bits fills all 2^spare entries that begin with it. With 5 lookahead
        // bits, code 010 fills entries 01000 to 01011 (8 to 11).
        const int spare = lookBits - sizes[i];
        const uint32_t base = codes[i] << spare;
        for (uint32_t j = 0; j < (1u << spare); ++j) {
            t.lookLength[base + j] = static_cast<uint8_t>(sizes[i]);
            t.lookSymbol[base + j] = table.values[i];
        }
    }
}

// Fills the kFastBits-wide table. Entries stay {0, 0, 0} (take the plain path) where a code, or a
// code with its magnitude bits, is longer than kFastBits.
void BuildFast(const HuffmanDefinition& table, bool ac, FastEntry* fast) {
    for (int i = 0; i < (1 << kFastBits); ++i)
        fast[i] = {0, 0, 0};
    uint32_t code = 0;
    int k = 0;
    for (int len = 1; len <= 16; ++len, code <<= 1) {
        for (int i = 0; i < table.counts[len - 1]; ++i, ++k, ++code) {
            if (len > kFastBits)
                continue;
            const int symbol = table.values[k];
            const int size = ac ? symbol & 15 : symbol;
            const int run = ac ? symbol >> 4 : 0;
            if (len + size > kFastBits)
                continue;
            const int spare = kFastBits - len;
            for (uint32_t j = 0; j < (1u << spare); ++j) {
                FastEntry& e = fast[(code << spare) | j];
                if (size == 0) {
                    // DC difference 0, zero-run of 16, or end of block.
                    e = {static_cast<uint8_t>(len),
                         static_cast<uint8_t>(ac && run == 0 ? kEndOfBlock : run), 0};
                } else {
                    // The magnitude bits come right after the code, as the top `size` bits of the
                    // `spare` bits. With len 3 and size 2, spare is 7, so bits = (j >> 5) & 3.
                    const uint32_t bits = (j >> (spare - size)) & ((1u << size) - 1);
                    e = {static_cast<uint8_t>(len + size), static_cast<uint8_t>(run),
                         static_cast<int16_t>(Extend(bits, size))};
                }
            }
        }
    }
}

}  // namespace

const EntropyTables& GetEntropyTables() {
    // Built once, on first use (the first decoder's construction), read-only afterwards.
    static const EntropyTables* tables = [] {
        static EntropyTables t;
        BuildHuffmanTable(kLuminanceDcCodes, 5, t.lumaDc);
        BuildHuffmanTable(kChrominanceDcCodes, 5, t.chromaDc);
        BuildHuffmanTable(kLuminanceAcCodes, 11, t.lumaAc);
        BuildHuffmanTable(kChrominanceAcCodes, 11, t.chromaAc);
        BuildFast(kLuminanceDcCodes, false, t.lumaDcFast);
        BuildFast(kChrominanceDcCodes, false, t.chromaDcFast);
        BuildFast(kLuminanceAcCodes, true, t.lumaAcFast);
        BuildFast(kChrominanceAcCodes, true, t.chromaAcFast);
        return &t;
    }();
    return *tables;
}

// Codes not resolved by the lookahead are longer than lookBits. The search grows the length until
// the code is not above maxCode. Lengths that have no codes hold -1, so the search always passes
// over them.
Symbol DecodeSymbol(uint32_t next, const HuffmanTable& t) {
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
    // The & 0xFF keeps the index inside values[256], whatever the offset and code add up to.
    return {t.values[static_cast<uint32_t>(t.valueOffset[len] + code) & 0xFF], len};
}

// The magnitude sum is only needed for 16-bit terms, so it is thrown away here.
WideBlock DecodeWideBlock(BitReader br, const HuffmanTable& dc, const FastEntry* dcFast,
                          const HuffmanTable& ac, const FastEntry* acFast, const TermFactors* m,
                          uint32_t pred, uint32_t* coef) {
    uint64_t unused = 0;
    const int last = DecodeBlock(br, dc, dcFast, ac, acFast, m, pred, coef, unused);
    return {br, pred, last};
}

// The first byte is the starting value, and each later byte is a run of it. A run below 255 flips
// the value afterwards, while a run of 255 keeps the value for the next run. So bytes 1, 3, 2 give
// 1, 1, 1, 0, 0 and return 3.
size_t ReadMacroblockMap(const uint8_t* in, size_t length, uint8_t* map, size_t macroblocks) {
    const size_t entries = 2 * macroblocks;
    size_t count = 0;
    size_t pos = 0;
    if (length > 0) {
        uint8_t value = in[pos++];
        // Once entries are full, further bytes are not taken. The count can pass entries by up to
        // 254.
        while (count < entries && pos < length) {
            const uint8_t run = in[pos++];
            // count < entries before and run <= 255: within the 256 spare entries.
            std::memset(map + count, value, run);
            count += run;
            if (run < 255)
                value = value != 0 ? 0 : 1;
        }
    }
    // Empty input, or input cut short, leaves the rest zero, which marks those macroblocks as not
    // coded.
    if (count < entries)
        std::memset(map + count, 0, entries - count);
    return pos;
}

}  // namespace tarn::video
