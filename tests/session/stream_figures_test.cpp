// Tests of the stream figures: rates from a stream of known rate on a fake clock, the last
// frame's shape, and the lines the window draws.
#include "session/stream_figures.h"

#include <gtest/gtest.h>

namespace tarn::session {
namespace {

using Clock = StreamFigures::Clock;
using std::chrono::milliseconds;

// A stream of `fps` frames a second of `bytes` each, sampled every 250 ms for `seconds`.
struct FakeStream {
    StreamCounters counters;
    StreamFigures figures;
    Clock::time_point now{std::chrono::hours(1)};
    StreamFigureValues last;

    void Run(int fps, uint32_t bytes, int seconds) {
        for (int tick = 0; tick < seconds * 4; ++tick) {
            for (int i = 0; i < fps / 4; ++i)
                counters.CountFrame(bytes, 320, 240, 5);
            now += milliseconds(250);
            last = figures.Sample(counters, now);
        }
    }
};

TEST(StreamFigures, RatesOfAKnownStream) {
    FakeStream stream;
    stream.Run(24, 4000, 5);
    EXPECT_DOUBLE_EQ(stream.last.framesPerSecond, 24.0);
    EXPECT_DOUBLE_EQ(stream.last.bytesPerSecond, 96000.0);
    EXPECT_EQ(stream.last.width, 320);
    EXPECT_EQ(stream.last.height, 240);
    EXPECT_EQ(stream.last.headerVersion, 5);

    // The rate follows a change within the window, and a silence brings it to zero.
    stream.Run(8, 1000, 4);
    EXPECT_DOUBLE_EQ(stream.last.framesPerSecond, 8.0);
    EXPECT_DOUBLE_EQ(stream.last.bytesPerSecond, 8000.0);
    stream.Run(0, 0, 4);
    EXPECT_DOUBLE_EQ(stream.last.framesPerSecond, 0.0);
    EXPECT_EQ(stream.last.width, 320);
}

TEST(StreamFigures, AGapInTheSamplingStillGivesARate) {
    FakeStream stream;
    stream.Run(20, 500, 2);
    // The figures were hidden for 10 s: the next sample spans the gap.
    for (int i = 0; i < 200; ++i)
        stream.counters.CountFrame(500, 214, 160, 3);
    stream.now += std::chrono::seconds(10);
    const StreamFigureValues v = stream.figures.Sample(stream.counters, stream.now);
    EXPECT_DOUBLE_EQ(v.framesPerSecond, 20.0);
    EXPECT_EQ(v.width, 214);
    EXPECT_EQ(v.headerVersion, 3);
}

TEST(StreamFigures, ResetForgetsTheOldStream) {
    FakeStream stream;
    stream.Run(24, 100, 2);
    stream.figures.Reset();
    const StreamFigureValues v = stream.figures.Sample(stream.counters, stream.now);
    EXPECT_DOUBLE_EQ(v.framesPerSecond, 0.0);
}

TEST(StreamFigures, Lines) {
    StreamFigureValues v;
    v.framesPerSecond = 25;
    v.bytesPerSecond = 96300;
    v.pictureAgeSeconds = 0.04;
    v.width = 320;
    v.height = 240;
    v.headerVersion = 5;
    v.reconnects = 2;
    const auto lines = FormatStreamFigures(v);
    EXPECT_EQ(lines[0], "25.0 frames/s  96.3 kB/s");
    EXPECT_EQ(lines[1], "age 0.0 s  320x240 v5");
    EXPECT_EQ(lines[2], "reconnects 2");
    EXPECT_EQ(FormatStreamFigures(StreamFigureValues{})[1], "no picture yet");
}

}  // namespace
}  // namespace tarn::session
