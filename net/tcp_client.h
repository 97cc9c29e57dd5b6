// TcpClient: one outgoing TCP connection to a unit, with one receive thread that cuts the stream
// into envelopes and hands every payload, and every failure, to a ConnectionListener.
//
// Thread rules: Connect, Close and the destructor run on the owner's thread; sends may come from
// any thread (each envelope is written whole under a send lock). From the moment Close starts no
// listener call begins; Close shuts the socket down first, which ends a wait or a send the
// receive thread is blocked in (a unit that stopped reading cannot hold it), and returns once the
// receive thread has left. So it must not be called while holding a lock that the listener takes,
// nor from a listener call.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "net/connection_listener.h"
#include "net/envelope.h"

struct in_addr;

namespace tarn::net {

struct TcpClientOptions {
    // Silence after which the receive thread reports code 0 "The socket timed out" (again after
    // each further period of silence); the connection stays open.
    uint32_t readTimeoutMs = 10000;
    // Bound on Connect; 0 waits as long as the system does.
    uint32_t connectTimeoutMs = 0;
    // Bound on a send that cannot go on (the unit has stopped reading and the socket's buffers
    // are full), counted from its last progress, and on the wait for another thread's send.
    // When it passes, the send fails and the connection is shut down, because the stream may
    // hold part of an envelope; the receive thread then reports the connection as lost. A unit
    // that reads takes a small request at once, so a few seconds are plenty. 0: no bound.
    uint32_t sendTimeoutMs = 3000;
    // Pause after each read. The handheld paused 10 ms to bound its processor use; here the
    // blocking wait already does, and the pause would cap a stream at 100 frames a second.
    uint32_t pauseAfterReadMs = 0;
    // Name resolution for hosts that are not dotted addresses (tests replace it).
    std::function<bool(const std::string& host, in_addr& address)> resolve;
};

class TcpClient {
  public:
    explicit TcpClient(ConnectionListener* listener, TcpClientOptions options = {});
    virtual ~TcpClient();
    TcpClient(const TcpClient&) = delete;
    TcpClient& operator=(const TcpClient&) = delete;

    // Connects (blocking) and starts the receive thread. On failure LastError says why (it is left
    // as it was when no socket could be made) and the socket, if any, stays until Close.
    bool Connect(const std::u16string& host, uint32_t port);
    // False when there was no socket.
    bool Close();

    bool SendLive(const uint8_t* payload, int32_t n);
    bool SendVsd(const uint8_t* payload, int32_t n);

    static std::u16string SocketErrorText(uint32_t code);

    // The socket error number of the last failed Connect (0 when none), beside its text.
    uint32_t LastErrorCode() const { return lastErrorCode_; }
    bool Connected() const { return Socket != kInvalidSocket; }
    // Whether this connection was shut down because a send could not go on (the unit stopped
    // reading); its loss is then reported as a hang-up.
    bool SendStalled() const { return sendStalled_.load(); }

    static constexpr int kInvalidSocket = -1;

    std::u16string LastError;
    int Socket = kInvalidSocket;
    ConnectionListener* Listener;
    std::unique_ptr<ReceiveBuffer> Receiver;
    std::u16string Host;
    uint32_t Port = 0;
    std::thread Thread;

  private:
    bool Send(EnvelopeKind kind, const uint8_t* payload, int32_t n);
    void ReceiveLoop(int fd);
    // Calls the listener unless Close has started; returns false once it has.
    bool Report(uint32_t code, const std::u16string& text);
    bool Deliver(const uint8_t* payload, int32_t length);
    bool ConnectWithTimeout(int fd, const void* address, unsigned addressLength, int& err);
    bool LockForSend(std::unique_lock<std::mutex>& lock);

    TcpClientOptions options_;
    uint32_t lastErrorCode_ = 0;
    std::mutex sendMutex_;             // one whole envelope at a time; guards Socket for senders
    std::vector<uint8_t> sendBuffer_;  // reused envelope buffer, under sendMutex_
    // Set when Close starts: no listener call begins after that. Only the flag is shared; a
    // listener call in progress holds nothing that Close waits for, so Close can shut the
    // socket down and end a send the listener call is blocked in.
    std::atomic<bool> closing_{false};
    std::atomic<bool> sendStalled_{false};
};

}  // namespace tarn::net
