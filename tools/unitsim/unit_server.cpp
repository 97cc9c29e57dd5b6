// The simulated unit's ports, connections, handshake answers, camera-control sessions and the
// check of the authentication text.
#include "tools/unitsim/unit_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "net/envelope.h"
#include "platform/codepage.h"
#include "settings/base64_codec.h"
#include "settings/credential_cipher.h"
#include "settings/credential_protector.h"
#include "tools/unitsim/fault_cycle.h"
#include "tools/unitsim/live_connection.h"

namespace tarn::unitsim {

namespace {

// The first four bytes of a data-port message hold its type: a request of type 1525 is answered
// with type 1526.
constexpr uint32_t kRequestType = 1525;
constexpr uint32_t kAnswerType = 1526;
constexpr uint32_t kOtherType = 1600;       // what the wrong-type fault sends first
// Each camera name occupies a fixed 32-byte slot in the answer: shorter names are zero-padded,
// longer ones cut.
constexpr size_t kNameSlot = 32;
// Counted in AcceptLoop: a connection beyond this is accepted and closed at once.
constexpr size_t kMaxConnections = 64;      // at once, both ports together
// ServeData ends a connection this many seconds after the last bytes it received.
constexpr double kDataIdleSeconds = 60;     // a handshake connection nobody uses is closed
constexpr int32_t kDataBuffer = 4096;       // requests are 69 bytes
constexpr double kPanPerSpeed = 0.03;  // view widths a second per unit of speed
// Advance multiplies the zoom by pow(1 + 2, zoomSpeed x seconds): one second of ZoomIn takes 1 to
// 3, and the next is clamped at kMaxZoom.
constexpr double kZoomPerSecond = 2.0;  // the zoom grows by 1 + this a second

// Writes the low `bytes` bytes of v little-endian at out[at]; the caller must have sized `out` to
// hold them.
void Put(std::vector<uint8_t>& out, size_t at, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}

// Non-blocking sends; on EAGAIN or EINTR it waits up to 5 s for the socket to take more, and a
// timeout, a failed poll, or a send that errs or returns 0 gives false. MSG_NOSIGNAL makes a
// closed peer an error instead of SIGPIPE.
bool SendAll(int fd, const uint8_t* data, size_t n) {
    size_t sent = 0;
    while (sent < n) {
        const ssize_t r = ::send(fd, data + sent, n - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (r > 0) {
            sent += static_cast<size_t>(r);
        } else if (r < 0 && (errno == EAGAIN || errno == EINTR)) {
            pollfd p{fd, POLLOUT, 0};
            if (::poll(&p, 1, 5000) <= 0) return false;
        } else {
            return false;
        }
    }
    return true;
}

// A TCP socket bound to addr:port; listening unless `listen` is false (the refused-port fault).
int OpenPort(const std::string& addr, int port, bool listen, uint16_t& bound, std::string& error) {
    // The address is parsed before the socket is made, so a bad --bind costs no descriptor.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    if (::inet_pton(AF_INET, addr.c_str(), &a.sin_addr) != 1) {
        error = "--bind takes a dotted IPv4 address, not \"" + addr + "\"";
        return -1;
    }
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        error = std::string("cannot make a socket: ") + std::strerror(errno);
        return -1;
    }
    // SO_REUSEADDR lets BeAway bind the same ports again although connections from before are
    // still in TIME_WAIT.
    const int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        (listen && ::listen(fd, 16) != 0)) {
        error = "cannot listen on " + addr + ":" + std::to_string(port) + ": " + std::strerror(errno);
        ::close(fd);
        return -1;
    }
    // With port 0 the system picks one; getsockname reports which.
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    bound = ntohs(a.sin_port);
    return fd;
}

}  // namespace

// A 108-byte head, zero where not set, then one 32-byte slot per camera: type at 0, version at 52,
// camera count (2 bytes) at 64 - 8 = 56, name length at 64, slot size at 66, system name from 76.
// Four cameras give 108 + 4 x 32 = 236 bytes.
std::vector<uint8_t> BuildUnitInfoAnswer(uint32_t type, uint32_t version, const std::string& system,
                                         const std::vector<std::string>& cameras) {
    std::vector<uint8_t> a(108 + cameras.size() * kNameSlot, 0);
    // The system name has 108 - 76 = 32 bytes before the slots begin, so a longer one is cut to
    // 32.
    const size_t nameLength = std::min<size_t>(system.size(), 108 - 76);
    Put(a, 0, type, 4);
    Put(a, 52, version, 4);
    Put(a, 56, static_cast<uint32_t>(cameras.size()), 2);
    Put(a, 64, static_cast<uint32_t>(nameLength), 2);
    Put(a, 66, kNameSlot, 2);
    std::memcpy(a.data() + 76, system.data(), nameLength);
    for (size_t i = 0; i < cameras.size(); ++i) {
        std::memcpy(a.data() + 108 + i * kNameSlot, cameras[i].data(),
                    std::min(cameras[i].size(), kNameSlot));
    }
    return a;
}

std::string DefaultCameraName(int camera) {
    static constexpr const char* kNames[] = {"Front Gate", "Yard", "Loading Dock", "Lobby",
                                             "Car Park", "Roof", "Stairs", "Warehouse"};
    // Camera 15 gives index 15 % 8 = 7 and round 1: "Warehouse 2".
    const std::string base = kNames[static_cast<size_t>(camera) % std::size(kNames)];
    // Past the eighth camera the names come round again, numbered: "Front Gate 2".
    const int round = camera / static_cast<int>(std::size(kNames));
    return round == 0 ? base : base + " " + std::to_string(round + 1);
}

// The Base64 text decodes to a marker byte 1 followed by whole 8-byte blocks (17 bytes: the marker
// and two blocks); the blocks are decrypted in place and the text up to the first zero is split at
// backslashes. Only domain, user and password are compared; the time and the last two fields are
// not checked.
bool AuthenticationMatches(const std::string& text, const std::string& user,
                           const std::string& domain, const std::string& password) {
    // The length cap is applied before any decoding.
    if (text.empty() || text.size() > 4096) return false;
    settings::Base64Codec codec;
    std::vector<uint8_t> bytes;
    // At least 9 bytes: the marker and one block.
    if (!codec.Decode(text, bytes) || bytes.size() < 9 || bytes[0] != 1 || (bytes.size() - 1) % 8 != 0) {
        return false;
    }
    std::vector<uint8_t> key(settings::CredentialKeyText.begin(), settings::CredentialKeyText.end());
    // The key holds CredentialKeyText followed by a zero byte, and its length counts that byte.
    key.push_back(0);
    settings::CredentialCipher cipher(key.data(), static_cast<int16_t>(key.size()));
    if (cipher.Prepare() != 1 ||
        cipher.DecryptBlocks(bytes.data() + 1, static_cast<int32_t>((bytes.size() - 1) / 8)) !=
            settings::CredentialCipher::kOk) {
        return false;
    }
    // The plain text ends at the first zero byte, or at the end of the blocks when there is none.
    const auto end = std::find(bytes.begin() + 1, bytes.end(), 0);
    const std::string plain(bytes.begin() + 1, end);
    // "\domain\user\time\password\first\second"
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        const size_t at = plain.find('\\', start);
        fields.push_back(plain.substr(start, at == std::string::npos ? at : at - start));
        if (at == std::string::npos) break;
        start = at + 1;
    }
    // The leading backslash makes field 0 empty; any other count of backslashes fails, so a
    // password holding a backslash never matches.
    return fields.size() == 7 && fields[0].empty() && fields[1] == domain && fields[2] == user &&
           fields[4] == password;
}

UnitServer::UnitServer(SimOptions options) : options_(std::move(options)) {
    // A negative camera count gives no cameras; each camera gets one CameraState.
    cameras_.resize(static_cast<size_t>(std::max(options_.cameras, 0)));
}

UnitServer::~UnitServer() { Stop(); }

// Seconds on the steady clock, so every interval measured here ignores changes to the wall clock.
double UnitServer::Now() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The data port opens first; if the live port fails, the data socket is closed again so that
// neither stays held. Under refuse-data the data socket is bound but not listening, so the port is
// held and connections are refused.
bool UnitServer::OpenPorts(int dataPort, int livePort, std::string& error) {
    // The numbers are kept from the first opening only: later ones take the same ports, and
    // DataPort() and LivePort() may be read meanwhile.
    uint16_t boundData = 0, boundLive = 0;
    dataFd_ = OpenPort(options_.bind, dataPort, !options_.faults.refuseData, boundData, error);
    if (dataFd_ < 0) return false;
    liveFd_ = OpenPort(options_.bind, livePort, true, boundLive, error);
    if (liveFd_ < 0) {
        ::close(dataFd_);
        dataFd_ = -1;
        return false;
    }
    // Start calls this before setting started_; BeAway passes the recorded numbers, so a port
    // first picked with 0 keeps its number after a comeback.
    if (!started_) {
        dataPort_ = boundData;
        livePort_ = boundLive;
    }
    if (options_.faults.floodNoRead) {
        // A small receive window and segment size (inherited by the accepted sockets; the
        // viewer's send buffer grows with the segment size) fill with a viewer's
        // acknowledgements in moments instead of after megabytes.
        const int small = 4096;
        const int segment = 536;
        ::setsockopt(liveFd_, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        ::setsockopt(liveFd_, IPPROTO_TCP, TCP_MAXSEG, &segment, sizeof segment);
    }
    return true;
}

void UnitServer::StartAccepting() {
    // Under refuse-data the data socket never listens, so it gets no accept thread.
    if (!options_.faults.refuseData) dataAccept_ = std::thread([this] { AcceptLoop(dataFd_, false); });
    liveAccept_ = std::thread([this] { AcceptLoop(liveFd_, true); });
}

void UnitServer::StopListening() {
    // The ports refuse connections first (a listening socket shut down stops listening), so
    // that a viewer that sees its connection end finds them closed.
    if (dataFd_ >= 0) ::shutdown(dataFd_, SHUT_RDWR);
    if (liveFd_ >= 0) ::shutdown(liveFd_, SHUT_RDWR);
    // closing_ is set before the accept threads are joined and cleared only after Reap(true) has
    // ended every connection, so the same object can listen again from BeAway.
    closing_.store(true);
    if (dataAccept_.joinable()) dataAccept_.join();
    if (liveAccept_.joinable()) liveAccept_.join();
    if (dataFd_ >= 0) ::close(dataFd_);
    if (liveFd_ >= 0) ::close(liveFd_);
    dataFd_ = liveFd_ = -1;
    Reap(true);
    closing_.store(false);
}

bool UnitServer::Start(std::string& error) {
    if (started_) return true;
    // The scene is made before the ports open, so an unreadable --source fails with no port taken.
    scene_ = Scene::Make(options_.source, error);
    if (!scene_) return false;
    if (!OpenPorts(options_.dataPort, options_.livePort, error)) return false;
    const double now = Now();
    // Each camera's clock starts now, so the first Advance does not move a view by the time before
    // Start.
    for (auto& c : cameras_) c.lastUpdate = now;
    faultsNow_ = options_.faults;
    started_ = true;
    StartAccepting();
    faultThread_ = std::thread([this] { FaultLoop(); });
    return true;
}

// stopping_ is set under faultsMutex_, so FaultLoop or BeAway, waiting on faultsChanged_, cannot
// miss the wake-up; the fault thread is joined before StopListening because it may be inside
// BeAway reopening the ports.
void UnitServer::Stop() {
    if (!started_) return;
    {
        std::lock_guard lock(faultsMutex_);
        stopping_.store(true);
    }
    faultsChanged_.notify_all();
    faultThread_.join();
    StopListening();
    started_ = false;
}

// The counter spans every connection and never resets, and the away fault fires only when it
// equals awayAfterFrames: with away-after=3 it fires on the third frame sent by any connection,
// once.
void UnitServer::CountFrame() {
    const uint64_t sent = framesSent_.fetch_add(1) + 1;
    const Faults& f = options_.faults;
    if (f.awaySeconds > 0 && sent == static_cast<uint64_t>(f.awayAfterFrames)) {
        GoAway(std::chrono::seconds(f.awaySeconds));
    }
}

// Only records the request for FaultLoop: going away joins every connection thread, which a
// connection's own thread calling this could not do to itself.
void UnitServer::GoAway(std::chrono::milliseconds time) {
    {
        std::lock_guard lock(faultsMutex_);
        awayRequest_ = time;
    }
    faultsChanged_.notify_all();
}

// The generation is read under the same lock as the copy, so a caller that compares it with its
// last one knows whether this copy is new.
Faults UnitServer::CurrentFaults(uint32_t& generation) const {
    std::lock_guard lock(faultsMutex_);
    generation = faultsGeneration_.load(std::memory_order_relaxed);
    return faultsNow_;
}

// Holds faultsMutex_ except while away; an away request is served before the next cycle phase, and
// without a cycle the thread sleeps until notified.
void UnitServer::FaultLoop() {
    std::optional<FaultCycle> cycle;
    if (options_.faults.cycle) cycle.emplace(options_.faults.cycleSeed);
    auto phaseEnd = std::chrono::steady_clock::now();
    std::unique_lock lock(faultsMutex_);
    while (!stopping_.load()) {
        if (awayRequest_) {
            const std::chrono::milliseconds time = *awayRequest_;
            awayRequest_.reset();
            // Unlocked while away, because connection threads that StopListening joins may lock
            // faultsMutex_ in CurrentFaults or GoAway.
            lock.unlock();
            BeAway(time);
            lock.lock();
            continue;
        }
        if (cycle && std::chrono::steady_clock::now() >= phaseEnd) {
            const FaultPhase phase = cycle->Next();
            std::fprintf(stderr, "tarn-unitsim: faults for %d s: %s\n", phase.seconds,
                         Describe(phase).c_str());
            faultsNow_ = FaultsOf(phase, options_.faults);
            faultsGeneration_.fetch_add(1, std::memory_order_release);
            // An Away phase only sets the request; the continue picks it up on the next pass.
            if (phase.kind == FaultPhase::Kind::Away) awayRequest_ = std::chrono::seconds(phase.value);
            // Counted from now, while the absence itself happens after, so an absence longer than
            // the phase makes the next phase start as soon as the unit is back.
            phaseEnd = std::chrono::steady_clock::now() + std::chrono::seconds(phase.seconds);
            continue;
        }
        if (cycle) {
            faultsChanged_.wait_until(lock, phaseEnd);
        } else {
            faultsChanged_.wait(lock);
        }
    }
}

void UnitServer::BeAway(std::chrono::milliseconds time) {
    std::fprintf(stderr, "tarn-unitsim: away for %lld ms: both ports closed\n",
                 static_cast<long long>(time.count()));
    StopListening();
    std::unique_lock lock(faultsMutex_);
    // The wait ends early when Stop sets stopping_.
    faultsChanged_.wait_for(lock, time, [this] { return stopping_.load(); });
    // The same ports again. Another program may hold one for a moment (a viewer's connection
    // from it, on a port the system picked): tried again until it is free.
    std::string error;
    while (!stopping_.load()) {
        if (OpenPorts(dataPort_, livePort_, error)) {
            StartAccepting();
            returns_.fetch_add(1);
            std::fprintf(stderr, "tarn-unitsim: back, listening data=%u live=%u\n", dataPort_, livePort_);
            return;
        }
        // Retried every 100 ms until the ports are free again or Stop is called; returns_ counts
        // the comebacks.
        faultsChanged_.wait_for(lock, std::chrono::milliseconds(100), [this] { return stopping_.load(); });
    }
}

// With all false, only connections whose threads have finished are joined and closed; with all
// true, every socket is shut down first so that its thread wakes, then joined. workersMutex_ is
// held through the joins.
void UnitServer::Reap(bool all) {
    std::lock_guard lock(workersMutex_);
    for (auto it = workers_.begin(); it != workers_.end();) {
        Worker& w = **it;
        if (!all && !w.done.load()) {
            ++it;
            continue;
        }
        if (all) ::shutdown(w.fd, SHUT_RDWR);  // wakes a connection waiting on its socket
        // Joined before the close, so the descriptor number cannot be reused while the thread
        // still uses it.
        w.thread.join();
        ::close(w.fd);
        it = workers_.erase(it);
    }
}

// The 100 ms poll lets the loop see a stop; finished connections are reaped on each timeout and
// each accept. Each connection gets its own thread and an id, which LiveConnection receives along
// with the socket.
void UnitServer::AcceptLoop(int listenFd, bool live) {
    while (!Stopping()) {
        pollfd p{listenFd, POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0) {
            Reap(false);
            continue;
        }
        const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        // A failed accept, such as after the socket is shut down, goes back to the stop check.
        if (fd < 0) continue;
        Reap(false);
        std::lock_guard lock(workersMutex_);
        if (workers_.size() >= kMaxConnections) {
            ::close(fd);
            continue;
        }
        auto worker = std::make_unique<Worker>();
        worker->fd = fd;
        // The raw pointer stays valid for the thread's whole life: the Worker leaves workers_ only
        // in Reap, after its thread is joined.
        Worker* w = worker.get();
        const uint64_t id = nextConnection_.fetch_add(1);
        w->thread = std::thread([this, w, fd, live, id] {
            if (live) {
                LiveConnection connection(*this, fd, id);
                connection.Run();
            } else {
                ServeData(fd);
            }
            ::shutdown(fd, SHUT_RDWR);  // the viewer sees the unit hang up at once
            // Set last, so Reap(false) joins only threads that have finished all their work.
            w->done.store(true);
        });
        workers_.push_back(std::move(worker));
    }
}

// Both answers are built once per connection; partial messages accumulate in the receive buffer
// and each complete request is answered in turn until the peer closes, an error occurs, or the
// connection idles out.
void UnitServer::ServeData(int fd) {
    net::ReceiveBuffer receiver(kDataBuffer);
    std::vector<std::string> names;
    for (int i = 0; i < options_.cameras; ++i) names.push_back(CameraName(i));
    const std::string system = SystemName();
    const std::vector<uint8_t> answer = BuildUnitInfoAnswer(kAnswerType, options_.version, system, names);
    const std::vector<uint8_t> other = BuildUnitInfoAnswer(kOtherType, options_.version, system, names);
    std::vector<uint8_t> envelope;
    double lastActivity = Now();
    while (!Stopping() && Now() - lastActivity < kDataIdleSeconds) {
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, 100);
        if (ready < 0 && errno != EINTR) return;
        if (ready <= 0) continue;
        // Compacted when less than 1 KiB is free; if it is still full, its contents are dropped so
        // that the read can go on.
        if (receiver.FreeSpace() < 1024) receiver.Compact();
        if (receiver.FreeSpace() == 0) receiver.Reset();
        const ssize_t r = ::recv(fd, receiver.WritePtr(), static_cast<size_t>(receiver.FreeSpace()), 0);
        // 0 means the viewer closed the connection.
        if (r <= 0) return;
        receiver.Commit(static_cast<int32_t>(r));
        lastActivity = Now();
        while (receiver.NextMessage()) {
            const uint8_t* m = receiver.Payload;
            // A well-formed request: a VSDMsg of 48 bytes of type 1525.
            if (receiver.Kind != 0 || receiver.PayloadLength != 48) continue;
            // The type is little-endian in the first four bytes.
            const uint32_t type = m[0] | m[1] << 8 | m[2] << 16 | static_cast<uint32_t>(m[3]) << 24;
            // Under no-answer each request is read and dropped.
            if (type != kRequestType || options_.faults.noAnswer) continue;
            // Under wrong-type the 1600 message goes first, then the real answer on the same
            // connection.
            if (options_.faults.wrongType) {
                net::BuildEnvelope(net::EnvelopeKind::Vsd, other.data(), static_cast<int32_t>(other.size()), envelope);
                if (!SendAll(fd, envelope.data(), envelope.size())) return;
            }
            net::BuildEnvelope(net::EnvelopeKind::Vsd, answer.data(), static_cast<int32_t>(answer.size()), envelope);
            if (!SendAll(fd, envelope.data(), envelope.size())) return;
        }
    }
}

bool UnitServer::IsPtz(int camera) const {
    return std::find(options_.ptz.begin(), options_.ptz.end(), camera) != options_.ptz.end();
}

std::string UnitServer::CameraName(int camera) const { return DefaultCameraName(camera); }

std::string UnitServer::SystemName() const {
    // Given in UTF-8 on the command line; units speak the single-byte code page.
    return platform::NarrowAnsi(platform::FromUtf8(options_.name));
}

// Moves the view by the speeds held since lastUpdate; pan divides by zoom, so zooming in slows the
// picture's motion. Pan speed 0.72 at zoom 2 for 0.5 s moves centreX by 0.18; ZoomIn for 0.5 s
// multiplies zoom by sqrt(3), about 1.73. A clock that went backwards moves nothing.
void UnitServer::Advance(CameraState& c, double now) {
    const double dt = std::max(0.0, now - c.lastUpdate);
    c.lastUpdate = now;
    c.view.centreX += c.panSpeed * dt / c.view.zoom;
    c.view.centreY += c.tiltSpeed * dt / c.view.zoom;
    c.view.zoom *= std::pow(1.0 + kZoomPerSecond, c.zoomSpeed * dt);
    ClampViewport(c.view);
}

Viewport UnitServer::CurrentView(int camera) {
    std::lock_guard lock(camerasMutex_);
    // A camera number out of range gets the default viewport: centred, zoom 1.
    if (camera < 0 || static_cast<size_t>(camera) >= cameras_.size()) return {};
    auto& c = cameras_[static_cast<size_t>(camera)];
    Advance(c, Now());
    return c.view;
}

// 0 means refused: an unknown camera, one without PTZ, or one already held by a session.
int32_t UnitServer::BeginSession(int camera, uint64_t connection) {
    std::lock_guard lock(camerasMutex_);
    if (camera < 0 || static_cast<size_t>(camera) >= cameras_.size() || !IsPtz(camera)) return 0;
    auto& c = cameras_[static_cast<size_t>(camera)];
    if (c.sessionId != 0) return 0;  // one holder per camera
    c.sessionId = nextSession_++;
    c.holder = connection;
    c.lastActivity = Now();
    return c.sessionId;
}

bool UnitServer::EndSession(int32_t sessionId) {
    std::lock_guard lock(camerasMutex_);
    for (auto& c : cameras_) {
        if (sessionId <= 0 || c.sessionId != sessionId) continue;
        // Advanced before the speeds are zeroed, so motion up to now is kept in the view.
        Advance(c, Now());
        c.sessionId = 0;
        c.holder = 0;
        c.panSpeed = c.tiltSpeed = c.zoomSpeed = 0;
        return true;
    }
    return false;
}

// Returns false for an unknown session or an id of 0 or less; any command of a known session
// returns true.
bool UnitServer::Move(int32_t sessionId, const std::string& command, bool start, int speed) {
    std::lock_guard lock(camerasMutex_);
    for (auto& c : cameras_) {
        if (sessionId <= 0 || c.sessionId != sessionId) continue;
        const double now = Now();
        Advance(c, now);
        c.lastActivity = now;
        // A speed of 0 or less counts as 24: 24 x 0.03 = 0.72 per second; speed 10 gives 0.3. A
        // stop sets the moved axis to 0.
        const double pan = (speed > 0 ? speed : 24) * kPanPerSpeed * (start ? 1 : 0);
        if (command == "PanLeft") c.panSpeed = -pan;
        else if (command == "PanRight") c.panSpeed = pan;
        else if (command == "TiltUp") c.tiltSpeed = -pan;
        else if (command == "TiltDown") c.tiltSpeed = pan;
        else if (command == "ZoomIn") c.zoomSpeed = start ? 1 : 0;
        else if (command == "ZoomOut") c.zoomSpeed = start ? -1 : 0;
        // Focus and iris are accepted and change nothing in the picture.
        return true;
    }
    return false;
}

// Only sessions held by `connection` end; each ended one is returned as its camera index and
// session id.
std::vector<std::pair<int, int32_t>> UnitServer::ExpireIdleSessions(uint64_t connection) {
    std::vector<std::pair<int, int32_t>> ended;
    std::lock_guard lock(camerasMutex_);
    const double now = Now();
    for (size_t i = 0; i < cameras_.size(); ++i) {
        auto& c = cameras_[i];
        // A session whose camera is moving is in use, however long ago its last message came.
        if (c.panSpeed != 0 || c.tiltSpeed != 0 || c.zoomSpeed != 0) c.lastActivity = now;
        if (c.sessionId == 0 || c.holder != connection ||
            now - c.lastActivity < options_.sessionIdleSeconds) {
            continue;
        }
        Advance(c, now);
        ended.emplace_back(static_cast<int>(i), c.sessionId);
        c.sessionId = 0;
        c.holder = 0;
        c.panSpeed = c.tiltSpeed = c.zoomSpeed = 0;
    }
    return ended;
}

// Frees every session `connection` holds and stops its motion, without an Advance first.
void UnitServer::ReleaseSessions(uint64_t connection) {
    std::lock_guard lock(camerasMutex_);
    for (auto& c : cameras_) {
        if (c.sessionId == 0 || c.holder != connection) continue;
        c.sessionId = 0;
        c.holder = 0;
        c.panSpeed = c.tiltSpeed = c.zoomSpeed = 0;
    }
}

}  // namespace tarn::unitsim
