// CredentialCipher: key handling and the little-endian block layout around the Blowfish core.
#include "settings/credential_cipher.h"

#include <algorithm>

namespace tarn::settings {
namespace {

// Reads four bytes as little-endian, so bytes 01 02 03 04 give 0x04030201. StoreLittle below is
// its exact inverse.
uint32_t LoadLittle(const uint8_t* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

void StoreLittle(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}

}  // namespace

CredentialCipher::CredentialCipher(const uint8_t* key, int16_t keyLength) {
    if (key != nullptr && keyLength > 0) {
        // A longer key is cut to 56 bytes. A null key or a length of 0 or less leaves state_ at 0,
        // so every transform answers kNotKeyed.
        keyLength_ = std::min<int16_t>(keyLength, kMaxKeyLength);
        std::copy(key, key + keyLength_, key_);
        state_ = 1;
    }
}

CredentialCipher::~CredentialCipher() = default;

int32_t CredentialCipher::Prepare() {
    if (state_ == 1) {
        // Resetting to the initial tables first means a repeated Prepare gives the same tables
        // instead of folding the key in again.
        core_.Reset();
        core_.Schedule(key_, keyLength_);
    }
    return state_;
}

template <bool kEncrypt>
int32_t CredentialCipher::Transform(uint8_t* buffer, int32_t blockCount) {
    // The buffer is checked before the key state, so an unkeyed cipher with no blocks reports
    // kNoBlocks.
    if (buffer == nullptr || blockCount <= 0) return kNoBlocks;
    if (state_ != 1) return kNotKeyed;
    for (int32_t i = 0; i < blockCount; ++i) {
        // The caller must supply blockCount * 8 bytes. Each block is transformed on its own, with
        // nothing carried between blocks.
        uint8_t* block = buffer + static_cast<size_t>(i) * 8;
        uint32_t l = LoadLittle(block);
        uint32_t r = LoadLittle(block + 4);
        if constexpr (kEncrypt) {
            core_.Encrypt(l, r);
        } else {
            core_.Decrypt(l, r);
        }
        StoreLittle(block, l);
        StoreLittle(block + 4, r);
    }
    return kOk;
}

int32_t CredentialCipher::EncryptBlocks(uint8_t* buffer, int32_t blockCount) {
    return Transform<true>(buffer, blockCount);
}

int32_t CredentialCipher::DecryptBlocks(uint8_t* buffer, int32_t blockCount) {
    return Transform<false>(buffer, blockCount);
}

}  // namespace tarn::settings
