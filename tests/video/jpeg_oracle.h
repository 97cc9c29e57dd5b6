// libjpeg-turbo as the reference for the picture decoder: encode test pictures with it (4:2:0,
// Annex K Huffman tables, quality Q), turn the result into a payload picture (the scan data with
// its byte stuffing removed), and decode the same file with its fast integer IDCT and without
// fancy upsampling, as raw planes or as BGR pixels.
#pragma once

#include <cstdint>
#include <vector>

namespace tarn::video::test {

// Makes libjpeg-turbo take its plain C path (no SIMD). Must run before the first libjpeg call of
// the process; every test that uses the oracle calls it first.
void UseLibjpegCPath();

std::vector<uint8_t> EncodeJpeg(const std::vector<uint8_t>& rgb, int width, int height,
                                int quality);

// The entropy-coded data between SOS and EOI with every 0xFF 0x00 turned back into 0xFF.
std::vector<uint8_t> ScanData(const std::vector<uint8_t>& jpeg);

struct RawPlanes {
    int lumaStride = 0, chromaStride = 0;
    std::vector<uint8_t> y, cb, cr;  // stride x (rows rounded up to whole macroblocks)
};
RawPlanes DecodeRawPlanes(const std::vector<uint8_t>& jpeg);

// width x height pixels, 3 bytes each, blue first.
std::vector<uint8_t> DecodeBgr(const std::vector<uint8_t>& jpeg);

}  // namespace tarn::video::test
