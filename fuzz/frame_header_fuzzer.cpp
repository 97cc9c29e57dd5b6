// Fuzz target for the frame header normaliser: any bytes, any version word and total size.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "video/frame_header.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tarn::video;
    if (size < 8) return 0;
    uint32_t versionWord, totalSize;
    std::memcpy(&versionWord, data, 4);
    std::memcpy(&totalSize, data + 4, 4);
    const std::vector<uint8_t> header(data + 8, data + size);  // exact size: overreads show
    FrameHeader record = FrameHeader::Defaults();
    uint32_t length = 0;
    if (NormalizeFrameHeader(header.data(), header.size(), record, totalSize, &length,
                             versionWord)) {
        // The picture begins inside what was read.
        if (length > header.size() || length > kFrameHeaderSize) __builtin_trap();
    }
    return 0;
}
