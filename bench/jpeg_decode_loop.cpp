// The anchor of the whole-process decode measure: a small djpeg-like program that decodes JPEG
// files with libjpeg-turbo (SIMD on, fast integer IDCT, no fancy upsampling, blue-green-red
// output, one decompressor for all, as a stream would use it) and writes the last picture as a
// PPM, so that `tarnview-cli decode PAYLOAD... -o FILE` and it can be timed from outside on the
// same picture, file for file:
//
//   jpeg_decode_loop make-inputs DIR [--size 214x160|320x240] [--quality Q]
//       writes DIR/picture.jpg (the built-in camera scene, encoded by libjpeg-turbo) and
//       DIR/payload.bin (the same picture as a <LiveVideo> payload: extended header, then the
//       scan data without its byte stuffing)
//   jpeg_decode_loop decode JPEG... -o FILE.ppm
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "tests/video/jpeg_oracle.h"
#include "tests/video/test_pictures.h"
#include "tools/unitsim/encoder.h"

namespace {

using namespace tarn;

int Usage() {
    std::fprintf(stderr,
                 "usage: jpeg_decode_loop make-inputs DIR [--size 214x160|320x240] [--quality Q]\n"
                 "       jpeg_decode_loop decode JPEG... -o FILE.ppm\n");
    return 2;
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

int MakeInputs(int argc, char** argv) {
    if (argc < 3)
        return Usage();
    const std::string dir = argv[2];
    int width = 320, height = 240, quality = 70;
    for (int i = 3; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--size") == 0) {
            if (std::sscanf(argv[i + 1], "%dx%d", &width, &height) != 2)
                return Usage();
        } else if (std::strcmp(argv[i], "--quality") == 0) {
            quality = std::atoi(argv[i + 1]);
        } else {
            return Usage();
        }
    }
    const auto rgb = video::test::MakePicture(video::test::PictureKind::Camera, width, height);
    const auto jpeg = video::test::EncodeJpeg(rgb, width, height, quality);
    const auto payload = unitsim::MakeLiveVideoPayload(
        4, unitsim::MakeHeaderFields(true, width, height, quality), video::test::ScanData(jpeg));
    if (!WriteFile(dir + "/picture.jpg", jpeg) || !WriteFile(dir + "/payload.bin", payload)) {
        std::fprintf(stderr, "jpeg_decode_loop: cannot write into %s\n", dir.c_str());
        return 1;
    }
    return 0;
}

void ErrorExit(j_common_ptr cinfo) {
    (*cinfo->err->output_message)(cinfo);
    std::exit(1);
}

int Decode(int argc, char** argv) {
    std::vector<std::string> files;
    std::string output;
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "-o") == 0 && i + 1 < argc) {
            output = argv[++i];
        } else {
            files.emplace_back(argv[i]);
        }
    }
    if (files.empty() || output.empty())
        return Usage();

    jpeg_decompress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    err.error_exit = ErrorExit;
    jpeg_create_decompress(&cinfo);
    std::vector<uint8_t> bgr;
    std::vector<JSAMPROW> rows;
    int width = 0, height = 0;
    for (const std::string& file : files) {
        std::ifstream in(file, std::ios::binary);
        const std::vector<uint8_t> jpeg((std::istreambuf_iterator<char>(in)), {});
        jpeg_mem_src(&cinfo, jpeg.data(), jpeg.size());
        jpeg_read_header(&cinfo, TRUE);
        cinfo.out_color_space = JCS_EXT_BGR;
        cinfo.dct_method = JDCT_IFAST;
        cinfo.do_fancy_upsampling = FALSE;
        jpeg_start_decompress(&cinfo);
        width = static_cast<int>(cinfo.output_width);
        height = static_cast<int>(cinfo.output_height);
        bgr.resize(static_cast<size_t>(width) * height * 3);
        rows.resize(static_cast<size_t>(height));
        for (int y = 0; y < height; ++y)
            rows[y] = bgr.data() + static_cast<size_t>(y) * width * 3;
        // As many rows a call as libjpeg-turbo will give.
        while (cinfo.output_scanline < cinfo.output_height) {
            jpeg_read_scanlines(&cinfo, rows.data() + cinfo.output_scanline,
                                cinfo.output_height - cinfo.output_scanline);
        }
        jpeg_finish_decompress(&cinfo);
    }
    jpeg_destroy_decompress(&cinfo);

    // PPM wants red first.
    std::FILE* out = std::fopen(output.c_str(), "wb");
    if (out == nullptr) {
        std::fprintf(stderr, "jpeg_decode_loop: cannot write %s\n", output.c_str());
        return 1;
    }
    std::fprintf(out, "P6\n%d %d\n255\n", width, height);
    for (size_t i = 0; i + 2 < bgr.size(); i += 3) {
        const uint8_t rgb[3] = {bgr[i + 2], bgr[i + 1], bgr[i]};
        std::fwrite(rgb, 1, 3, out);
    }
    std::fclose(out);
    std::printf("decoded %zu, %dx%d\n", files.size(), width, height);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "make-inputs") == 0)
        return MakeInputs(argc, argv);
    if (argc >= 2 && std::strcmp(argv[1], "decode") == 0)
        return Decode(argc, argv);
    return Usage();
}
