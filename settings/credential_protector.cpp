// CredentialProtector: the protected PIN text, its reveal, and the authentication text.
#include "settings/credential_protector.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <ctime>
#include <vector>

#include "platform/codepage.h"
#include "settings/base64_codec.h"
#include "settings/credential_cipher.h"

namespace tarn::settings {
namespace {

// A cipher keyed with CredentialKeyText and its closing zero byte, ready to use.
class KeyedCipher {
public:
    // The key bytes come from one static vector, so both calls see the same data. A nonzero
    // Prepare result means the key schedule ran.
    KeyedCipher() : cipher_(KeyBytes().data(), static_cast<int16_t>(KeyBytes().size())) {
        ready_ = cipher_.Prepare() != 0;
    }
    CredentialCipher& Get() { return cipher_; }
    bool Ready() const { return ready_; }

private:
    static const std::vector<uint8_t>& KeyBytes() {
        // A function-local static is initialised once, on first use, even with several threads.
        static const std::vector<uint8_t> bytes = [] {
            std::vector<uint8_t> b(CredentialKeyText.begin(), CredentialKeyText.end());
            b.push_back(0);
            return b;
        }();
        return bytes;
    }
    CredentialCipher cipher_;
    bool ready_ = false;
};

// The narrowed text at the start of a zero-filled buffer of (n / 8 + 1) whole blocks, so that
// at least one zero byte follows it; then encrypted in place.
std::vector<uint8_t> EncryptPadded(std::u16string_view text, size_t lead) {
    const std::string narrow = platform::NarrowAnsi(text);
    // Gives at least one zero byte after the text. For example, 10 narrow bytes give 10 / 8 + 1 =
    // 2 blocks (16 bytes, 6 zeros), and 16 bytes give 3 blocks (8 zeros).
    std::vector<uint8_t> buffer(lead + (narrow.size() / 8 + 1) * 8, 0);
    // The first `lead` bytes stay zero and are left outside the encrypted blocks.
    std::copy(narrow.begin(), narrow.end(), buffer.begin() + static_cast<ptrdiff_t>(lead));
    KeyedCipher cipher;
    cipher.Get().EncryptBlocks(buffer.data() + lead,
                               static_cast<int32_t>((buffer.size() - lead) / 8));
    return buffer;
}

std::u16string EncodeWide(const std::vector<uint8_t>& bytes) {
    Base64Codec codec;
    std::string text;
    codec.Encode(bytes, text);
    // Base64 text is plain ASCII, so each character widens straight to one UTF-16 unit.
    return std::u16string(text.begin(), text.end());
}

// atoi over at most the first two characters: leading blanks, optional sign, digits.
int LengthPrefix(std::u16string_view text) {
    // Two characters is the width that "%02d" writes in ProtectPassword.
    text = text.substr(0, 2);
    size_t i = 0;
    while (i < text.size() && (text[i] == u' ' || (text[i] >= u'\t' && text[i] <= u'\r'))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
    int value = 0;
    while (i < text.size() && text[i] >= u'0' && text[i] <= u'9') {
        value = value * 10 + (text[i++] - u'0');
    }
    return negative ? -value : value;
}

}  // namespace

CredentialProtector::~CredentialProtector() = default;

bool CredentialProtector::ProtectPassword(std::u16string_view password,
                                          std::u16string& out) const {
    if (password.empty()) {
        out.clear();
        return true;
    }
    char prefix[16];
    // For example, the password "abc" gives the prefix "03", so the text becomes "03abc".
    std::snprintf(prefix, sizeof prefix, "%02d", static_cast<int>(password.size()));
    std::u16string text(prefix, prefix + std::char_traits<char>::length(prefix));
    text += password;
    // "03abc" has 5 characters, fewer than 9, so it becomes "03abc00000". The length prefix lets
    // RevealPassword drop the added zeros.
    if (text.size() < 9) text.resize(10, u'0');
    out = EncodeWide(EncryptPadded(text, 0));
    return true;
}

bool CredentialProtector::RevealPassword(std::u16string_view text, std::u16string& out) const {
    if (text.empty()) {
        out.clear();
        return true;
    }
    std::string low(text.size(), '\0');
    // Keeps only the low byte of each unit. Valid base64 is ASCII, so nothing is lost for it.
    for (size_t i = 0; i < text.size(); ++i) low[i] = static_cast<char>(text[i] & 0xFF);
    Base64Codec codec;
    std::vector<uint8_t> bytes;
    if (!codec.Decode(low, bytes)) return false;
    // Bytes past the last whole block are not decrypted. Fewer than 8 decoded bytes give 0 blocks,
    // so DecryptBlocks returns kNoBlocks and the reveal fails.
    const int32_t blocks = static_cast<int32_t>(bytes.size() / 8);
    KeyedCipher cipher;
    if (cipher.Get().DecryptBlocks(bytes.data(), blocks) != CredentialCipher::kOk) return false;

    // Only the decrypted blocks count; a trailing partial block is not part of the text.
    size_t used = 0;
    const size_t decrypted = static_cast<size_t>(blocks) * 8;
    while (used < decrypted && bytes[used] != 0) ++used;
    const std::u16string plain = platform::WidenAnsi(
        std::string_view(reinterpret_cast<const char*>(bytes.data()), used));
    // At least the two prefix characters and one more are needed.
    if (plain.size() < 3) return false;
    const int length = LengthPrefix(plain);
    // A negative prefix is never written by ProtectPassword; it names no password.
    if (length < 0 || plain.size() < static_cast<size_t>(length) + 2) return false;
    out = plain.substr(2, static_cast<size_t>(length));
    return true;
}

bool CredentialProtector::MakeAuthenticationText(std::u16string_view domain,
                                                 std::u16string_view user,
                                                 std::u16string_view password,
                                                 std::u16string_view first,
                                                 std::u16string_view second,
                                                 std::u16string& out) const {
    // Uses the current time in whole seconds; the overload below does all the work.
    return MakeAuthenticationText(domain, user, password, first, second,
                                  static_cast<int64_t>(std::time(nullptr)), out);
}

bool CredentialProtector::MakeAuthenticationText(std::u16string_view domain,
                                                 std::u16string_view user,
                                                 std::u16string_view password,
                                                 std::u16string_view first,
                                                 std::u16string_view second, int64_t now,
                                                 std::u16string& out) const {
    // User and password must be both present or both absent.
    if (user.empty() != password.empty()) return false;
    // A domain is allowed only together with a user and a password.
    if (!domain.empty() && (user.empty() || password.empty())) return false;
    if (first.empty() != second.empty()) return false;

    char time[24];
    // For example, now = 1000 is written as the decimal text "1000".
    std::snprintf(time, sizeof time, "%lld", static_cast<long long>(now));
    std::u16string text;
    text += u'\\';
    text += domain;
    text += u'\\';
    text += user;
    text += u'\\';
    text.append(time, time + std::char_traits<char>::length(time));
    text += u'\\';
    text += password;
    text += u'\\';
    text += first.empty() ? kAuthenticationFiller : first;
    text += u'\\';
    text += second.empty() ? kAuthenticationFiller : second;

    // A lead of 1 keeps byte 0 out of the encryption. That byte is then set to 1, in front of the
    // encrypted blocks.
    std::vector<uint8_t> bytes = EncryptPadded(text, 1);
    bytes[0] = 1;
    out = EncodeWide(bytes);
    return true;
}

}  // namespace tarn::settings
