// ConnectionListener: how a TcpClient reports. Both calls come on the connection's receive thread.
#pragma once

#include <cstdint>
#include <string>

namespace tarn::net {

class ConnectionListener {
  public:
    virtual ~ConnectionListener() = default;

    // A failure: code is the socket error number (0 for a read time-out), text its description.
    // After any code but 0 the receive thread has ended.
    virtual void OnError(uint32_t code, const std::u16string& text) = 0;

    // One complete envelope's payload, in place in the receive block; valid during the call only.
    virtual void OnMessage(const uint8_t* payload, int32_t length) = 0;
};

}  // namespace tarn::net
