// Base64Codec: base64 with the standard alphabet and no line breaks, and one rule of this system:
// the text always ends in "=". A whole number of 3-byte groups (none included) gets one closing
// "=", and decoding succeeds only when it meets an "=" before the input ends.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarn::settings {

class Base64Codec {
public:
    Base64Codec() = default;
    // Fills the decoding table; called by Decode the first time it is needed.
    virtual void BuildDecodeTable();
    virtual ~Base64Codec();

    // Decodes `in`, skipping tab, LF, CR and blank. True when an "=" closed the text; false on
    // empty input, on a character outside the alphabet (output emptied) or when the input ends
    // before an "=" (output emptied as well).
    virtual bool Decode(std::string_view in, std::vector<uint8_t>& out);
    // Replaces `out` with the base64 text of `in`.
    virtual void Encode(std::span<const uint8_t> in, std::string& out);

private:
    static constexpr uint8_t kInvalid = 0xFF;
    static constexpr uint8_t kSkip = 0xFE;
    uint8_t decode_[256] = {};
    bool tableReady_ = false;
};

}  // namespace tarn::settings
