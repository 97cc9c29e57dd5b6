// The device-independent bitmap header and colour entries in their platform layout (40 bytes and
// 4 bytes, little-endian fields), as the window's picture header describes its picture buffer.
// Plain records without Qt, so that the frame path can set the header's width.
#pragma once

#include <cstdint>

namespace tarn::platform {

inline constexpr uint32_t kBiRgb = 0;        // no compression
inline constexpr uint32_t kBiBitfields = 3;  // 16 or 32 bits with three colour masks

struct BitmapInfoHeader {
    uint32_t biSize = 40;
    int32_t biWidth = 0;
    int32_t biHeight = 0;  // negative: rows top-down
    uint16_t biPlanes = 1;
    uint16_t biBitCount = 0;
    uint32_t biCompression = kBiRgb;
    uint32_t biSizeImage = 0;
    int32_t biXPelsPerMeter = 0;
    int32_t biYPelsPerMeter = 0;
    uint32_t biClrUsed = 0;
    uint32_t biClrImportant = 0;
};
static_assert(sizeof(BitmapInfoHeader) == 40);

struct RgbQuad {
    uint8_t rgbBlue = 0;
    uint8_t rgbGreen = 0;
    uint8_t rgbRed = 0;
    uint8_t rgbReserved = 0;
};
static_assert(sizeof(RgbQuad) == 4);

// A header followed by one colour entry: the shape of the window's picture header.
struct BitmapInfo {
    BitmapInfoHeader bmiHeader;
    RgbQuad bmiColors[1];
};

}  // namespace tarn::platform
