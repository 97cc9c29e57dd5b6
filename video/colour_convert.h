// Colour conversion of decoded pictures: Y, Cb, Cr planes (chroma at half resolution) to 24-bit
// blue-green-red pixels for the window, or to 16-bit 5-6-5 pixels written straight into display
// memory turned by 90 degrees. Both use integer tables of the JFIF YCbCr -> RGB conversion
// (BT.601: 1.402, 0.34414, 0.71414, 1.772 in 16-bit fixed point), built once.
#pragma once

#include <cstdint>

namespace tarn::video {

// The conversion record of the main window.
struct ConvertJob {
    int32_t width = 0;  // picture area to convert, pixels
    int32_t height = 0;
    int32_t lumaStride = 0;
    int32_t chromaStride = 0;
    int32_t outputStride = 0;  // bytes per output row (24-bit conversion only)
    uint8_t* output = nullptr;
    const uint8_t* y = nullptr;
    const uint8_t* cb = nullptr;
    const uint8_t* cr = nullptr;
    const uint8_t* mask = nullptr;  // width x height bytes, 0 = leave the pixel (16-bit only)
    // Optional, 16-bit only: the mask's tiles of 16 x 16 pixels marked by MarkMaskTiles, so that
    // the conversion need not read the mask where a tile is wholly shown or wholly hidden.
    const uint8_t* tileMarks = nullptr;
};

// What a 16 x 16 tile of the mask holds (tiles at the right and bottom edges count only the
// pixels inside width x height).
enum TileMark : uint8_t {
    kTileHidden = 0,  // every mask byte is 0: the tile is not converted at all
    kTileMixed = 1,   // some are 0: the screen is read where they are
    kTileShown = 2,   // none is 0: the tile is stored without reading mask or screen
};

// The number of marks of a width x height mask: one a tile, a row of tiles after another.
inline int MaskTileCount(int width, int height) {
    return ((width + 15) / 16) * ((height + 15) / 16);
}

// Marks the mask's tiles into marks[0, MaskTileCount(width, height)). Done when the mask is made,
// not for each picture.
void MarkMaskTiles(const uint8_t* mask, int width, int height, uint8_t* marks);

// Builds the colour tables; later calls do nothing. Call before converting (the converters also
// make sure of it).
void BuildColourTables();

// Writes width x height pixels as blue, green, red bytes, row after row at the output stride.
// Works in 2 x 2 blocks, so an odd width or height converts one more column or row.
void ConvertToBgr24(const ConvertJob& job);

// Writes 16-bit 5-6-5 pixels into a frame buffer whose first byte is job.output: picture pixel
// (x, y) goes to output + (screenRows - 1) * yPitch + y * xPitch - x * yPitch, so picture rows run
// across the screen and picture columns up from the bottom row. Pixels whose mask byte is 0 are
// left as they are; so are pixels outside width x height, which the mask does not cover.
void ConvertToRgb565Turned(const ConvertJob& job, int xPitch, int yPitch, int screenRows);

}  // namespace tarn::video
