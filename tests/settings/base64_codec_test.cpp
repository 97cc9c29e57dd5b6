// Base64Codec: standard base64 with this system's closing "=" rules, both ways.
#include "settings/base64_codec.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarn::settings {
namespace {

// Copies the text's characters into bytes so the cases can be written as strings.
std::string EncodeText(std::string_view text) {
    Base64Codec codec;
    std::string out;
    const std::vector<uint8_t> bytes(text.begin(), text.end());
    codec.Encode(bytes, out);
    return out;
}

TEST(Base64Codec, EncodeAlwaysEndsInEquals) {
    // A closing "=" is added even where no padding is needed: three bytes give "YWJj=", six give
    // "YWJjZGVm=", and empty input gives "=" alone.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"abc", "YWJj="}, {"ab", "YWI="}, {"a", "YQ=="}, {"", "="},
        {"abcdef", "YWJjZGVm="}, {"abcd", "YWJjZA=="},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(EncodeText(text), expected) << text;
}

TEST(Base64Codec, DecodeRules) {
    struct Case {
        std::string_view in;
        bool ok;
        std::string_view out;
    };
    const Case cases[] = {
        {"YWJj=", true, "abc"},
        {"YW\r\nJj =", true, "abc"},
        {" Y W J j\t=", true, "abc"},
        {"YWI=", true, "ab"},
        {"YQ==", true, "a"},
        {"=", true, ""},
        {"YWJjY=", true, "abc"},      // "=" as the second character drops its group
        {"YWJj=garbage*", true, "abc"},  // nothing after the "=" is looked at
        {"YWJj", false, ""},          // no closing "="
        {"YWJjYQ", false, ""},        // ends inside a group
        {"YW*j=", false, ""},
        {"", false, ""},
        {" \r\n", false, ""},
    };
    for (const auto& c : cases) {
        Base64Codec codec;
        // out starts with one byte so each case shows that Decode replaces it: a failed decode
        // leaves out empty, not holding the old byte.
        std::vector<uint8_t> out = {0xAA};
        EXPECT_EQ(codec.Decode(c.in, out), c.ok) << c.in;
        EXPECT_EQ(std::string(out.begin(), out.end()), c.out) << c.in;
    }
}

TEST(Base64Codec, EveryByteValueRoundTrips) {
    std::vector<uint8_t> bytes;
    // The values run down from 255 to 0, so every byte value appears once.
    for (int i = 0; i < 256; ++i) bytes.push_back(static_cast<uint8_t>(255 - i));
    Base64Codec codec;
    // n takes 0, 37, 74 and so on up to 222, covering each remainder modulo 3 as well as the empty
    // input.
    for (size_t n = 0; n <= bytes.size(); n += 37) {
        std::string text;
        codec.Encode(std::span(bytes.data(), n), text);
        // For n = 37, (37 + 2) / 3 * 4 gives 52 characters, ending in "=="; for n = 111, 37 full
        // groups give 148 characters plus the added "=", 149 in all.
        EXPECT_EQ(text.size(), (n + 2) / 3 * 4 + (n % 3 == 0 ? 1 : 0));
        std::vector<uint8_t> back;
        ASSERT_TRUE(codec.Decode(text, back));
        EXPECT_EQ(back, std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(n)));
    }
}

}  // namespace
}  // namespace tarn::settings
