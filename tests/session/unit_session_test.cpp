// The handshake against a loopback unit: the request bytes, answers in and out of bounds, the wait.
#include "session/unit_session.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "tests/support/loopback_peer.h"
#include "tests/support/unit_answer.h"

namespace tarn::session {
namespace {

using test::Envelope;
using test::LoopbackPeer;
using namespace std::chrono_literals;

// Pump always returns true, so the handshake's wait ends only through an answer or the session's
// own time-out; the 1 ms sleep keeps the loop from spinning.
class SleepPump : public MessagePump {
  public:
    bool Pump() override {
        std::this_thread::sleep_for(1ms);
        return true;
    }
};

// An answer of type 1526 as a unit writes it.
std::string Answer(uint32_t version, uint16_t announced, const std::string& system,
                   const std::vector<std::string>& cameras, uint16_t slot = 32,
                   uint32_t type = kUnitInfoAnswerType) {
    // slot is the number of bytes given to each camera name, and type is the message type written
    // into the answer; any other type is a message the session must not take as its answer.
    return test::UnitInfoAnswer(version, announced, system, cameras, slot, type);
}

// The unit thread plays the unit: it takes the request, answers with a version, one announced
// camera, a system name and one camera name, then reads until the session goes quiet.
TEST(UnitInfoRequest, IsTheExact69BytesOnTheWire) {
    LoopbackPeer peer;
    std::string wire;
    std::thread unit([&] {
        ASSERT_TRUE(peer.Accept());
        wire = peer.Read(69);
        peer.Write(Envelope(Answer(0x0102, 1, "Yard", {"Gate"}), false));
        peer.ReadUntilQuiet();
    });
    UnitSession session({}, 2000);
    SleepPump pump;
    EXPECT_TRUE(session.FetchUnitInfo(u"127.0.0.1", peer.Port(), pump));
    unit.join();

    // Eight bytes of opening tag, 20 header bytes, the 32-byte address field and nine bytes of
    // closing tag make the 69.
    std::string want = "<VSDMsg>";
    want += std::string("\x30\0\0\0", 4) + std::string("\xF5\x05\0\0", 4) + "\x90\x01";
    want += std::string(6, '\0') + std::string("\x09\0\0\0", 4);
    // The address field holds as many bytes of the address's UTF-16 form as it has characters.
    want += std::string("1\0002\0007\0\x2E\0\x30", 9) + std::string(23, '\0');
    want += "</VSDMsg>";
    EXPECT_EQ(wire, want);
    EXPECT_EQ(session.SystemName(), u"Yard");
    EXPECT_EQ(session.CameraName(0), u"Gate");
}

// A 60-character address keeps its count of 60 at offset 12, while its field at offsets 16 to 47
// holds only 32 bytes: the first 16 characters in UTF-16 little-endian form, each 'a' followed by
// a zero byte.
TEST(UnitInfoRequest, AddressFieldNeverExceeds32Bytes) {
    const auto request = BuildUnitInfoRequest(std::u16string(60, u'a'));
    EXPECT_EQ(request[12], 60);
    for (size_t i = 16; i < 48; ++i)
        EXPECT_EQ(request[i], i % 2 == 0 ? 'a' : 0) << i;
}

// One answer case: whether FetchUnitInfo must succeed, and if it does, how many cameras it keeps
// and the name of the last one.
struct AnswerCase {
    const char* label;
    std::string answer;
    bool ok;
    int cameras;
    std::u16string lastName;
};

TEST(UnitSession, ReadsAnswersWithinTheirBounds) {
    std::vector<std::string> twenty;
    for (int i = 0; i < 20; ++i)
        twenty.push_back("Cam" + std::to_string(i));
    std::string shortAnswer = Answer(1, 2, "Sys", {"A", "B"});
    // Dropping the last byte makes the answer one byte shorter than its two announced slots need.
    shortAnswer.resize(shortAnswer.size() - 1);
    std::string longName = Answer(1, 1, "Sys", {"A"});
    // The byte that the case label calls the name length is overwritten with 0xFF, so that length
    // points past the answer's end.
    longName[64] = static_cast<char>(0xFF);  // name length past the end of the answer
    const AnswerCase cases[] = {
        {"twenty cameras announced: sixteen kept", Answer(7, 20, "Big", twenty), true, 16,
         u"Cam15"},
        {"five letters in a 32-byte slot", Answer(7, 1, "S", {"Front"}), true, 1, u"Front"},
        {"a slot filled to its end", Answer(7, 1, "S", {"ABCD"}, 4), true, 1, u"ABCD"},
        {"ANSI names widened", Answer(7, 1, "S", {"Caf\xE9"}), true, 1, u"Caf\u00E9"},
        {"slots shorter than announced: ignored", shortAnswer, false, 0, u""},
        {"name longer than the answer: ignored", longName, false, 0, u""},
        {"another message type", Answer(7, 1, "S", {"X"}, 32, 1527), false, 0, u""},
        {"three bytes", "abc", false, 0, u""},
    };
    for (const auto& c : cases) {
        // Each case gets a fresh peer and a fresh session, so no answer or failure carries over
        // into the next case.
        LoopbackPeer peer;
        std::thread unit([&] {
            if (!peer.Accept())
                return;
            peer.Read(69);
            peer.Write(Envelope(c.answer, false));
            // Keeps the peer's end open until 500 ms pass with nothing from the session.
            peer.ReadUntilQuiet(500);
        });
        // A failing case gets no acceptable answer and must wait out the full time-out, so it gets
        // only 300 ms; a passing case gets 5000 ms of headroom.
        UnitSession session({}, c.ok ? 5000 : 300);  // short waits only where they must run out
        SleepPump pump;
        EXPECT_EQ(session.FetchUnitInfo(u"127.0.0.1", peer.Port(), pump), c.ok) << c.label;
        unit.join();
        if (!c.ok)
            continue;
        EXPECT_EQ(session.CameraCount(), c.cameras) << c.label;
        // With twenty cameras announced only sixteen are kept, so the last kept name is at index
        // 15, "Cam15".
        EXPECT_EQ(session.CameraName(c.cameras - 1), c.lastName) << c.label;
        EXPECT_EQ(session.Version(), 7u);
    }
}

// With a 2000 ms time-out, the answer at 2800 ms would come too late unless the other message at
// 1400 ms restarted the wait, which moves its end to 3400 ms.
TEST(UnitSession, AnotherMessageRestartsTheWait) {
    LoopbackPeer peer;
    std::thread unit([&] {
        ASSERT_TRUE(peer.Accept());
        peer.Read(69);
        std::this_thread::sleep_for(1400ms);
        peer.Write(Envelope(Answer(1, 0, "S", {}, 32, 99), false));
        std::this_thread::sleep_for(1400ms);  // 2800 ms after the start, 1400 after the other message
        peer.Write(Envelope(Answer(1, 0, "S", {}), false));
        peer.ReadUntilQuiet();
    });
    UnitSession session({}, 2000);
    SleepPump pump;
    EXPECT_TRUE(session.FetchUnitInfo(u"127.0.0.1", peer.Port(), pump));
    unit.join();
}

// A unit that keeps sending other messages restarts the wait each time, but the wait ends at
// twice the time-out from the request (16 s for the 8 s wait) all the same.
TEST(UnitSession, AChatteringUnitCannotKeepTheWaitGoing) {
    LoopbackPeer peer;
    std::atomic<bool> done{false};
    std::thread unit([&] {
        ASSERT_TRUE(peer.Accept());
        peer.Read(69);
        while (!done) {
            peer.Write(Envelope(Answer(1, 0, "S", {}, 32, 99), false));
            std::this_thread::sleep_for(50ms);
        }
    });
    // A 400 ms time-out gives a bound of 800 ms from the request; a message every 50 ms would
    // otherwise restart the wait forever.
    UnitSession session({}, 400);
    // Gives up by itself after 3 s, so that a wait without its bound fails instead of hanging.
    class DeadlinePump : public MessagePump {
      public:
        bool Pump() override {
            std::this_thread::sleep_for(1ms);
            return std::chrono::steady_clock::now() < until_;
        }

      private:
        // Set when the pump is built, just before FetchUnitInfo, so its 3 s count from about the
        // start of the handshake.
        std::chrono::steady_clock::time_point until_ = std::chrono::steady_clock::now() + 3s;
    } pump;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(session.FetchUnitInfo(u"127.0.0.1", peer.Port(), pump));
    const auto took = std::chrono::steady_clock::now() - start;
    // done is set only after FetchUnitInfo returns, so the unit keeps chattering through the whole
    // wait.
    done = true;
    unit.join();
    // At least 790 ms allows a little timer slack under the 800 ms bound, and under 1500 ms is
    // well before the pump's own 3 s limit would end the wait.
    EXPECT_GE(took, 790ms);
    EXPECT_LT(took, 1500ms);
}

TEST(UnitSession, RefusedDataPortFailsAtOnce) {
    LoopbackPeer peer;
    const uint16_t port = peer.Port();
    // Leaves a port with nobody listening, so the connect is refused at once instead of running
    // into its time-out.
    peer.StopListening();
    UnitSession session;
    SleepPump pump;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(session.FetchUnitInfo(u"127.0.0.1", port, pump));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
    // The session keeps both the code and the text of the refused connect.
    EXPECT_EQ(session.ConnectErrorCode(), 10061u);
    EXPECT_EQ(session.ConnectError(), u"The attempt to connect was forcefully rejected.");
}

// A pump that tries to start a second handshake, as a second unit selection would.
class NestingPump : public MessagePump {
  public:
    // Holds the outer session, so the nested call runs on the same object that is already waiting.
    explicit NestingPump(UnitSession& s, uint16_t port) : session_(s), port_(port) {}
    bool Pump() override {
        // Only the first pump starts a nested FetchUnitInfo; its result is kept for the test to
        // read after the outer wait ends.
        if (!tried_) {
            tried_ = true;
            SleepPump inner;
            nestedResult_ = session_.FetchUnitInfo(u"127.0.0.1", port_, inner);
        }
        std::this_thread::sleep_for(1ms);
        return true;
    }
    bool tried_ = false;
    bool nestedResult_ = true;

  private:
    UnitSession& session_;
    uint16_t port_;
};

// The unit answers only after 50 ms, so the first pump, which makes the nested call, runs while
// the outer handshake still waits.
TEST(UnitSession, NoNestedHandshakeWhileOneWaits) {
    LoopbackPeer peer;
    std::thread unit([&] {
        ASSERT_TRUE(peer.Accept());
        peer.Read(69);
        std::this_thread::sleep_for(50ms);
        peer.Write(Envelope(Answer(1, 0, "S", {}), false));
        peer.ReadUntilQuiet();
    });
    UnitSession session({}, 2000);
    NestingPump pump(session, peer.Port());
    EXPECT_TRUE(session.FetchUnitInfo(u"127.0.0.1", peer.Port(), pump));
    EXPECT_TRUE(pump.tried_);
    // nestedResult_ starts as true, so only a refused nested call turns it false.
    EXPECT_FALSE(pump.nestedResult_);
    unit.join();
}

}  // namespace
}  // namespace tarn::session
