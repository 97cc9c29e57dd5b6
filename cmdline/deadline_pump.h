// The wait of a command-line program for a unit's answer: it has no window messages to pump, so
// each turn sleeps a little, and the wait gives up at the command's deadline (its --timeout).
#pragma once

#include "session/unit_session.h"

#include <chrono>

namespace tarn::cmdline {

class DeadlinePump : public session::MessagePump {
  public:
    explicit DeadlinePump(std::chrono::steady_clock::time_point deadline) : deadline_(deadline) {}
    bool Pump() override;

  private:
    std::chrono::steady_clock::time_point deadline_;
};

}  // namespace tarn::cmdline
