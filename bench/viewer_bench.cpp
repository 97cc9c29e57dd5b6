// The whole viewer on the offscreen platform: frames per second through the main window (receive,
// acknowledge, decode, convert, copy into the picture buffer, paint) of a 214 x 160 stream from the
// simulated unit run in-process as fast as the viewer acknowledges (on a processor of its own when
// there are two or more, as on a machine of its own), against the frame path alone (header, decode,
// 24-bit conversion) on the same payloads in the same run; the ratio says how much of the
// decoder's speed the window keeps. Then the viewer's processor use while it shows a
// 25 frames/s stream from tarn-unitsim (a process of its own, so only the viewer is counted) for
// 10 s, in per cent of one core.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/interleaved_runs.h"
#include "bench/unit_processor.h"
#include "platform/message_box.h"
#include "settings/settings_store.h"
#include "tests/support/temp_dir.h"
#include "tests/tools/unitsim_process.h"
#include "tools/unitsim/scene.h"
#include "tools/unitsim/unit_server.h"
#include "ui/main_viewer_window.h"
#include "video/frame_path.h"

namespace {

using namespace tarn;

constexpr int kWidth = 214;
constexpr int kHeight = 160;
constexpr int kQuality = 70;
constexpr int kFrames = 30;
constexpr int kBatch = 100;  // pictures per iteration of the viewer benchmark

// Key pictures of camera 0's scene, as `<LiveVideo>` payloads without the tag.
std::shared_ptr<const unitsim::ReplayFrames> Payloads() {
    static const auto frames = unitsim::SceneKeyPictures(kWidth, kHeight, kQuality, kFrames);
    return frames;
}

// The anchor's presenter: the window's conversion into a buffer of the window's stride.
class ConvertOnly : public video::FrameAcknowledger, public video::PicturePresenter {
public:
    void AcknowledgeFrame() override {}
    void PresentPicture(const video::FrameDecoder& decoder, int width, int height) override {
        video::ConvertToBgr24(video::MakeConvertJob(decoder, 224, height, bgr_.data(), 672));
        benchmark::DoNotOptimize(width);
    }

private:
    std::vector<uint8_t> bgr_ = std::vector<uint8_t>(230400);
};

void FramePathOnly(benchmark::State& state) {
    const auto frames = Payloads();
    ConvertOnly presenter;
    video::FramePath path(presenter, presenter);
    path.StartStream(0, 0, kWidth, kHeight, kQuality, 100, 100);
    size_t i = 0;
    for (auto _ : state) {
        const auto& f = (*frames)[i++ % frames->size()];
        benchmark::DoNotOptimize(path.OnLiveVideo(f.data(), f.size()));
    }
    state.SetItemsProcessed(state.iterations());
}

// A main window on a settings file of its own with one unit, initialised, shown, and the unit
// selected as the units menu would.
std::unique_ptr<ui::MainViewerWindow> OpenViewer(const test::TempDir& dir, unsigned livePort,
                                                 unsigned dataPort) {
    const std::string path = (dir.Path() / "Tarncfg.xml").string();
    {
        settings::SettingsStore store(path);
        const std::string live = std::to_string(livePort), data = std::to_string(dataPort);
        store.AddUnit(u"Bench", u"127.0.0.1", std::u16string(live.begin(), live.end()),
                      std::u16string(data.begin(), data.end()));
    }
    ui::MainViewerWindow::Options options;
    options.settingsPath = path;
    auto window = std::make_unique<ui::MainViewerWindow>(options);
    window->Send(platform::kWmInitDialog, 0, 0);
    window->show();
    window->PostCommand(ui::kUnitCommandFirst);
    return window;
}

// Runs the window's event loop until `done` holds or `seconds` pass; false on the time-out.
template <typename Done>
bool RunUntil(Done done, double seconds) {
    QEventLoop loop;
    bool ok = false;
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::milliseconds(static_cast<int64_t>(seconds * 1000));
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (done()) {
            ok = true;
            loop.quit();
        } else if (std::chrono::steady_clock::now() > deadline) {
            loop.quit();
        }
    });
    poll.start(5);  // seldom enough that the polling itself takes next to nothing from the viewer
    loop.exec();
    return ok;
}

void Viewer(benchmark::State& state) {
    unitsim::SimOptions options;
    options.bind = "127.0.0.1";
    options.dataPort = 0;
    options.livePort = 0;
    options.fps = 0;  // as fast as frames are acknowledged
    options.replay = Payloads();
    bench::UnitProcessor processors;  // the unit on a processor of its own, as on a machine of its own
    unitsim::UnitServer unit(options);
    std::string error;
    if (!unit.Start(error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    processors.UnitStarted();
    test::TempDir dir("tarn-bench");
    auto window = OpenViewer(dir, unit.LivePort(), unit.DataPort());
    if (!RunUntil([&] { return window->PresentedPictures() >= 10; }, 10)) {
        state.SkipWithError("no pictures in the window");
        return;
    }
    // The loop learns of pictures by polling, so an iteration ends some pictures after its batch:
    // its time is scaled to the batch by the pictures it actually saw shown.
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const int first = window->PresentedPictures();
        if (!RunUntil([&] { return window->PresentedPictures() >= first + kBatch; }, 10)) {
            state.SkipWithError("the stream stopped");
            break;
        }
        const int shown = window->PresentedPictures() - first;
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds * kBatch / shown);
    }
    window.reset();
    unit.Stop();
    state.SetItemsProcessed(state.iterations() * kBatch);
}

BENCHMARK(FramePathOnly);
BENCHMARK(Viewer)->UseManualTime()->MinTime(2.0);

class RatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> times;  // least real time per frame, nanoseconds
    // Real time per frame of each repetition, in the order they ran.
    std::map<std::string, std::vector<double>> repetitions;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
            const std::string key = run.run_name.function_name;
            const double frames = key == "Viewer" ? kBatch : 1;
            const double t = run.GetAdjustedRealTime() / frames;
            if (times.count(key) == 0 || t < times[key]) times[key] = t;
            repetitions[key].push_back(t);
        }
        ConsoleReporter::ReportRuns(runs);
    }
    // The median over the rounds of the ratio within each round (repetition k of both sides ran
    // in the same round of the interleaving): a second figure that a passing change of the
    // machine's speed moves less than the least times. 0 when the rounds do not pair up.
    double MedianRoundRatio(const std::string& subject, const std::string& anchor) const {
        const auto s = repetitions.find(subject), a = repetitions.find(anchor);
        if (s == repetitions.end() || a == repetitions.end() || s->second.size() != a->second.size())
            return 0;
        std::vector<double> ratios;
        for (size_t k = 0; k < s->second.size(); ++k)
            ratios.push_back(a->second[k] / s->second[k]);
        std::sort(ratios.begin(), ratios.end());
        const size_t n = ratios.size();
        return n % 2 ? ratios[n / 2] : (ratios[n / 2 - 1] + ratios[n / 2]) / 2;
    }
};

double ProcessSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The viewer showing a 25 frames/s stream for 10 s: its process's processor time over that time.
void ProcessorUse() {
    test::UnitSimProcess sim({"--fps", "25"});
    if (!sim.Started()) {
        std::printf("processor use: tarn-unitsim did not start\n");
        return;
    }
    test::TempDir dir("tarn-bench");
    auto window = OpenViewer(dir, sim.LivePort(), sim.DataPort());
    if (!RunUntil([&] { return window->PresentedPictures() >= 25; }, 10)) {
        std::printf("processor use: no pictures in the window\n");
        return;
    }
    const int startPictures = window->PresentedPictures();
    const double startCpu = ProcessSeconds();
    const auto start = std::chrono::steady_clock::now();
    {
        QEventLoop loop;  // the window's own work only: nothing of the benchmark's polls the loop
        QTimer::singleShot(10000, Qt::PreciseTimer, &loop, &QEventLoop::quit);
        loop.exec();
    }
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double cpu = ProcessSeconds() - startCpu;
    const int pictures = window->PresentedPictures() - startPictures;
    window.reset();
    std::printf("viewer at 25 frames/s for %.1f s: %d pictures shown, processor %.3f s = %.1f%% of one core "
                "(goal < 5%%)\n",
                wall, pictures, cpu, 100.0 * cpu / wall);
}

}  // namespace

// By default 5 interleaved repetitions of each benchmark, then the processor-use run.
int main(int argc, char** argv) {
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    // A lost connection while the benchmark ends must not wait for a person.
    platform::SetMessageBoxHook([](const QString&, const QString&) { return platform::kIdOk; });
    tarn::bench::InitializeInterleaved(argc, argv, 5);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto viewer = reporter.times.find("Viewer");
    const auto anchor = reporter.times.find("FramePathOnly");
    if (viewer != reporter.times.end() && anchor != reporter.times.end() && viewer->second > 0) {
        std::printf("\nwhole viewer vs the frame path alone at %d x %d (key pictures, quality %d), least real "
                    "time of the repetitions:\n  viewer %.0f frames/s | frame path alone %.0f frames/s | "
                    "ratio %.2f (goal >= 0.8)\n",
                    kWidth, kHeight, kQuality, 1e9 / viewer->second, 1e9 / anchor->second,
                    anchor->second / viewer->second);
        std::printf("  median of the rounds' ratios %.2f\n",
                    reporter.MedianRoundRatio("Viewer", "FramePathOnly"));
    }
    ProcessorUse();
    return 0;
}
