// The unit simulator's picture encoder: the counterpart of the viewer's decoder. Codes 4:2:0
// Y/Cb/Cr (or RGB) pictures as units do: baseline DCT blocks with the T.81 Annex K Huffman tables
// and quality-scaled K.1/K.2 quantisation, 16 x 16 macroblocks of four Y, one Cb and one Cr block,
// no markers and no byte stuffing. Key pictures code every macroblock; partial pictures begin with
// the run-length macroblock map and code only the macroblocks it marks. Also writes frame headers
// in each of the six header layouts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "video/frame_header.h"

namespace tarn::unitsim {

// A 4:2:0 picture: Y at width x height, Cb and Cr at (width + 1) / 2 x (height + 1) / 2. Samples
// outside the picture (the partial last macroblocks) repeat the edge samples.
struct YCbCrView {
    int width = 0;
    int height = 0;
    const uint8_t* y = nullptr;
    int yStride = 0;
    const uint8_t* cb = nullptr;
    const uint8_t* cr = nullptr;
    int chromaStride = 0;
};

// An owned 4:2:0 picture.
struct YCbCrPicture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> y, cb, cr;  // strides width and (width + 1) / 2
    YCbCrView View() const;
};

// JFIF RGB -> YCbCr with the chroma of each 2 x 2 block averaged. `rgb` holds 3 bytes a pixel,
// red first, rows `stride` bytes apart.
YCbCrPicture FromRgb(const uint8_t* rgb, int width, int height, int stride);

class PictureEncoder {
public:
    // quality as in frame headers: 1 to 100 (values outside are clamped).
    explicit PictureEncoder(int quality);

    int Quality() const { return quality_; }

    // Appends a key picture (every macroblock) to `out`.
    void EncodeKey(const YCbCrView& picture, std::vector<uint8_t>& out) const;

    // Appends a partial picture: the macroblock map, then the coded macroblocks. `lumaCoded` and
    // `chromaCoded` hold one flag per macroblock in raster order (((width + 15) / 16) x
    // ((height + 15) / 16) each).
    void EncodePartial(const YCbCrView& picture, const std::vector<bool>& lumaCoded,
                       const std::vector<bool>& chromaCoded, std::vector<uint8_t>& out) const;

private:
    void EncodeMacroblocks(const YCbCrView& picture, const std::vector<bool>* lumaCoded,
                           const std::vector<bool>* chromaCoded, std::vector<uint8_t>& out) const;

    int quality_;
    uint8_t lumaQuant_[64];  // natural order
    uint8_t chromaQuant_[64];
};

// Appends the run-length macroblock map of the flags (first the M luminance flags, then the M
// chroma flags): the first flag's value, then run lengths, 255 continuing a run and anything
// shorter (0 included) ending it.
void AppendMacroblockMap(const std::vector<bool>& flags, std::vector<uint8_t>& out);

// Writes the fields of `fields` (a normalised record) in the header layout of `version` (1 to 6),
// extended when fields.Extended(). Versions 1 to 4 send L31 as their subtrahend F. `magic` puts
// "CRVN" and the version at bytes 5 to 9 where the layout has room for it (versions 3 to 6).
std::vector<uint8_t> WriteFrameHeader(int version, const video::FrameHeader& fields,
                                      bool magic = true);

// A `<LiveVideo>` payload: the header in the layout of `version`, then the picture where the
// viewer looks for it (for version 6, 10 bytes before the header's end, as units of that
// generation place it; a picture shorter than that is padded with zeros).
std::vector<uint8_t> MakeLiveVideoPayload(int version, const video::FrameHeader& fields,
                                          const std::vector<uint8_t>& picture, bool magic = true);

// A record for a picture: extended (key picture) or not, with the geometry of width, height and
// quality and the given channel.
video::FrameHeader MakeHeaderFields(bool extended, int width, int height, int quality,
                                    uint8_t channel = 0);

}  // namespace tarn::unitsim
