// A unit's side of one TCP connection for tests: listens on 127.0.0.1 on a port the system picks,
// accepts one viewer, and lets the test read and write raw bytes with deadlines.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarn::test {

class LoopbackPeer {
  public:
    LoopbackPeer() {
        listen_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = 0;
        bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        listen(listen_, 4);
        socklen_t len = sizeof a;
        getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
    }
    ~LoopbackPeer() {
        Drop();
        if (listen_ >= 0)
            close(listen_);
    }
    LoopbackPeer(const LoopbackPeer&) = delete;
    LoopbackPeer& operator=(const LoopbackPeer&) = delete;

    uint16_t Port() const { return port_; }

    // Waits for the viewer to connect.
    bool Accept(int timeoutMs = 5000) {
        pollfd p{listen_, POLLIN, 0};
        if (poll(&p, 1, timeoutMs) != 1)
            return false;
        conn_ = accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
        return conn_ >= 0;
    }

    // Reads exactly n bytes, or what came before the deadline or the end of the stream.
    std::string Read(size_t n, int timeoutMs = 5000) {
        std::string out;
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (out.size() < n) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                                  deadline - std::chrono::steady_clock::now())
                                  .count();
            if (left <= 0)
                break;
            pollfd p{conn_, POLLIN, 0};
            if (poll(&p, 1, static_cast<int>(left)) != 1)
                break;
            char buf[4096];
            const size_t want = std::min(sizeof buf, n - out.size());
            const ssize_t r = recv(conn_, buf, want, 0);
            if (r <= 0)
                break;
            out.append(buf, static_cast<size_t>(r));
        }
        return out;
    }

    // Everything that arrives until the stream has been quiet for quietMs.
    std::string ReadUntilQuiet(int quietMs = 200) {
        std::string out;
        for (;;) {
            pollfd p{conn_, POLLIN, 0};
            if (poll(&p, 1, quietMs) != 1)
                break;
            char buf[4096];
            const ssize_t r = recv(conn_, buf, sizeof buf, 0);
            if (r <= 0)
                break;
            out.append(buf, static_cast<size_t>(r));
        }
        return out;
    }

    bool Write(std::string_view bytes) {
        size_t sent = 0;
        while (sent < bytes.size()) {
            const ssize_t r = send(conn_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (r <= 0)
                return false;
            sent += static_cast<size_t>(r);
        }
        return true;
    }

    // Closes the accepted connection (the viewer sees the unit hang up).
    void Drop() {
        if (conn_ >= 0)
            close(conn_);
        conn_ = -1;
    }

    // Stops listening, so that the next connection to the port is refused.
    void StopListening() {
        if (listen_ >= 0)
            close(listen_);
        listen_ = -1;
    }

  private:
    int listen_ = -1;
    int conn_ = -1;
    uint16_t port_ = 0;
};

// Envelope bytes for tests: "<LiveMsg>" + length + payload + "</LiveMsg>" (or VSDMsg).
inline std::string Envelope(std::string_view payload, bool live = true) {
    std::string out = live ? "<LiveMsg>" : "<VSDMsg>";
    const auto n = static_cast<uint32_t>(payload.size());
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>((n >> (8 * i)) & 0xFF);
    out += payload;
    out += live ? "</LiveMsg>" : "</VSDMsg>";
    return out;
}

}  // namespace tarn::test
