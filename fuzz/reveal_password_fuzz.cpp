// Any text as a protected password, and as base64. RevealPassword never crashes or reads past
// what it decoded; whatever it reveals protects to a text that reveals the same password; and
// whatever decodes encodes to a text that decodes to the same bytes.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "settings/base64_codec.h"
#include "settings/credential_protector.h"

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
