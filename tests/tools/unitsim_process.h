// Test helpers around the programs: tarn-unitsim run as a child process on ports the system picks
// on 127.0.0.1 (stopped with SIGTERM when the helper goes), tarnview-cli run through the shell,
// and a raw viewer that speaks the live port's envelopes directly.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "net/envelope.h"
#include "tests/support/run_program.h"

extern char** environ;

namespace tarn::test {

class UnitSimProcess {
public:
    // Starts tarn-unitsim with port 0 for both ports and `arguments`, and waits for its
    // "listening" line. Started() is false when it failed or did not say within 10 s.
    explicit UnitSimProcess(std::vector<std::string> arguments) {
        std::vector<std::string> all = {TARN_UNITSIM, "--bind", "127.0.0.1", "--data-port", "0",
                                        "--live-port", "0"};
        all.insert(all.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (auto& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        const int rc = posix_spawn(&pid_, TARN_UNITSIM, &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        out_ = fds[0];
        if (rc != 0) {
            pid_ = -1;
            return;
        }
        std::string line;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
            pollfd p{out_, POLLIN, 0};
            if (poll(&p, 1, 100) != 1) continue;
            char c[128];
            const ssize_t r = read(out_, c, sizeof c);
            if (r <= 0) break;
            line.append(c, static_cast<size_t>(r));
        }
        unsigned data = 0, live = 0;
        if (std::sscanf(line.c_str(), "listening data=%u live=%u", &data, &live) == 2) {
            dataPort_ = data;
            livePort_ = live;
        }
    }
    ~UnitSimProcess() { Stop(); }
    UnitSimProcess(const UnitSimProcess&) = delete;
    UnitSimProcess& operator=(const UnitSimProcess&) = delete;

    bool Started() const { return dataPort_ != 0; }
    unsigned DataPort() const { return dataPort_; }
    unsigned LivePort() const { return livePort_; }
    std::string Ports() const {
        return "--data-port " + std::to_string(dataPort_) + " --live-port " + std::to_string(livePort_);
    }
    bool Running() const { return pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0; }

    // SIGTERM, then waits up to 5 s (SIGKILL after that). Returns the exit status, -1 when it had
    // to be killed or was not running.
    int Stop() {
        if (out_ >= 0) close(out_);
        out_ = -1;
        if (pid_ <= 0) return -1;
        kill(pid_, SIGTERM);
        int status = 0;
        for (int i = 0; i < 500; ++i) {
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
        pid_ = -1;
        return -1;
    }

private:
    pid_t pid_ = -1;
    int out_ = -1;
    unsigned dataPort_ = 0;
    unsigned livePort_ = 0;
};

// A viewer reduced to its bytes: connects to 127.0.0.1:port, sends LiveMsg payloads and reads
// whole payloads back with a deadline.
class RawViewer {
public:
    explicit RawViewer(unsigned port) {
        fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(static_cast<uint16_t>(port));
        connected_ = connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    }
    ~RawViewer() { close(fd_); }
    RawViewer(const RawViewer&) = delete;
    RawViewer& operator=(const RawViewer&) = delete;

    bool Connected() const { return connected_; }

    bool SendBytes(const std::string& bytes) {
        return send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
    }
    bool Send(const std::string& payload) {
        std::vector<uint8_t> e;
        net::BuildEnvelope(net::EnvelopeKind::Live, reinterpret_cast<const uint8_t*>(payload.data()),
                           static_cast<int32_t>(payload.size()), e);
        return SendBytes(std::string(e.begin(), e.end()));
    }

    // The next payload, or false when none came within the time or the unit closed.
    bool Next(std::string& payload, int timeoutMs = 5000) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            if (buffer_.NextMessage()) {
                payload.assign(reinterpret_cast<const char*>(buffer_.Payload),
                               static_cast<size_t>(buffer_.PayloadLength));
                return true;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now()).count();
            if (left <= 0) return false;
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, static_cast<int>(left)) != 1) return false;
            if (buffer_.FreeSpace() < net::kCompactBelow) buffer_.Compact();
            const ssize_t r = recv(fd_, buffer_.WritePtr(), static_cast<size_t>(buffer_.FreeSpace()), 0);
            if (r <= 0) return false;
            buffer_.Commit(static_cast<int32_t>(r));
        }
    }

    // The next payload that begins with `prefix`, skipping others (frames are acknowledged).
    bool NextWith(const std::string& prefix, std::string& payload, int timeoutMs = 5000) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (std::chrono::steady_clock::now() < deadline) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now()).count();
            if (!Next(payload, static_cast<int>(left))) return false;
            if (payload.rfind("<LiveVideo>", 0) == 0) Send("</Ack>");
            if (payload.rfind(prefix, 0) == 0) return true;
        }
        return false;
    }

private:
    int fd_ = -1;
    bool connected_ = false;
    net::ReceiveBuffer buffer_;
};

// A binary PPM as written by tarnview-cli: width, height and RGB bytes.
struct PpmPicture {
    int width = 0;
    int height = 0;
    std::string rgb;
    const unsigned char* At(int x, int y) const {
        return reinterpret_cast<const unsigned char*>(rgb.data()) + (static_cast<size_t>(y) * width + x) * 3;
    }
};

inline bool ReadPpmFile(const std::string& path, PpmPicture& p) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int max = 0;
    if (!(in >> magic >> p.width >> p.height >> max) || magic != "P6" || max != 255) return false;
    in.get();
    p.rgb.assign(static_cast<size_t>(p.width) * p.height * 3, '\0');
    in.read(p.rgb.data(), static_cast<std::streamsize>(p.rgb.size()));
    return in.gcount() == static_cast<std::streamsize>(p.rgb.size());
}

}  // namespace tarn::test
