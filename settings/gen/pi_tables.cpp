// Writes settings/blowfish_pi_tables.cpp: Blowfish's initial P-array and S-boxes, which are the
// first 8336 hexadecimal digits of the fraction of pi, 8 digits a word. Run by hand when the
// table file must be made again; `--check FILE` compares FILE with what would be written.
//
// Method: pi = 16 arctan(1/5) - 4 arctan(1/239) (Machin), summed in fixed point with 32-bit
// limbs and integer arithmetic only. Limb 0 holds the integer part; each fraction limb is then
// exactly one table word. Every series term is truncated once per division, so the sum is low
// by at most a few ulps per term (< 2^16 in all); two guard limbs keep that far below the last
// word that is written.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr size_t kWords = 18 + 4 * 256;  // P-array, then S0..S3
constexpr size_t kGuard = 2;
constexpr size_t kLimbs = 1 + kWords + kGuard;

using Fixed = std::vector<uint32_t>;  // big-endian limbs: [0] integer part, then the fraction

bool IsZero(const Fixed& x) {
    for (uint32_t limb : x) {
        if (limb != 0) return false;
    }
    return true;
}

void DivideSmall(Fixed& x, uint32_t d) {
    uint64_t rem = 0;
    for (uint32_t& limb : x) {
        const uint64_t cur = (rem << 32) | limb;
        limb = static_cast<uint32_t>(cur / d);
        rem = cur % d;
    }
}

void MultiplySmall(Fixed& x, uint32_t m) {
    uint64_t carry = 0;
    for (size_t i = x.size(); i-- > 0;) {
        const uint64_t cur = static_cast<uint64_t>(x[i]) * m + carry;
        x[i] = static_cast<uint32_t>(cur);
        carry = cur >> 32;
    }
}

void Add(Fixed& x, const Fixed& y) {
    uint64_t carry = 0;
    for (size_t i = x.size(); i-- > 0;) {
        const uint64_t cur = static_cast<uint64_t>(x[i]) + y[i] + carry;
        x[i] = static_cast<uint32_t>(cur);
        carry = cur >> 32;
    }
}

void Subtract(Fixed& x, const Fixed& y) {
    int64_t borrow = 0;
    for (size_t i = x.size(); i-- > 0;) {
        int64_t cur = static_cast<int64_t>(x[i]) - y[i] - borrow;
        borrow = cur < 0 ? 1 : 0;
        if (cur < 0) cur += int64_t{1} << 32;
        x[i] = static_cast<uint32_t>(cur);
    }
}

// arctan(1/x) = 1/x - 1/(3 x^3) + 1/(5 x^5) - ...
Fixed ArcTanInverse(uint32_t x) {
    Fixed power(kLimbs, 0);
    power[0] = 1;
    DivideSmall(power, x);  // 1/x^(2k+1), k = 0
    Fixed sum = power;
    Fixed term(kLimbs);
    for (uint32_t k = 1;; ++k) {
        DivideSmall(power, x * x);
        if (IsZero(power)) break;
        term = power;
        DivideSmall(term, 2 * k + 1);
        if (k % 2 == 1) {
            Subtract(sum, term);
        } else {
            Add(sum, term);
        }
    }
    return sum;
}

std::string TableSource() {
    Fixed pi = ArcTanInverse(5);
    MultiplySmall(pi, 16);
    Fixed second = ArcTanInverse(239);
    MultiplySmall(second, 4);
    Subtract(pi, second);

    std::ostringstream out;
    out << "// Blowfish's initial tables: the first 8336 hexadecimal digits of the fraction of pi\n"
           "// (3.243F6A88...), 8 digits a word, P0..P17 then S0[0]..S3[255]. Written by\n"
           "// settings/gen/pi_tables.cpp; do not edit, run the generator again.\n"
           "#include \"settings/blowfish_pi_tables.h\"\n\n"
           "namespace tarn::settings {\n\n";
    auto word = [&](size_t index) {
        char text[16];
        std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(pi[1 + index]));
        return std::string(text);
    };
    auto block = [&](size_t first, size_t count, const char* indent) {
        for (size_t i = 0; i < count; ++i) {
            if (i % 6 == 0) out << indent;
            out << word(first + i) << ',';
            out << ((i % 6 == 5 || i + 1 == count) ? "\n" : " ");
        }
    };
    out << "const uint32_t kPiPArray[18] = {\n";
    block(0, 18, "    ");
    out << "};\n\nconst uint32_t kPiSBoxes[4][256] = {\n";
    for (size_t box = 0; box < 4; ++box) {
        out << "    {\n";
        block(18 + box * 256, 256, "        ");
        out << "    },\n";
    }
    out << "};\n\n}  // namespace tarn::settings\n";
    return out.str();
}

}  // namespace

int main(int argc, char** argv) {
    const std::string source = TableSource();
    if (argc == 3 && std::string(argv[1]) == "--check") {
        std::ifstream in(argv[2], std::ios::binary);
        const std::string current((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
        if (current != source) {
            std::fprintf(stderr, "%s differs from the generated tables\n", argv[2]);
            return 1;
        }
        return 0;
    }
    if (argc == 2) {
        std::ofstream out(argv[1], std::ios::binary);
        out << source;
        return out.good() ? 0 : 1;
    }
    if (argc == 1) {
        std::fwrite(source.data(), 1, source.size(), stdout);
        return 0;
    }
    std::fprintf(stderr, "usage: pi_tables [OUTPUT.cpp | --check FILE]\n");
    return 2;
}
