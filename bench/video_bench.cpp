// Speed of the picture pipeline against libjpeg-turbo in the same run: per-frame time of our
// decode, and of decode + 24-bit conversion, against libjpeg-turbo decoding the same picture with
// the same settings (fast integer IDCT, no fancy upsampling, BGR output, its SIMD on as users get
// it), at 214 x 160 and 320 x 240, quality 70; and the turned 16-bit conversion on its own.
// Prints the ratios ours / libjpeg-turbo at the end.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "bench/interleaved_runs.h"
#include "tests/video/jpeg_oracle.h"
#include "tests/video/test_pictures.h"
#include "video/colour_convert.h"
#include "video/frame_decoder.h"
#include "video/frame_path.h"
#include "video/vector_paths.h"

namespace {

using namespace tarn::video;

constexpr int kQuality = 70;

struct Sample {
    int width, height;
    std::vector<uint8_t> jpeg, scan;
    Sample(int w, int h) : width(w), height(h) {
        const auto rgb = test::MakePicture(test::PictureKind::Camera, w, h);
        jpeg = test::EncodeJpeg(rgb, w, h, kQuality);
        scan = test::ScanData(jpeg);
    }
};

const Sample& GetSample(int width) {
    static const Sample small(214, 160), large(320, 240);
    return width == 214 ? small : large;
}

void OurDecode(benchmark::State& state) {
    const Sample& s = GetSample(static_cast<int>(state.range(0)));
    FrameDecoder decoder;
    decoder.Configure(s.width, s.height, kQuality);
    for (auto _ : state) {
        decoder.Decode(true, kQuality, FrameDecoder::kMode, s.scan.data(), s.scan.size());
        benchmark::DoNotOptimize(decoder.Planes());
    }
}

void OurDecodeConvert(benchmark::State& state) {
    const Sample& s = GetSample(static_cast<int>(state.range(0)));
    FrameDecoder decoder;
    decoder.Configure(s.width, s.height, kQuality);
    std::vector<uint8_t> bgr(230400);
    const ConvertJob job = MakeConvertJob(decoder, s.width, s.height, bgr.data(), s.width * 3);
    for (auto _ : state) {
        decoder.Decode(true, kQuality, FrameDecoder::kMode, s.scan.data(), s.scan.size());
        ConvertToBgr24(job);
        benchmark::DoNotOptimize(bgr.data());
    }
}

void ErrorExit(j_common_ptr cinfo) {
    (*cinfo->err->output_message)(cinfo);
    std::abort();
}

// libjpeg-turbo at its best for a stream: one decompressor reused for every frame.
void LibjpegTurboDecodeBgr(benchmark::State& state) {
    const Sample& s = GetSample(static_cast<int>(state.range(0)));
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    err.error_exit = ErrorExit;
    jpeg_create_decompress(&cinfo);
    std::vector<uint8_t> bgr(230400);
    for (auto _ : state) {
        jpeg_mem_src(&cinfo, s.jpeg.data(), s.jpeg.size());
        jpeg_read_header(&cinfo, TRUE);
        cinfo.out_color_space = JCS_EXT_BGR;
        cinfo.dct_method = JDCT_IFAST;
        cinfo.do_fancy_upsampling = FALSE;
        jpeg_start_decompress(&cinfo);
        while (cinfo.output_scanline < cinfo.output_height) {
            JSAMPROW rows[2] = {bgr.data() + cinfo.output_scanline * s.width * 3,
                                bgr.data() + (cinfo.output_scanline + 1) * s.width * 3};
            jpeg_read_scanlines(&cinfo, rows, 2);
        }
        jpeg_finish_decompress(&cinfo);
        benchmark::DoNotOptimize(bgr.data());
    }
    jpeg_destroy_decompress(&cinfo);
}

void Rgb565Turned(benchmark::State& state) {
    const Sample& s = GetSample(320);
    FrameDecoder decoder;
    decoder.Configure(s.width, s.height, kQuality);
    decoder.Decode(true, kQuality, FrameDecoder::kMode, s.scan.data(), s.scan.size());
    std::vector<uint8_t> screen(240 * 320 * 2), mask(320 * 240, 1);
    std::vector<uint8_t> marks(static_cast<size_t>(MaskTileCount(320, 240)));
    MarkMaskTiles(mask.data(), 320, 240, marks.data());
    ConvertJob job = MakeConvertJob(decoder, 320, 240, screen.data(), 0);
    job.mask = mask.data();
    job.tileMarks = marks.data();  // as the full-screen view converts
    for (auto _ : state) {
        ConvertToRgb565Turned(job, 2, 480, 320);
        benchmark::DoNotOptimize(screen.data());
    }
}

void Bgr24(benchmark::State& state) {
    const Sample& s = GetSample(static_cast<int>(state.range(0)));
    FrameDecoder decoder;
    decoder.Configure(s.width, s.height, kQuality);
    decoder.Decode(true, kQuality, FrameDecoder::kMode, s.scan.data(), s.scan.size());
    std::vector<uint8_t> bgr(230400);
    const ConvertJob job = MakeConvertJob(decoder, s.width, s.height, bgr.data(), s.width * 3);
    for (auto _ : state) {
        ConvertToBgr24(job);
        benchmark::DoNotOptimize(bgr.data());
    }
}

// The same at a lower vector level: SSE2 only (any x86-64), or the plain paths that other
// processors build.
template <void (*Bench)(benchmark::State&), VectorLevel kLevel>
void AtLevel(benchmark::State& state) {
    SetVectorLevel(kLevel);
    Bench(state);
    SetVectorLevel(BestVectorLevel());
}

BENCHMARK(OurDecode)->Arg(214)->Arg(320);
BENCHMARK(OurDecodeConvert)->Arg(214)->Arg(320);
BENCHMARK(LibjpegTurboDecodeBgr)->Arg(214)->Arg(320);
BENCHMARK(Bgr24)->Arg(214)->Arg(320);
BENCHMARK(Rgb565Turned);
BENCHMARK(AtLevel<Rgb565Turned, VectorLevel::Plain>)->Name("Rgb565TurnedPlain");
BENCHMARK(AtLevel<OurDecodeConvert, VectorLevel::Sse2>)
    ->Name("OurDecodeConvertSse2")
    ->Arg(214)
    ->Arg(320);
BENCHMARK(AtLevel<OurDecodeConvert, VectorLevel::Plain>)
    ->Name("OurDecodeConvertPlain")
    ->Arg(214)
    ->Arg(320);
BENCHMARK(AtLevel<Bgr24, VectorLevel::Sse2>)->Name("Bgr24Sse2")->Arg(214)->Arg(320);
BENCHMARK(AtLevel<Bgr24, VectorLevel::Plain>)->Name("Bgr24Plain")->Arg(214)->Arg(320);

// Keeps the least CPU time per iteration of each benchmark over its repetitions: on a machine
// shared with other work the minimum is the figure least disturbed by it.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> times;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration) continue;
            const std::string name = run.run_name.function_name + "/" + run.run_name.args;
            const double t = run.GetAdjustedCPUTime();
            if (times.count(name) == 0 || t < times[name]) times[name] = t;
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

// By default 10 interleaved repetitions of each benchmark.
int main(int argc, char** argv) {
    tarn::bench::InitializeInterleaved(argc, argv, 10);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    static const char* const kLevels[] = {"plain", "SSE2", "AVX2"};
    std::printf("\nratio ours / libjpeg-turbo (SIMD on), least CPU time of the repetitions, "
                "quality %d, our best path %s:\n",
                kQuality, kLevels[static_cast<int>(BestVectorLevel())]);
    for (const char* size : {"214", "320"}) {
        const double anchor = reporter.times["LibjpegTurboDecodeBgr/" + std::string(size)];
        if (anchor <= 0) continue;
        for (const char* ours : {"OurDecode", "OurDecodeConvert", "OurDecodeConvertSse2",
                                 "OurDecodeConvertPlain"}) {
            const auto it = reporter.times.find(std::string(ours) + "/" + size);
            if (it == reporter.times.end()) continue;
            std::printf("  %-22s %s: %.2f\n", ours, size, it->second / anchor);
        }
    }
    return 0;
}
