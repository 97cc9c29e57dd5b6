// Fuzz target comparing the decoder's vector paths with the plain one: any data, taken as a key or
// a partial picture at any quality and either picture size, must give the plain path's planes on
// every path (the vector paths keep terms in 16 bits where a block provably fits, so a block that
// slips past that check shows here as a difference). Input: quality, flags (bit 0 key picture,
// bit 1 the large size), then the picture data.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "video/frame_decoder.h"
#include "video/vector_paths.h"

using namespace tarn::video;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2)
        return 0;
    const int quality = data[0];
    const bool key = (data[1] & 1) != 0;
    const bool large = (data[1] & 2) != 0;
    const int width = large ? 320 : 214;
    const int height = large ? 240 : 160;

    const int best = static_cast<int>(BestVectorLevel());
    FrameDecoder decoders[3];
    for (int level = 0; level <= best; ++level) {
        SetVectorLevel(static_cast<VectorLevel>(level));
        if (!decoders[level].Configure(width, height, quality))
            return 0;
        decoders[level].Decode(key, quality, FrameDecoder::kMode, data + 2, size - 2);
    }
    SetVectorLevel(BestVectorLevel());
    for (int level = 1; level <= best; ++level) {
        if (std::memcmp(decoders[level].Planes(), decoders[0].Planes(), decoders[0].PlaneBytes()) !=
            0) {
            std::fprintf(stderr, "vector level %d differs from the plain path\n", level);
            std::abort();
        }
    }
    return 0;
}
