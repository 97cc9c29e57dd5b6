// Synthetic test pictures with the structure that exercises a picture coder: smooth gradients,
// saturated colour bars, hard black-and-white edges, a disc, and noise.
#pragma once

#include <cstdint>
#include <vector>

namespace tarn::video::test {

enum class PictureKind {
    Scene,      // gradient background, colour bars, disc, checkerboard and a noise patch
    Noise,      // independent random RGB samples
    HardEdges,  // black-and-white stripes and checkers, one-pixel lines
    Camera,     // the scene with sensor-like noise of a few levels over all of it
};

// width x height RGB pixels (3 bytes, red first), the same for the same arguments.
std::vector<uint8_t> MakePicture(PictureKind kind, int width, int height, uint32_t seed = 1);

}  // namespace tarn::video::test
