// The picture decoder: the decoding pass over the macroblocks and the decoder's set-up. Three
// stages per block, each built for a processor without floating point, each in its own files:
//
// Entropy decoding (video/entropy_decoder.*, T.81 F.2.2): a 64-bit bit buffer refilled a whole
// word at a time; Huffman lookahead tables, and "fast" tables that resolve a whole coefficient
// (code, run and EXTENDed magnitude) with one lookup where code and magnitude bits fit in 10 bits.
// The macroblock map of partial pictures is read there too.
//
// Dequantisation is folded into the AAN scale factors (multiplier = quantiser x scale, 2 fraction
// bits), so the inverse DCT needs five multiplications per 8-point pass.
//
// Inverse DCT (video/inverse_dct.*): the Arai-Agui-Nakajima factorisation in 8-bit fixed point,
// columns first, products shifted right by 8 without rounding, outputs taken >> 5 through a
// 1024-entry range table. Columns and rows whose AC terms are all zero take a shortcut with the
// same result. All sums are computed on unsigned 32-bit values: well-formed pictures never come
// near 31 bits, but corrupt ones can, and then the sums wrap as two's complement does instead of
// being undefined. On x86-64 the same arithmetic runs in SSE2 (video/inverse_dct_sse2.*) or, chosen
// at run time, AVX2 (video/inverse_dct_avx2.*) 32-bit lanes, bit for bit equal. There, too, the
// entropy decoder stores the terms as 16-bit values and sums their magnitudes weighted by how far
// each can move a multiplied value; a block whose sum shows that none can leave 16 bits (nearly
// all) is transformed in 16-bit lanes, eight columns or rows at a time
// (video/inverse_dct_narrow.h), whose sums modulo 2^16 give the same output bits; with AVX2 two
// such blocks (the two luma blocks side by side, or Cb and Cr) share one transform, one in each
// 128-bit lane. The rare other blocks are decoded again as 32-bit terms.
//
// This file runs the pass: for each macroblock, the map's flags decide which blocks are coded;
// the six blocks are decoded whole before any is transformed, and each transformed block's
// coefficients are cleared again, so the arrays are zero whenever a block starts. The pass is
// compiled once for each level; the AVX2 one for AVX2 and BMI2, whose shifts by a register take
// one instruction on the bit reader's critical path.
#include "video/frame_decoder.h"

#include <cstring>

#include "video/entropy_decoder.h"
#include "video/inverse_dct.h"
#include "video/jpeg_tables.h"
#include "video/vector_paths.h"

#if defined(__x86_64__) && defined(__SSE2__)
#include "video/inverse_dct_avx2.h"
#include "video/inverse_dct_sse2.h"
#define TARN_X86_VECTORS 1
#endif

namespace tarn::video {

// What one decoding pass reads; filled by Configure, the input and map set by each Decode.
struct DecodeJob {
    int32_t width = 0;
    int32_t height = 0;
    int32_t lumaStride = 0;    // W16: the width rounded up to whole macroblocks
    int32_t chromaStride = 0;  // W16 / 2
    const uint8_t* input = nullptr;
    size_t inputLength = 0;  // bytes at input; nothing past them is read
    uint8_t* y = nullptr;
    uint8_t* cb = nullptr;
    uint8_t* cr = nullptr;
    const uint8_t* map = nullptr;  // the macroblock map, or none for a key picture
    // The factors of each zig-zag position. The 16 entries past 63 repeat entry 63, for the runs
    // a corrupt block carries past the end.
    TermFactors lumaFactors[64 + 16] = {};
    TermFactors chromaFactors[64 + 16] = {};
};

namespace {

void BuildFactors(const uint8_t* base, int quality, TermFactors* out) {
    const auto q = ScaledQuantTable(base, quality);
    for (int i = 0; i < 64; ++i) {
        const int k = kZigZagPosition[i];
        out[k].multiplier = (static_cast<uint32_t>(q[i]) * kAanScales[i] + 2048) >> 12;
        out[k].narrowWeight = out[k].multiplier * kRowWeight[k];
    }
    for (int i = 64; i < 64 + 16; ++i)
        out[i] = out[63];
}

// Inverse-transforms one decoded block of 32-bit terms (`last`: its highest zig-zag position)
// into a plane.
template <VectorLevel kLevel>
inline void StoreBlock(const uint32_t* coef, int last, uint8_t* out, int stride) {
    if (last == 0) {
        FillBlock(coef[0], out, stride);
        return;
    }
#if TARN_X86_VECTORS
    if constexpr (kLevel == VectorLevel::Avx2) {
        avx2::InverseTransform(coef, last, out, stride);
        return;
    }
    if constexpr (kLevel == VectorLevel::Sse2) {
        sse2::InverseTransform(coef, last, out, stride);
        return;
    }
#endif
    InverseTransform(coef, out, stride);
}

#if TARN_X86_VECTORS
// Inverse-transforms one block of 16-bit terms that pass kNarrowLimit into a plane.
template <VectorLevel kLevel>
inline void StoreNarrowBlock(const int16_t* coef, int last, uint8_t* out, int stride) {
    if (last == 0) {
        FillBlock(static_cast<uint32_t>(coef[0]), out, stride);
    } else if constexpr (kLevel == VectorLevel::Avx2) {
        avx2::NarrowTransform(coef, last, out, stride);
    } else {
        sse2::NarrowTransform(coef, last, out, stride);
    }
}
#endif

// Zeroes what a block decoded up to zig-zag position `last` can have written: the rows up to
// the last one holding a term.
template <typename Coef>
inline void ClearBlock(Coef* coef, int last) {
    for (int r = 0; r <= kMaxRow[last]; ++r)
        std::memset(coef + 8 * r, 0, 8 * sizeof(Coef));
}

// The six blocks of one macroblock: four Y, Cb, Cr, as 16-bit terms on the vector paths where
// they pass kNarrowLimit, else (and always on the plain path) as 32-bit ones. A macroblock is
// decoded whole before its blocks are transformed, so the vector loads of the transform do not
// wait on the scalar stores of the entropy decoder still in flight. Zero at the start of a
// picture; every block is cleared again once transformed.
struct MacroblockCoefficients {
    alignas(32) uint32_t wide[6][64];
    alignas(16) int16_t narrow[6][64];
    int last[6];
    bool isWide[6];
};

template <VectorLevel kLevel>
__attribute__((always_inline)) inline void RunDecodePass(const DecodeJob& job, size_t macroblocks,
                                                         uint8_t* mapBuffer) {
    const EntropyTables& t = GetEntropyTables();
    const uint8_t* in = job.input;
    size_t length = in != nullptr ? job.inputLength : 0;
    const uint8_t* map = nullptr;
    if (job.map != nullptr) {
        const size_t used = ReadMacroblockMap(in, length, mapBuffer, macroblocks);
        map = mapBuffer;
        in += used;
        length -= used;
    }
    BitReader br(in, length);
    uint32_t predY = 0, predCb = 0, predCr = 0;
    MacroblockCoefficients mb{};

    const auto decode = [&](int b, const HuffmanTable& dc, const FastEntry* dcFast,
                            const HuffmanTable& ac, const FastEntry* acFast, const TermFactors* m,
                            uint32_t& pred) __attribute__((always_inline)) {
        uint64_t magnitude = 0;
        if constexpr (kLevel == VectorLevel::Plain) {
            mb.last[b] = DecodeBlock(br, dc, dcFast, ac, acFast, m, pred, mb.wide[b], magnitude);
        } else {
            const BitReader start = br;
            const uint32_t startPred = pred;
            mb.last[b] = DecodeBlock(br, dc, dcFast, ac, acFast, m, pred, mb.narrow[b], magnitude);
            mb.isWide[b] = magnitude > kNarrowLimit;
            if (mb.isWide[b]) {
                ClearBlock(mb.narrow[b], mb.last[b]);
                const WideBlock w =
                    DecodeWideBlock(start, dc, dcFast, ac, acFast, m, startPred, mb.wide[b]);
                br = w.br;
                pred = w.pred;
                mb.last[b] = w.last;
            }
        }
    };
    const auto store = [&](int b, uint8_t* out, int stride) __attribute__((always_inline)) {
#if TARN_X86_VECTORS
        if (kLevel != VectorLevel::Plain && !mb.isWide[b]) {
            StoreNarrowBlock<kLevel>(mb.narrow[b], mb.last[b], out, stride);
            ClearBlock(mb.narrow[b], mb.last[b]);
            return;
        }
#endif
        StoreBlock<kLevel>(mb.wide[b], mb.last[b], out, stride);
        ClearBlock(mb.wide[b], mb.last[b]);
    };
    // Blocks b and b + 1, rows `stride` apart in both: with AVX2 two 16-bit blocks take one
    // transform, unless both hold only their DC terms.
    const auto storePair = [&](int b, uint8_t* outA, uint8_t* outB, int stride)
        __attribute__((always_inline)) {
#if TARN_X86_VECTORS
        if (kLevel == VectorLevel::Avx2 && !mb.isWide[b] && !mb.isWide[b + 1] &&
            (mb.last[b] | mb.last[b + 1]) != 0) {
            avx2::NarrowTransformPair(mb.narrow[b], mb.last[b], outA, mb.narrow[b + 1],
                                      mb.last[b + 1], outB, stride);
            ClearBlock(mb.narrow[b], mb.last[b]);
            ClearBlock(mb.narrow[b + 1], mb.last[b + 1]);
            return;
        }
#endif
        store(b, outA, stride);
        store(b + 1, outB, stride);
    };

    const int lumaStride = job.lumaStride;
    const int chromaStride = job.chromaStride;
    const int columns = lumaStride / 16;
    // The plane holds H16 / 16 macroblock rows; ((height - 1) / 16) + 1 is the same for any
    // height from 1 on, and a height of 0 gets no rows.
    const int planeRows = job.height > 0 ? (job.height + 15) / 16 : 0;
    size_t index = 0;
    for (int my = 0; my < planeRows; ++my) {
        uint8_t* yRow = job.y + static_cast<size_t>(my) * 16 * lumaStride;
        uint8_t* cbRow = job.cb + static_cast<size_t>(my) * 8 * chromaStride;
        uint8_t* crRow = job.cr + static_cast<size_t>(my) * 8 * chromaStride;
        for (int mx = 0; mx < columns; ++mx, ++index) {
            const bool lumaCoded = map == nullptr || map[index] != 0;
            const bool chromaCoded = map == nullptr || map[macroblocks + index] != 0;
            if (lumaCoded) {
                for (int b = 0; b < 4; ++b) {
                    decode(b, t.lumaDc, t.lumaDcFast, t.lumaAc, t.lumaAcFast, job.lumaFactors,
                           predY);
                }
            }
            if (chromaCoded) {
                decode(4, t.chromaDc, t.chromaDcFast, t.chromaAc, t.chromaAcFast, job.chromaFactors,
                       predCb);
                decode(5, t.chromaDc, t.chromaDcFast, t.chromaAc, t.chromaAcFast, job.chromaFactors,
                       predCr);
            }
            if (lumaCoded) {
                uint8_t* out = yRow + mx * 16;
                storePair(0, out, out + 8, lumaStride);
                storePair(2, out + 8 * lumaStride, out + 8 * lumaStride + 8, lumaStride);
            }
            if (chromaCoded)
                storePair(4, cbRow + mx * 8, crRow + mx * 8, chromaStride);
            // The data ran out: what follows would be decoded from zero bits; the rest of the
            // picture keeps its samples instead.
            if (br.PastEnd())
                return;
        }
    }
}

// The pass for each level. The AVX2 one is compiled for AVX2 and BMI2 (which every AVX2
// processor has): the reader's shifts by a code's length then take one instruction.
void RunPlainPass(const DecodeJob& job, size_t macroblocks, uint8_t* mapBuffer) {
    RunDecodePass<VectorLevel::Plain>(job, macroblocks, mapBuffer);
}
#if TARN_X86_VECTORS
void RunSse2Pass(const DecodeJob& job, size_t macroblocks, uint8_t* mapBuffer) {
    RunDecodePass<VectorLevel::Sse2>(job, macroblocks, mapBuffer);
}
__attribute__((target("avx2,bmi2"))) void RunAvx2Pass(const DecodeJob& job, size_t macroblocks,
                                                      uint8_t* mapBuffer) {
    RunDecodePass<VectorLevel::Avx2>(job, macroblocks, mapBuffer);
}
#endif

}  // namespace

FrameDecoder::FrameDecoder() {
    GetEntropyTables();
}

FrameDecoder::~FrameDecoder() = default;

bool FrameDecoder::Configure(int width, int height, int quality) {
    if (configured_)
        Release();
    width_ = static_cast<int16_t>(width);
    height_ = static_cast<int16_t>(height);
    quality_ = static_cast<int16_t>(quality);
    if (width_ < 0 || height_ < 0)
        return false;

    const int w16 = (width_ + 15) & ~15;
    const int h16 = (height_ + 15) & ~15;
    macroblocks_ =
        static_cast<size_t>((width_ + 15) / 16) * static_cast<size_t>((height_ + 15) / 16);
    planeBytes_ = static_cast<size_t>(w16) * h16 * 3 / 2;
    map_ = std::make_unique<uint8_t[]>(2 * macroblocks_ + 256);
    planes_ = std::make_unique<uint8_t[]>(planeBytes_);
    job_ = std::make_unique<DecodeJob>();
    job_->width = width_;
    job_->height = height_;
    job_->lumaStride = w16;
    job_->chromaStride = w16 / 2;
    job_->y = planes_.get();
    job_->cr = job_->y + static_cast<size_t>(w16) * h16;
    job_->cb = job_->cr + static_cast<size_t>(w16 / 2) * (h16 / 2);
    BuildFactors(kLuminanceQuant, quality_, job_->lumaFactors);
    BuildFactors(kChrominanceQuant, quality_, job_->chromaFactors);
    configured_ = true;
    return true;
}

void FrameDecoder::Release() {
    planes_.reset();
    map_.reset();
    job_.reset();
    planeBytes_ = 0;
    macroblocks_ = 0;
    configured_ = false;
}

void FrameDecoder::Decode(bool keyPicture, int quality, int mode, const uint8_t* input,
                          size_t length) {
    if (!configured_ || mode != kMode)
        return;
    if (keyPicture && quality != quality_) {
        quality_ = quality;
        BuildFactors(kLuminanceQuant, quality_, job_->lumaFactors);
        BuildFactors(kChrominanceQuant, quality_, job_->chromaFactors);
    }
    job_->input = input;
    job_->inputLength = input != nullptr ? length : 0;
    job_->map = keyPicture ? nullptr : map_.get();
    switch (CurrentVectorLevel()) {
#if TARN_X86_VECTORS
        case VectorLevel::Avx2:
            RunAvx2Pass(*job_, macroblocks_, map_.get());
            return;
        case VectorLevel::Sse2:
            RunSse2Pass(*job_, macroblocks_, map_.get());
            return;
#endif
        default:
            RunPlainPass(*job_, macroblocks_, map_.get());
            return;
    }
}

const uint8_t* FrameDecoder::Y() const {
    return job_ ? job_->y : nullptr;
}
const uint8_t* FrameDecoder::Cr() const {
    return job_ ? job_->cr : nullptr;
}
const uint8_t* FrameDecoder::Cb() const {
    return job_ ? job_->cb : nullptr;
}
int FrameDecoder::LumaStride() const {
    return job_ ? job_->lumaStride : 0;
}
int FrameDecoder::ChromaStride() const {
    return job_ ? job_->chromaStride : 0;
}

}  // namespace tarn::video
