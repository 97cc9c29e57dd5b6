// CredentialCipher: this system's round function and little-endian halves on top of the
// Blowfish core, pinned by known answers, and the cipher's result codes.
#include "settings/credential_cipher.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <string_view>

#include "settings/blowfish_pi_tables.h"
#include "settings/credential_protector.h"

namespace tarn::settings {
namespace {

CredentialCipher KeyedWithKeyText() {
    std::array<uint8_t, 56> key{};
    std::copy(CredentialKeyText.begin(), CredentialKeyText.end(), key.begin());
    return CredentialCipher(key.data(), static_cast<int16_t>(key.size()));
}

TEST(CredentialCipher, RoundFunctionTakesEachByteFromItsBox) {
    // a = 0x01 -> S0, b = 0x02 -> S1 (low bit), c = 0x03 -> S2, d = 0x04 -> S3 (low bit).
    EXPECT_EQ(CredentialRound::F(kPiSBoxes, 0x04030201u), 0x2D48DEC0u);
    EXPECT_EQ(CredentialRound::Mix(kPiSBoxes, 0x04030201u), 0x2D48DEC0u ^ 0x20u);
}

TEST(CredentialCipher, KnownBlockWithTheProgramKey) {
    CredentialCipher cipher = KeyedWithKeyText();
    ASSERT_EQ(cipher.Prepare(), 1);
    uint8_t block[8] = {0, 1, 2, 3, 4, 5, 6, 7};
    ASSERT_EQ(cipher.EncryptBlocks(block, 1), CredentialCipher::kOk);
    const uint8_t expected[8] = {0x8E, 0xE0, 0x9E, 0xD4, 0x9C, 0xE8, 0xF9, 0x3A};
    EXPECT_TRUE(std::equal(block, block + 8, expected));
    // A second Prepare starts again from the initial tables: same answer.
    ASSERT_EQ(cipher.Prepare(), 1);
    ASSERT_EQ(cipher.DecryptBlocks(block, 1), CredentialCipher::kOk);
    EXPECT_EQ(block[7], 7);
}

TEST(CredentialCipher, DecryptUndoesEncryptOnEveryBlockAlone) {
    CredentialCipher cipher = KeyedWithKeyText();
    ASSERT_EQ(cipher.Prepare(), 1);
    std::mt19937 random(7);
    std::array<uint8_t, 8 * 64> plain{};
    for (auto& b : plain) b = static_cast<uint8_t>(random());
    std::copy(plain.begin(), plain.begin() + 8, plain.begin() + 72);  // blocks 0 and 9 equal
    auto buffer = plain;
    ASSERT_EQ(cipher.EncryptBlocks(buffer.data(), 64), CredentialCipher::kOk);
    EXPECT_NE(buffer, plain);
    EXPECT_TRUE(std::equal(buffer.begin(), buffer.begin() + 8, buffer.begin() + 72));
    ASSERT_EQ(cipher.DecryptBlocks(buffer.data(), 64), CredentialCipher::kOk);
    EXPECT_EQ(buffer, plain);
}

TEST(CredentialCipher, ResultCodes) {
    CredentialCipher keyed = KeyedWithKeyText();
    keyed.Prepare();
    uint8_t block[8] = {};
    EXPECT_EQ(keyed.EncryptBlocks(nullptr, 1), 258);
    EXPECT_EQ(keyed.EncryptBlocks(block, 0), 258);
    EXPECT_EQ(keyed.DecryptBlocks(block, 0), 258);

    CredentialCipher unkeyed(nullptr, 0);
    EXPECT_EQ(unkeyed.Prepare(), 0);
    EXPECT_EQ(unkeyed.EncryptBlocks(block, 1), 259);
    EXPECT_EQ(unkeyed.DecryptBlocks(block, 1), 259);
}

}  // namespace
}  // namespace tarn::settings
