// Header normaliser: one converter per header generation, each reading its own layout and storing
// into the 39-byte record; all reads are bounded by the bytes the caller has.
#include "video/frame_header.h"

#include <cstring>

namespace tarn::video {

namespace {

// The magic that is compared at bytes 5 to 8 of an incoming header. Defaults writes it at the same
// place in every record.
constexpr uint8_t kMagic[4] = {'C', 'R', 'V', 'N'};

uint16_t Get16(const uint8_t* p) {
    // This is a little-endian 16-bit read. Every call site reads only after the chosen header form
    // has been checked to fit within `available` bytes.
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

uint32_t Get32(const uint8_t* p) {
    // Each byte is widened to 32 bits before it is shifted, so `p[3] << 24` stays within unsigned
    // arithmetic instead of shifting into the sign bit of an int.
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

void Put16(FrameHeader& r, size_t offset, uint16_t v) {
    // The record is little-endian like the headers. Every offset used comes from the enum below
    // and lies within the 39-byte record.
    r.bytes[offset] = static_cast<uint8_t>(v);
    r.bytes[offset + 1] = static_cast<uint8_t>(v >> 8);
}

void Put32(FrameHeader& r, size_t offset, uint32_t v) {
    // The low byte goes first, so `v = 0x11223344` stores 44 33 22 11.
    for (size_t i = 0; i < 4; ++i) r.bytes[offset + i] = static_cast<uint8_t>(v >> (8 * i));
}

// Offsets in the record.
enum : size_t {
    kW0 = 0,
    kB4 = 4,
    kVersion = 9,
    kW11 = 11,
    kChannel = 15,
    kFlags = 16,
    kW17 = 17,
    kW21 = 21,
    kGeometry = 25,
    kH29 = 29,
    kL31 = 31,
    // kW35 + 4 = 39, so the last field ends exactly at kFrameHeaderSize.
    kW35 = 35
};

// In generations 1 to 3 a channel of 127 means "no channel" (255). Generation 1 gives the
// channel the whole byte; 2 and 3 only 7 bits, beside their extended flag.
uint8_t ByteChannel(uint8_t raw) {
    // For example, 127 becomes 255 and 5 stays 5. Every other value, including 255 itself, passes
    // unchanged.
    return raw == 127 ? 255 : raw;
}
uint8_t SevenBitChannel(uint8_t raw) {
    // Bit 7 is cleared because generations 2 and 3 keep the extended flag there. So 0xFF becomes
    // 127 and then 255, and 0x85 becomes 5.
    return ByteChannel(raw & 0x7F);
}

// Generations 1 to 4 send a subtrahend instead of the length field.
uint32_t LengthFromSubtrahend(uint32_t totalSize, uint32_t f) {
    // For example, totalSize 5000 and f 20 give 4980. With totalSize 0, which is what the frame
    // path passes, only whether f is nonzero survives.
    if (totalSize != 0) return totalSize - f;
    return f != 0 ? 1 : 0;
}

int ChooseVersion(const uint8_t* h, size_t available, uint32_t versionWord) {
    // The magic test needs 10 bytes so that the version byte h[9] can be read. That byte is
    // returned unchanged (0 to 255), and NormalizeFrameHeader rejects anything outside 1 to 6.
    if (available >= 10 && std::memcmp(h + 5, kMagic, 4) == 0) return h[9];
    switch (versionWord) {
        case kVersionWord1:
            return 1;
        case 0:
        case kVersionWord2:
            return 2;
        case kVersionWord3:
            return 3;
        case kVersionWord5:
            return 5;
        default:
            // Any unrecognised word, not just a specific one, is read as version 6.
            return 6;
    }
}

}  // namespace

int FrameHeaderVersion(const uint8_t* header, size_t available, uint32_t versionWord) {
    return ChooseVersion(header, available, versionWord);
}

FrameHeader FrameHeader::Defaults() {
    // Value-initialised to all zeros. Fields that a shorter header form does not carry, such as
    // W21 and Geometry of a non-extended header, therefore read as 0.
    FrameHeader h{};
    std::memcpy(h.bytes.data() + 5, kMagic, 4);
    // Generations 1 and 2 never write kVersion, so their records read as version 6.
    h.bytes[kVersion] = 6;
    return h;
}

bool NormalizeFrameHeader(const uint8_t* h, size_t available, FrameHeader& record,
                          uint32_t totalSize, uint32_t* headerLength, uint32_t versionWord) {
    const int version = ChooseVersion(h, available, versionWord);
    // The conversion works on a local copy and assigns `record` only at the end. Every `return
    // false` therefore leaves the caller's record and `headerLength` untouched.
    FrameHeader r = FrameHeader::Defaults();
    size_t formSize = 0;  // bytes the chosen form occupies and is read from
    uint32_t length = 0;  // where the picture begins

    switch (version) {
        case 1: {
            // Version 1 has one fixed form, and its picture starts right after the 20 header
            // bytes.
            formSize = length = 20;
            if (available < formSize) return false;
            Put32(r, kW0, Get32(h));
            r.bytes[kB4] = h[4];
            Put32(r, kW11, Get16(h + 5));
            Put16(r, kH29, Get16(h + 7));
            Put32(r, kL31, LengthFromSubtrahend(totalSize, Get16(h + 9)));
            Put32(r, kW21, Get32(h + 11));
            r.bytes[kChannel] = ByteChannel(h[15]);
            Put32(r, kW17, Get16(h + 16));
            // Only bit 0 is kept, which is the bit Extended() reads. Generation 1 therefore leaves
            // no other flag bits in the record.
            r.bytes[kFlags] = h[18] & 1;
            // No picture size in this generation: always 640 x 496, with the sent quality.
            Put32(r, kGeometry, 640u | 496u << 10 | static_cast<uint32_t>(h[19]) << 24);
            break;
        }
        case 2: {
            // Byte 7 carries the extended flag, so it must be readable before the form size (22 or
            // 14) is known.
            if (available < 8) return false;
            const bool extended = (h[7] & 0x80) != 0;
            formSize = length = extended ? 22 : 14;
            if (available < formSize) return false;
            Put32(r, kW0, Get32(h));
            r.bytes[kB4] = h[4];
            Put32(r, kW11, Get16(h + 5));
            r.bytes[kChannel] = SevenBitChannel(h[7]);
            // Flags holds only 0 or 1 here, since the flag bit is shared with the channel byte.
            r.bytes[kFlags] = extended ? 1 : 0;
            Put32(r, kW17, Get16(h + 8));
            Put16(r, kH29, Get16(h + 10));
            Put32(r, kL31, LengthFromSubtrahend(totalSize, Get16(h + 12)));
            if (extended) {
                Put32(r, kW21, Get32(h + 14));
                Put32(r, kGeometry, Get32(h + 18));
            }
            break;
        }
        case 3: {
            // The flag sits in byte 14, so 15 bytes must be readable before the form size (33 or
            // 25) is chosen.
            if (available < 15) return false;
            const bool extended = (h[14] & 0x80) != 0;
            formSize = length = extended ? 33 : 25;
            if (available < formSize) return false;
            Put32(r, kW0, Get32(h));
            r.bytes[kB4] = h[4];
            // Byte 9 is copied whatever it holds, including when the version came from the version
            // word rather than the magic.
            r.bytes[kVersion] = h[9];
            Put32(r, kW11, Get32(h + 10));
            r.bytes[kChannel] = SevenBitChannel(h[14]);
            r.bytes[kFlags] = extended ? 1 : 0;
            Put32(r, kW17, Get16(h + 15));
            Put16(r, kH29, Get16(h + 17));
            Put32(r, kL31, LengthFromSubtrahend(totalSize, Get16(h + 19)));
            Put32(r, kW35, Get32(h + 21));
            if (extended) {
                Put32(r, kW21, Get32(h + 25));
                Put32(r, kGeometry, Get32(h + 29));
            }
            break;
        }
        case 4:
        case 5:
        case 6: {
            // Flags byte 16 must be readable. Its bit 0 selects a 39-byte or 31-byte form.
            if (available < 17) return false;
            const bool extended = (h[16] & 1) != 0;
            formSize = extended ? 39 : 31;
            // The picture of a version 6 frame begins 10 bytes before the header's end.
            length = static_cast<uint32_t>(version == 6 ? formSize - 10 : formSize);
            // Worked through: extended version 6 gives 39 bytes read and a picture start of 29,
            // non-extended gives 31 and 21, and versions 4 and 5 give 39 or 31 for both.
            if (available < formSize) return false;
            if (version == 6 && extended) {
                // The extended version 6 header is the record itself.
                std::memcpy(r.bytes.data(), h, kFrameHeaderSize);
                break;
            }
            Put32(r, kW0, Get32(h));
            r.bytes[kB4] = h[4];
            r.bytes[kVersion] = h[9];
            Put32(r, kW11, Get32(h + 11));
            // Channel and flags are taken whole here, so Flags() may carry bits beyond the
            // extended bit.
            r.bytes[kChannel] = h[15];
            r.bytes[kFlags] = h[16];
            Put32(r, kW17, Get32(h + 17));
            Put16(r, kH29, Get16(h + 21));
            Put32(r, kL31,
                  version == 4 ? LengthFromSubtrahend(totalSize, Get32(h + 23)) : Get32(h + 23));
            Put32(r, kW35, Get32(h + 27));
            if (extended) {
                Put32(r, kW21, Get32(h + 31));
                Put32(r, kGeometry, Get32(h + 35));
            }
            break;
        }
        default:
            return false;
    }
    record = r;
    // The picture start is optional output and is written only on success.
    if (headerLength != nullptr) *headerLength = length;
    return true;
}

}  // namespace tarn::video
