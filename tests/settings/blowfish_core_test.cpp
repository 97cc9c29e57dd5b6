// The Blowfish structure under the credential cipher, held against standard Blowfish: the
// generated pi tables (published anchors) and the key schedule and rounds (Eric Young's ECB
// vectors, with the published round function and big-endian halves).
#include "settings/blowfish_core.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "settings/blowfish_pi_tables.h"

namespace tarn::settings {
namespace {

// Given to BlowfishCore as its round type, the standard F function lets the core's key schedule
// and rounds be checked against published vectors: the four bytes of x, high to low, index the
// four S-boxes, combined by add, xor and add modulo 2^32.
struct StandardRound {
    static uint32_t Mix(const SBoxes& s, uint32_t x) {
        return ((s[0][x >> 24] + s[1][(x >> 16) & 0xFF]) ^ s[2][(x >> 8) & 0xFF]) + s[3][x & 0xFF];
    }
};

std::vector<uint8_t> FromHex(const std::string& hex) {
    std::vector<uint8_t> out;
    // Reads two hex digits at a time; an odd last digit is ignored.
    for (size_t i = 0; i + 1 < hex.size(); i += 2) {
        out.push_back(static_cast<uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
    }
    return out;
}

// Parses up to 16 hex digits into one 64-bit block.
uint64_t FromHex64(const std::string& hex) { return std::stoull(hex, nullptr, 16); }

// One block through standard Blowfish: halves are the big-endian words of the block.
uint64_t EncryptStandard(const std::vector<uint8_t>& key, uint64_t block, bool decrypt = false) {
    // A fresh core for each call, so every block is encrypted under a schedule built from this key
    // alone.
    BlowfishCore<StandardRound> core;
    core.Schedule(key.data(), static_cast<int>(key.size()));
    // The high 32 bits form the left half and the low 32 bits the right half: the big-endian split
    // of the block's eight bytes.
    uint32_t l = static_cast<uint32_t>(block >> 32);
    uint32_t r = static_cast<uint32_t>(block);
    if (decrypt) {
        core.Decrypt(l, r);
    } else {
        core.Encrypt(l, r);
    }
    // The halves are joined back in the same order, so the result compares directly with the
    // vectors' hex.
    return uint64_t{l} << 32 | r;
}

// The tables' first and last entries are held against fixed values, so a shifted or miscopied
// table fails here before any cipher test runs.
TEST(PiTables, PublishedAnchors) {
    EXPECT_EQ(kPiPArray[0], 0x243F6A88u);
    EXPECT_EQ(kPiPArray[17], 0x8979FB1Bu);
    EXPECT_EQ(kPiSBoxes[0][0], 0xD1310BA6u);
    EXPECT_EQ(kPiSBoxes[1][0], 0x4B7A70E9u);
    EXPECT_EQ(kPiSBoxes[2][0], 0xE93D5A68u);
    EXPECT_EQ(kPiSBoxes[3][255], 0x3AC372E6u);
}

// key, clear, cipher: Eric Young's ECB test data for Blowfish.
struct EcbVector {
    const char* key;
    const char* clear;
    const char* cipher;
};

// Every field holds 16 hex digits, so every key here is 8 bytes long and every block is one 64-bit
// value.
constexpr EcbVector kEcb[] = {
    {"0000000000000000", "0000000000000000", "4EF997456198DD78"},
    {"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A"},
    {"3000000000000000", "1000000000000001", "7D856F9A613063F2"},
    {"1111111111111111", "1111111111111111", "2466DD878B963C9D"},
    {"0123456789ABCDEF", "1111111111111111", "61F9C3802281B096"},
    {"1111111111111111", "0123456789ABCDEF", "7D0CC630AFDA1EC7"},
    {"FEDCBA9876543210", "0123456789ABCDEF", "0ACEAB0FC6A0A28D"},
    {"7CA110454A1A6E57", "01A1D6D039776742", "59C68245EB05282B"},
    {"0131D9619DC1376E", "5CD54CA83DEF57DA", "B1B8CC0B250F09A0"},
    {"07A1133E4A0B2686", "0248D43806F67172", "1730E5778BEA1DA4"},
    {"3849674C2602319E", "51454B582DDF440A", "A25E7856CF2651EB"},
    {"04B915BA43FEB5B6", "42FD443059577FA2", "353882B109CE8F1A"},
    {"0113B970FD34F2CE", "059B5E0851CF143A", "48F4D0884C379918"},
    {"0170F175468FB5E6", "0756D8E0774761D2", "432193B78951FC98"},
    {"43297FAD38E373FE", "762514B829BF486A", "13F04154D69D1AE5"},
    {"07A7137045DA2A16", "3BDD119049372802", "2EEDDA93FFD39C79"},
    {"04689104C2FD3B2F", "26955F6835AF609A", "D887E0393C2DA6E3"},
    {"37D06BB516CB7546", "164D5E404F275232", "5F99D04F5B163969"},
    {"1F08260D1AC2465E", "6B056E18759F5CCA", "4A057A3B24D3977B"},
    {"584023641ABA6176", "004BD6EF09176062", "452031C1E4FADA8E"},
    {"025816164629B007", "480D39006EE762F2", "7555AE39F59B87BD"},
    {"49793EBC79B3258F", "437540C8698F3CFA", "53C55F9CB49FC019"},
    {"4FB05E1515AB73A7", "072D43A077075292", "7A8E7BFA937E89A3"},
    {"49E95D6D4CA229BF", "02FE55778117F12A", "CF9C5D7A4986ADB5"},
    {"018310DC409B26D6", "1D9D5C5018F728C2", "D1ABB290658BC778"},
    {"1C587F1C13924FEF", "305532286D6F295A", "55CB3774D13EF201"},
    {"0101010101010101", "0123456789ABCDEF", "FA34EC4847B268B2"},
    {"1F1F1F1F0E0E0E0E", "0123456789ABCDEF", "A790795108EA3CAE"},
    {"E0FEE0FEF1FEF1FE", "0123456789ABCDEF", "C39E072D9FAC631D"},
    {"0000000000000000", "FFFFFFFFFFFFFFFF", "014933E0CDAFF6E4"},
    {"FFFFFFFFFFFFFFFF", "0000000000000000", "F21E9A77B71C49BC"},
    {"0123456789ABCDEF", "0000000000000000", "245946885754369A"},
    {"FEDCBA9876543210", "FFFFFFFFFFFFFFFF", "6B5C5A9C5D9E0A5A"},
};

TEST(StandardBlowfish, EcbVectorsBothWays) {
    for (const auto& v : kEcb) {
        // The trace names the key and the clear block, so a failing vector can be told apart from
        // the rest.
        SCOPED_TRACE(std::string("key ") + v.key + " clear " + v.clear);
        const auto key = FromHex(v.key);
        // Each vector is checked both ways: the clear block must encrypt to the cipher block, and
        // the cipher block must decrypt back to the clear one.
        EXPECT_EQ(EncryptStandard(key, FromHex64(v.clear)), FromHex64(v.cipher));
        EXPECT_EQ(EncryptStandard(key, FromHex64(v.cipher), true), FromHex64(v.clear));
    }
}

// Keys of 1 to 24 bytes (prefixes of one key) on one block: the cyclic use of keys whose length
// is not a multiple of four, as the 55-character key of the credential cipher needs.
TEST(StandardBlowfish, VariableKeyLengths) {
    // 24 bytes, so the prefixes run from a 1-byte key up to 24 bytes, including lengths that are
    // not multiples of four, such as 1, 5 or 23.
    const auto key = FromHex("F0E1D2C3B4A5968778695A4B3C2D1E0F0011223344556677");
    const char* const expected[] = {
        "F9AD597C49DB005E", "E91D21C1D961A6D6", "E9C2B70A1BC65CF3", "BE1E639408640F05",
        "B39E44481BDB1E6E", "9457AA83B1928C0D", "8BB77032F960629D", "E87A244E2CC85E82",
        "15750E7A4F4EC577", "122BA70B3AB64AE0", "3A833C9AFFC537F6", "9409DA87A90F6BF2",
        "884F80625060B8B4", "1F85031C19E11968", "79D9373A714CA34F", "93142887EE3BE15C",
        "03429E838CE2D14B", "A4299E27469FF67B", "AFD5AED1C1BC96A8", "10851C0E3858DA9F",
        "E6F51ED79B9DB21F", "64A6E14AFD36B46F", "80C7D7D45A5479AD", "05044B62FA52D080",
    };
    for (size_t length = 1; length <= key.size(); ++length) {
        SCOPED_TRACE(length);
        // The key is the first length bytes, and expected[length - 1] holds its cipher block, so a
        // 1-byte key reads expected[0].
        const std::vector<uint8_t> prefix(key.begin(), key.begin() + static_cast<long>(length));
        EXPECT_EQ(EncryptStandard(prefix, FromHex64("FEDCBA9876543210")),
                  FromHex64(expected[length - 1]));
    }
}

}  // namespace
}  // namespace tarn::settings
