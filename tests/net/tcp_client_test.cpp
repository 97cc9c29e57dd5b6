// TcpClient against a loopback peer: errors, resolution, sends, time-outs, hang-ups, close
// under load and close while a send is blocked by a unit that stopped reading.
#include "net/tcp_client.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "tests/support/loopback_peer.h"

namespace tarn::net {
namespace {

using test::Envelope;
using test::LoopbackPeer;
using namespace std::chrono_literals;

// Records what the connection reports, from the receive thread.
class Recorder : public ConnectionListener {
  public:
    void OnError(uint32_t code, const std::u16string& text) override {
        std::lock_guard lock(mutex_);
        errors_.push_back(code);
        texts_.push_back(text);
    }
    void OnMessage(const uint8_t* payload, int32_t length) override {
        std::lock_guard lock(mutex_);
        messages_.emplace_back(reinterpret_cast<const char*>(payload), static_cast<size_t>(length));
        ++calls;
    }
    std::vector<uint32_t> Errors() {
        std::lock_guard lock(mutex_);
        return errors_;
    }
    std::vector<std::u16string> Texts() {
        std::lock_guard lock(mutex_);
        return texts_;
    }
    std::vector<std::string> Messages() {
        std::lock_guard lock(mutex_);
        return messages_;
    }
    std::atomic<int> calls{0};

  private:
    std::mutex mutex_;
    std::vector<uint32_t> errors_;
    std::vector<std::u16string> texts_;
    std::vector<std::string> messages_;
};

template <typename Pred>
bool WaitFor(Pred pred, std::chrono::milliseconds limit = 5s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!pred()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

TEST(TcpClient, SocketErrorTextsAreTheFixedOnes) {
    struct Case {
        uint32_t code;
        const char16_t* text;
    };
    const Case cases[] = {
        {10061, u"The attempt to connect was forcefully rejected."},
        {10060, u"Attempt to connect timed out without establishing a connection."},
        {10038, u"the descriptor is not a socket."},
        {10013,
         u"Attempt to connect datagram socket to broadcast address failed because "
         u"setsockopt option SO_BROADCAST is not enabled. "},
        {10022,
         u"The parameter s is a listening socket, or the destination address specified is "
         u"not consistent with that of the constrained group the socket belongs to. "},
        {10054, u"Unknown error."},
        {0, u"Unknown error."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TcpClient::SocketErrorText(c.code), c.text) << c.code;
}

TEST(TcpClient, RefusedConnectionSaysSoAndStartsNoThread) {
    Recorder rec;
    TcpClient client(&rec);
    EXPECT_FALSE(client.Close());  // never connected

    LoopbackPeer peer;
    const uint16_t port = peer.Port();
    peer.StopListening();
    EXPECT_FALSE(client.Connect(u"127.0.0.1", port));
    EXPECT_EQ(client.LastError, u"The attempt to connect was forcefully rejected.");
    EXPECT_EQ(client.LastErrorCode(), 10061u);
    EXPECT_FALSE(client.Thread.joinable());
    EXPECT_TRUE(client.Close());  // the socket stays until Close
    EXPECT_TRUE(rec.Errors().empty());
}

TEST(TcpClient, OnlyNamesThatAreNotDottedAddressesAreResolved) {
    std::vector<std::string> asked;
    TcpClientOptions options;
    options.resolve = [&](const std::string& host, in_addr& address) {
        asked.push_back(host);
        if (host != "unit.local")
            return false;
        address.s_addr = htonl(INADDR_LOOPBACK);
        return true;
    };
    LoopbackPeer peer;
    TcpClient client(nullptr, options);
    EXPECT_TRUE(client.Connect(u"127.0.0.1", peer.Port()));
    EXPECT_TRUE(asked.empty());
    EXPECT_TRUE(client.Connect(u"unit.local", peer.Port()));
    EXPECT_FALSE(client.Connect(u"255.255.255.255", peer.Port()));
    EXPECT_EQ(client.LastError, u"Error: Can't gethostbyname");
    EXPECT_EQ(asked, (std::vector<std::string>{"unit.local", "255.255.255.255"}));
}

TEST(TcpClient, SendsWholeEnvelopesAndDeliversReceivedPayloads) {
    LoopbackPeer peer;
    Recorder rec;
    TcpClient client(&rec);
    ASSERT_TRUE(client.Connect(u"127.0.0.1", peer.Port()));
    ASSERT_TRUE(peer.Accept());

    const uint8_t ack[] = {'<', '/', 'A', 'c', 'k', '>'};
    EXPECT_TRUE(client.SendLive(ack, 0));  // empty: nothing sent, success
    EXPECT_TRUE(client.SendLive(ack, 6));
    EXPECT_TRUE(client.SendVsd(ack, 6));
    EXPECT_EQ(peer.Read(29 + 27), Envelope("</Ack>") + Envelope("</Ack>", false));

    peer.Write("noise" + Envelope("<CamInfo>a</CamInfo>") + Envelope("bin", false));
    ASSERT_TRUE(WaitFor([&] { return rec.Messages().size() == 2; }));
    EXPECT_EQ(rec.Messages()[0], "<CamInfo>a</CamInfo>");
    EXPECT_EQ(rec.Messages()[1], "bin");
}

TEST(TcpClient, SilenceIsReportedEachPeriodAndTheConnectionStaysUsable) {
    LoopbackPeer peer;
    Recorder rec;
    TcpClientOptions options;
    options.readTimeoutMs = 300;
    TcpClient client(&rec, options);
    ASSERT_TRUE(client.Connect(u"127.0.0.1", peer.Port()));
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(peer.Accept());
    // Two reports, each after a whole period of silence (a loaded machine may report late, never
    // early), and the connection is still there.
    ASSERT_TRUE(WaitFor([&] { return rec.Errors().size() >= 2; }));
    EXPECT_GE(std::chrono::steady_clock::now() - start, 550ms);
    const std::vector<uint32_t> errors = rec.Errors();
    EXPECT_EQ(errors[0], 0u);
    EXPECT_EQ(errors[1], 0u);
    EXPECT_EQ(rec.Texts().at(0), u"The socket timed out");
    peer.Write(Envelope("still here"));
    EXPECT_TRUE(WaitFor([&] { return rec.Messages().size() == 1; }));
}

TEST(TcpClient, AUnitHangingUpIsReportedOnce) {
    LoopbackPeer peer;
    Recorder rec;
    TcpClient client(&rec);
    ASSERT_TRUE(client.Connect(u"127.0.0.1", peer.Port()));
    ASSERT_TRUE(peer.Accept());
    peer.Drop();
    ASSERT_TRUE(WaitFor([&] { return !rec.Errors().empty(); }));
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(rec.Errors(), std::vector<uint32_t>{10054});
    EXPECT_TRUE(client.Close());
}

// Close while the unit streams and the owner sends: no listener call starts once Close has, Close
// returns after the thread has left, and nothing races (run under ThreadSanitizer).
TEST(TcpClientThreads, CloseWhileDataIsFlowing) {
    for (int round = 0; round < 5; ++round) {
        LoopbackPeer peer;
        Recorder rec;
        auto client = std::make_unique<TcpClient>(&rec);
        ASSERT_TRUE(client->Connect(u"127.0.0.1", peer.Port()));
        ASSERT_TRUE(peer.Accept());
        std::atomic<bool> stop{false};
        std::thread unit([&] {
            const std::string frame = Envelope(std::string(3000, 'f'));
            while (!stop && peer.Write(frame)) {
            }
        });
        std::thread sender([&] {
            const uint8_t ack[] = {'<', '/', 'A', 'c', 'k', '>'};
            while (!stop)
                client->SendLive(ack, 6);
        });
        ASSERT_TRUE(WaitFor([&] { return rec.calls > 10; }));
        stop = true;
        sender.join();
        EXPECT_TRUE(client->Close());
        const int callsAtClose = rec.calls;
        std::this_thread::sleep_for(20ms);
        EXPECT_EQ(rec.calls, callsAtClose);
        EXPECT_TRUE(rec.Errors().empty());  // a close by the owner is not a lost connection
        unit.join();                        // its writes fail once the viewer's side is closed
        peer.Drop();
    }
}

// A unit that streams but stops reading: the receive thread answers each message with a send,
// the socket's buffers fill, and that send blocks inside the listener call.
class BlockedAcknowledger : public ConnectionListener {
  public:
    void SetClient(TcpClient* client) { client_ = client; }
    void OnError(uint32_t code, const std::u16string&) override {
        std::lock_guard lock(mutex_);
        errors_.push_back(code);
    }
    void OnMessage(const uint8_t*, int32_t) override {
        // One answer larger than both sides' socket buffers can ever hold, even grown to their
        // limits: the first send is stuck for certain, and so holds the send lock until it gives
        // up. (Smaller answers could still find room now and then, and a send behind them
        // could get through.)
        static const std::vector<uint8_t> answer(64 * 1024 * 1024, 'a');
        inSend = true;
        client_->SendLive(answer.data(), static_cast<int32_t>(answer.size()));
        inSend = false;
        ++sends;
    }
    // True once a send has been stuck for a while.
    bool Blocked() {
        const int before = sends;
        std::this_thread::sleep_for(300ms);
        return inSend && sends == before;
    }
    std::vector<uint32_t> Errors() {
        std::lock_guard lock(mutex_);
        return errors_;
    }
    std::atomic<bool> inSend{false};
    std::atomic<int> sends{0};

  private:
    TcpClient* client_ = nullptr;
    std::mutex mutex_;
    std::vector<uint32_t> errors_;
};

// The unit's side: writes small messages until its own send fails.
class FloodingUnit {
  public:
    FloodingUnit() {
        thread_ = std::thread([this] {
            if (!peer_.Accept())
                return;
            accepted = true;
            const std::string message = Envelope(std::string(100, 'v'));
            while (!stop && peer_.Write(message)) {
            }
        });
    }
    // The viewer's side is closed by then, which ends a write that still waits.
    ~FloodingUnit() {
        stop = true;
        thread_.join();
    }
    uint16_t Port() const { return peer_.Port(); }
    std::atomic<bool> accepted{false};
    std::atomic<bool> stop{false};

  private:
    LoopbackPeer peer_;
    std::thread thread_;
};

// Runs `f` and gives up the whole test program when it does not end in time: a hang here must
// fail the run, not stall it.
template <typename F>
std::chrono::milliseconds TimedOrAbort(F f, const char* what) {
    const auto start = std::chrono::steady_clock::now();
    auto done = std::async(std::launch::async, f);
    if (done.wait_for(20s) != std::future_status::ready) {
        std::fprintf(stderr, "%s did not end within 20 s\n", what);
        std::abort();
    }
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 start);
}

// Close shuts the socket down first, which ends the send the receive thread is blocked in, and
// only then waits for the thread. Without a send bound, only Close can end that send.
TEST(TcpClientThreads, CloseEndsASendTheReceiveThreadIsBlockedIn) {
    FloodingUnit unit;
    BlockedAcknowledger listener;
    TcpClientOptions options;
    options.sendTimeoutMs = 0;
    TcpClient client(&listener, options);
    listener.SetClient(&client);
    ASSERT_TRUE(client.Connect(u"127.0.0.1", unit.Port()));
    ASSERT_TRUE(WaitFor([&] { return listener.Blocked(); }, 15s));
    const auto took = TimedOrAbort([&] { EXPECT_TRUE(client.Close()); }, "Close");
    EXPECT_LT(took, 5s);
    EXPECT_TRUE(listener.Errors().empty());  // a close by the owner is not a lost connection
}

// With the bound, a send that cannot go on gives up: another thread's send waiting behind it
// fails within the bound too, and the connection is reported lost once, as a unit that hangs up.
TEST(TcpClientThreads, AStalledSendGivesUpAndTheConnectionIsLost) {
    FloodingUnit unit;
    BlockedAcknowledger listener;
    TcpClientOptions options;
    options.sendTimeoutMs = 1000;
    TcpClient client(&listener, options);
    listener.SetClient(&client);
    ASSERT_TRUE(client.Connect(u"127.0.0.1", unit.Port()));
    ASSERT_TRUE(WaitFor([&] { return listener.Blocked(); }, 15s));
    const uint8_t request[] = {'<', 'L', 'i', 'v', 'e', 'R', 'e', 'q', '>'};
    bool sent = true;
    const auto took = TimedOrAbort([&] { sent = client.SendLive(request, sizeof request); },
                                   "a send behind a stalled one");
    EXPECT_FALSE(sent);
    EXPECT_LT(took, 5s);
    ASSERT_TRUE(WaitFor([&] { return !listener.Errors().empty(); }, 10s));
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(listener.Errors(), std::vector<uint32_t>{10054});
    EXPECT_TRUE(client.SendStalled());
    EXPECT_TRUE(client.Close());
}

}  // namespace
}  // namespace tarn::net
