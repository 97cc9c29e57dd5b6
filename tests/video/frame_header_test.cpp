// The header normaliser: one table of header byte strings with the record they give, and the
// layouts of all six versions written by the simulator and read back.
#include "video/frame_header.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "tools/unitsim/encoder.h"

namespace tarn::video {
namespace {

// "00 01 ..." -> bytes; "CRVN" inside quotes is not supported, so the magic is 43 52 56 4E.
std::vector<uint8_t> FromHex(const std::string& text) {
    std::vector<uint8_t> out;
    for (size_t i = 0; i + 1 < text.size();) {
        if (text[i] == ' ') {
            ++i;
            continue;
        }
        out.push_back(static_cast<uint8_t>(std::stoi(text.substr(i, 2), nullptr, 16)));
        i += 2;
    }
    return out;
}

std::vector<uint8_t> Padded(std::vector<uint8_t> bytes, size_t size) {
    bytes.resize(std::max(bytes.size(), size), 0);
    return bytes;
}

TEST(FrameHeader, TableOfCases) {
    struct Case {
        const char* name;
        std::string hex;  // the header's first bytes; zeros follow up to `available`
        size_t available;
        uint32_t totalSize;
        uint32_t versionWord;
        bool converted;
        uint32_t length;
        uint8_t channel;
        bool extended;
        uint32_t geometry;
        uint32_t l31;
    };
    const uint32_t g214 = 214 | 160 << 10 | 70u << 24;
    const Case cases[] = {
        {"magic with version 2 wins over the version word; bytes 5-8 are also W11, channel, W17",
         "00000000 00 43 52 56 4E 02", 14, 0, 0x2010, true, 14, 0x56 & 0x7F, false, 0, 0},
        {"version 2, byte 7 = FF: channel 255, extended, 22 bytes",
         "00000000 00 0000 FF 0000 0000 0000 00000000"
         "D6800246",
         22, 0, 0x2000, true, 22, 255, true, g214, 0},
        {"version 3, byte 14 = 7F: channel 255, plain, 25 bytes",
         "00000000 00 00000000 00 00000000 7F", 25, 0, 0x2010, true, 25, 255, false, 0, 0},
        {"version 1, byte 18 = 01, byte 19 = 70: 640 x 496 at 70, extended",
         "00000000 00 0000 0000 0000 00000000 03 0000 01 46", 20, 0, 0x1000, true, 20, 3, true,
         640 | 496 << 10 | 70u << 24, 0},
        {"version 1, byte 18 = 00: same geometry, not extended",
         "00000000 00 0000 0000 0000 00000000 03 0000 00 46", 20, 0, 0x1000, true, 20, 3, false,
         640 | 496 << 10 | 70u << 24, 0},
        {"S = 0, F = 5 gives L31 = 1", "00000000 00 0000 05 0000 0000 0500", 14, 0, 0, true, 14, 5,
         false, 0, 1},
        {"S = 0, F = 0 gives L31 = 0", "00000000 00 0000 05 0000 0000 0000", 14, 0, 0, true, 14, 5,
         false, 0, 0},
        {"S = 1000, F = 5 gives 995", "00000000 00 0000 05 0000 0000 0500", 14, 1000, 0, true, 14,
         5, false, 0, 995},
        {"an unknown version word selects version 6 (plain: picture at 21)",
         "00000000 00 00000000 00 00 00000000 09 00", 31, 0, 0x1234, true, 21, 9, false, 0, 0},
        {"version 4 with the magic: whole flags byte, 32-bit subtrahend",
         "00000000 00 43 52 56 4E 04 00 00000000 7F 03 00000000 0000 0A000000 00000000 00000000"
         "D6800246",
         39, 100, 0x2010, true, 39, 127, true, g214, 90},
        {"version 5 with the magic carries L31 itself",
         "00000000 00 43 52 56 4E 05 00 00000000 02 00 00000000 0000 0A000000", 31, 100, 0x2010,
         true, 31, 2, false, 0, 10},
        {"version 6 extended: picture at 29",
         "00000000 00 43 52 56 4E 06 00 00000000 02 01 00000000 00000000 D6800246", 39, 0, 0x2010,
         true, 29, 2, true, g214, 0},
        {"magic with version 7: not converted", "00000000 00 43 52 56 4E 07", 39, 0, 0x2010, false,
         0, 0, false, 0, 0},
        {"magic with version 0: not converted", "00000000 00 43 52 56 4E 00", 39, 0, 0x2010, false,
         0, 0, false, 0, 0},
        {"version 3 extended form longer than the payload: not converted",
         "00000000 00 00000000 00 00000000 80", 32, 0, 0x2010, false, 0, 0, false, 0, 0},
        {"version 6 extended needs all 39 bytes though the picture starts at 29",
         "00000000 00 43 52 56 4E 06 00 00000000 02 01", 38, 0, 0x2010, false, 0, 0, false, 0, 0},
        {"too short to hold the extended flag", "00000000 00", 5, 0, 0x2010, false, 0, 0, false, 0,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto bytes = Padded(FromHex(c.hex), c.available);
        ASSERT_LE(FromHex(c.hex).size(), c.available);
        FrameHeader record = FrameHeader::Defaults();
        record.bytes[0] = 0xAB;  // shows whether the record was touched
        uint32_t length = 12345;
        const bool ok = NormalizeFrameHeader(bytes.data(), c.available, record, c.totalSize,
                                             &length, c.versionWord);
        ASSERT_EQ(ok, c.converted);
        if (!ok) {
            EXPECT_EQ(record.bytes[0], 0xAB);
            EXPECT_EQ(length, 12345u);
            continue;
        }
        EXPECT_EQ(length, c.length);
        EXPECT_EQ(record.Channel(), c.channel);
        EXPECT_EQ(record.Extended(), c.extended);
        EXPECT_EQ(record.Geometry(), c.geometry);
        EXPECT_EQ(record.L31(), c.l31);
        EXPECT_EQ(0, std::memcmp(record.bytes.data() + 5, "CRVN", 4));
    }
}

TEST(FrameHeader, ExtendedVersion6ComesBackUnchanged) {
    std::vector<uint8_t> bytes(39);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 1);
    std::memcpy(bytes.data() + 5, "CRVN", 4);
    bytes[9] = 6;
    bytes[16] = 0xF1;
    FrameHeader record = FrameHeader::Defaults();
    ASSERT_TRUE(NormalizeFrameHeader(bytes.data(), 39, record, 0, nullptr, 0x2010));
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), record.bytes.begin()));
}

// Every layout written by the simulator reads back into the fields it carries.
TEST(FrameHeader, AllSixLayoutsRoundTrip) {
    for (int version = 1; version <= 6; ++version) {
        for (bool extended : {false, true}) {
            if (version == 1 && !extended) continue;  // version 1 has one form; covered above
            SCOPED_TRACE(::testing::Message() << "version " << version << " extended " << extended);
            FrameHeader fields = unitsim::MakeHeaderFields(extended, 320, 240, 85, 3);
            for (size_t i : {0, 1, 2, 3, 17, 18}) fields.bytes[i] = static_cast<uint8_t>(i + 0x10);
            const auto bytes = unitsim::WriteFrameHeader(version, fields);
            // Versions 1 and 2 carry no magic: the frame path's version word cannot select them.
            const uint32_t word = version == 1   ? kVersionWord1
                                  : version == 2 ? kVersionWord2
                                                 : kVersionWord3;
            FrameHeader record = FrameHeader::Defaults();
            uint32_t length = 0;
            ASSERT_TRUE(NormalizeFrameHeader(bytes.data(), bytes.size(), record, 0, &length, word));
            EXPECT_EQ(length, version == 6 ? bytes.size() - 10 : bytes.size());
            EXPECT_EQ(record.W0(), fields.W0());
            EXPECT_EQ(record.Channel(), 3);
            EXPECT_EQ(record.Extended(), extended);
            EXPECT_EQ(record.W17() & 0xFFFF, fields.W17() & 0xFFFF);
            if (version == 1) {
                EXPECT_EQ(record.GeometryQuality(), 85);
                EXPECT_EQ(record.GeometryWidth(), 640);
            } else if (extended) {
                EXPECT_EQ(record.Geometry(), fields.Geometry());
            }
        }
    }
}

}  // namespace
}  // namespace tarn::video
