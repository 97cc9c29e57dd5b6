// Colour conversion with per-sample tables: one lookup per chroma term, chroma read once per
// 2 x 2 block, and a clamping table instead of branches. This file holds the tables, the plain
// conversions (the reference, and what non-x86 processors build) and the choice of path; the
// SSE2 and AVX2 conversions are in video/colour_convert_sse2.* and video/colour_convert_avx2.*,
// and give the same bytes.
#include "video/colour_convert.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "video/vector_paths.h"

#if defined(__x86_64__) && defined(__SSE2__)
#include "video/colour_convert_avx2.h"
#include "video/colour_convert_sse2.h"
// Set only on x86-64 builds where SSE2 is available, the only builds that have the SSE2 and AVX2
// paths.
#define TARN_X86_VECTORS 1
#endif

namespace tarn::video {

namespace {

// Red and blue terms are rounded and shifted when built; the two green terms stay unshifted so
// that ChromaTerms adds them and rounds once.
struct ColourTables {
    int32_t crR[256];
    int32_t cbB[256];
    int32_t crG[256];           // unshifted, 16 fraction bits
    int32_t cbG[256];           // unshifted, with the rounding half
    uint8_t limitStorage[768];  // 256 zeros, 0..255, 256 x 255
    const uint8_t* limit;       // limit[v] = v clamped to 0..255, for v in -256..511
};

// The function-local statics are built on first call; C++ guarantees one initialisation even when
// several threads call at once.
const ColourTables& Tables() {
    static const ColourTables* tables = [] {
        static ColourTables t;
        for (int x = 0; x < 256; ++x) {
            const int32_t c = x - 128;
            // For cr = 255, c = 127: (91881 * 127 + 32768) >> 16 = 178, close to 1.402 * 127.
            t.crR[x] = (91881 * c + 32768) >> 16;
            t.cbB[x] = (116130 * c + 32768) >> 16;
            t.crG[x] = -46802 * c;
            t.cbG[x] = -22554 * c + 32768;
        }
        std::memset(t.limitStorage, 0, 256);
        for (int i = 0; i < 256; ++i)
            t.limitStorage[256 + i] = static_cast<uint8_t>(i);
        std::memset(t.limitStorage + 512, 255, 256);
        // Pointing at the middle makes indices -256..511 valid; sums stay inside: blue, the
        // largest term, runs from -227 (cb = 0) to 225 (cb = 255), so luma plus term lies within
        // -227..480.
        t.limit = t.limitStorage + 256;
        return &t;
    }();
    return *tables;
}

// The chroma terms of one 2 x 2 block.
struct Chroma {
    int32_t r, g, b;
};

inline Chroma ChromaTerms(const ColourTables& t, uint8_t cb, uint8_t cr) {
    // The green sum is shifted once: for cb = cr = 128 both products are 0 and only the rounding
    // half remains, giving (0 + 32768) >> 16 = 0.
    return {t.crR[cr], (t.cbG[cb] + t.crG[cr]) >> 16, t.cbB[cb]};
}

}  // namespace

void BuildColourTables() {
    Tables();
}

void ConvertToBgr24(const ConvertJob& job) {
    const ColourTables& t = Tables();
    const uint8_t* limit = t.limit;
    const VectorLevel level = CurrentVectorLevel();
    // Two luma rows share one chroma row, so y steps by 2 and reads chroma row y / 2.
    for (int y = 0; y < job.height; y += 2) {
        const uint8_t* y0 = job.y + static_cast<ptrdiff_t>(y) * job.lumaStride;
        const uint8_t* y1 = y0 + job.lumaStride;
        const uint8_t* cbRow = job.cb + static_cast<ptrdiff_t>(y / 2) * job.chromaStride;
        const uint8_t* crRow = job.cr + static_cast<ptrdiff_t>(y / 2) * job.chromaStride;
        uint8_t* out0 = job.output + static_cast<ptrdiff_t>(y) * job.outputStride;
        uint8_t* out1 = out0 + job.outputStride;
        int x = 0;
#if TARN_X86_VECTORS
        // AVX2 converts the first columns and returns where it stopped; SSE2 continues from that
        // column, and when its tail call returns true the row pair is done and the plain loop is
        // skipped.
        if (level == VectorLevel::Avx2)
            x = avx2::ConvertBgr24Rows(job, y0, y1, cbRow, crRow, out0, out1);
        if (level != VectorLevel::Plain) {
            x = sse2::ConvertBgr24Rows(job, y0, y1, cbRow, crRow, out0, out1, x);
            if (x < job.width && sse2::ConvertBgr24Tail(job, y0, y1, cbRow, crRow, out0, out1, x))
                continue;
        }
#else
        (void)level;
#endif
        // Whatever columns the vector paths left are done here, one 2 x 2 block per step from one
        // Cb and one Cr sample.
        for (; x < job.width; x += 2) {
            const Chroma c = ChromaTerms(t, cbRow[x / 2], crRow[x / 2]);
            const auto put = [&](uint8_t* out, int luma) {
                out[0] = limit[luma + c.b];
                out[1] = limit[luma + c.g];
                out[2] = limit[luma + c.r];
            };
            put(out0 + 3 * x, y0[x]);
            put(out0 + 3 * x + 3, y0[x + 1]);
            put(out1 + 3 * x, y1[x]);
            put(out1 + 3 * x + 3, y1[x + 1]);
        }
    }
}

namespace {

// Picture pixels [x0, x1) x [y0, y1) (x0, y0 even) one by one.
void ConvertRgb565Region(const ConvertJob& job, uint8_t* origin, int xPitch, int yPitch, int x0,
                         int x1, int y0, int y1) {
    const ColourTables& t = Tables();
    const uint8_t* limit = t.limit;
    for (int y = y0; y < y1; y += 2) {
        const uint8_t* cbRow = job.cb + static_cast<ptrdiff_t>(y / 2) * job.chromaStride;
        const uint8_t* crRow = job.cr + static_cast<ptrdiff_t>(y / 2) * job.chromaStride;
        for (int x = x0; x < x1; x += 2) {
            const Chroma c = ChromaTerms(t, cbRow[x / 2], crRow[x / 2]);
            // The mask covers width x height pixels only: an odd size converts no extra pixel.
            for (int dy = 0; dy < 2 && y + dy < y1; ++dy) {
                const int py = y + dy;
                const uint8_t* lumaRow = job.y + static_cast<ptrdiff_t>(py) * job.lumaStride;
                const uint8_t* maskRow = job.mask + static_cast<ptrdiff_t>(py) * job.width;
                for (int dx = 0; dx < 2 && x + dx < x1; ++dx) {
                    const int px = x + dx;
                    if (maskRow[px] == 0)
                        continue;
                    const int luma = lumaRow[px];
                    // Red keeps its top 5 bits in bits 11-15, green its top 6 in bits 5-10, blue
                    // its top 5 in bits 0-4: white gives 0xF800 | 0x07E0 | 0x1F = 0xFFFF.
                    const uint16_t v = static_cast<uint16_t>((limit[luma + c.r] & 0xF8) << 8 |
                                                             (limit[luma + c.g] & 0xFC) << 3 |
                                                             limit[luma + c.b] >> 3);
                    uint8_t* p = origin + static_cast<ptrdiff_t>(py) * xPitch -
                                 static_cast<ptrdiff_t>(px) * yPitch;
                    // A two-byte copy stores the value in native byte order with no alignment
                    // needed at p.
                    std::memcpy(p, &v, 2);
                }
            }
        }
    }
}

}  // namespace

void MarkMaskTiles(const uint8_t* mask, int width, int height, uint8_t* marks) {
    // Edge tiles are partial: width 20 gives 2 tiles across, the second covering columns 16..19
    // only.
    const int tilesAcross = (width + 15) / 16;
    for (int ty = 0; ty * 16 < height; ++ty)
        for (int tx = 0; tx < tilesAcross; ++tx) {
            bool anyShown = false, anyHidden = false;
            for (int y = ty * 16; y < std::min(ty * 16 + 16, height); ++y)
                for (int x = tx * 16; x < std::min(tx * 16 + 16, width); ++x) {
                    if (mask[static_cast<ptrdiff_t>(y) * width + x] != 0)
                        anyShown = true;
                    else
                        anyHidden = true;
                }
            // No hidden byte gives shown; otherwise any shown byte gives mixed; otherwise hidden.
            marks[ty * tilesAcross + tx] = !anyHidden ? kTileShown
                                           : anyShown ? kTileMixed
                                                      : kTileHidden;
        }
}

void ConvertToRgb565Turned(const ConvertJob& job, int xPitch, int yPitch, int screenRows) {
    // Address of picture pixel (0, 0); x moves by -yPitch, y by +xPitch.
    uint8_t* origin = job.output + static_cast<ptrdiff_t>(screenRows - 1) * yPitch;
#if TARN_X86_VECTORS
    const VectorLevel level = CurrentVectorLevel();
    // The vector paths need xPitch 2, picture rows running as adjacent 16-bit pixels; any other
    // pitch falls through to the per-pixel region below.
    if (level != VectorLevel::Plain && xPitch == 2) {
        // The picture is split by the ranges passed: AVX2 takes the 16-aligned block, SSE2 fills
        // out to the 8-aligned block, and the plain region code takes the leftover right columns
        // and bottom rows. For 214 x 160 with AVX2: w16 = w8 = 208, h16 = h8 = 160, so the SSE2
        // calls get empty ranges and the plain code does columns 208..213. Without AVX2 both 16s
        // are 0 and SSE2 covers the whole 8-aligned block.
        const int w8 = job.width & ~7;
        const int h8 = job.height & ~7;
        const bool avx2 = level == VectorLevel::Avx2;
        const int w16 = avx2 ? job.width & ~15 : 0;
        const int h16 = avx2 ? job.height & ~15 : 0;
        if (w16 > 0 && h16 > 0)
            avx2::ConvertRgb565Tiles(job, origin, yPitch, w16, h16);
        sse2::ConvertRgb565Tiles(job, origin, yPitch, w16, w8, 0, h16);
        sse2::ConvertRgb565Tiles(job, origin, yPitch, 0, w8, h16, h8);
        ConvertRgb565Region(job, origin, xPitch, yPitch, w8, job.width, 0, job.height);
        ConvertRgb565Region(job, origin, xPitch, yPitch, 0, w8, h8, job.height);
        return;
    }
#endif
    ConvertRgb565Region(job, origin, xPitch, yPitch, 0, job.width, 0, job.height);
}

}  // namespace tarn::video
