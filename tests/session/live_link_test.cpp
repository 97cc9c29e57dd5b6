// The live link against a test peer playing the unit's live port: the losses (one report per
// connection, only once applied; a loss that ends the receive thread closes the connection
// whether or not it is applied), generations, the reconnect schedule on a fake clock, a reconnect
// cancelled by Stop and by the link's end without waiting for its try, and the stale picture.
#include "session/live_link.h"

#include "net/tcp_client.h"
#include "tests/support/loopback_peer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace tarn::session {
namespace {

using namespace std::chrono_literals;
using test::LoopbackPeer;

class FakeClock : public LinkClock {
  public:
    TimePoint Now() const override { return TimePoint(std::chrono::nanoseconds(ns_.load())); }
    void Advance(std::chrono::milliseconds d) { ns_ += std::chrono::nanoseconds(d).count(); }

  private:
    std::atomic<int64_t> ns_{1'000'000'000'000};
};

class Recorder : public LiveLinkObserver, public video::PicturePresenter {
  public:
    void OnLinkCameraStatus(uint32_t, const uint8_t*, int32_t) override {}
    void OnLinkCameraControlEvent(uint32_t, CameraControlEvent) override {}
    void OnLinkLost(uint32_t generation) override {
        std::lock_guard lock(mutex_);
        losses_.push_back(generation);
        changed_.notify_all();
    }
    void OnLinkReconnectTried(bool connected) override {
        std::lock_guard lock(mutex_);
        tries_.push_back(connected);
        changed_.notify_all();
    }
    void PresentPicture(const video::FrameDecoder&, int, int) override {}

    // Waits until `n` losses (or tries) were told; false after the time.
    bool Losses(size_t n, std::chrono::milliseconds within = 3000ms) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, within, [&] { return losses_.size() >= n; });
    }
    bool Tries(size_t n, std::chrono::milliseconds within = 3000ms) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, within, [&] { return tries_.size() >= n; });
    }
    uint32_t LastLoss() {
        std::lock_guard lock(mutex_);
        return losses_.back();
    }
    bool LastTry() {
        std::lock_guard lock(mutex_);
        return tries_.back();
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<uint32_t> losses_;
    std::vector<bool> tries_;
};

class LiveLinkTest : public ::testing::Test {
  protected:
    LiveLinkOptions Options(uint32_t readTimeoutMs = 10000) {
        LiveLinkOptions o;
        o.readTimeoutMs = readTimeoutMs;
        o.connectTimeoutMs = 2000;
        o.clock = &clock_;
        return o;
    }

    FakeClock clock_;
    Recorder recorder_;
    LoopbackPeer peer_;
};

TEST(ReconnectScheduleTest, DoublesFromOneSecondToFifteenAndStartsAgainOnReset) {
    ReconnectSchedule schedule;
    std::vector<int64_t> delays;
    for (int i = 0; i < 7; ++i)
        delays.push_back(schedule.Next().count());
    EXPECT_EQ(delays, (std::vector<int64_t>{1000, 2000, 4000, 8000, 15000, 15000, 15000}));
    EXPECT_EQ(schedule.Repeat().count(), 15000);
    schedule.Reset();
    EXPECT_EQ(schedule.Next().count(), 1000);
    EXPECT_EQ(schedule.Repeat().count(), 1000);
}

// A hang-up ends the receive thread: closed at once, told once, with the connection's generation;
// applied once; a loss of an earlier generation is never applied.
TEST_F(LiveLinkTest, AHangUpClosesTheConnectionAndIsReportedOnce) {
    LiveLink link(recorder_, recorder_, Options());
    ASSERT_TRUE(link.Open(u"127.0.0.1", peer_.Port()));
    ASSERT_TRUE(peer_.Accept());
    const uint32_t generation = link.Generation();
    EXPECT_TRUE(link.ConnectedTo(u"127.0.0.1", peer_.Port()));

    peer_.Drop();
    ASSERT_TRUE(recorder_.Losses(1));
    EXPECT_EQ(recorder_.LastLoss(), generation);
    EXPECT_FALSE(link.Connected());  // before anybody applied it

    LinkLoss loss;
    EXPECT_FALSE(link.TakeLoss(generation + 1, true, loss));
    ASSERT_TRUE(link.TakeLoss(generation, true, loss));
    EXPECT_NE(loss.code, 0u);
    EXPECT_FALSE(link.TakeLoss(generation, true, loss));
}

// A read time-out leaves the connection open. Not applied (no camera current), it is told again
// at the next silence; applied, it is the connection's one report.
TEST_F(LiveLinkTest, AReadTimeOutIsMarkedOnlyWhenApplied) {
    LiveLink link(recorder_, recorder_, Options(150));
    ASSERT_TRUE(link.Open(u"127.0.0.1", peer_.Port()));
    ASSERT_TRUE(peer_.Accept());
    const uint32_t generation = link.Generation();

    ASSERT_TRUE(recorder_.Losses(1));
    LinkLoss loss;
    EXPECT_FALSE(link.TakeLoss(generation, false, loss));
    EXPECT_TRUE(link.Connected());
    ASSERT_TRUE(recorder_.Losses(2));
    ASSERT_TRUE(link.TakeLoss(generation, true, loss));
    EXPECT_EQ(loss.code, 0u);
    EXPECT_EQ(loss.text, u"The socket timed out");
    std::this_thread::sleep_for(500ms);
    EXPECT_FALSE(recorder_.Losses(3, 0ms));
}

// The tries follow the fake clock: none before the delay, a failed one doubles the next delay,
// the one that connects starts a new generation on the same address and port.
TEST_F(LiveLinkTest, ReconnectTriesFollowTheScheduleOnItsClock) {
    LiveLink link(recorder_, recorder_, Options());
    ASSERT_TRUE(link.Open(u"127.0.0.1", peer_.Port()));
    ASSERT_TRUE(peer_.Accept());
    peer_.Drop();
    ASSERT_TRUE(recorder_.Losses(1));

    // A port nobody listens on: the try fails.
    LoopbackPeer gone;
    const uint16_t gonePort = gone.Port();
    gone.StopListening();
    auto due = link.ScheduleReconnect(u"127.0.0.1", gonePort);
    EXPECT_EQ(due - clock_.Now(), 1000ms);
    EXPECT_TRUE(link.Reconnecting());
    EXPECT_FALSE(recorder_.Tries(1, 300ms));
    clock_.Advance(400ms);
    EXPECT_EQ(link.TimeToReconnect(), 600ms);
    clock_.Advance(600ms);
    ASSERT_TRUE(recorder_.Tries(1));
    EXPECT_FALSE(recorder_.LastTry());
    EXPECT_EQ(link.FinishReconnect(), LiveLink::ReconnectResult::Failed);

    const uint32_t before = link.Generation();
    due = link.ScheduleReconnect(u"127.0.0.1", peer_.Port());
    EXPECT_EQ(due - clock_.Now(), 2000ms);
    clock_.Advance(1999ms);
    EXPECT_FALSE(peer_.Accept(300));
    clock_.Advance(1ms);
    ASSERT_TRUE(peer_.Accept());
    ASSERT_TRUE(recorder_.Tries(2));
    EXPECT_TRUE(recorder_.LastTry());
    EXPECT_EQ(link.FinishReconnect(), LiveLink::ReconnectResult::Connected);
    EXPECT_FALSE(link.Reconnecting());
    EXPECT_GT(link.Generation(), before);
    EXPECT_TRUE(link.ConnectedTo(u"127.0.0.1", peer_.Port()));
    EXPECT_EQ(link.ReconnectCount(), 1);
    // A late report of the try changes nothing.
    EXPECT_EQ(link.FinishReconnect(), LiveLink::ReconnectResult::None);
}

// Stop and the link's end cancel a waiting reconnect at once; no try is made afterwards.
TEST_F(LiveLinkTest, StopAndTheEndCancelAReconnectAtOnce) {
    for (bool byStop : {true, false}) {
        SCOPED_TRACE(byStop ? "Stop" : "end");
        LoopbackPeer peer;
        auto link = std::make_unique<LiveLink>(recorder_, recorder_, Options());
        ASSERT_TRUE(link->Open(u"127.0.0.1", peer.Port()));
        ASSERT_TRUE(peer.Accept());
        link->ScheduleReconnect(u"127.0.0.1", peer.Port());
        const auto start = std::chrono::steady_clock::now();
        if (byStop) {
            link->Stop(0);
            EXPECT_FALSE(link->Reconnecting());
        } else {
            link.reset();
        }
        EXPECT_LT(std::chrono::steady_clock::now() - start, 500ms);
        clock_.Advance(20s);
        EXPECT_FALSE(peer.Accept(300));
    }
}

// A wait cancelled before its try (Setup's pause) does not count: the next wait is as long again.
// A connection the user opens starts the schedule at 1 s.
TEST_F(LiveLinkTest, ACancelledWaitIsNotCountedAndANewConnectionStartsAgain) {
    LiveLink link(recorder_, recorder_, Options());
    ASSERT_TRUE(link.Open(u"127.0.0.1", peer_.Port()));
    ASSERT_TRUE(peer_.Accept());
    EXPECT_EQ(link.ScheduleReconnect(u"127.0.0.1", peer_.Port()) - clock_.Now(), 1000ms);
    link.CancelReconnect();
    EXPECT_EQ(link.ScheduleReconnect(u"127.0.0.1", peer_.Port()) - clock_.Now(), 1000ms);
    clock_.Advance(1000ms);
    ASSERT_TRUE(recorder_.Tries(1));
    ASSERT_EQ(link.FinishReconnect(), LiveLink::ReconnectResult::Connected);
    EXPECT_EQ(link.ScheduleReconnect(u"127.0.0.1", peer_.Port()) - clock_.Now(), 2000ms);
    ASSERT_TRUE(link.Open(u"127.0.0.1", peer_.Port()));
    EXPECT_EQ(link.ScheduleReconnect(u"127.0.0.1", peer_.Port()) - clock_.Now(), 1000ms);
}

// The picture's age counts from the start while no picture came; stale after 3 s, never while
// video is stopped.
TEST_F(LiveLinkTest, APictureThatDoesNotComeGoesStaleAfterThreeSeconds) {
    LiveLink link(recorder_, recorder_, Options());
    ASSERT_TRUE(link.Open(u"127.0.0.1", peer_.Port()));
    ASSERT_TRUE(peer_.Accept());
    link.Start(LiveRequest{});
    clock_.Advance(3000ms);
    EXPECT_EQ(link.PictureAge(), 3000ms);
    EXPECT_FALSE(link.Stale());
    clock_.Advance(1ms);
    EXPECT_TRUE(link.Stale());
    link.Stop(0);
    EXPECT_FALSE(link.Stale());
}

}  // namespace
}  // namespace tarn::session
