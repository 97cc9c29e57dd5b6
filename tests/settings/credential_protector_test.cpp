// CredentialProtector: the protected PIN text, its reveal, and the authentication text, checked
// against known answers and by decrypting what they produce.
#include "settings/credential_protector.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "platform/codepage.h"
#include "settings/base64_codec.h"
#include "settings/credential_cipher.h"

namespace tarn::settings {
namespace {

using platform::FromUtf8;
using platform::ToUtf8;

// The plain bytes behind a protected text (after `skip` leading bytes).
std::string DecryptText(std::u16string_view text, size_t skip = 0) {
    Base64Codec codec;
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(codec.Decode(ToUtf8(text), bytes));
    std::array<uint8_t, 56> key{};
    std::copy(CredentialKeyText.begin(), CredentialKeyText.end(), key.begin());
    CredentialCipher cipher(key.data(), 56);
    cipher.Prepare();
    EXPECT_EQ((bytes.size() - skip) % 8, 0u);
    cipher.DecryptBlocks(bytes.data() + skip, static_cast<int32_t>((bytes.size() - skip) / 8));
    return std::string(bytes.begin() + static_cast<long>(skip), bytes.end());
}

std::u16string Protect(std::u16string_view password) {
    std::u16string out;
    EXPECT_TRUE(CredentialProtector().ProtectPassword(password, out));
    return out;
}

TEST(ProtectPassword, KnownTextsAndLayout) {
    // 4-digit PIN: "04" + digits + "0000" in a 16-byte buffer, 24 characters ending "==".
    const std::u16string pin = Protect(u"1234");
    EXPECT_EQ(pin, u"caV8LAfid6XqzgpCidfngg==");
    EXPECT_EQ(DecryptText(pin), std::string("0412340000\0\0\0\0\0\0", 16));

    // 7 characters: a 9-character text, not padded with "0".
    const std::u16string seven = Protect(u"Secret7");
    EXPECT_EQ(seven, u"rXsKd5xdD/JGXHu3kgPXbQ==");
    EXPECT_EQ(DecryptText(seven), std::string("07Secret7\0\0\0\0\0\0\0", 16));

    // 14 characters: 16 bytes of text and a whole zero block, 32 characters and one "=".
    const std::u16string fourteen = Protect(u"abcdefghijklmn");
    EXPECT_EQ(fourteen, u"DU+ATcsiRsiYLBpCjFPuimgsJr2xTap9=");
    EXPECT_EQ(DecryptText(fourteen), std::string("14abcdefghijklmn\0\0\0\0\0\0\0\0", 24));

    EXPECT_EQ(Protect(u""), u"");
    EXPECT_EQ(Protect(u"1234"), pin);  // no salt: the same password gives the same text
}

TEST(RevealPassword, UndoesProtectForEveryLengthUpTo99) {
    const std::u16string alphabet = u"aZ09 !\"#%&'()*+,-./:;=>?@[\\]^_`{|}~\u00e9\u20ac\u00ff";
    for (size_t length = 1; length <= 99; ++length) {
        std::u16string password;
        for (size_t i = 0; i < length; ++i) {
            password += alphabet[(i * 7 + length) % alphabet.size()];
        }
        std::u16string back = u"unchanged";
        ASSERT_TRUE(CredentialProtector().RevealPassword(Protect(password), back)) << length;
        EXPECT_EQ(back, password) << length;
    }
    std::u16string back = u"x";
    EXPECT_TRUE(CredentialProtector().RevealPassword(u"", back));
    EXPECT_EQ(back, u"");
}

TEST(RevealPassword, RefusesTextsItCannotRead) {
    const std::u16string pin = Protect(u"1234");
    std::u16string wrapped = pin.substr(0, 10) + u"\r\n" + pin.substr(10);
    std::u16string back;
    EXPECT_TRUE(CredentialProtector().RevealPassword(wrapped, back));  // line breaks are skipped
    EXPECT_EQ(back, u"1234");

    auto encrypted = [](std::string plain) {  // base64 of the encrypted zero-padded text
        plain.resize((plain.size() / 8 + 1) * 8, '\0');
        std::array<uint8_t, 56> key{};
        std::copy(CredentialKeyText.begin(), CredentialKeyText.end(), key.begin());
        CredentialCipher cipher(key.data(), 56);
        cipher.Prepare();
        std::vector<uint8_t> bytes(plain.begin(), plain.end());
        cipher.EncryptBlocks(bytes.data(), static_cast<int32_t>(bytes.size() / 8));
        std::string text;
        Base64Codec().Encode(bytes, text);
        return FromUtf8(text);
    };
    const std::u16string refused[] = {
        pin.substr(0, pin.size() - 2),  // no closing "="
        u"caV8*Afid6XqzgpCidfngg==",    // not base64
        u"YWJjZGVm=",                   // 6 bytes: not a whole block
        encrypted("05abc"),             // prefix longer than the text
        encrypted("ab"),                // fewer than 3 characters
        encrypted("-1abcdefg"),         // a negative length
    };
    for (const auto& text : refused) {
        std::u16string out = u"unchanged";
        EXPECT_FALSE(CredentialProtector().RevealPassword(text, out)) << ToUtf8(text);
        EXPECT_EQ(out, u"unchanged");
    }
    // The prefix is read like atoi: " 3" is 3, and a text longer than the prefix says is cut.
    EXPECT_TRUE(CredentialProtector().RevealPassword(encrypted(" 3abcdef"), back));
    EXPECT_EQ(back, u"abc");
}

TEST(MakeAuthenticationText, KnownTextsAndLayout) {
    const CredentialProtector protector;
    std::u16string text;
    ASSERT_TRUE(protector.MakeAuthenticationText(u"", u"", u"", u"", u"", 1700000000, text));
    EXPECT_EQ(text,
              u"AUZBtvvE1rds8riIcTjevHU05u4ZYZTl2w1RLwjOuSgKNObuGWGU5ds05u4ZYZTl22gsJr2xTap9=");
    const std::string plain = DecryptText(text, 1);
    EXPECT_EQ(plain.substr(0, plain.find('\0')),
              "\\\\\\1700000000\\\\ffffffffffffffff\\ffffffffffffffff");

    ASSERT_TRUE(protector.MakeAuthenticationText(u"dom", u"user", u"pw", kAuthenticationFiller,
                                                 kAuthenticationFiller, 1700000000, text));
    EXPECT_EQ(text,
              u"AW/0RtvA5Wd+ziKzoovDKQ8fVI3mns+guTTm7hlhlOXbNObuGWGU5dufrYhc4jjpFTTm7hlhlOXb3J59"
              u"MiHTDlY=");

    ASSERT_TRUE(protector.MakeAuthenticationText(u"", u"u", u"p", u"A1", u"B2", 5, text));
    const std::string fields = DecryptText(text, 1);
    EXPECT_EQ(fields.substr(0, fields.find('\0')), "\\\\u\\5\\p\\A1\\B2");
}

TEST(MakeAuthenticationText, PairingRules) {
    struct Case {
        std::u16string_view domain, user, password, first, second;
        bool ok;
    };
    const Case cases[] = {
        {u"", u"", u"", u"", u"", true},
        {u"d", u"u", u"p", u"", u"", true},
        {u"", u"u", u"p", u"x", u"y", true},
        {u"", u"u", u"", u"", u"", false},  // user without password
        {u"", u"", u"p", u"", u"", false},  // password without user
        {u"d", u"", u"", u"", u"", false},  // domain without user and password
        {u"", u"", u"", u"x", u"", false},  // one trailing field only
        {u"", u"", u"", u"", u"y", false},
    };
    for (const auto& c : cases) {
        std::u16string out = u"unchanged";
        EXPECT_EQ(CredentialProtector().MakeAuthenticationText(c.domain, c.user, c.password,
                                                               c.first, c.second, 1, out),
                  c.ok)
            << ToUtf8(c.domain) << "|" << ToUtf8(c.user) << "|" << ToUtf8(c.password) << "|"
            << ToUtf8(c.first) << "|" << ToUtf8(c.second);
        if (!c.ok) {
            EXPECT_EQ(out, u"unchanged");
        }
    }
}

}  // namespace
}  // namespace tarn::settings
