// Live video over loopback: frames per second and per-frame latency (from the unit's send to the
// decoded and converted picture) of a stream from the simulated unit, run in-process on
// 127.0.0.1 (on a processor of its own when there are two or more), through the viewer's live
// link (TcpClient, EventReceiver, request sender and frame path; each frame acknowledged before
// it is decoded, the unit sending the next only after that). The anchor
// is the frame path alone on the same payloads in the same run (header, decode, 24-bit
// conversion, no network): the ratio stream frames per second / frame path frames per second says
// how much of the decoder's speed the transport keeps (printed against the anchor's real time, and
// in brackets against its processor time, the stricter bound on a busy machine). The unit replays pre-encoded key pictures
// (320 x 240 and 214 x 160, quality 70, header version 6), so its own encoder is not measured.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "bench/interleaved_runs.h"
#include "bench/unit_processor.h"
#include "session/live_link.h"
#include "tools/unitsim/scene.h"
#include "tools/unitsim/unit_server.h"
#include "video/frame_path.h"

namespace {

using namespace tarn;

constexpr int kQuality = session::kLiveQuality;
constexpr int kFrames = 30;  // one second of the built-in scene at 30 frames a second
constexpr uint64_t kBatch = 50;  // frames per iteration of the stream benchmark

uint32_t StampNow() {
    return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::steady_clock::now().time_since_epoch()).count());
}

// Key pictures of camera 0's scene, as `<LiveVideo>` payloads without the tag.
std::shared_ptr<const unitsim::ReplayFrames> Payloads(int width, int height) {
    static std::map<int, std::shared_ptr<const unitsim::ReplayFrames>> cache;
    auto& entry = cache[width];
    if (!entry) entry = unitsim::SceneKeyPictures(width, height, kQuality, kFrames);
    return entry;
}

// Converts each picture to 24-bit pixels as the window does; counts pictures and their latency.
class Viewer : public session::LiveLinkObserver, public video::PicturePresenter {
public:
    explicit Viewer(int width, int height) : bgr_(static_cast<size_t>(width + 1) * (height + 1) * 3) {}

    // The link whose frame path holds each frame's header (set before the stream starts).
    void SetLink(session::LiveLink* link) { link_ = link; }

    void OnLinkCameraStatus(uint32_t, const uint8_t*, int32_t) override {}
    void OnLinkCameraControlEvent(uint32_t, session::CameraControlEvent) override {}
    void OnLinkLost(uint32_t) override {
        std::lock_guard lock(mutex_);
        lost_ = true;
        changed_.notify_one();
    }
    // Under the frame lock, on the receive thread.
    void PresentPicture(const video::FrameDecoder& decoder, int width, int height) override {
        video::ConvertToBgr24(video::MakeConvertJob(decoder, width, height, bgr_.data(), (width + 1) * 3));
        const uint32_t latency = StampNow() - link_->Path().Scratch().w0;
        std::lock_guard lock(mutex_);
        ++pictures_;
        latencyUs_ += latency;
        // The waiting thread is woken only when its batch is complete: a wake-up per frame would
        // cost the receive thread processor time the viewer does not spend.
        if (pictures_ >= target_) changed_.notify_one();
    }

    // Waits for picture number `n`; false when the connection was lost or 5 s passed.
    bool WaitFor(uint64_t n) {
        std::unique_lock lock(mutex_);
        target_ = n;
        return changed_.wait_for(lock, std::chrono::seconds(5), [&] { return pictures_ >= n || lost_; }) &&
               !lost_;
    }
    void Totals(uint64_t& pictures, uint64_t& latencyUs) {
        std::lock_guard lock(mutex_);
        pictures = pictures_;
        latencyUs = latencyUs_;
    }

private:
    std::vector<uint8_t> bgr_;
    session::LiveLink* link_ = nullptr;
    std::mutex mutex_;
    std::condition_variable changed_;
    uint64_t pictures_ = 0;
    uint64_t latencyUs_ = 0;
    uint64_t target_ = 0;
    bool lost_ = false;
};

// The anchor's frame path: no acknowledgement, the same conversion.
class PathOnly : public video::FrameAcknowledger, public video::PicturePresenter {
public:
    explicit PathOnly(int width, int height) : bgr_(static_cast<size_t>(width + 1) * (height + 1) * 3) {}
    void AcknowledgeFrame() override {}
    void PresentPicture(const video::FrameDecoder& decoder, int width, int height) override {
        video::ConvertToBgr24(video::MakeConvertJob(decoder, width, height, bgr_.data(), (width + 1) * 3));
    }
    video::FramePath& Path() { return path_; }

private:
    std::vector<uint8_t> bgr_;
    video::FramePath path_{*this, *this};
};

int HeightFor(int width) { return width == 214 ? 160 : 240; }

// The anchor: the frame path alone on the same payloads.
void FramePathOnly(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0));
    const int height = HeightFor(width);
    const auto frames = Payloads(width, height);
    PathOnly anchor(width, height);
    anchor.Path().StartStream(0, 0, width, height, kQuality, session::kLiveLuma, session::kLiveChroma);
    size_t i = 0;
    for (auto _ : state) {
        const auto& f = (*frames)[i++ % frames->size()];
        benchmark::DoNotOptimize(anchor.Path().OnLiveVideo(f.data(), f.size()));
    }
    state.SetItemsProcessed(state.iterations());
}

void LoopbackStream(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0));
    const int height = HeightFor(width);
    unitsim::SimOptions options;
    options.bind = "127.0.0.1";
    options.dataPort = 0;
    options.livePort = 0;
    options.fps = 0;  // as fast as frames are acknowledged
    options.replay = Payloads(width, height);
    bench::UnitProcessor processors;  // the unit on a processor of its own, as on a machine of its own
    options.busyWait = processors.Active();  // and answering at once, as it is not measured
    unitsim::UnitServer unit(options);
    std::string error;
    if (!unit.Start(error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    processors.UnitStarted();

    Viewer viewer(width, height);
    session::LiveLink link(viewer, viewer);
    viewer.SetLink(&link);
    if (!link.Open(u"127.0.0.1", unit.LivePort())) {
        state.SkipWithError("cannot connect to the simulated unit");
        return;
    }
    session::LiveRequest request;
    request.width = width;
    request.height = height;
    link.Start(request);
    if (!viewer.WaitFor(10)) {  // the stream is running
        state.SkipWithError("no pictures from the simulated unit");
        return;
    }
    uint64_t startPictures = 0, startLatency = 0;
    viewer.Totals(startPictures, startLatency);
    uint64_t next = startPictures;
    for (auto _ : state) {
        next += kBatch;
        if (!viewer.WaitFor(next)) {
            state.SkipWithError("the stream stopped");
            break;
        }
    }
    uint64_t pictures = 0, latency = 0;
    viewer.Totals(pictures, latency);
    link.Stop(0);
    link.Path().SetClosing(true);
    link.Close();
    unit.Stop();
    state.SetItemsProcessed(state.iterations() * kBatch);
    const uint64_t counted = pictures - startPictures;
    state.counters["latency_us"] =
        counted == 0 ? 0.0 : static_cast<double>(latency - startLatency) / static_cast<double>(counted);
}

BENCHMARK(FramePathOnly)->Arg(214)->Arg(320);
BENCHMARK(LoopbackStream)->Arg(214)->Arg(320)->UseRealTime()->MinTime(2.0);

// Keeps, for each benchmark, the run with the least real time per frame over its repetitions: on
// a machine shared with other work the minimum is the figure least disturbed by it, for the
// stream and for its anchor alike.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> times;     // real time per frame
    std::map<std::string, double> cpuTimes;  // processor time per frame (of the measuring thread)
    std::map<std::string, double> latency;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
            const std::string key = run.run_name.function_name + "/" + run.run_name.args;
            // Per frame: the stream's iterations are batches of frames.
            const double frames = run.run_name.function_name == "LoopbackStream" ? kBatch : 1;
            const double t = run.GetAdjustedRealTime() / frames;
            if (times.count(key) != 0 && times[key] <= t) continue;
            times[key] = t;
            cpuTimes[key] = run.GetAdjustedCPUTime() / frames;
            const auto it = run.counters.find("latency_us");
            if (it != run.counters.end()) latency[key] = it->second;
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

// By default 5 interleaved repetitions of each benchmark.
int main(int argc, char** argv) {
    tarn::bench::InitializeInterleaved(argc, argv, 5);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nlive stream over loopback vs the frame path alone (key pictures, quality %d), least real time "
                "of the repetitions:\n",
                kQuality);
    for (const char* size : {"214", "320"}) {
        const auto stream = reporter.times.find(std::string("LoopbackStream/") + size);
        const auto anchor = reporter.times.find(std::string("FramePathOnly/") + size);
        if (stream == reporter.times.end() || anchor == reporter.times.end() || stream->second <= 0) continue;
        // Times are in nanoseconds per frame. The anchor's real time shares the machine as the
        // stream does; its processor time is the bound of an otherwise idle core.
        const double anchorCpu = reporter.cpuTimes[anchor->first];
        std::printf("  width %s: stream %.0f frames/s, latency %.0f us | frame path alone %.0f frames/s "
                    "(%.0f by processor time) | ratio %.2f (%.2f)\n",
                    size, 1e9 / stream->second, reporter.latency[stream->first], 1e9 / anchor->second,
                    1e9 / anchorCpu, anchor->second / stream->second, anchorCpu / stream->second);
    }
    return 0;
}
