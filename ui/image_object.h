// ImageObject: a device-independent image made from a bitmap header, its colour table and its
// pixel rows, and copied unchanged onto a window. The main viewer window makes one from its
// picture buffer for every paint. Rows are bottom-up for a positive height and top-down for a
// negative one; 1, 2, 4, 8, 16, 24 and 32 bits a pixel are understood.
#pragma once

#include "platform/bitmap_info.h"

#include <QImage>

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

class QPainter;

namespace tarn::ui {

class ImageObject {
public:
    ImageObject() = default;

    // Colour table entries a header calls for: 2, 4, 16 and 256 for 1, 2, 4 and 8 bits a pixel,
    // the three colour masks for 16 and 32, none for 24 or any other depth; a non-zero
    // colours-used field lowers the count.
    static uint32_t ColourCountFor(const platform::BitmapInfoHeader& header);

    // Bytes of one pixel row: rows are padded to whole 32-bit words.
    static uint32_t BytesPerRow(int32_t width, uint16_t bitCount);

    // Makes the image: copies the header and the colour entries in use (as many as the table
    // given holds), makes the pixel memory, sets a zero image size to the size of the rows, and
    // copies the pixel rows given (as many bytes as the image size, the memory and the rows
    // given all allow). Fails, leaving the object empty, for a size or format that no image can
    // be made of.
    bool Create(const platform::BitmapInfoHeader& header, std::span<const platform::RgbQuad> colours,
                std::span<const uint8_t> pixels);
    // The same from a header with one colour entry, as the window keeps it.
    bool Create(const platform::BitmapInfo& info, std::span<const uint8_t> pixels);

    // Copies the whole image unchanged to (x, y) of the target, width x |height| pixels. Returns
    // false (and draws nothing) when there is no image.
    bool Draw(QPainter& target, int x, int y) const;

    // Deletes the image and clears every field.
    void Reset();

    bool HasBitmap() const { return hasBitmap_; }
    const platform::BitmapInfoHeader& Header() const { return header_; }
    uint32_t ColourCount() const { return colourCount_; }
    std::span<const platform::RgbQuad> Colours() const {
        return std::span(colours_).first(colourCount_);
    }
    std::span<uint8_t> Pixels() { return pixels_; }

private:
    QRgb ColourAt(uint32_t index) const;
    // The pixels as a top-down 32-bit picture, in drawn_.
    void Render() const;

    platform::BitmapInfoHeader header_;
    std::array<platform::RgbQuad, 256> colours_{};
    uint32_t colourCount_ = 0;
    bool hasBitmap_ = false;
    std::vector<uint8_t> pixels_;   // the pixel memory, rows as the header lays them out
    uint32_t stride_ = 0;
    mutable QImage drawn_;          // reused from draw to draw while the size stays
};

}  // namespace tarn::ui
