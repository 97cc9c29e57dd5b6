// The event receiver: the listener of the live connection. It routes every received payload by its
// first tag (exact bytes, case-sensitive) to the live-event handler the main window implements,
// and every failure to its lost-connection handler. It runs on the live connection's receive
// thread and takes no lock itself.
#pragma once

#include <cstdint>
#include <string>

#include "net/connection_listener.h"

namespace tarn::session {

// What the live connection delivers, on its receive thread. Implemented by the main window (and
// by the command line's snapshot).
class LiveEventHandler {
  public:
    virtual ~LiveEventHandler() = default;
    // The bytes after "<LiveVideo>": frame header and picture.
    virtual void OnLiveVideo(const uint8_t* data, int32_t length) = 0;
    // A whole "<CamInfo>" payload.
    virtual void OnCameraStatus(const uint8_t* payload, int32_t length) = 0;
    // A whole "<CamCtrlEvent" payload.
    virtual void OnCameraControlEvent(const uint8_t* payload, int32_t length) = 0;
    virtual void OnLostConnection(uint32_t code, const std::u16string& text) = 0;
};

class EventReceiver : public net::ConnectionListener {
  public:
    // The handler is not owned; with none, the receiver does nothing.
    explicit EventReceiver(LiveEventHandler* window) : window_(window) {}

    void OnError(uint32_t code, const std::u16string& text) override;
    void OnMessage(const uint8_t* payload, int32_t length) override;

  private:
    LiveEventHandler* window_;
};

}  // namespace tarn::session
