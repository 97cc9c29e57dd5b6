// Waiting in the viewer's tests: run the window thread's events until a condition holds (with a
// wide bound, so a loaded machine cannot fail a test), or for a while when a test checks that
// something does not happen; and the payloads of the LiveMsg envelopes a test peer received.
#pragma once

#include "net/envelope.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace tarn::test {

// Runs the events until `done` holds; false when the time ran out first.
inline bool WaitUntil(const std::function<bool()>& done, int timeoutMs = 15000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Runs the events for a while, for checks that something does not happen.
inline void RunFor(int ms) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < until) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// The payloads of every LiveMsg envelope in `bytes`, in order.
inline std::vector<std::string> Payloads(const std::string& bytes) {
    net::ReceiveBuffer buffer;
    std::vector<std::string> out;
    size_t at = 0;
    while (at < bytes.size()) {
        const auto n = static_cast<int32_t>(std::min<size_t>(bytes.size() - at, buffer.FreeSpace()));
        std::memcpy(buffer.WritePtr(), bytes.data() + at, static_cast<size_t>(n));
        buffer.Commit(n);
        at += static_cast<size_t>(n);
        while (buffer.NextMessage())
            out.emplace_back(reinterpret_cast<const char*>(buffer.Payload),
                             static_cast<size_t>(buffer.PayloadLength));
        buffer.Compact();
    }
    return out;
}

}  // namespace tarn::test
