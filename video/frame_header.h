// Frame headers of live video: units of six generations write six header layouts in front of each
// picture; NormalizeFrameHeader turns any of them into the one 39-byte FrameHeader record (the
// layout of the newest, extended version 6 header) and says where the picture begins.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace tarn::video {

inline constexpr size_t kFrameHeaderSize = 39;

// Version words for the headers that carry no "CRVN" magic.
inline constexpr uint32_t kVersionWord1 = 0x1000;
inline constexpr uint32_t kVersionWord2 = 0x2000;
inline constexpr uint32_t kVersionWord3 = 0x2010;
inline constexpr uint32_t kVersionWord5 = 0x3000;

// The normalised header: 39 bytes, little-endian fields at fixed offsets (also the wire layout of
// an extended version 6 header). The accessors read the fields the viewer interprets.
struct FrameHeader {
    std::array<uint8_t, kFrameHeaderSize> bytes;

    // All zero but magic "CRVN" and version 6.
    static FrameHeader Defaults();

    uint32_t W0() const { return Read32(0); }
    uint8_t B4() const { return bytes[4]; }
    uint8_t Version() const { return bytes[9]; }
    uint32_t W11() const { return Read32(11); }
    uint8_t Channel() const { return bytes[15]; }
    uint8_t Flags() const { return bytes[16]; }
    bool Extended() const { return (bytes[16] & 1) != 0; }
    uint32_t W17() const { return Read32(17); }
    uint32_t W21() const { return Read32(21); }
    uint32_t Geometry() const { return Read32(25); }
    uint16_t H29() const { return static_cast<uint16_t>(bytes[29] | bytes[30] << 8); }
    uint32_t L31() const { return Read32(31); }
    uint32_t W35() const { return Read32(35); }

    // The parts of `geometry`: width (bits 0-9), height (10-19), a 4-bit field (20-23), quality.
    int GeometryWidth() const { return static_cast<int>(Geometry() & 0x3FF); }
    int GeometryHeight() const { return static_cast<int>((Geometry() >> 10) & 0x3FF); }
    int GeometryNibble() const { return static_cast<int>((Geometry() >> 20) & 0xF); }
    int GeometryQuality() const { return static_cast<int>(Geometry() >> 24); }

    uint32_t Read32(size_t offset) const {
        return static_cast<uint32_t>(bytes[offset]) |
               static_cast<uint32_t>(bytes[offset + 1]) << 8 |
               static_cast<uint32_t>(bytes[offset + 2]) << 16 |
               static_cast<uint32_t>(bytes[offset + 3]) << 24;
    }

    bool operator==(const FrameHeader&) const = default;
};

// Converts the header at `header` into `record`. The version comes from byte 9 when bytes 5 to 8
// are "CRVN", else from `versionWord` (0x1000: 1; 0 or 0x2000: 2; 0x2010: 3; 0x3000: 5; any
// other: 6). `totalSize` gives L31 for versions 1 to 4 (L31 = totalSize - F, or 1/0 when it is 0).
// `headerLength`, when given, receives where the picture begins (for version 6, 10 bytes short of
// the header's end, as units of that generation place it).
//
// Only the first `available` bytes are read. Returns false, leaving `record` and `headerLength`
// untouched, when the version is outside 1 to 6 or the chosen header form does not fit in
// `available` bytes.
bool NormalizeFrameHeader(const uint8_t* header, size_t available, FrameHeader& record,
                          uint32_t totalSize, uint32_t* headerLength, uint32_t versionWord);

// The header version NormalizeFrameHeader reads the header as (any number for a magic with a
// version byte outside 1 to 6).
int FrameHeaderVersion(const uint8_t* header, size_t available, uint32_t versionWord);

}  // namespace tarn::video
