// CredentialProtector: the texts that protect credentials. ProtectPassword makes the text kept in
// the settings file for a PIN or password, RevealPassword turns it back, and
// MakeAuthenticationText builds the text that every live video request carries. All three
// encrypt with a CredentialCipher keyed by the program's one key text, and write base64.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tarn::settings {

// 55 characters; the cipher key is their bytes followed by one zero byte (56 bytes).
inline constexpr std::string_view CredentialKeyText =
    "0f1e2d3c4b5a69788796a5b4c3d2e1f00f1e2d3c4b5a69788796a5b";

// The trailing fields that the viewer sends in every authentication text.
inline constexpr std::u16string_view kAuthenticationFiller = u"ffffffffffffffff";

class CredentialProtector {
public:
    CredentialProtector() = default;
    virtual ~CredentialProtector();

    // "%02d" of the length, the password, "0" up to 10 characters when shorter than 9, in
    // single-byte ANSI, zero-padded to whole blocks (at least one zero byte), encrypted, base64.
    // An empty password gives an empty text. Always true.
    bool ProtectPassword(std::u16string_view password, std::u16string& out) const;

    // The inverse of ProtectPassword. False (out unchanged) when the text is not closed base64,
    // decodes to fewer than 8 bytes, or its length prefix does not fit what follows.
    bool RevealPassword(std::u16string_view text, std::u16string& out) const;

    // "\domain\user\time\password\first\second" (time in whole seconds since 1970, empty
    // trailing fields as kAuthenticationFiller), encrypted, with one byte 1 in front, base64.
    // False (out unchanged) unless user and password are both set or both empty, a domain comes
    // with user and password, and the trailing fields are both set or both empty.
    bool MakeAuthenticationText(std::u16string_view domain, std::u16string_view user,
                                std::u16string_view password, std::u16string_view first,
                                std::u16string_view second, std::u16string& out) const;
    // The same at a given time (seconds since 1970).
    bool MakeAuthenticationText(std::u16string_view domain, std::u16string_view user,
                                std::u16string_view password, std::u16string_view first,
                                std::u16string_view second, int64_t now,
                                std::u16string& out) const;
};

}  // namespace tarn::settings
