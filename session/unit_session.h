// The unit session: the data-port handshake. It connects to a unit's data port, sends the
// unit-information request (type 1525) in a VSDMsg envelope, waits up to 8 seconds for the answer
// (type 1526) while the caller's pump keeps the program responsive (a message of another type
// restarts the wait, but never past 16 s from the request), keeps the unit's system name, version
// and camera names, and disconnects.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "net/connection_listener.h"
#include "net/tcp_client.h"

namespace tarn::session {

inline constexpr int kMaxCameras = 16;
inline constexpr uint32_t kUnitInfoRequestType = 1525;
inline constexpr uint32_t kUnitInfoAnswerType = 1526;
inline constexpr uint32_t kHandshakeTimeoutMs = 8000;

// Called again and again while the handshake waits: the window processes its events, the command
// line sleeps a little. Returning false abandons the wait (the program is ending, or the caller's
// own deadline has passed).
class MessagePump {
  public:
    virtual ~MessagePump() = default;
    virtual bool Pump() = 0;
};

// The 48-byte unit-information request for an address text.
std::array<uint8_t, 48> BuildUnitInfoRequest(const std::u16string& address);

class UnitSession : public net::ConnectionListener {
  public:
    static constexpr int kWaitSuccess = 0;
    static constexpr int kWaitTimedOut = -1;

    explicit UnitSession(net::TcpClientOptions transportOptions = {},
                         uint32_t timeoutMs = kHandshakeTimeoutMs);

    // The handshake; true when an answer of type 1526 arrived within the time-out. On a failed
    // connect, ConnectError/ConnectErrorCode say why. Returns false at once while another fetch
    // is waiting (a nested handshake would tear down the outer one's connection).
    bool FetchUnitInfo(const std::u16string& address, uint32_t dataPort, MessagePump& pump);

    uint32_t Version() const { return version_; }
    int CameraCount() const { return cameraCount_; }
    const std::u16string& SystemName() const { return systemName_; }
    const std::u16string& CameraName(int i) const {
        return cameraNames_.at(static_cast<size_t>(i));
    }
    bool Fetching() const { return fetching_; }

    // Why the last connect failed (empty and 0 when it did not).
    const std::u16string& ConnectError() const { return connectError_; }
    uint32_t ConnectErrorCode() const { return connectErrorCode_; }

    void OnError(uint32_t code, const std::u16string& text) override;
    void OnMessage(const uint8_t* payload, int32_t length) override;

  private:
    int Wait(MessagePump& pump);

    uint32_t version_ = 0;
    int32_t cameraCount_ = 0;
    std::u16string systemName_;
    std::array<std::u16string, kMaxCameras> cameraNames_;
    std::atomic<bool> waiting_{false};
    std::atomic<bool> restart_{false};
    uint32_t timeoutMs_;

    net::TcpClientOptions transportOptions_;
    bool fetching_ = false;
    std::u16string connectError_;
    uint32_t connectErrorCode_ = 0;
};

}  // namespace tarn::session
