// Base64Codec: encoding with the closing "=" and decoding that requires it.
#include "settings/base64_codec.h"

namespace tarn::settings {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

}  // namespace

Base64Codec::~Base64Codec() = default;

void Base64Codec::BuildDecodeTable() {
    for (uint8_t& entry : decode_) entry = kInvalid;
    // Maps each alphabet character to its 6-bit value, for example 'A' to 0 and '/' to 63. Every
    // other byte stays kInvalid.
    for (uint8_t i = 0; i < 64; ++i) decode_[static_cast<uint8_t>(kAlphabet[i])] = i;
    // Whitespace is marked to be skipped, so text broken into lines still decodes.
    for (uint8_t c : {'\t', '\n', '\r', ' '}) decode_[c] = kSkip;
    tableReady_ = true;
}

void Base64Codec::Encode(std::span<const uint8_t> in, std::string& out) {
    out.clear();
    // Reserves four characters per started 3-byte group plus the closing "=". For example, 5 bytes
    // give 2 groups, so 8 + 1 = 9.
    out.reserve((in.size() + 2) / 3 * 4 + 1);
    size_t i = 0;
    for (; i + 3 <= in.size(); i += 3) {
        // Three bytes make a 24-bit group, which is read as four 6-bit indices from the high end
        // down.
        const uint32_t group = uint32_t{in[i]} << 16 | uint32_t{in[i + 1]} << 8 | in[i + 2];
        out += kAlphabet[group >> 18];
        out += kAlphabet[(group >> 12) & 63];
        out += kAlphabet[(group >> 6) & 63];
        out += kAlphabet[group & 63];
    }
    const size_t left = in.size() - i;
    if (left == 0) {
        out += '=';  // the closing "=" of a whole number of groups
    } else if (left == 1) {
        // One leftover byte fills the first index and the top two bits of the second. For example,
        // 0xFF gives 63 and 48, which encodes as "/w==".
        const uint32_t group = uint32_t{in[i]} << 16;
        out += kAlphabet[group >> 18];
        out += kAlphabet[(group >> 12) & 63];
        out += "==";
    } else {
        const uint32_t group = uint32_t{in[i]} << 16 | uint32_t{in[i + 1]} << 8;
        out += kAlphabet[group >> 18];
        out += kAlphabet[(group >> 12) & 63];
        out += kAlphabet[(group >> 6) & 63];
        out += '=';
    }
}

bool Base64Codec::Decode(std::string_view in, std::vector<uint8_t>& out) {
    out.clear();
    if (in.empty()) return false;
    // The table is built on the first decode only, because tableReady_ stays set afterwards.
    if (!tableReady_) BuildDecodeTable();
    out.reserve(in.size() / 4 * 3 + 3);
    uint8_t group[4];
    int filled = 0;
    for (char ch : in) {
        if (ch == '=') {
            // "=" ends the text: as the 3rd character it keeps one byte, as the 4th two; as
            // the 1st or 2nd the group is dropped.
            if (filled >= 2) out.push_back(static_cast<uint8_t>(group[0] << 2 | group[1] >> 4));
            if (filled == 3) out.push_back(static_cast<uint8_t>(group[1] << 4 | group[2] >> 2));
            return true;
        }
        const uint8_t value = decode_[static_cast<uint8_t>(ch)];
        if (value == kSkip) continue;
        if (value == kInvalid) {
            out.clear();
            return false;
        }
        // Four 6-bit values hold exactly three bytes, so a full group is written out and filled
        // starts again at 0.
        group[filled++] = value;
        if (filled == 4) {
            out.push_back(static_cast<uint8_t>(group[0] << 2 | group[1] >> 4));
            out.push_back(static_cast<uint8_t>(group[1] << 4 | group[2] >> 2));
            out.push_back(static_cast<uint8_t>(group[2] << 6 | group[3]));
            filled = 0;
        }
    }
    out.clear();  // no closing "="
    return false;
}

}  // namespace tarn::settings
