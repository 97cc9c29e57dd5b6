// The image object: a device-independent picture made from a bitmap header and pixel rows.
#include "ui/image_object.h"

#include <QPainter>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace tarn::ui {

namespace {

// The largest image made: far above any picture of the viewer, low enough that a wrong header
// cannot ask for gigabytes.
constexpr int64_t kMaxSide = 8192;
// The pixel cap is tighter than the side cap: an 8192 x 8192 header passes the side test but fails
// here, since 4096 x 4096 is 16,777,216 pixels, which bounds the pixel memory at 64 MiB at 32
// bits.
constexpr int64_t kMaxPixels = int64_t{4096} * 4096;

bool KnownDepth(uint16_t bits) {
    return bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 16 || bits == 24 ||
           bits == 32;
}

// One channel under a colour mask, scaled to 0..255.
int Channel(uint32_t value, uint32_t mask) {
    // A zero mask, such as an unset entry of the colour table, gives 0 and avoids a loop that
    // never ends.
    if (mask == 0)
        return 0;
    int shift = 0;
    while (((mask >> shift) & 1) == 0)
        ++shift;
    // The mask is shifted down to start at bit 0, and the value is scaled so its top maps to 255:
    // with mask 0x03E0, shift is 5 and top is 31, so a field of 16 gives 16 * 255 / 31 = 131.
    const uint32_t top = mask >> shift;
    return static_cast<int>((static_cast<uint64_t>((value & mask) >> shift) * 255) / top);
}

}  // namespace

// 16 and 32 bits count three entries even without masks. biClrUsed can only lower the count: 8
// bits with biClrUsed 20 gives 20, while 300 keeps 256.
uint32_t ImageObject::ColourCountFor(const platform::BitmapInfoHeader& header) {
    uint32_t count = 0;
    switch (header.biBitCount) {
    case 1: count = 2; break;
    case 2: count = 4; break;
    case 4: count = 16; break;
    case 8: count = 256; break;
    case 16:
    case 32: count = 3; break;
    default: count = 0; break;
    }
    if (header.biClrUsed != 0)
        count = std::min(count, header.biClrUsed);
    return count;
}

uint32_t ImageObject::BytesPerRow(int32_t width, uint16_t bitCount) {
    // A negative width counts as 0. For example, 214 pixels at 24 bits is 5136 bits, which rounds
    // up to 161 words, or 644 bytes, two more than the 642 the pixels need.
    const uint64_t bits = static_cast<uint64_t>(std::max(width, 0)) * bitCount;
    return static_cast<uint32_t>(((bits + 31) / 32) * 4);
}

bool ImageObject::Create(const platform::BitmapInfoHeader& header,
                         std::span<const platform::RgbQuad> colours,
                         std::span<const uint8_t> pixels) {
    // Reset runs first so nothing of an earlier image survives, and again on failure because the
    // header and colours were already copied.
    Reset();
    header_ = header;
    colourCount_ = ColourCountFor(header);
    // Only the entries in use, and only those the caller has.
    const size_t copied = std::min<size_t>(colourCount_, colours.size());
    std::copy_n(colours.begin(), copied, colours_.begin());

    const int64_t width = header.biWidth;
    // The height's sign only gives the row order. Taking it as 64 bits keeps the absolute value of
    // the most negative height from overflowing.
    const int64_t rows = std::abs(static_cast<int64_t>(header.biHeight));
    const bool masks = header.biCompression == platform::kBiBitfields &&
                       (header.biBitCount == 16 || header.biBitCount == 32);
    const bool formatOk = KnownDepth(header.biBitCount) &&
                          (header.biCompression == platform::kBiRgb || masks);
    // Both sides are capped at 8192 before the multiply, so width * rows cannot overflow in 64
    // bits.
    if (!formatOk || width <= 0 || rows == 0 || width > kMaxSide || rows > kMaxSide ||
        width * rows > kMaxPixels) {
        Reset();
        return false;
    }

    stride_ = BytesPerRow(header.biWidth, header.biBitCount);
    const size_t size = static_cast<size_t>(stride_) * static_cast<size_t>(rows);
    pixels_.assign(size, 0);
    if (header_.biSizeImage == 0)
        header_.biSizeImage = static_cast<uint32_t>(size);
    if (!pixels.empty()) {
        // The copy takes the smallest of the image size, the memory made and the bytes given. A
        // short input leaves the rest of the rows zero.
        const size_t n = std::min({static_cast<size_t>(header_.biSizeImage), size, pixels.size()});
        std::memcpy(pixels_.data(), pixels.data(), n);
    }
    hasBitmap_ = true;
    return true;
}

bool ImageObject::Create(const platform::BitmapInfo& info, std::span<const uint8_t> pixels) {
    return Create(info.bmiHeader, std::span(info.bmiColors), pixels);
}

void ImageObject::Reset() {
    header_ = platform::BitmapInfoHeader{};
    colours_.fill(platform::RgbQuad{});
    colourCount_ = 0;
    hasBitmap_ = false;
    pixels_.clear();
    stride_ = 0;
}

// An index past the entries in use, such as pixel value 200 in a 16-entry table, draws black
// instead of reading unset entries.
QRgb ImageObject::ColourAt(uint32_t index) const {
    if (index >= colourCount_)
        return qRgb(0, 0, 0);
    const platform::RgbQuad& c = colours_[index];
    return qRgb(c.rgbRed, c.rgbGreen, c.rgbBlue);
}

void ImageObject::Render() const {
    const int width = header_.biWidth;
    const int rows = std::abs(header_.biHeight);
    // The QImage is made again only when the size changes; otherwise every Draw converts into the
    // same buffer.
    if (drawn_.width() != width || drawn_.height() != rows)
        drawn_ = QImage(width, rows, QImage::Format_RGB32);

    const bool topDown = header_.biHeight < 0;
    const bool masks = header_.biCompression == platform::kBiBitfields;
    // The first three table entries hold the red, green and blue masks as little-endian 32-bit
    // words, with blue as the low byte.
    auto mask = [this](int i) {
        const platform::RgbQuad& q = colours_[static_cast<size_t>(i)];
        return static_cast<uint32_t>(q.rgbBlue) | (static_cast<uint32_t>(q.rgbGreen) << 8) |
               (static_cast<uint32_t>(q.rgbRed) << 16) | (static_cast<uint32_t>(q.rgbReserved) << 24);
    };
    const uint32_t redMask = masks ? mask(0) : 0;
    const uint32_t greenMask = masks ? mask(1) : 0;
    const uint32_t blueMask = masks ? mask(2) : 0;

    for (int r = 0; r < rows; ++r) {
        // Bottom-up images are read from the last stored row: with 240 rows, output row 0 comes
        // from stored row 239.
        const uint8_t* src = pixels_.data() + static_cast<size_t>(topDown ? r : rows - 1 - r) * stride_;
        auto* out = reinterpret_cast<QRgb*>(drawn_.scanLine(r));
        switch (header_.biBitCount) {
        case 24:
            for (int x = 0; x < width; ++x, src += 3)
                out[x] = qRgb(src[2], src[1], src[0]);
            break;
        case 32:
            for (int x = 0; x < width; ++x, src += 4) {
                if (masks) {
                    const uint32_t v = static_cast<uint32_t>(src[0]) | (src[1] << 8) |
                                       (src[2] << 16) | (static_cast<uint32_t>(src[3]) << 24);
                    out[x] = qRgb(Channel(v, redMask), Channel(v, greenMask), Channel(v, blueMask));
                } else {
                    out[x] = qRgb(src[2], src[1], src[0]);
                }
            }
            break;
        case 16:
            for (int x = 0; x < width; ++x, src += 2) {
                const uint32_t v = static_cast<uint32_t>(src[0]) | (static_cast<uint32_t>(src[1]) << 8);
                if (masks)
                    out[x] = qRgb(Channel(v, redMask), Channel(v, greenMask), Channel(v, blueMask));
                else  // 5-5-5
                    out[x] = qRgb(Channel(v, 0x7C00), Channel(v, 0x03E0), Channel(v, 0x001F));
            }
            break;
        default: {
            // 1, 2, 4 and 8 bits: indices into the colour table, leftmost pixel in the high bits.
            const int bits = header_.biBitCount;
            // Pixels are packed from the high bits. At 4 bits, perByte is 2 and indexMask is 15,
            // so x = 0 shifts by 4 for the high nibble and x = 1 shifts by 0. At 1 bit, x = 0
            // shifts by 7.
            const int perByte = 8 / bits;
            const int indexMask = (1 << bits) - 1;
            for (int x = 0; x < width; ++x) {
                const int shift = 8 - bits * (x % perByte + 1);
                out[x] = ColourAt(static_cast<uint32_t>((src[x / perByte] >> shift) & indexMask));
            }
            break;
        }
        }
    }
}

bool ImageObject::Draw(QPainter& target, int x, int y) const {
    if (!hasBitmap_)
        return false;
    // Render runs on every Draw, so changes written through Pixels() show at the next draw.
    Render();
    target.save();
    // Source mode copies the pixels in place of what lies under them. save and restore keep the
    // painter's earlier mode for the drawing that follows.
    target.setCompositionMode(QPainter::CompositionMode_Source);
    target.drawImage(QPoint(x, y), drawn_);
    target.restore();
    return true;
}

}  // namespace tarn::ui
