// Colour conversion: known pixel values for both converters, the turned 16-bit layout on a small
// frame buffer, and the mask.
#include "video/colour_convert.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "video/vector_paths.h"

namespace tarn::video {
namespace {

// A 2 x 2 picture of one luma value and one chroma pair.
struct Flat {
    uint8_t y[4], cb[1], cr[1];
    Flat(uint8_t luma, uint8_t blue, uint8_t red) {
        std::memset(y, luma, 4);
        cb[0] = blue;
        cr[0] = red;
    }
    ConvertJob Job(uint8_t* output) const {
        ConvertJob job;
        job.width = 2;
        job.height = 2;
        job.lumaStride = 2;
        job.chromaStride = 1;
        job.outputStride = 6;
        job.output = output;
        job.y = y;
        job.cb = cb;
        job.cr = cr;
        return job;
    }
};

TEST(ColourConvert, KnownColours) {
    struct Case {
        uint8_t y, cb, cr;
        uint8_t r, g, b;
        uint16_t rgb565;
    };
    const Case cases[] = {
        {255, 128, 128, 255, 255, 255, 0xFFFF},
        {0, 128, 128, 0, 0, 0, 0x0000},
        // G = 128 + ((32768 - 46802 * 127) >> 16): the shift rounds towards minus infinity.
        {128, 128, 255, 255, 37, 128, (0xF8 << 8) | (36 << 3) | (128 >> 3)},
        {76, 85, 255, 254, 0, 0, 0xF800},
    };
    BuildColourTables();
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << int(c.y) << "/" << int(c.cb) << "/" << int(c.cr));
        const Flat flat(c.y, c.cb, c.cr);
        uint8_t bgr[12] = {};
        ConvertToBgr24(flat.Job(bgr));
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(bgr[3 * i], c.b);
            EXPECT_EQ(bgr[3 * i + 1], c.g);
            EXPECT_EQ(bgr[3 * i + 2], c.r);
        }
        uint16_t screen[4] = {};
        std::vector<uint8_t> mask(4, 1);
        ConvertJob job = flat.Job(reinterpret_cast<uint8_t*>(screen));
        job.mask = mask.data();
        ConvertToRgb565Turned(job, 2, 4, 2);
        for (uint16_t v : screen) EXPECT_EQ(v, c.rgb565);
    }
}

// A 4 x 2 picture on a 2-pixel-wide, 4-row screen: picture rows run across the screen, picture
// columns up from the bottom row. Pixel (x, y) has luma 10 * (x + 1) + y.
TEST(ColourConvert, TurnedLayoutAndMask) {
    uint8_t y[8];
    for (int py = 0; py < 2; ++py)
        for (int px = 0; px < 4; ++px) y[py * 4 + px] = static_cast<uint8_t>(10 * (px + 1) + py);
    const uint8_t cb[2] = {128, 128}, cr[2] = {128, 128};
    const uint8_t maskAll[8] = {1, 1, 1, 1, 1, 1, 1, 1};
    const uint8_t maskSome[8] = {1, 0, 1, 1, 1, 1, 0, 1};
    for (const uint8_t* mask : {maskAll, maskSome}) {
        uint16_t screen[4][2];  // rows of 2 pixels: x pitch 2, y pitch 4
        for (auto& row : screen) row[0] = row[1] = 0x1234;
        ConvertJob job;
        job.width = 4;
        job.height = 2;
        job.lumaStride = 4;
        job.chromaStride = 2;
        job.output = reinterpret_cast<uint8_t*>(screen);
        job.y = y;
        job.cb = cb;
        job.cr = cr;
        job.mask = mask;
        ConvertToRgb565Turned(job, 2, 4, 4);
        for (int px = 0; px < 4; ++px) {
            for (int py = 0; py < 2; ++py) {
                const uint8_t g = y[py * 4 + px];
                const uint16_t expected =
                    mask[py * 4 + px]
                        ? static_cast<uint16_t>((g & 0xF8) << 8 | (g & 0xFC) << 3 | g >> 3)
                        : 0x1234;
                EXPECT_EQ(screen[3 - px][py], expected) << "pixel " << px << "," << py;
            }
        }
    }
}

// The vector paths give the plain path's bytes: a decoded picture, a random mask, sizes that leave
// tiles and 2 x 2 blocks over, and a screen whose untouched pixels must stay as they were.
TEST(ColourConvert, VectorPathsEqualThePlainOne) {
    struct Case {
        int width, height;
    };
    for (Case c : {Case{320, 240}, Case{214, 160}, Case{37, 21}, Case{49, 19}, Case{27, 9},
                   Case{13, 7}}) {
        SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height);
        const int w16 = (c.width + 15) & ~15, h16 = (c.height + 15) & ~15;
        std::vector<uint8_t> planes(static_cast<size_t>(w16) * h16 * 3 / 2);
        uint32_t seed = 12345;
        auto next = [&seed] {
            seed = seed * 1664525u + 1013904223u;
            return static_cast<uint8_t>(seed >> 24);
        };
        for (auto& b : planes) b = next();
        // A random mask, and one with a rectangular hole (as the full-screen view's): whole
        // tiles set, whole tiles clear and tiles cut by the hole's edges.
        std::vector<uint8_t> randomMask(static_cast<size_t>(c.width) * c.height);
        for (auto& m : randomMask)
            m = next() < 200 ? 1 : 0;
        std::vector<uint8_t> holeMask(randomMask.size(), 1);
        for (int y = c.height / 5; y < c.height / 2; ++y)
            for (int x = c.width / 3 + 1; x < c.width * 5 / 6; ++x)
                holeMask[y * c.width + x] = 0;
        for (const auto* mask : {&randomMask, &holeMask}) {
            ConvertJob job;
            job.width = c.width;
            job.height = c.height;
            job.lumaStride = w16;
            job.chromaStride = w16 / 2;
            job.y = planes.data();
            job.cr = planes.data() + w16 * h16;
            job.cb = job.cr + (w16 / 2) * (h16 / 2);
            job.mask = mask->data();
            std::vector<uint8_t> marks(static_cast<size_t>(MaskTileCount(c.width, c.height)), 9);
            MarkMaskTiles(mask->data(), c.width, c.height, marks.data());
            const int rows = c.width + 3, columns = c.height + 5;  // screen larger than the picture
            std::vector<uint8_t> bgr[3], screen[3];
            for (int level = 0; level <= static_cast<int>(BestVectorLevel()); ++level) {
                SetVectorLevel(static_cast<VectorLevel>(level));
                bgr[level].assign(static_cast<size_t>(c.width + 1) * (c.height + 1) * 3, 0x55);
                job.output = bgr[level].data();
                job.outputStride = (c.width + 1) * 3;
                ConvertToBgr24(job);
                screen[level].assign(static_cast<size_t>(rows) * columns * 2, 0xA5);
                job.output = screen[level].data();
                ConvertToRgb565Turned(job, 2, columns * 2, rows);
                if (level > 0) {
                    EXPECT_EQ(bgr[level], bgr[0]) << "level " << level;
                    EXPECT_EQ(screen[level], screen[0]) << "level " << level;
                }
                // The mask's tile marks change no byte: shown tiles stored whole, hidden ones
                // skipped, tiles cut by the hole (or the random mask) blended.
                std::vector<uint8_t> marked(screen[level].size(), 0xA5);
                job.output = marked.data();
                job.tileMarks = marks.data();
                ConvertToRgb565Turned(job, 2, columns * 2, rows);
                job.tileMarks = nullptr;
                EXPECT_EQ(marked, screen[0]) << "level " << level << ", tile marks";
            }
            SetVectorLevel(BestVectorLevel());
        }
    }
}

// Every chroma pair (Cb across, Cr down a 256 x 256 chroma plane) under light, dark and middle
// luma: the vector paths' chroma terms are exact for all of them, not only for those a picture
// happens to hold.
TEST(ColourConvert, VectorPathsEqualThePlainOneForEveryChromaPair) {
    constexpr int kSize = 512;
    std::vector<uint8_t> y(kSize * kSize), cb(kSize / 2 * kSize / 2), cr(cb.size());
    for (int i = 0; i < kSize * kSize; ++i)
        y[i] = static_cast<uint8_t>((i % 3) * 127 + (i / kSize) % 2);  // 0, 1, 127, 128, 254, 255
    for (int row = 0; row < kSize / 2; ++row)
        for (int col = 0; col < kSize / 2; ++col) {
            cb[row * (kSize / 2) + col] = static_cast<uint8_t>(col);
            cr[row * (kSize / 2) + col] = static_cast<uint8_t>(row);
        }
    const std::vector<uint8_t> mask(kSize * kSize, 1);
    ConvertJob job;
    job.width = kSize;
    job.height = kSize;
    job.lumaStride = kSize;
    job.chromaStride = kSize / 2;
    job.y = y.data();
    job.cb = cb.data();
    job.cr = cr.data();
    job.mask = mask.data();
    std::vector<uint8_t> bgr[3], screen[3];
    for (int level = 0; level <= static_cast<int>(BestVectorLevel()); ++level) {
        SetVectorLevel(static_cast<VectorLevel>(level));
        bgr[level].assign(static_cast<size_t>(kSize) * kSize * 3, 0);
        job.output = bgr[level].data();
        job.outputStride = kSize * 3;
        ConvertToBgr24(job);
        screen[level].assign(static_cast<size_t>(kSize) * kSize * 2, 0);
        job.output = screen[level].data();
        ConvertToRgb565Turned(job, 2, kSize * 2, kSize);
        if (level > 0) {
            EXPECT_EQ(bgr[level], bgr[0]) << "level " << level;
            EXPECT_EQ(screen[level], screen[0]) << "level " << level;
        }
    }
    SetVectorLevel(BestVectorLevel());
}

}  // namespace
}  // namespace tarn::video
