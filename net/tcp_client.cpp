// TcpClient on POSIX sockets. errno values are reported as the Windows socket error numbers the
// viewer's users and tests know (10061 refused, 10060 timed out, ...).
#include "net/tcp_client.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "platform/codepage.h"
#include "platform/socket_errors.h"
#include "platform/tick.h"
#include "platform/trace.h"

namespace tarn::net {
namespace {

bool ResolveByName(const std::string& host, in_addr& address) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* result = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &result) != 0 || result == nullptr)
        return false;
    address = reinterpret_cast<const sockaddr_in*>(result->ai_addr)->sin_addr;
    freeaddrinfo(result);
    return true;
}

}  // namespace

std::u16string TcpClient::SocketErrorText(uint32_t code) {
    switch (code) {
        case 10014:
            return u"The name or the namelen parameter is not a valid part of the user address "
                   u"space contained in a valid part of the user address space.";
        case 10093:
            return u"A successful WSAStartup must occur before using this function.";
        case 10050:
            return u"The network subsystem has failed.";
        case 10060:
            return u"Attempt to connect timed out without establishing a connection.";
        case 10056:
            return u"The socket is already connected.";
        case 10055:
            return u"No buffer space is available. The socket cannot be connected.";
        case 10004:
            return u"The blocking call was canceled.";
        case 10058:
            return u"The client's socket has been shut down.";
        case 10013:
            return u"Attempt to connect datagram socket to broadcast address failed because "
                   u"setsockopt option SO_BROADCAST is not enabled. ";
        case 10036:
            return u"A blocking Windows Socket 1.1 call is in progress, or the service provider "
                   u"is still processing callback function.";
        case 10045:
            return u"MSG_OOB was specified, but the socket is not stream style such as type "
                   u"SOCK_STREAM.";
        case 10035:
            return u"The socket is marked as nonblocking and the requested operation would block.";
        case 10037:
            return u"A nonblocking connect call is in progress on the specified socket.";
        case 10049:
            return u"The specified address is not available from the local machine.";
        case 10022:
            return u"The parameter s is a listening socket, or the destination address specified "
                   u"is not consistent with that of the constrained group the socket belongs to. ";
        case 10047:
            return u"Addresses in the specified family cannot be used with this socket.";
        case 10061:
            return u"The attempt to connect was forcefully rejected.";
        case 10038:
            return u"the descriptor is not a socket.";
        default:
            return u"Unknown error.";
    }
}

TcpClient::TcpClient(ConnectionListener* listener, TcpClientOptions options)
    : Listener(listener),
      Receiver(std::make_unique<ReceiveBuffer>(kReceiveCapacity)),
      options_(std::move(options)) {
    if (!options_.resolve)
        options_.resolve = ResolveByName;
    sendBuffer_.reserve(512);
}

TcpClient::~TcpClient() {
    Close();
}

bool TcpClient::ConnectWithTimeout(int fd, const void* address, unsigned addressLength, int& err) {
    const auto* sa = static_cast<const sockaddr*>(address);
    if (options_.connectTimeoutMs == 0) {
        while (connect(fd, sa, addressLength) != 0) {
            if (errno == EINTR)
                continue;
            err = errno;
            return false;
        }
        return true;
    }
    const int flags = fcntl(fd, F_GETFL, 0);
    fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    bool ok = connect(fd, sa, addressLength) == 0;
    if (!ok && errno == EINPROGRESS) {
        pollfd p{fd, POLLOUT, 0};
        int ready;
        do {
            ready = poll(&p, 1, static_cast<int>(options_.connectTimeoutMs));
        } while (ready < 0 && errno == EINTR);
        if (ready == 0) {
            err = ETIMEDOUT;
        } else if (ready < 0) {
            err = errno;
        } else {
            int soError = 0;
            socklen_t len = sizeof soError;
            getsockopt(fd, SOL_SOCKET, SO_ERROR, &soError, &len);
            err = soError;
            ok = soError == 0;
        }
    } else if (!ok) {
        err = errno;
    }
    fcntl(fd, F_SETFL, flags);
    return ok;
}

bool TcpClient::Connect(const std::u16string& host, uint32_t port) {
    Close();
    Host = host;
    Port = port;
    lastErrorCode_ = 0;

    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    {
        std::lock_guard lock(sendMutex_);
        Socket = fd;
    }

    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port & 0xFFFF));
    const std::string ansiHost = platform::NarrowAnsi(host);
    address.sin_addr.s_addr = inet_addr(ansiHost.c_str());
    if (address.sin_addr.s_addr == INADDR_NONE) {
        // Also the dotted broadcast address, which inet_addr cannot tell from a failure.
        if (!options_.resolve(ansiHost, address.sin_addr)) {
            LastError = u"Error: Can't gethostbyname";
            return false;
        }
    }

    int err = 0;
    if (!ConnectWithTimeout(fd, &address, sizeof address, err)) {
        lastErrorCode_ = platform::WsaErrorFromErrno(err);
        LastError = SocketErrorText(lastErrorCode_);
        return false;
    }

    closing_.store(false);
    sendStalled_.store(false);
    // A partial envelope of the previous connection must not swallow this stream's first bytes.
    Receiver->Reset();
    Thread = std::thread(&TcpClient::ReceiveLoop, this, fd);
    return true;
}

bool TcpClient::Close() {
    if (Socket == kInvalidSocket)
        return false;
    // No listener call begins from here on. One in progress may be blocked in a send (the frame
    // acknowledgement to a unit that stopped reading): the shutdown ends that send and the
    // receive thread's wait, and then the thread leaves.
    closing_.store(true);
    shutdown(Socket, SHUT_RDWR);
    if (Thread.joinable())
        Thread.join();
    std::lock_guard lock(sendMutex_);
    close(Socket);
    Socket = kInvalidSocket;
    return true;
}

bool TcpClient::SendLive(const uint8_t* payload, int32_t n) {
    return Send(EnvelopeKind::Live, payload, n);
}

bool TcpClient::SendVsd(const uint8_t* payload, int32_t n) {
    return Send(EnvelopeKind::Vsd, payload, n);
}

bool TcpClient::LockForSend(std::unique_lock<std::mutex>& lock) {
    if (options_.sendTimeoutMs == 0) {
        lock.lock();
        return true;
    }
    // Polled rather than a timed lock: the lock is free but for the moments of a send, unless a
    // send is stuck, and then the short pauses cost nothing.
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(options_.sendTimeoutMs);
    while (!lock.try_lock()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        platform::SleepMs(1);
    }
    return true;
}

bool TcpClient::Send(EnvelopeKind kind, const uint8_t* payload, int32_t n) {
    if (n <= 0)
        return true;  // an empty payload makes an empty envelope
    std::unique_lock lock(sendMutex_, std::defer_lock);
    if (!LockForSend(lock))
        return false;  // another send is stuck behind a unit that reads nothing
    BuildEnvelope(kind, payload, n, sendBuffer_);
    size_t sent = 0;
    auto lastProgress = std::chrono::steady_clock::now();
    while (sent < sendBuffer_.size()) {
        if (Socket == kInvalidSocket)
            return false;
        // Never blocks in the call itself: a full socket is waited for below, with a bound and
        // in a way that a shutdown by Close ends at once.
        const ssize_t r = send(Socket, sendBuffer_.data() + sent, sendBuffer_.size() - sent,
                               MSG_NOSIGNAL | MSG_DONTWAIT);
        if (r >= 0) {
            sent += static_cast<size_t>(r);
            lastProgress = std::chrono::steady_clock::now();
            continue;
        }
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK)
            return false;
        int waitMs = -1;
        if (options_.sendTimeoutMs > 0) {
            const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(
                                    std::chrono::steady_clock::now() - lastProgress)
                                    .count();
            if (waited >= options_.sendTimeoutMs) {
                // The unit takes nothing: the stream may end inside this envelope, so it ends.
                platform::Trace("TcpClient: send stalled for %u ms; shutting the connection down",
                                options_.sendTimeoutMs);
                sendStalled_.store(true);
                shutdown(Socket, SHUT_RDWR);
                return false;
            }
            waitMs = static_cast<int>(options_.sendTimeoutMs - waited);
        }
        pollfd p{Socket, POLLOUT, 0};
        poll(&p, 1, waitMs);
    }
    return true;
}

bool TcpClient::Report(uint32_t code, const std::u16string& text) {
    if (closing_.load())
        return false;
    if (Listener != nullptr)
        Listener->OnError(code, text);
    return true;
}

bool TcpClient::Deliver(const uint8_t* payload, int32_t length) {
    if (closing_.load())
        return false;
    if (Listener != nullptr)
        Listener->OnMessage(payload, length);
    return true;
}

void TcpClient::ReceiveLoop(int fd) {
    ReceiveBuffer& rx = *Receiver;
    for (;;) {
        if (rx.FreeSpace() < kCompactBelow)
            rx.Compact();
        if (rx.FreeSpace() == 0)
            rx.Reset();  // cannot happen with a sound parser; never stall
        // Read what is there first and wait only when nothing is: in a fast stream the next
        // frame has usually arrived while the last one was handled, and the wait would be a
        // system call for nothing.
        const ssize_t n =
            recv(fd, rx.WritePtr(), static_cast<size_t>(rx.FreeSpace()), MSG_DONTWAIT);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK) {
                const uint32_t code = platform::WsaErrorFromErrno(errno);
                Report(code, SocketErrorText(code));
                return;
            }
            pollfd waitFor{fd, POLLIN, 0};
            const int ready = poll(&waitFor, 1, static_cast<int>(options_.readTimeoutMs));
            if (ready == 0) {
                if (!Report(0, u"The socket timed out"))
                    return;
                continue;
            }
            if (ready < 0) {
                if (errno == EINTR)
                    continue;
                const uint32_t code = platform::WsaErrorFromErrno(errno);
                Report(code, SocketErrorText(code));
                return;
            }
            continue;  // readable (or closed): the read above says which
        }
        if (n == 0 || sendStalled_.load()) {
            // The unit closed the connection (or Close shut it down), or a send gave up on a
            // unit that stopped reading. Reported as a reset, so that the viewer says the link
            // is gone instead of waiting on a dead socket.
            Report(platform::kWsaEconnreset, SocketErrorText(platform::kWsaEconnreset));
            return;
        }
        rx.Commit(static_cast<int32_t>(n));
        while (rx.NextMessage()) {
            if (!Deliver(rx.Payload, rx.PayloadLength))
                return;
            if (sendStalled_.load())
                break;  // reported on the next turn; the rest of the stream means nothing now
        }
        if (options_.pauseAfterReadMs > 0)
            platform::SleepMs(options_.pauseAfterReadMs);
    }
}

}  // namespace tarn::net
