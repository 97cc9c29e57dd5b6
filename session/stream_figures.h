// StreamFigures: the numbers a guard reads to judge a live stream (frames a second and data rate
// over the last seconds, the picture's age, its size and header version, how often the link came
// back). The receive thread only bumps StreamCounters (relaxed atomics, nothing else per frame);
// the window thread samples them a few times a second into StreamFigures and formats the lines.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>

namespace tarn::session {

// Written by the receive thread for every frame; read from any thread.
class StreamCounters {
public:
    void CountFrame(uint32_t bytes, int width, int height, int headerVersion) noexcept {
        frames_.fetch_add(1, std::memory_order_relaxed);
        bytes_.fetch_add(bytes, std::memory_order_relaxed);
        shape_.store(PackShape(width, height, headerVersion), std::memory_order_relaxed);
    }

    uint64_t Frames() const noexcept { return frames_.load(std::memory_order_relaxed); }
    uint64_t Bytes() const noexcept { return bytes_.load(std::memory_order_relaxed); }
    // Width, height and header version of the last frame (0 before the first).
    int Width() const noexcept { return int(shape_.load(std::memory_order_relaxed) >> 20); }
    int Height() const noexcept { return int((shape_.load(std::memory_order_relaxed) >> 8) & 0xFFF); }
    int HeaderVersion() const noexcept { return int(shape_.load(std::memory_order_relaxed) & 0xFF); }

private:
    // One word, so a reader never sees the width of one frame with the height of another.
    static uint32_t PackShape(int width, int height, int version) noexcept {
        return (uint32_t(width) & 0xFFF) << 20 | (uint32_t(height) & 0xFFF) << 8 |
               (uint32_t(version) & 0xFF);
    }

    std::atomic<uint64_t> frames_{0};
    std::atomic<uint64_t> bytes_{0};
    std::atomic<uint32_t> shape_{0};
};

// What the figures show at one moment.
struct StreamFigureValues {
    double framesPerSecond = 0;
    double bytesPerSecond = 0;
    double pictureAgeSeconds = -1;  // negative: no picture yet
    int width = 0;
    int height = 0;
    int headerVersion = 0;
    uint32_t reconnects = 0;
};

// The window thread's side: rates over the last `Window` seconds from samples of the counters.
// Samples live in a fixed ring, so sampling allocates nothing.
class StreamFigures {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds kWindow{3000};

    // Takes one sample of `counters` at `now`: the rates and the last frame's shape (the age and
    // the reconnect count are left for the caller).
    StreamFigureValues Sample(const StreamCounters& counters, Clock::time_point now);
    // Forgets the samples (a new stream: the old rate must not leak into the new one).
    void Reset() { count_ = 0; }

private:
    struct Point {
        Clock::time_point at;
        uint64_t frames = 0;
        uint64_t bytes = 0;
    };
    static constexpr size_t kSlots = 64;  // at 4 samples a second, 16 s of history
    std::array<Point, kSlots> ring_{};
    size_t next_ = 0;
    size_t count_ = 0;
};

// The figures as the lines the window draws, e.g. "25.0 frames/s  96.3 kB/s",
// "age 0.0 s  320x240 v5", "reconnects 2".
std::array<std::string, 3> FormatStreamFigures(const StreamFigureValues& values);

}  // namespace tarn::session
