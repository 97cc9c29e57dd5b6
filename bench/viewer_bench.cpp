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
#include "tests/support/temp_dir.h"
#include "tests/tools/unitsim_process.h"
#include "tests/ui/open_viewer.h"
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
constexpr int kBatch = 100;         // pictures an iteration of the viewer benchmark stands for
constexpr int kIterationMs = 20;     // the time an iteration runs the window's event loop
constexpr int kRounds = 15;          // paired rounds
constexpr int kRoundMs = 300;        // the time each side of a round is measured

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

// The in-process unit: replays the key pictures as fast as they are acknowledged, answering at
// once when it has a processor of its own (it is not what is measured).
unitsim::SimOptions FastUnit(const bench::UnitProcessor& processors) {
    unitsim::SimOptions options;
    options.bind = "127.0.0.1";
    options.dataPort = 0;
    options.livePort = 0;
    options.fps = 0;
    options.replay = Payloads();
    options.busyWait = processors.Active();
    return options;
}

// A main window on a settings file of its own with one unit, initialised, shown, and the unit
// selected as the units menu would.
std::unique_ptr<ui::MainViewerWindow> OpenViewer(const test::TempDir& dir, unsigned livePort,
                                                 unsigned dataPort) {
    auto window = test::OpenViewer((dir.Path() / "Tarncfg.xml").string(),
                                   {{"Bench", livePort, dataPort}});
    window->PostCommand(ui::kUnitCommandFirst);
    return window;
}

// Runs the window's event loop for `ms` milliseconds.
void RunFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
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
    poll.start(5);
    loop.exec();
    return ok;
}

void Viewer(benchmark::State& state) {
    bench::UnitProcessor processors;  // the unit on a processor of its own, as on a machine of its own
    unitsim::UnitServer unit(FastUnit(processors));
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
    // Each iteration runs the window's event loop for a fixed time, with nothing of the
    // benchmark's in it (a poll would take the window thread, and the processor it shares with
    // the receive thread, from the viewer), and counts the pictures shown meanwhile; its time is
    // that of a batch at that rate.
    for (auto _ : state) {
        const int first = window->PresentedPictures();
        const auto start = std::chrono::steady_clock::now();
        RunFor(kIterationMs);
        const int shown = window->PresentedPictures() - first;
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (shown <= 0) {
            state.SkipWithError("the stream stopped");
            break;
        }
        state.SetIterationTime(seconds * kBatch / shown);
    }
    window.reset();
    unit.Stop();
    state.SetItemsProcessed(state.iterations() * kBatch);
}

BENCHMARK(FramePathOnly);
BENCHMARK(Viewer)->UseManualTime()->MinTime(0.5);

class RatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> times;  // least real time per frame, nanoseconds
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
            const std::string key = run.run_name.function_name;
            const double frames = key == "Viewer" ? kBatch : 1;
            const double t = run.GetAdjustedRealTime() / frames;
            if (times.count(key) == 0 || t < times[key]) times[key] = t;
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

// The same ratio measured the other way: rounds in which the frame path alone and the viewer run
// one right after the other (in turns which goes first), each for kRoundMs, and the median of the
// rounds' ratios. A machine whose speed wanders (a shared host) moves the least times of the
// repetitions above apart; the two sides of one round see nearly the same machine.
void PairedRounds() {
    const auto frames = Payloads();
    ConvertOnly presenter;
    video::FramePath path(presenter, presenter);
    path.StartStream(0, 0, kWidth, kHeight, kQuality, 100, 100);
    size_t next = 0;
    const auto anchorFps = [&] {
        const auto start = std::chrono::steady_clock::now();
        const auto end = start + std::chrono::milliseconds(kRoundMs);
        int n = 0;
        auto now = start;
        for (; now < end; now = std::chrono::steady_clock::now()) {
            for (int k = 0; k < 10; ++k, ++n) {
                const auto& f = (*frames)[next++ % frames->size()];
                benchmark::DoNotOptimize(path.OnLiveVideo(f.data(), f.size()));
            }
        }
        return n / std::chrono::duration<double>(now - start).count();
    };

    bench::UnitProcessor processors;
    unitsim::UnitServer unit(FastUnit(processors));
    std::string error;
    if (!unit.Start(error)) {
        std::printf("paired rounds: %s\n", error.c_str());
        return;
    }
    processors.UnitStarted();
    test::TempDir dir("tarn-bench");
    // The viewer runs only in its half of a round: its stream would take the anchor's processor.
    const auto viewerFps = [&]() -> double {
        auto window = OpenViewer(dir, unit.LivePort(), unit.DataPort());
        if (!RunUntil([&] { return window->PresentedPictures() >= 10; }, 10))
            return 0;
        const int first = window->PresentedPictures();
        const auto start = std::chrono::steady_clock::now();
        RunFor(kRoundMs);
        const int shown = window->PresentedPictures() - first;
        return shown / std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };

    std::vector<double> ratios;
    for (int round = 0; round < kRounds; ++round) {
        double a = 0, v = 0;
        if (round % 2 == 0) {
            a = anchorFps();
            v = viewerFps();
        } else {
            v = viewerFps();
            a = anchorFps();
        }
        if (v <= 0) {
            std::printf("paired rounds: no pictures in the window\n");
            return;
        }
        ratios.push_back(v / a);
    }
    std::sort(ratios.begin(), ratios.end());
    std::printf("paired rounds (%d, %d ms a side): median ratio %.2f (goal >= 0.8), from %.2f to %.2f\n",
                kRounds, kRoundMs, ratios[ratios.size() / 2], ratios.front(), ratios.back());
}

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
    RunFor(10000);  // the window's own work only: nothing of the benchmark's polls the loop
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double cpu = ProcessSeconds() - startCpu;
    const int pictures = window->PresentedPictures() - startPictures;
    window.reset();
    std::printf("viewer at 25 frames/s for %.1f s: %d pictures shown, processor %.3f s = %.1f%% of one core "
                "(goal < 5%%)\n",
                wall, pictures, cpu, 100.0 * cpu / wall);
}

}  // namespace

// By default 5 interleaved repetitions of each benchmark, then the paired rounds, then the
// processor-use run.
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
    }
    PairedRounds();
    ProcessorUse();
    return 0;
}
