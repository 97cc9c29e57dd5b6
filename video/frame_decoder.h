// The picture decoder of one live stream: turns the compressed picture behind each frame header
// into Y, Cr and Cb sample planes (chroma at half resolution both ways). The coding is the T.81
// baseline DCT process without markers: Annex K Huffman tables, K.1/K.2 quantisation scaled by a
// quality factor, 16 x 16 macroblocks of four Y blocks, one Cb and one Cr block. Key pictures code
// every macroblock; partial pictures carry a run-length macroblock map and leave the macroblocks
// it does not mark as they were.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace tarn::video {

struct DecodeJob;

class FrameDecoder {
  public:
    // The only decoding mode units use.
    static constexpr int kMode = 2;

    FrameDecoder();
    virtual ~FrameDecoder();
    FrameDecoder(const FrameDecoder&) = delete;
    FrameDecoder& operator=(const FrameDecoder&) = delete;

    // Sets the decoder up for a picture size and quality (each taken as a signed 16-bit value),
    // releasing an earlier set-up first. The planes start out zero. False, leaving the decoder
    // released, for a negative size.
    bool Configure(int width, int height, int quality);
    void Release();

    // Decodes one picture into the planes. A key picture codes every macroblock and first
    // rebuilds the multipliers when `quality` differs from the stored one; a partial picture
    // begins with the macroblock map. Reads at most `length` bytes at `input`: past them the bits
    // read as zero, and decoding stops after the macroblock in which the data ran out. Does
    // nothing unless configured and `mode` is kMode.
    void Decode(bool keyPicture, int quality, int mode, const uint8_t* input, size_t length);

    bool Configured() const { return configured_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    int Quality() const { return quality_; }

    // The plane buffer: Y (LumaStride() x H16), then Cr, then Cb (ChromaStride() x H16 / 2 each).
    const uint8_t* Planes() const { return planes_.get(); }
    const uint8_t* Y() const;
    const uint8_t* Cr() const;
    const uint8_t* Cb() const;
    int LumaStride() const;
    int ChromaStride() const;
    size_t PlaneBytes() const { return planeBytes_; }

  private:
    std::unique_ptr<uint8_t[]> planes_;
    std::unique_ptr<uint8_t[]> map_;
    int32_t width_ = 0;
    int32_t height_ = 0;
    int32_t quality_ = 60;
    bool configured_ = false;
    std::unique_ptr<DecodeJob> job_;
    size_t planeBytes_ = 0;
    size_t macroblocks_ = 0;
};

}  // namespace tarn::video
