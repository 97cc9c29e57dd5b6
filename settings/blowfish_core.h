// The Feistel structure of Blowfish, shared by the credential cipher and by the tests that hold
// it against standard Blowfish: 16 rounds over two 32-bit halves, the P-array of 18 subkeys, four
// 256-entry S-boxes started from the digits of pi, and the key schedule that folds the key into
// the P-array and then replaces every table entry by successive encryptions of a zero block.
//
// The round is a policy: `Round::Mix(S, x)` is the value that one round XORs into the other
// half. Standard Blowfish mixes ((S0[x>>24] + S1[..]) ^ S2[..]) + S3[x&255]; the credential
// cipher uses its own function (credential_cipher.h). Byte order of the halves is the caller's.
#pragma once

#include <cstdint>
#include <cstring>

#include "settings/blowfish_pi_tables.h"

namespace tarn::settings {

using SBoxes = uint32_t[4][256];

template <class Round>
class BlowfishCore {
public:
    BlowfishCore() { Reset(); }

    // Back to the digits of pi, before any key.
    void Reset() {
        std::memcpy(P, kPiPArray, sizeof P);
        std::memcpy(S, kPiSBoxes, sizeof S);
    }

    // Folds `length` key bytes (taken cyclically, four at a time, big-endian) into the P-array,
    // then refills P and S by chained encryptions starting from a zero block. 521 encryptions.
    void Schedule(const uint8_t* key, int length) {
        if (length <= 0) return;
        int j = 0;
        for (uint32_t& p : P) {
            uint32_t word = 0;
            for (int k = 0; k < 4; ++k) word = (word << 8) | key[(j + k) % length];
            p ^= word;
            j = (j + 4) % length;
        }
        uint32_t l = 0;
        uint32_t r = 0;
        for (int i = 0; i < 18; i += 2) {
            Encrypt(l, r);
            P[i] = l;
            P[i + 1] = r;
        }
        for (auto& box : S) {
            for (int i = 0; i < 256; i += 2) {
                Encrypt(l, r);
                box[i] = l;
                box[i + 1] = r;
            }
        }
    }

    void Encrypt(uint32_t& left, uint32_t& right) const {
        uint32_t l = left;
        uint32_t r = right;
        for (int i = 0; i < 16; ++i) {
            l ^= P[i];
            r ^= Round::Mix(S, l);
            const uint32_t t = l;
            l = r;
            r = t;
        }
        left = r ^ P[17];
        right = l ^ P[16];
    }

    void Decrypt(uint32_t& left, uint32_t& right) const {
        uint32_t l = left;
        uint32_t r = right;
        for (int i = 17; i >= 2; --i) {
            l ^= P[i];
            r ^= Round::Mix(S, l);
            const uint32_t t = l;
            l = r;
            r = t;
        }
        right = l ^ P[1];
        left = r ^ P[0];
    }

    uint32_t P[18];
    SBoxes S;
};

}  // namespace tarn::settings
