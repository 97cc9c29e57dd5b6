// Deterministic synthetic pictures for the decoder tests and benchmarks.
#include "tests/video/test_pictures.h"

#include <cstddef>

namespace tarn::video::test {

namespace {

// A linear congruential generator; Next returns the top byte of the state, whose bits vary more
// than the low ones, and one seed always yields the same byte sequence.
struct Random {
    uint32_t state;
    uint8_t Next() {
        state = state * 1664525u + 1013904223u;
        return static_cast<uint8_t>(state >> 24);
    }
};

}  // namespace

// One generator is shared by all pixels in row order, so a pixel's value depends on how many draws
// came before: Camera's noise patch differs from Scene's because Camera also draws three values
// for every pixel.
std::vector<uint8_t> MakePicture(PictureKind kind, int width, int height, uint32_t seed) {
    // The size_t cast keeps width x height x 3 from overflowing int for large pictures.
    std::vector<uint8_t> rgb(static_cast<std::size_t>(width) * height * 3);
    Random rnd{seed};
    static const uint8_t kBars[7][3] = {{255, 255, 255}, {255, 255, 0}, {0, 255, 255}, {0, 255, 0},
                                        {255, 0, 255},   {255, 0, 0},   {0, 0, 255}};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uint8_t* p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
            switch (kind) {
                case PictureKind::Noise:
                    p[0] = rnd.Next();
                    p[1] = rnd.Next();
                    p[2] = rnd.Next();
                    break;
                case PictureKind::HardEdges: {
                    // Top third: a white 4 x 4 corner in every black 8 x 8 block; middle: random
                    // black and white 2 x 2 cells; bottom: stripes, checkers and 1-pixel lines.
                    // The first two make libjpeg-turbo's 16-bit SIMD fast IDCT wrap, where its C
                    // path (and ours) do not.
                    bool white;
                    if (y < height / 3) {
                        // Each 8 x 8 block is white in its top-left 4 x 4 quarter and black
                        // elsewhere.
                        white = (x & 7) < 4 && (y & 7) < 4;
                    } else if (y < height * 2 / 3) {
                        // A hash of the 2 x 2 cell's coordinates, with bit 15 deciding its colour;
                        // it does not use the generator, so this band is the same for every seed.
                        uint32_t h = (x / 2) * 73856093u ^ (y / 2) * 19349663u;
                        h ^= h >> 13;
                        h *= 0x5bd1e995u;
                        white = ((h >> 15) & 1) != 0;
                    } else {
                        const bool stripe = ((x / 3) & 1) != 0;
                        const bool checker = (((x / 8) ^ (y / 8)) & 1) != 0;
                        const bool line = x % 17 == 0 || y % 13 == 0;
                        // Left half: stripes 3 pixels wide; right half: 8 x 8 checkers; a line,
                        // every 17th column or 13th row, inverts whichever pattern lies under it.
                        white = (x < width / 2 ? stripe : checker) ^ line;
                    }
                    p[0] = p[1] = p[2] = white ? 255 : 0;
                    break;
                }
                case PictureKind::Scene:
                case PictureKind::Camera: {
                    // Gradient background.
                    p[0] = static_cast<uint8_t>(x * 255 / width);
                    p[1] = static_cast<uint8_t>(y * 255 / height);
                    p[2] = static_cast<uint8_t>(255 - (x + y) * 255 / (width + height));
                    // Saturated colour bars across the top quarter.
                    if (y < height / 4) {
                        // x < width keeps bar in 0..6: for width 214, x = 213 gives 1491 / 214 =
                        // 6.
                        const int bar = x * 7 / width;
                        p[0] = kBars[bar][0];
                        p[1] = kBars[bar][1];
                        p[2] = kBars[bar][2];
                    }
                    // A disc.
                    const int dx = x - width / 2, dy = y - height / 2;
                    // The radius is height / 5, 32 pixels for a height of 160, around the
                    // picture's centre.
                    if (dx * dx + dy * dy < (height / 5) * (height / 5)) {
                        p[0] = 220;
                        p[1] = 40;
                        p[2] = 30;
                    }
                    // A black-and-white checkerboard block, bottom left.
                    if (y >= height * 3 / 4 && x < width / 4) {
                        const bool white = (((x / 2) ^ (y / 2)) & 1) != 0;
                        p[0] = p[1] = p[2] = white ? 255 : 0;
                    }
                    // Noise, bottom right.
                    if (y >= height * 3 / 4 && x >= width * 3 / 4) {
                        p[0] = rnd.Next();
                        p[1] = rnd.Next();
                        p[2] = rnd.Next();
                    }
                    if (kind == PictureKind::Camera) {
                        for (int i = 0; i < 3; ++i) {
                            // Adds an offset from -8 to 7 and clamps: a sample of 3 with offset -8
                            // becomes 0.
                            const int v = p[i] + (rnd.Next() & 15) - 8;
                            p[i] = static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
                        }
                    }
                    break;
                }
            }
        }
    }
    return rgb;
}

}  // namespace tarn::video::test
