// Frames per second through the full-screen view's path against the frame path's decode alone, at
// 320 x 240 in the same run. Both run the frame path on the same live video payloads (key
// pictures of the built-in camera scene, quality 70, header version 6): the anchor's presenter
// does nothing with the decoded planes, the full view's draws them as the main window does in full
// view, through FullScreenView::DrawPicture (turned 16-bit conversion through the video mask
// straight into display memory, then both strips). The ratio full view / decode alone (frames per
// second, least time of the repetitions) is the share of the decoder's speed that the full view
// keeps; the goal is 0.9 or more. The same pair at the lower vector levels follows.
#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "bench/interleaved_runs.h"
#include "platform/direct_display.h"
#include "tests/video/test_pictures.h"
#include "tools/unitsim/encoder.h"
#include "ui/full_screen_view.h"
#include "video/frame_path.h"
#include "video/vector_paths.h"

namespace {

using namespace tarn;

constexpr int kQuality = 70;

struct NoAcknowledger : video::FrameAcknowledger {
    void AcknowledgeFrame() override {}
};

// The frame path's decode alone: the picture is decoded and left in the planes.
struct DecodeOnly : video::PicturePresenter {
    void PresentPicture(const video::FrameDecoder& decoder, int, int) override {
        benchmark::DoNotOptimize(decoder.Planes());
    }
};

// Draw mode 4 of the main window: a 320 x 240 picture goes to the full-screen view.
struct FullView : video::PicturePresenter {
    ui::FullScreenView* view = nullptr;
    std::vector<uint8_t> pictureBuffer = std::vector<uint8_t>(230400);
    void PresentPicture(const video::FrameDecoder& decoder, int width, int height) override {
        if (width == 320 && height == 240)
            view->DrawPicture(video::MakeConvertJob(decoder, 320, 240, pictureBuffer.data(), 960));
    }
};

// A few different key pictures, so that the decoder does not see one frame over and over.
const std::vector<std::vector<uint8_t>>& Payloads() {
    static const std::vector<std::vector<uint8_t>> payloads = [] {
        std::vector<std::vector<uint8_t>> out;
        const unitsim::PictureEncoder encoder(kQuality);
        for (uint32_t seed = 1; seed <= 4; ++seed) {
            const auto rgb =
                video::test::MakePicture(video::test::PictureKind::Camera, 320, 240, seed);
            const auto picture = unitsim::FromRgb(rgb.data(), 320, 240, 320 * 3);
            std::vector<uint8_t> data;
            encoder.EncodeKey(picture.View(), data);
            out.push_back(unitsim::MakeLiveVideoPayload(
                6, unitsim::MakeHeaderFields(true, 320, 240, kQuality), data));
        }
        return out;
    }();
    return payloads;
}

void Run(benchmark::State& state, video::PicturePresenter& presenter) {
    NoAcknowledger ack;
    video::FramePath path(ack, presenter);
    path.StartStream(0, 5001, 320, 240, kQuality, 100, 100);
    const auto& payloads = Payloads();
    size_t i = 0;
    for (auto _ : state) {
        const auto& p = payloads[i++ % payloads.size()];
        if (path.OnLiveVideo(p.data(), p.size()) != 1) {
            state.SkipWithError("frame not decoded");
            break;
        }
    }
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void DecodeAlone(benchmark::State& state) {
    DecodeOnly presenter;
    Run(state, presenter);
}

void FullViewPath(benchmark::State& state) {
    platform::DirectDisplay display;
    display.Open(nullptr, platform::kGxFullScreen);
    ui::FullScreenView view(0, nullptr, nullptr, display);
    FullView presenter;
    presenter.view = &view;
    Run(state, presenter);
}

// The same at a lower vector level: SSE2 only (any x86-64), or the plain paths that other
// processors build.
template <void (*Bench)(benchmark::State&), video::VectorLevel kLevel>
void AtLevel(benchmark::State& state) {
    video::SetVectorLevel(kLevel);
    Bench(state);
    video::SetVectorLevel(video::BestVectorLevel());
}

BENCHMARK(DecodeAlone);
BENCHMARK(FullViewPath);
BENCHMARK(AtLevel<DecodeAlone, video::VectorLevel::Sse2>)->Name("DecodeAloneSse2");
BENCHMARK(AtLevel<FullViewPath, video::VectorLevel::Sse2>)->Name("FullViewPathSse2");
BENCHMARK(AtLevel<DecodeAlone, video::VectorLevel::Plain>)->Name("DecodeAlonePlain");
BENCHMARK(AtLevel<FullViewPath, video::VectorLevel::Plain>)->Name("FullViewPathPlain");

// Keeps the least CPU time per iteration of each benchmark over its repetitions.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    std::map<std::string, double> times;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration)
                continue;
            const std::string name = run.run_name.function_name;
            const double t = run.GetAdjustedCPUTime();
            if (times.count(name) == 0 || t < times[name])
                times[name] = t;
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

// By default 10 interleaved repetitions of each benchmark.
int main(int argc, char** argv) {
    // The strips' bitmaps are drawn with Qt's painter; no window is shown.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    tarn::bench::InitializeInterleaved(argc, argv, 10);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    static const char* const kLevels[] = {"plain", "SSE2", "AVX2"};
    std::printf(
        "\nfull view / decode alone, frames per second at 320 x 240, quality %d, least CPU "
        "time of the repetitions (goal 0.9 or more):\n",
        kQuality);
    const struct {
        const char* label;
        const char* decode;
        const char* fullView;
    } pairs[] = {
        {kLevels[static_cast<int>(video::BestVectorLevel())], "DecodeAlone", "FullViewPath"},
        {"SSE2", "DecodeAloneSse2", "FullViewPathSse2"},
        {"plain", "DecodeAlonePlain", "FullViewPathPlain"},
    };
    for (const auto& p : pairs) {
        const double decode = reporter.times[p.decode];
        const double full = reporter.times[p.fullView];
        if (decode <= 0 || full <= 0)
            continue;
        // The times are nanoseconds per frame.
        std::printf("  %-6s decode alone %7.0f fps, full view %7.0f fps, ratio %.3f\n", p.label,
                    1e9 / decode, 1e9 / full, decode / full);
    }
    return 0;
}
