// Windows-1252 <-> UTF-16. Bytes 0x00-0x7F and 0xA0-0xFF map to the same code points; 0x80-0x9F
// carry the typographic characters of the table below (five positions are undefined and widen to
// the C1 control of the same number, as the platform's converter does).
#include "platform/codepage.h"

#include <array>
#include <cstdint>

namespace tarn::platform {
namespace {

// Converts text between Windows-1252 bytes, UTF-16 and UTF-8, one position at a time. kHigh holds
// the UTF-16 character for each byte 0x80-0x9F: WidenAnsi indexes it and NarrowOne searches it.
// The UTF-8 pair handles surrogate pairs and turns malformed input into U+FFFD, never failing.
constexpr std::array<char16_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98-9F
};

// The five C1 controls stored in kHigh map back to their own byte (U+0081 is found at index 1,
// giving 0x81); other C1 controls such as U+0080 are not found and become '?'.
char NarrowOne(char16_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return static_cast<char>(c);
    for (size_t i = 0; i < kHigh.size(); ++i) {
        if (kHigh[i] == c)
            return static_cast<char>(0x80 + i);
    }
    return '?';
}

}  // namespace

std::u16string WidenAnsi(std::string_view bytes) {
    std::u16string out;
    out.resize(bytes.size());
    for (size_t i = 0; i < bytes.size(); ++i) {
        auto b = static_cast<uint8_t>(bytes[i]);
        // Byte 0x80 reads kHigh[0]; bytes below 0x80 and from 0xA0 up keep their value.
        out[i] = (b >= 0x80 && b < 0xA0) ? kHigh[b - 0x80] : static_cast<char16_t>(b);
    }
    return out;
}

// Each UTF-16 unit gives one byte, so a surrogate pair becomes two '?'.
std::string NarrowAnsi(std::u16string_view text) {
    std::string out;
    out.resize(text.size());
    for (size_t i = 0; i < text.size(); ++i)
        out[i] = NarrowOne(text[i]);
    return out;
}

std::string ToUtf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        uint32_t cp = text[i];
        if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] < 0xE000) {
            // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp < 0xE000) {
            cp = 0xFFFD;  // lone surrogate
        }
        // The range picks 1 to 4 bytes; the lead byte's high bits give the count and each
        // following byte carries 6 bits.
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    return out;
}

std::u16string FromUtf8(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        auto b = static_cast<uint8_t>(text[i]);
        // The defaults make a stray continuation byte or an 0xF8-0xFF lead byte one U+FFFD,
        // advancing by one.
        uint32_t cp = 0xFFFD;
        size_t len = 1;
        if (b < 0x80) {
            cp = b;
        } else if ((b & 0xE0) == 0xC0) {
            len = 2;
        } else if ((b & 0xF0) == 0xE0) {
            len = 3;
        } else if ((b & 0xF8) == 0xF0) {
            len = 4;
        }
        if (len > 1) {
            // A sequence cut off at the end replaces only its lead byte; the bytes after it then
            // decode one at a time.
            if (i + len > text.size()) {
                len = 1;
            } else {
                // The mask keeps the lead byte's payload: 0x1F for 2 bytes, 0x0F for 3, 0x07 for
                // 4.
                cp = b & (0x7F >> len);
                for (size_t k = 1; k < len; ++k) {
                    auto c = static_cast<uint8_t>(text[i + k]);
                    if ((c & 0xC0) != 0x80) {
                        cp = 0xFFFD;
                        // Only the lead byte is consumed, so the bad byte is read again as a new
                        // lead.
                        len = 1;
                        break;
                    }
                    cp = (cp << 6) | (c & 0x3F);
                }
            }
        }
        if (cp >= 0x10000 && cp <= 0x10FFFF) {
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else if (cp > 0x10FFFF || (cp >= 0xD800 && cp < 0xE000)) {
            out += u'\xFFFD';
        } else {
            out += static_cast<char16_t>(cp);
        }
        i += len;
    }
    return out;
}

}  // namespace tarn::platform
