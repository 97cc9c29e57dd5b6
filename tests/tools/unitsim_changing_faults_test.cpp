// The simulator's faults that change while it runs: a unit that goes away and comes back on the
// same ports, pauses and drops at chosen frames, and the reproducible cycle of faults the soak
// plays (cycle=SEED).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/tools/unitsim_process.h"
#include "tools/unitsim/fault_cycle.h"
#include "tools/unitsim/sim_options.h"
#include "tools/unitsim/unit_server.h"

namespace tarn::test {
namespace {

using Clock = std::chrono::steady_clock;
using unitsim::FaultCycle;
using unitsim::FaultPhase;

std::string AddRequest() {
    return "<LiveReq><Command>Add</Command><Camera>0</Camera><Width>214</Width><Height>160</Height>"
           "<Qual>70</Qual><Luma>100</Luma><Chroma>100</Chroma></LiveReq>";
}

// What a viewer saw of one live connection: frames until the unit closed it or the time was up,
// and the longest wait between two frames (after which frame).
struct Watched {
    int frames = 0;
    bool closed = false;
    double longestGap = 0;
    int gapAfter = 0;
};

Watched Watch(unsigned port, double seconds) {
    Watched w;
    RawViewer viewer(port);
    if (!viewer.Connected() || !viewer.Send(AddRequest())) {
        w.closed = true;
        return w;
    }
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    auto last = Clock::now();
    std::string message;
    while (Clock::now() < end) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
        if (!viewer.Next(message, static_cast<int>(left.count()) + 1)) {
            // Not a time-out (its end is only as exact as a millisecond): the unit closed.
            w.closed = end - Clock::now() > std::chrono::milliseconds(50);
            break;
        }
        if (message.rfind("<LiveVideo>", 0) != 0) continue;
        viewer.Send("</Ack>");
        const auto now = Clock::now();
        const double gap = std::chrono::duration<double>(now - last).count();
        if (w.frames > 0 && gap > w.longestGap) {
            w.longestGap = gap;
            w.gapAfter = w.frames;
        }
        last = now;
        ++w.frames;
    }
    return w;
}

// Drops and pauses at the frames asked for, on every live connection.
TEST(UnitSimChangingFaults, DropsAndPausesComeAtTheirFrames) {
    struct Case {
        const char* faults;
        double watch;      // seconds
        int frames;        // frames of each connection (-1: any, more than gapAfter)
        bool closed;
        double minGap;     // the longest wait between two frames at least (0: none asked)
        int gapAfter;
    };
    const Case cases[] = {
        {"drop-after=30", 5, 30, true, 0, 0},                 // closes every 30 frames
        {"drop-after=2", 3, 2, true, 0, 0},
        {"silence=2,silence-after=5", 3, -1, false, 1.8, 5},  // a pause in mid-stream
        {"silence=1", 2, -1, false, 0.8, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.faults);
        UnitSimProcess sim({"--fps", "100", "--faults", c.faults});
        ASSERT_TRUE(sim.Started());
        // Twice: each new connection plays the fault again.
        for (int round = 0; round < 2; ++round) {
            const Watched w = Watch(sim.LivePort(), c.watch);
            EXPECT_EQ(w.closed, c.closed) << round;
            if (c.frames >= 0) {
                EXPECT_EQ(w.frames, c.frames) << round;
            } else {
                EXPECT_GT(w.frames, c.gapAfter + 20) << round;
            }
            if (c.minGap > 0) {
                EXPECT_GE(w.longestGap, c.minGap) << round;
                EXPECT_LT(w.longestGap, c.minGap + 1.5) << round;
                EXPECT_EQ(w.gapAfter, c.gapAfter) << round;
            }
        }
        EXPECT_EQ(sim.Stop(), 0);
    }
}

bool Refused(unsigned port) {
    RawViewer probe(port);
    return !probe.Connected();
}

// Waits until both ports take connections again; the seconds that took, or -1 after `limit`.
double SecondsUntilBack(const UnitSimProcess& sim, double limit) {
    const auto start = Clock::now();
    while (Clock::now() - start < std::chrono::duration<double>(limit)) {
        if (!Refused(sim.DataPort()) && !Refused(sim.LivePort())) {
            return std::chrono::duration<double>(Clock::now() - start).count();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return -1;
}

// away=S: after the chosen frame the unit closes every connection and both ports, and S seconds
// later listens again on the same ports and streams as before.
TEST(UnitSimChangingFaults, UnitGoesAwayAndComesBackOnTheSamePorts) {
    UnitSimProcess sim({"--fps", "100", "--faults", "away=2,away-after=10"});
    ASSERT_TRUE(sim.Started());
    const Watched before = Watch(sim.LivePort(), 3);
    EXPECT_TRUE(before.closed);
    EXPECT_EQ(before.frames, 10);
    const auto gone = Clock::now();
    EXPECT_TRUE(Refused(sim.DataPort()));
    EXPECT_TRUE(Refused(sim.LivePort()));
    const double back = SecondsUntilBack(sim, 6);
    const double away = std::chrono::duration<double>(Clock::now() - gone).count();
    ASSERT_GE(back, 0) << "the unit never came back";
    EXPECT_GT(away, 1.7);
    EXPECT_LT(away, 3.0);
    // Once: it streams on without going away again.
    const Watched after = Watch(sim.LivePort(), 1);
    EXPECT_FALSE(after.closed);
    EXPECT_GT(after.frames, 30);
    EXPECT_FALSE(Refused(sim.DataPort()));
    EXPECT_EQ(sim.Stop(), 0);
}

// The in-process unit (the window tests' and benchmarks'): GoAway for a chosen time, the same
// ports after it, and a Stop while away that ends at once instead of waiting for the return.
TEST(UnitSimChangingFaults, InProcessUnitGoesAwayOnRequestAndStopsWhileAway) {
    unitsim::SimOptions options;
    options.dataPort = 0;
    options.livePort = 0;
    unitsim::UnitServer server(options);
    std::string error;
    ASSERT_TRUE(server.Start(error)) << error;
    const unsigned data = server.DataPort(), live = server.LivePort();
    server.GoAway(std::chrono::milliseconds(400));
    const auto asked = Clock::now();
    while (!Refused(live) && Clock::now() - asked < std::chrono::seconds(1)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(Refused(data));
    EXPECT_TRUE(Refused(live));
    while (server.Returns() == 0 && Clock::now() - asked < std::chrono::seconds(3)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(server.Returns(), 1);
    EXPECT_GE(Clock::now() - asked, std::chrono::milliseconds(380));
    EXPECT_EQ(server.DataPort(), data);
    EXPECT_EQ(server.LivePort(), live);
    EXPECT_GT(Watch(live, 0.5).frames, 3);

    server.GoAway(std::chrono::seconds(60));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const auto stopping = Clock::now();
    server.Stop();
    EXPECT_LT(Clock::now() - stopping, std::chrono::seconds(1));
    EXPECT_EQ(server.Returns(), 1);
}

// The same seed plays the same phases, within their bounds, every kind of them, never going away
// twice in a row; each phase's words are words --faults takes, meaning the same faults.
TEST(UnitSimChangingFaults, CycleIsReproducibleBoundedAndSpeaksTheFaultWords) {
    constexpr int kPhases = 300;
    auto run = [](uint32_t seed) {
        FaultCycle cycle(seed);
        std::vector<FaultPhase> phases;
        for (int i = 0; i < kPhases; ++i) phases.push_back(cycle.Next());
        return phases;
    };
    auto same = [](const FaultPhase& a, const FaultPhase& b) {
        return a.kind == b.kind && a.value == b.value && a.seconds == b.seconds;
    };
    const auto a = run(7), again = run(7), other = run(8);
    EXPECT_TRUE(std::equal(a.begin(), a.end(), again.begin(), same));
    EXPECT_FALSE(std::equal(a.begin(), a.end(), other.begin(), same));

    int kinds[6] = {};
    for (size_t i = 0; i < a.size(); ++i) {
        const FaultPhase& p = a[i];
        SCOPED_TRACE(unitsim::Describe(p) + " at " + std::to_string(i));
        ++kinds[static_cast<int>(p.kind)];
        EXPECT_GE(p.seconds, 1);
        EXPECT_LE(p.seconds, std::max(unitsim::kCycleMaxSeconds, unitsim::kCycleMaxAwaySeconds));
        if (p.kind == FaultPhase::Kind::Away) {
            EXPECT_LE(p.value, unitsim::kCycleMaxAwaySeconds);
            EXPECT_EQ(p.seconds, p.value);
            if (i > 0) {
                EXPECT_NE(a[i - 1].kind, FaultPhase::Kind::Away);
            }
        }
        if (p.kind == FaultPhase::Kind::Silence) {
            EXPECT_GE(p.seconds, p.value + 2);
        }
        if (p.kind == FaultPhase::Kind::Calm || p.kind == FaultPhase::Kind::Away) continue;
        unitsim::Faults parsed;
        std::string error;
        ASSERT_TRUE(unitsim::ParseFaults(unitsim::Describe(p), parsed, error)) << error;
        const unitsim::Faults played = unitsim::FaultsOf(p, {});
        EXPECT_EQ(parsed.dropAfterFrames, played.dropAfterFrames);
        EXPECT_EQ(parsed.silenceSeconds, played.silenceSeconds);
        EXPECT_EQ(parsed.pieces, played.pieces);
        EXPECT_EQ(parsed.junk, played.junk);
    }
    for (int k = 0; k < 6; ++k) EXPECT_GT(kinds[k], kPhases / 12) << "kind " << k;
}

// cycle=SEED played by the unit: a seed whose cycle begins by going away for a second and then
// drops every connection after N frames.
TEST(UnitSimChangingFaults, CyclePlaysItsPhasesInOrder) {
    uint32_t seed = 0;
    FaultPhase away, drop;
    for (;; ++seed) {
        FaultCycle cycle(seed);
        away = cycle.Next();
        drop = cycle.Next();
        if (away.kind == FaultPhase::Kind::Away && away.value <= 2 &&
            drop.kind == FaultPhase::Kind::Drop && drop.seconds >= 4) {
            break;
        }
    }
    UnitSimProcess sim({"--fps", "100", "--faults", "cycle=" + std::to_string(seed)});
    ASSERT_TRUE(sim.Started());
    // The listening line comes before the first phase plays: the ports close a moment later.
    const auto start = Clock::now();
    while (!Refused(sim.LivePort()) && Clock::now() - start < std::chrono::seconds(1)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(Refused(sim.LivePort()));
    const double back = SecondsUntilBack(sim, away.value + 2);
    ASSERT_GE(back, 0);
    EXPECT_GT(back, away.value - 0.5);
    for (int round = 0; round < 2; ++round) {
        const Watched w = Watch(sim.LivePort(), 1.5);
        EXPECT_TRUE(w.closed) << round;
        EXPECT_EQ(w.frames, drop.value) << round;
    }
    EXPECT_EQ(sim.Stop(), 0);
}

TEST(UnitSimChangingFaults, MalformedWordsAreRefused) {
    const char* bad[] = {"away=0", "away=x", "away-after=0", "silence-after=0", "cycle=",
                         "cycle=-1", "cycle=4294967296", "cycle=1x", "away"};
    for (const char* word : bad) {
        unitsim::Faults faults;
        std::string error;
        EXPECT_FALSE(unitsim::ParseFaults(word, faults, error)) << word;
        EXPECT_EQ(error, std::string("unknown or malformed fault \"") + word + "\"");
    }
    unitsim::Faults faults;
    std::string error;
    ASSERT_TRUE(unitsim::ParseFaults("away=12,away-after=30,silence=7,silence-after=40,cycle=4294967295",
                                     faults, error)) << error;
    EXPECT_EQ(faults.awaySeconds, 12);
    EXPECT_EQ(faults.awayAfterFrames, 30);
    EXPECT_EQ(faults.silenceSeconds, 7);
    EXPECT_EQ(faults.silenceAfterFrames, 40);
    EXPECT_TRUE(faults.cycle);
    EXPECT_EQ(faults.cycleSeed, 4294967295u);
}

}  // namespace
}  // namespace tarn::test
