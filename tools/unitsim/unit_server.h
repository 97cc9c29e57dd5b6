// The simulated unit: listens on the data port (unit-information handshake) and on the live port
// (live video, camera status, camera-control sessions), one thread per connection, and plays the
// faults it is configured with, some of which change while it runs (going away, cycle=SEED): a
// thread of its own plays those. Any bytes from a viewer are read through bounded buffers; nothing
// a viewer sends can make it crash or grow.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tools/unitsim/scene.h"
#include "tools/unitsim/sim_options.h"

namespace tarn::unitsim {

// The unit-information answer (type 1526): version, camera count, system name and one 32-byte
// name slot per camera.
std::vector<uint8_t> BuildUnitInfoAnswer(uint32_t type, uint32_t version, const std::string& system,
                                         const std::vector<std::string>& cameras);

// The default camera names.
std::string DefaultCameraName(int camera);

// Reads an Authentication text: base64 (closed by "="), a leading byte 1, then whole enciphered
// blocks of "\domain\user\time\password\first\second". True when it decodes and its domain, user
// and password are the given ones.
bool AuthenticationMatches(const std::string& text, const std::string& user,
                           const std::string& domain, const std::string& password);

class UnitServer {
public:
    explicit UnitServer(SimOptions options);
    ~UnitServer();
    UnitServer(const UnitServer&) = delete;
    UnitServer& operator=(const UnitServer&) = delete;

    // Binds both ports and starts serving. False with `error` set when a port cannot be had.
    bool Start(std::string& error);
    // Stops listening, ends every connection and joins every thread. Idempotent.
    void Stop();

    uint16_t DataPort() const { return dataPort_; }
    uint16_t LivePort() const { return livePort_; }

    // Frames sent on all live connections so far (for tests and the benchmark).
    uint64_t FramesSent() const { return framesSent_.load(); }

    // The unit goes away: both listening ports and every connection close at once, and after
    // `time` it listens again on the same ports (a unit that reboots). Returns at once. A request
    // while the unit is away is played after its return.
    void GoAway(std::chrono::milliseconds time);
    // Times the unit came back after going away.
    int Returns() const { return returns_.load(); }

    // --- used by the connections ---
    struct CameraState {
        Viewport view;
        double panSpeed = 0, tiltSpeed = 0, zoomSpeed = 0;  // per second, signed
        double lastUpdate = 0;                               // steady seconds
        int32_t sessionId = 0;                               // 0: nobody holds the camera
        uint64_t holder = 0;                                 // connection id of the holder
        double lastActivity = 0;
    };

    const SimOptions& Options() const { return options_; }
    Scene& TheScene() { return *scene_; }
    // True when connections must end: the server stops or goes away.
    bool Stopping() const { return stopping_.load() || closing_.load(); }
    double Now() const;  // steady clock, seconds
    void CountFrame();
    // The faults playing now, and their generation (it changes whenever they do).
    Faults CurrentFaults(uint32_t& generation) const;
    uint32_t FaultsGeneration() const { return faultsGeneration_.load(std::memory_order_acquire); }

    // Camera control, under the server's lock. Begin returns the new session id, or 0 when the
    // camera cannot be steered or another viewer holds it.
    int32_t BeginSession(int camera, uint64_t connection);
    bool EndSession(int32_t sessionId);
    // A movement of a session: command name, start or stop, speed (negative: none given).
    bool Move(int32_t sessionId, const std::string& command, bool start, int speed);
    // Sessions of `connection` idle for longer than allowed: ended, their ids returned.
    std::vector<std::pair<int, int32_t>> ExpireIdleSessions(uint64_t connection);
    // Ends every session `connection` holds (it went away).
    void ReleaseSessions(uint64_t connection);
    // The viewport of a camera now, its movements applied.
    Viewport CurrentView(int camera);
    bool IsPtz(int camera) const;
    // Names as the unit sends them: single-byte ANSI text.
    std::string CameraName(int camera) const;
    std::string SystemName() const;

private:
    struct Worker {
        std::thread thread;
        std::atomic<bool> done{false};
        int fd = -1;
    };

    bool OpenPorts(int dataPort, int livePort, std::string& error);
    void StartAccepting();
    void StopListening();  // the accept loops and every connection end, the ports close
    void FaultLoop();
    void BeAway(std::chrono::milliseconds time);
    void AcceptLoop(int listenFd, bool live);
    void ServeData(int fd);
    void Reap(bool all);
    void Advance(CameraState& camera, double now);

    SimOptions options_;
    std::unique_ptr<Scene> scene_;
    std::atomic<bool> stopping_{false};
    std::atomic<bool> closing_{false};  // going away: connections end, the ports close
    std::atomic<uint64_t> framesSent_{0};
    int dataFd_ = -1;
    int liveFd_ = -1;
    uint16_t dataPort_ = 0;
    uint16_t livePort_ = 0;
    std::thread dataAccept_;
    std::thread liveAccept_;

    // The faults that change while the unit runs, played by faultThread_.
    mutable std::mutex faultsMutex_;
    std::condition_variable faultsChanged_;
    Faults faultsNow_;
    std::atomic<uint32_t> faultsGeneration_{0};
    std::optional<std::chrono::milliseconds> awayRequest_;
    std::atomic<int> returns_{0};
    std::thread faultThread_;

    std::mutex workersMutex_;
    std::list<std::unique_ptr<Worker>> workers_;
    std::atomic<uint64_t> nextConnection_{1};

    mutable std::mutex camerasMutex_;
    std::vector<CameraState> cameras_;
    int32_t nextSession_ = 1;
    bool started_ = false;
};

}  // namespace tarn::unitsim
