// The fixed coding tables of the picture format: the example tables of ITU T.81 Annex K (Huffman
// K.3 to K.6, quantisation K.1 and K.2), the zig-zag order and the AAN scale factors, and the
// quality scaling of the quantisation tables. Shared by the decoder and by the encoders of the
// tools, so that both sides use the same numbers.
#pragma once

#include <array>
#include <cstdint>

namespace tarn::video {

// One Huffman table as T.81 writes it: the number of codes of each length 1 to 16, then the
// symbol values in code order.
struct HuffmanDefinition {
    uint8_t counts[16];
    const uint8_t* values;
    int valueCount;
};

extern const HuffmanDefinition kLuminanceDcCodes;    // T.81 Table K.3
extern const HuffmanDefinition kChrominanceDcCodes;  // Table K.4
extern const HuffmanDefinition kLuminanceAcCodes;    // Table K.5
extern const HuffmanDefinition kChrominanceAcCodes;  // Table K.6

// Quantisation tables K.1 (luminance) and K.2 (chrominance), natural (row-major) order.
extern const uint8_t kLuminanceQuant[64];
extern const uint8_t kChrominanceQuant[64];

// Zig-zag position -> natural position, then 16 guard entries of 63 that catch runs a corrupt
// block carries past the last coefficient.
extern const uint8_t kNaturalOrder[64 + 16];

// Natural position -> zig-zag position.
extern const uint8_t kZigZagPosition[64];

// AAN scale factors, natural order: round(16384 * s(row) * s(column)), s(0) = 1,
// s(k) = cos(k * pi / 16) * sqrt(2).
extern const uint16_t kAanScales[64];

// Clamps a quality factor to 1..100 and gives the percentage applied to the base tables:
// 5000 / Q below 50, 200 - 2 Q from 50 on.
int QualityScale(int quality);

// One base table scaled to a quality: (base * S + 50) / 100, clamped to 1..255, natural order.
std::array<uint8_t, 64> ScaledQuantTable(const uint8_t* base, int quality);

}  // namespace tarn::video
