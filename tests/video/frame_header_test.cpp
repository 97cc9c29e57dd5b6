// The header normaliser: one table of header byte strings with the record they give, one table
// of whole records for each version and form, and the layouts of all six versions written by the
// simulator and read back.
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
            // Versions 2 and 3 hold the channel in 7 bits, the others in the whole byte.
            const uint8_t channel = version == 2 || version == 3 ? 3 : 133;
            FrameHeader fields = unitsim::MakeHeaderFields(extended, 320, 240, 85, channel);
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
            EXPECT_EQ(record.Channel(), channel);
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

// Every field of every layout lands at its place in the record: each header byte is distinct
// (0xA0 + its offset, apart from the magic, version and extended bits), so a field read from the
// wrong offset, at the wrong width or masked shows as a wrong record byte. The records are
// worked out from the layouts by hand, not by our header writer, which could share a mistake.
TEST(FrameHeader, EveryFieldOfEveryLayoutLandsAtItsPlace) {
    struct Case {
        const char* name;
        uint32_t versionWord;
        uint32_t length;
        const char* header;
        const char* record;
    };
    // Versions 1 to 4 carry a subtrahend F; with this total size, L31 = S - F.
    constexpr uint32_t kTotalSize = 0x10000000;
    // Records by field: W0 B4 magic version reserved W11 channel flags, then W17 W21 geometry
    // H29 L31 W35.
    const Case cases[] = {
        {"version 1", 0x1000, 20,
         "A0A1A2A3A4A5A6A7A8A9AAABACADAEAFB0B1B2B3",
         "A0A1A2A3 A4 4352564E 06 00 A5A60000 AF 00 "
         "B0B10000 ABACADAE 80C207B3 A7A8 5755FF0F 00000000"},
        {"version 2 plain", 0x2000, 14,
         "A0A1A2A3A4A5A627A8A9AAABACAD",
         "A0A1A2A3 A4 4352564E 06 00 A5A60000 27 00 "
         "A8A90000 00000000 00000000 AAAB 5452FF0F 00000000"},
        {"version 2 extended", 0x2000, 22,
         "A0A1A2A3A4A5A6A7A8A9AAABACADAEAFB0B1B2B3B4B5",
         "A0A1A2A3 A4 4352564E 06 00 A5A60000 27 01 "
         "A8A90000 AEAFB0B1 B2B3B4B5 AAAB 5452FF0F 00000000"},
        {"version 3 plain", 0x2010, 25,
         "A0A1A2A3A4A5A6A7A8A9AAABACAD2EAFB0B1B2B3B4B5B6B7B8",
         "A0A1A2A3 A4 4352564E A9 00 AAABACAD 2E 00 "
         "AFB00000 00000000 00000000 B1B2 4D4BFF0F B5B6B7B8"},
        {"version 3 extended", 0x2010, 33,
         "A0A1A2A3A4A5A6A7A8A9AAABACADAEAFB0B1B2B3B4B5B6B7B8B9BABBBCBDBEBFC0",
         "A0A1A2A3 A4 4352564E A9 00 AAABACAD 2E 01 "
         "AFB00000 B9BABBBC BDBEBFC0 B1B2 4D4BFF0F B5B6B7B8"},
        {"version 4 plain", 0x2010, 31,
         "A0A1A2A3A44352564E04AAABACADAEAFB0B1B2B3B4B5B6B7B8B9BABBBCBDBE",
         "A0A1A2A3 A4 4352564E 04 00 ABACADAE AF B0 "
         "B1B2B3B4 00000000 00000000 B5B6 49474655 BBBCBDBE"},
        {"version 4 extended", 0x2010, 39,
         "A0A1A2A3A44352564E04AAABACADAEAFB1B1B2B3B4B5B6B7B8B9BABBBCBDBEBFC0C1C2C3C4C5C6",
         "A0A1A2A3 A4 4352564E 04 00 ABACADAE AF B1 "
         "B1B2B3B4 BFC0C1C2 C3C4C5C6 B5B6 49474655 BBBCBDBE"},
        {"version 5 plain", 0x2010, 31,
         "A0A1A2A3A44352564E05AAABACADAEAFB0B1B2B3B4B5B6B7B8B9BABBBCBDBE",
         "A0A1A2A3 A4 4352564E 05 00 ABACADAE AF B0 "
         "B1B2B3B4 00000000 00000000 B5B6 B7B8B9BA BBBCBDBE"},
        {"version 5 extended", 0x2010, 39,
         "A0A1A2A3A44352564E05AAABACADAEAFB1B1B2B3B4B5B6B7B8B9BABBBCBDBEBFC0C1C2C3C4C5C6",
         "A0A1A2A3 A4 4352564E 05 00 ABACADAE AF B1 "
         "B1B2B3B4 BFC0C1C2 C3C4C5C6 B5B6 B7B8B9BA BBBCBDBE"},
        {"version 6 plain", 0x2010, 21,
         "A0A1A2A3A44352564E06AAABACADAEAFB0B1B2B3B4B5B6B7B8B9BABBBCBDBE",
         "A0A1A2A3 A4 4352564E 06 00 ABACADAE AF B0 "
         "B1B2B3B4 00000000 00000000 B5B6 B7B8B9BA BBBCBDBE"},
        {"version 6 extended", 0x2010, 29,
         "A0A1A2A3A44352564E06AAABACADAEAFB1B1B2B3B4B5B6B7B8B9BABBBCBDBEBFC0C1C2C3C4C5C6",
         "A0A1A2A3 A4 4352564E 06 AA ABACADAE AF B1 "
         "B1B2B3B4 B5B6B7B8 B9BABBBC BDBE BFC0C1C2 C3C4C5C6"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto header = FromHex(c.header);
        const auto expected = FromHex(c.record);
        ASSERT_EQ(expected.size(), kFrameHeaderSize);
        FrameHeader record = FrameHeader::Defaults();
        uint32_t length = 0;
        ASSERT_TRUE(NormalizeFrameHeader(header.data(), header.size(), record, kTotalSize, &length,
                                         c.versionWord));
        EXPECT_EQ(length, c.length);
        EXPECT_EQ(std::vector<uint8_t>(record.bytes.begin(), record.bytes.end()), expected);
    }
}

}  // namespace
}  // namespace tarn::video
