// libjpeg-turbo encode and decode helpers for the decoder tests.
#include "tests/video/jpeg_oracle.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include <jpeglib.h>

namespace tarn::video::test {

namespace {

// Replaces libjpeg's default error exit, which ends the process, so that a corrupt or unsupported
// file fails the calling test with an exception carrying libjpeg's own message.
void ErrorExit(j_common_ptr cinfo) {
    char message[JMSG_LENGTH_MAX];
    (*cinfo->err->format_message)(cinfo, message);
    throw std::runtime_error(message);
}

}  // namespace

// The header requires this before the first libjpeg call of the process; the final 1 overwrites
// any value already in the environment.
void UseLibjpegCPath() {
    setenv("JSIMD_FORCENONE", "1", 1);
}

// rgb must hold width x height x 3 bytes, red first, rows packed; libjpeg grows the output buffer
// in memory, and it is copied into the returned vector.
std::vector<uint8_t> EncodeJpeg(const std::vector<uint8_t>& rgb, int width, int height,
                                int quality) {
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    // Set after jpeg_std_error, which fills every handler with its default.
    err.error_exit = ErrorExit;
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = 3;
    // The input colour space must be set before jpeg_set_defaults, which picks the file's colour
    // space and sampling from it.
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);  // YCbCr 4:2:0, Annex K Huffman tables
    // TRUE limits every quantisation value to 8 bits, so the file stays baseline at any quality.
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        // libjpeg takes non-const rows but only reads them while compressing.
        JSAMPROW row = const_cast<JSAMPROW>(rgb.data() + cinfo.next_scanline * width * 3);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::vector<uint8_t> out(buffer, buffer + size);
    // jpeg_mem_dest allocated the buffer with malloc, so it is released with free once copied.
    std::free(buffer);
    return out;
}

std::vector<uint8_t> ScanData(const std::vector<uint8_t>& jpeg) {
    size_t i = 2;  // after SOI
    while (i + 4 <= jpeg.size()) {
        if (jpeg[i] != 0xFF) throw std::runtime_error("marker expected");
        const uint8_t marker = jpeg[i + 1];
        const size_t length = static_cast<size_t>(jpeg[i + 2]) << 8 | jpeg[i + 3];
        // A segment's length counts its own two bytes but not the 0xFF and marker bytes, hence 2 +
        // length: a segment with length 67 moves i on by 69.
        i += 2 + length;
        if (marker == 0xDA) break;  // SOS: the scan data follows its header
    }
    std::vector<uint8_t> out;
    // i now points at the first entropy-coded byte; i + 1 < size keeps the look at the following
    // byte in range.
    for (; i + 1 < jpeg.size(); ++i) {
        if (jpeg[i] != 0xFF) {
            out.push_back(jpeg[i]);
            continue;
        }
        if (jpeg[i + 1] == 0x00) {
            out.push_back(0xFF);
            ++i;
            continue;
        }
        break;  // EOI (no restart markers are written)
    }
    return out;
}

// Decodes to YCbCr planes without colour conversion, padded to whole 16 x 16 macroblocks: for 214
// x 160 the luma plane is 224 x 160 and each chroma plane 112 x 80.
RawPlanes DecodeRawPlanes(const std::vector<uint8_t>& jpeg) {
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    err.error_exit = ErrorExit;
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, jpeg.data(), jpeg.size());
    jpeg_read_header(&cinfo, TRUE);
    // raw_data_out must be set after jpeg_read_header and before jpeg_start_decompress.
    cinfo.raw_data_out = TRUE;
    cinfo.dct_method = JDCT_IFAST;
    jpeg_start_decompress(&cinfo);
    RawPlanes p;
    const int w16 = static_cast<int>((cinfo.image_width + 15) / 16 * 16);
    const int h16 = static_cast<int>((cinfo.image_height + 15) / 16 * 16);
    p.lumaStride = w16;
    p.chromaStride = w16 / 2;
    p.y.assign(static_cast<size_t>(w16) * h16, 0);
    p.cb.assign(static_cast<size_t>(w16 / 2) * (h16 / 2), 0);
    p.cr.assign(p.cb.size(), 0);
    // Raw output comes in whole iMCU rows, 16 luma and 8 chroma rows for the 4:2:0 files
    // EncodeJpeg writes, so each call fills one macroblock row; the padding gives the last row
    // room.
    for (int row = 0; row < h16; row += 16) {
        JSAMPROW yRows[16], cbRows[8], crRows[8];
        for (int r = 0; r < 16; ++r) yRows[r] = p.y.data() + (row + r) * w16;
        for (int r = 0; r < 8; ++r) {
            cbRows[r] = p.cb.data() + (row / 2 + r) * (w16 / 2);
            crRows[r] = p.cr.data() + (row / 2 + r) * (w16 / 2);
        }
        JSAMPARRAY planes[3] = {yRows, cbRows, crRows};
        jpeg_read_raw_data(&cinfo, planes, 16);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return p;
}

std::vector<uint8_t> DecodeBgr(const std::vector<uint8_t>& jpeg) {
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    err.error_exit = ErrorExit;
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, jpeg.data(), jpeg.size());
    jpeg_read_header(&cinfo, TRUE);
    // JCS_EXT_BGR is a libjpeg-turbo output space that writes blue first; without fancy upsampling
    // each chroma sample is repeated over its 2 x 2 pixels.
    cinfo.out_color_space = JCS_EXT_BGR;
    cinfo.dct_method = JDCT_IFAST;
    cinfo.do_fancy_upsampling = FALSE;
    jpeg_start_decompress(&cinfo);
    // No scaling is asked for, so output_width and output_height are the image's own size.
    const size_t stride = cinfo.output_width * 3;
    std::vector<uint8_t> out(stride * cinfo.output_height);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = out.data() + cinfo.output_scanline * stride;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return out;
}

}  // namespace tarn::video::test
