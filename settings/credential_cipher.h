// CredentialCipher: the 64-bit block cipher that protects stored passwords and the
// authentication text. It has Blowfish's structure, initial tables and key schedule, but its own
// round function and little-endian halves, so standard Blowfish does not reproduce its output.
// Blocks are transformed in place, each on its own (electronic codebook, no chaining).
#pragma once

#include <cstdint>

#include "settings/blowfish_core.h"

namespace tarn::settings {

// The round of this cipher: F(x) = ((S0[a] + (S1[b] & 1)) ^ 0x20) + (S3[d] & 1) + S2[c], with a
// the low byte of x and d the high byte; each round XORs F(L) ^ 0x20 into R.
struct CredentialRound {
    static uint32_t F(const SBoxes& s, uint32_t x) {
        uint32_t t = s[0][x & 0xFF] + (s[1][(x >> 8) & 0xFF] & 1);
        t ^= 0x20;
        t += s[3][x >> 24] & 1;
        return t + s[2][(x >> 16) & 0xFF];
    }
    static uint32_t Mix(const SBoxes& s, uint32_t x) { return F(s, x) ^ 0x20; }
};

class CredentialCipher {
public:
    static constexpr int kMaxKeyLength = 56;
    // Results of EncryptBlocks and DecryptBlocks.
    static constexpr int32_t kOk = 0;
    static constexpr int32_t kNoBlocks = 258;  // buffer missing or count 0
    static constexpr int32_t kNotKeyed = 259;  // made without a key

    // Keeps a copy of at most 56 key bytes; ready for Prepare when there is at least one.
    CredentialCipher(const uint8_t* key, int16_t keyLength);
    virtual ~CredentialCipher();

    // Runs the key schedule (from the initial tables, so a second call changes nothing) and
    // returns the state: 1 when keyed, 0 when the cipher was made without a key.
    int32_t Prepare();

    // Transform `blockCount` 8-byte blocks of `buffer` in place; each block is two little-endian
    // halves, L from bytes 0-3 and R from bytes 4-7.
    int32_t EncryptBlocks(uint8_t* buffer, int32_t blockCount);
    int32_t DecryptBlocks(uint8_t* buffer, int32_t blockCount);

private:
    template <bool kEncrypt>
    int32_t Transform(uint8_t* buffer, int32_t blockCount);

    uint8_t key_[kMaxKeyLength] = {};
    int16_t keyLength_ = 0;
    BlowfishCore<CredentialRound> core_;
    int32_t state_ = 0;
};

}  // namespace tarn::settings
