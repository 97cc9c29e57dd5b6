// Any text as a protected password, as a password, and as base64. RevealPassword never crashes
// or reads past what it decoded; whatever it reveals, and any password the settings can hold
// (Windows-1252, no zero character, at most 99 characters), protects to a text that reveals the
// same password; whatever decodes encodes to a text that decodes to the same bytes.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/codepage.h"
#include "settings/base64_codec.h"
#include "settings/credential_protector.h"
#include "settings/entry_checks.h"

using namespace tarn::settings;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::u16string text(data, data + size);
    const CredentialProtector protector;
    std::u16string password;
    if (protector.RevealPassword(text, password)) {
        std::u16string protectedText;
        std::u16string back;
        protector.ProtectPassword(password, protectedText);
        if (!protector.RevealPassword(protectedText, back) || back != password) std::abort();
    }

    const size_t length = std::min<size_t>(size, kMaxPasswordLength);
    const auto zero = std::find(data, data + length, 0);
    const std::u16string typed = tarn::platform::WidenAnsi(
        std::string_view(reinterpret_cast<const char*>(data), static_cast<size_t>(zero - data)));
    std::u16string protectedTyped;
    std::u16string revealed;
    protector.ProtectPassword(typed, protectedTyped);
    if (!protector.RevealPassword(protectedTyped, revealed) || revealed != typed) std::abort();

    Base64Codec codec;
    std::vector<uint8_t> bytes;
    if (codec.Decode(std::string_view(reinterpret_cast<const char*>(data), size), bytes)) {
        std::string encoded;
        codec.Encode(bytes, encoded);
        std::vector<uint8_t> again;
        if (!codec.Decode(encoded, again) || again != bytes) std::abort();
    }
    return 0;
}
