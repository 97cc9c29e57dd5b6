// The simulator's encoder: a double-precision forward DCT (exact enough that rounding is the only
// loss), quantisation with rounding to nearest, Huffman coding with the Annex K tables, MSB-first
// bits with the last byte padded with 1 bits.
#include "tools/unitsim/encoder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "video/jpeg_tables.h"

namespace tarn::unitsim {

namespace {

using video::HuffmanDefinition;

// T.81 C.1/C.2: code and size of each symbol.
struct HuffmanCodes {
    // Indexed by symbol value; symbols absent from the table keep code 0 and size 0.
    uint16_t code[256] = {};
    uint8_t size[256] = {};

    // Assigns canonical codes: symbols of one length get consecutive codes in table order, and the
    // counter doubles before the next length, so no code is a prefix of a longer one. For example,
    // two symbols of length 2 get 00 and 01, and the first of length 3 gets 100.
    explicit HuffmanCodes(const HuffmanDefinition& table) {
        uint16_t next = 0;
        int k = 0;
        for (int len = 1; len <= 16; ++len) {
            for (int i = 0; i < table.counts[len - 1]; ++i, ++k) {
                code[table.values[k]] = next++;
                size[table.values[k]] = static_cast<uint8_t>(len);
            }
            next <<= 1;
        }
    }
};

// Each table is built once, on first use, and then shared.
const HuffmanCodes& LumaDc() {
    static const HuffmanCodes c(video::kLuminanceDcCodes);
    return c;
}
const HuffmanCodes& ChromaDc() {
    static const HuffmanCodes c(video::kChrominanceDcCodes);
    return c;
}
const HuffmanCodes& LumaAc() {
    static const HuffmanCodes c(video::kLuminanceAcCodes);
    return c;
}
const HuffmanCodes& ChromaAc() {
    static const HuffmanCodes c(video::kChrominanceAcCodes);
    return c;
}

// Packs bits most significant first, appending each byte as soon as its eighth bit arrives; acc_
// holds the n_ (0 to 7) bits still pending.
class BitWriter {
public:
    explicit BitWriter(std::vector<uint8_t>& out) : out_(out) {}
    void Put(uint32_t bits, int count) {
        for (int i = count - 1; i >= 0; --i) {
            acc_ = static_cast<uint8_t>(acc_ << 1 | ((bits >> i) & 1));
            if (++n_ == 8) {
                out_.push_back(acc_);
                acc_ = 0;
                n_ = 0;
            }
        }
    }
    // Pads a partial last byte with 1 bits; with nothing pending it writes nothing.
    void Finish() {
        while (n_ != 0) Put(1, 1);
    }

private:
    std::vector<uint8_t>& out_;
    uint8_t acc_ = 0;
    int n_ = 0;
};

// Magnitude category and the bits that go with a value (T.81 F.1.2.1).
int Category(int v) {
    // The bit length of the magnitude: 0 for 0, 3 for 5 or -5, 11 for 2047.
    int a = v < 0 ? -v : v;
    int s = 0;
    while (a != 0) {
        ++s;
        a >>= 1;
    }
    return s;
}

uint32_t MagnitudeBits(int v, int s) {
    // Negative values are sent as v + 2^s - 1, the complement of the magnitude in s bits: -5 with
    // s = 3 gives 2, bits 010. With s = 0 the mask is 0.
    return static_cast<uint32_t>(v < 0 ? v + (1 << s) - 1 : v) & ((1u << s) - 1);
}

// Orthonormal 8x8 DCT-II as T.81 A.3.3 defines it, on samples minus 128.
void ForwardDct(const int samples[64], double out[64]) {
    // cosines[u * 8 + x] = C(u)/2 * cos((2x + 1)u pi / 16), with C(0) = sqrt(1/2), else 1.
    static const auto cosines = [] {
        std::array<double, 64> c{};
        for (int u = 0; u < 8; ++u) {
            for (int x = 0; x < 8; ++x) {
                const double cu = u == 0 ? std::sqrt(0.5) : 1.0;
                c[u * 8 + x] = 0.5 * cu * std::cos((2 * x + 1) * u * M_PI / 16);
            }
        }
        return c;
    }();
    double tmp[64];
    // Separable: the first pass runs along each row, the second down each column of its results. A
    // flat block of 200 gives DC 8 x (200 - 128) = 576 and all AC 0.
    for (int y = 0; y < 8; ++y) {
        for (int u = 0; u < 8; ++u) {
            double s = 0;
            for (int x = 0; x < 8; ++x) s += cosines[u * 8 + x] * (samples[y * 8 + x] - 128);
            tmp[y * 8 + u] = s;
        }
    }
    for (int u = 0; u < 8; ++u) {
        for (int v = 0; v < 8; ++v) {
            double s = 0;
            for (int y = 0; y < 8; ++y) s += cosines[v * 8 + y] * tmp[y * 8 + u];
            out[v * 8 + u] = s;
        }
    }
}

void EncodeBlock(BitWriter& bw, const int samples[64], const uint8_t* quant, int& pred,
                 const HuffmanCodes& dc, const HuffmanCodes& ac) {
    double coef[64];
    ForwardDct(samples, coef);
    int q[64];  // zig-zag order
    // kNaturalOrder maps zig-zag position k to natural index n, so each coefficient is divided by
    // its own position's quantiser.
    for (int k = 0; k < 64; ++k) {
        const int n = video::kNaturalOrder[k];
        q[k] = static_cast<int>(std::lround(coef[n] / quant[n]));
    }
    q[0] = std::clamp(q[0], -2047, 2047);
    // DC is sent as the difference from the previous block of the same component, and pred is
    // updated for the next call, so blocks must be encoded in stream order.
    const int diff = q[0] - pred;
    pred = q[0];
    const int s = Category(diff);
    bw.Put(dc.code[s], dc.size[s]);
    if (s != 0) bw.Put(MagnitudeBits(diff, s), s);
    int run = 0;
    for (int k = 1; k < 64; ++k) {
        const int v = std::clamp(q[k], -1023, 1023);
        if (v == 0) {
            ++run;
            continue;
        }
        // Zero runs longer than 15 are sent in steps of 16 with symbol 0xF0: a run of 20 sends one
        // 0xF0 and leaves 4.
        while (run > 15) {
            bw.Put(ac.code[0xF0], ac.size[0xF0]);
            run -= 16;
        }
        const int size = Category(v);
        // Run in the high nibble, size in the low: 2 zeros then -3 give 0x22.
        const int rs = run << 4 | size;
        bw.Put(ac.code[rs], ac.size[rs]);
        bw.Put(MagnitudeBits(v, size), size);
        run = 0;
    }
    // Trailing zeros, however many, become the one end-of-block symbol; a block ending in a
    // non-zero value sends none.
    if (run > 0) bw.Put(ac.code[0x00], ac.size[0x00]);
}

// The 8x8 block at (bx, by) of a plane, edge samples repeated past width x height.
void LoadBlock(const uint8_t* plane, int stride, int width, int height, int bx, int by,
               int out[64]) {
    // Coordinates past the last row or column are clamped to it, so an overhanging block repeats
    // the edge samples; width and height must be at least 1.
    for (int y = 0; y < 8; ++y) {
        const int sy = std::min(by + y, height - 1);
        for (int x = 0; x < 8; ++x) {
            const int sx = std::min(bx + x, width - 1);
            out[y * 8 + x] = plane[static_cast<ptrdiff_t>(sy) * stride + sx];
        }
    }
}

// Little-endian, keeping only the low 16 bits of v; the vector must already hold those bytes.
void Put16(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    out[at] = static_cast<uint8_t>(v);
    out[at + 1] = static_cast<uint8_t>(v >> 8);
}

void Put32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    for (size_t i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// Overwrites bytes 5 to 9 of a header at least 10 bytes long.
void PutMagic(std::vector<uint8_t>& out, int version) {
    std::memcpy(out.data() + 5, "CRVN", 4);
    out[9] = static_cast<uint8_t>(version);
}

// Generations 1 to 3 write "no channel" (255) as 127; generation 1 keeps the whole byte for the
// channel, generations 2 and 3 only 7 bits beside their extended flag.
uint8_t SevenBitChannel(uint8_t channel) {
    // 255 becomes 127; other values keep their low 7 bits, so 130 becomes 2.
    return channel == 255 ? 127 : channel & 0x7F;
}
uint8_t ByteChannel(uint8_t channel) {
    return channel == 255 ? 127 : channel;
}

}  // namespace

// The view points into this picture's vectors, so it holds only while the picture lives and its
// vectors are not resized.
YCbCrView YCbCrPicture::View() const {
    return {width, height, y.data(), width, cb.data(), cr.data(), (width + 1) / 2};
}

YCbCrPicture FromRgb(const uint8_t* rgb, int width, int height, int stride) {
    YCbCrPicture p;
    p.width = width;
    p.height = height;
    const int cw = (width + 1) / 2;
    const int ch = (height + 1) / 2;
    p.y.resize(static_cast<size_t>(width) * height);
    p.cb.resize(static_cast<size_t>(cw) * ch);
    p.cr.resize(static_cast<size_t>(cw) * ch);
    // Cb and Cr stay unrounded at full resolution so each chroma sample is rounded once, after
    // averaging.
    std::vector<double> cbFull(p.y.size()), crFull(p.y.size());
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const uint8_t* px = rgb + static_cast<ptrdiff_t>(y) * stride + 3 * x;
            const double r = px[0], g = px[1], b = px[2];
            const size_t i = static_cast<size_t>(y) * width + x;
            p.y[i] = static_cast<uint8_t>(
                std::clamp(std::lround(0.299 * r + 0.587 * g + 0.114 * b), 0L, 255L));
            cbFull[i] = -0.168736 * r - 0.331264 * g + 0.5 * b + 128;
            crFull[i] = 0.5 * r - 0.418688 * g - 0.081312 * b + 128;
        }
    }
    for (int y = 0; y < ch; ++y) {
        for (int x = 0; x < cw; ++x) {
            double sb = 0, sr = 0;
            int n = 0;
            // At an odd right or bottom edge n counts only the samples present: for width 5 the
            // third chroma column averages x = 4 alone, over 2 samples, or 1 at an odd bottom
            // corner.
            for (int dy = 0; dy < 2 && 2 * y + dy < height; ++dy) {
                for (int dx = 0; dx < 2 && 2 * x + dx < width; ++dx) {
                    const size_t i = static_cast<size_t>(2 * y + dy) * width + 2 * x + dx;
                    sb += cbFull[i];
                    sr += crFull[i];
                    ++n;
                }
            }
            const size_t o = static_cast<size_t>(y) * cw + x;
            p.cb[o] = static_cast<uint8_t>(std::clamp(std::lround(sb / n), 0L, 255L));
            p.cr[o] = static_cast<uint8_t>(std::clamp(std::lround(sr / n), 0L, 255L));
        }
    }
    return p;
}

// Clamped before the tables are scaled, so Quality() reports the value used.
PictureEncoder::PictureEncoder(int quality) : quality_(std::clamp(quality, 1, 100)) {
    const auto luma = video::ScaledQuantTable(video::kLuminanceQuant, quality_);
    const auto chroma = video::ScaledQuantTable(video::kChrominanceQuant, quality_);
    // Tables stay in natural order, as EncodeBlock looks them up by natural index.
    std::copy(luma.begin(), luma.end(), lumaQuant_);
    std::copy(chroma.begin(), chroma.end(), chromaQuant_);
}

void PictureEncoder::EncodeKey(const YCbCrView& picture, std::vector<uint8_t>& out) const {
    // Null flag vectors mean every macroblock is coded.
    EncodeMacroblocks(picture, nullptr, nullptr, out);
}

void PictureEncoder::EncodePartial(const YCbCrView& picture, const std::vector<bool>& lumaCoded,
                                   const std::vector<bool>& chromaCoded,
                                   std::vector<uint8_t>& out) const {
    // One map covers both flag sets, luminance first, written as whole bytes before any coded
    // bits.
    std::vector<bool> flags(lumaCoded);
    flags.insert(flags.end(), chromaCoded.begin(), chromaCoded.end());
    AppendMacroblockMap(flags, out);
    EncodeMacroblocks(picture, &lumaCoded, &chromaCoded, out);
}

void PictureEncoder::EncodeMacroblocks(const YCbCrView& p, const std::vector<bool>* lumaCoded,
                                       const std::vector<bool>* chromaCoded,
                                       std::vector<uint8_t>& out) const {
    // Predictors start at 0 once per picture; a skipped macroblock leaves them unchanged, so the
    // next coded block's DC difference is taken against the last coded block of its component.
    BitWriter bw(out);
    int predY = 0, predCb = 0, predCr = 0;
    // Counts round up: a 100 x 50 picture has 7 x 4 = 28 macroblocks and 50 x 25 chroma samples.
    const int columns = (p.width + 15) / 16;
    const int rows = (p.height + 15) / 16;
    const int cw = (p.width + 1) / 2;
    const int ch = (p.height + 1) / 2;
    int block[64];
    for (int my = 0; my < rows; ++my) {
        for (int mx = 0; mx < columns; ++mx) {
            const size_t index = static_cast<size_t>(my) * columns + mx;
            if (lumaCoded == nullptr || (*lumaCoded)[index]) {
                // Bit 0 of b picks the column half and bit 1 the row half: top-left, top-right,
                // bottom-left, bottom-right.
                for (int b = 0; b < 4; ++b) {
                    LoadBlock(p.y, p.yStride, p.width, p.height, mx * 16 + (b & 1) * 8,
                              my * 16 + (b >> 1) * 8, block);
                    EncodeBlock(bw, block, lumaQuant_, predY, LumaDc(), LumaAc());
                }
            }
            if (chromaCoded == nullptr || (*chromaCoded)[index]) {
                LoadBlock(p.cb, p.chromaStride, cw, ch, mx * 8, my * 8, block);
                EncodeBlock(bw, block, chromaQuant_, predCb, ChromaDc(), ChromaAc());
                LoadBlock(p.cr, p.chromaStride, cw, ch, mx * 8, my * 8, block);
                EncodeBlock(bw, block, chromaQuant_, predCr, ChromaDc(), ChromaAc());
            }
        }
    }
    // Pads only the picture's last byte, after all macroblocks.
    bw.Finish();
}

void AppendMacroblockMap(const std::vector<bool>& flags, std::vector<uint8_t>& out) {
    if (flags.empty()) {
        out.push_back(0);
        return;
    }
    // For flags 1, 1, 1, 0 the map is 1, 3, 1. For 255 true flags then one false it is 1, 255, 0,
    // 1, the 0 closing the first run.
    out.push_back(flags[0] ? 1 : 0);
    size_t i = 0;
    while (i < flags.size()) {
        size_t n = 0;
        while (i + n < flags.size() && flags[i + n] == flags[i]) ++n;
        const bool last = i + n == flags.size();
        i += n;
        for (; n >= 255; n -= 255) out.push_back(255);
        // The decoder stops at the byte that completes the map, so the last run needs no
        // closing byte when it is a whole number of 255s; any other run ends with its rest,
        // which may be 0 (a toggle only).
        if (n > 0 || !last) out.push_back(static_cast<uint8_t>(n));
    }
}

std::vector<uint8_t> WriteFrameHeader(int version, const video::FrameHeader& f, bool magic) {
    // Each layout is zero-filled, then its fields are stored little-endian; an unknown version
    // gives an empty vector.
    const bool ext = f.Extended();
    std::vector<uint8_t> out;
    switch (version) {
        case 1:
            // A fixed 20 bytes in either form, with the extended flag as byte 18; Put16 keeps only
            // the low 16 bits of W11, H29 and L31.
            out.assign(20, 0);
            Put32(out, 0, f.W0());
            out[4] = f.B4();
            Put16(out, 5, f.W11());
            Put16(out, 7, f.H29());
            Put16(out, 9, f.L31());
            Put32(out, 11, f.W21());
            out[15] = ByteChannel(f.Channel());
            Put16(out, 16, f.W17());
            out[18] = ext ? 1 : 0;
            out[19] = static_cast<uint8_t>(f.GeometryQuality());
            break;
        case 2:
            // 14 bytes, or 22 when extended with W21 and Geometry added; the extended flag is the
            // top bit of byte 7.
            out.assign(ext ? 22 : 14, 0);
            Put32(out, 0, f.W0());
            out[4] = f.B4();
            Put16(out, 5, f.W11());
            out[7] = static_cast<uint8_t>(SevenBitChannel(f.Channel()) | (ext ? 0x80 : 0));
            Put16(out, 8, f.W17());
            Put16(out, 10, f.H29());
            Put16(out, 12, f.L31());
            if (ext) {
                Put32(out, 14, f.W21());
                Put32(out, 18, f.Geometry());
            }
            break;
        case 3:
            // 25 or 33 bytes; bytes 5 to 9 hold the magic when asked for, else zeros, and the
            // fields resume at byte 10.
            out.assign(ext ? 33 : 25, 0);
            Put32(out, 0, f.W0());
            out[4] = f.B4();
            if (magic) PutMagic(out, 3);
            Put32(out, 10, f.W11());
            out[14] = static_cast<uint8_t>(SevenBitChannel(f.Channel()) | (ext ? 0x80 : 0));
            Put16(out, 15, f.W17());
            Put16(out, 17, f.H29());
            Put16(out, 19, f.L31());
            Put32(out, 21, f.W35());
            if (ext) {
                Put32(out, 25, f.W21());
                Put32(out, 29, f.Geometry());
            }
            break;
        case 4:
        case 5:
        case 6:
            // An extended version 6 header is the record's own bytes, with only the magic written
            // over them.
            if (version == 6 && ext) {
                out.assign(f.bytes.begin(), f.bytes.end());
                if (magic) PutMagic(out, 6);
                break;
            }
            // The channel is stored whole, and bit 0 of the flags byte is replaced by the extended
            // flag.
            out.assign(ext ? 39 : 31, 0);
            Put32(out, 0, f.W0());
            out[4] = f.B4();
            if (magic) PutMagic(out, version);
            Put32(out, 11, f.W11());
            out[15] = f.Channel();
            out[16] = static_cast<uint8_t>((f.Flags() & ~1) | (ext ? 1 : 0));
            Put32(out, 17, f.W17());
            Put16(out, 21, f.H29());
            Put32(out, 23, f.L31());
            Put32(out, 27, f.W35());
            if (ext) {
                Put32(out, 31, f.W21());
                Put32(out, 35, f.Geometry());
            }
            break;
        default:
            break;
    }
    return out;
}

std::vector<uint8_t> MakeLiveVideoPayload(int version, const video::FrameHeader& fields,
                                          const std::vector<uint8_t>& picture, bool magic) {
    std::vector<uint8_t> out = WriteFrameHeader(version, fields, magic);
    // With a 31-byte header and a 4-byte picture: the header is cut to 21 bytes, the picture
    // brings it to 25, and 6 zeros restore 31.
    if (version == 6) {
        // The picture starts 10 bytes before the header's end: those 10 bytes are picture bytes.
        out.resize(out.size() - 10);
        out.insert(out.end(), picture.begin(), picture.end());
        // The header's form must still fit in the payload; zeros after the data are harmless.
        if (picture.size() < 10) out.resize(out.size() + 10 - picture.size(), 0);
        return out;
    }
    // An unknown version has an empty header, so the payload is the picture alone.
    out.insert(out.end(), picture.begin(), picture.end());
    return out;
}

video::FrameHeader MakeHeaderFields(bool extended, int width, int height, int quality,
                                    uint8_t channel) {
    // Only the channel (byte 15), the extended flag (byte 16) and, when extended, the geometry
    // differ from the defaults.
    video::FrameHeader h = video::FrameHeader::Defaults();
    h.bytes[15] = channel;
    h.bytes[16] = extended ? 1 : 0;
    if (extended) {
        // Width in bits 0 to 9, height in bits 10 to 19, quality in bits 24 to 31; only the low 10
        // bits of width and height are kept. 640 x 480 at quality 50 gives 0x32078280.
        const uint32_t geometry = (static_cast<uint32_t>(width) & 0x3FF) |
                                  (static_cast<uint32_t>(height) & 0x3FF) << 10 |
                                  static_cast<uint32_t>(quality & 0xFF) << 24;
        // Little-endian at bytes 25 to 28: 80 82 07 32 for the example above.
        for (size_t i = 0; i < 4; ++i) h.bytes[25 + i] = static_cast<uint8_t>(geometry >> (8 * i));
    }
    return h;
}

}  // namespace tarn::unitsim
