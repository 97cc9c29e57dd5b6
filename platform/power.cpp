// Idle time-outs and the keep-alive reset.
#include "platform/power.h"

#include <atomic>
#include <cstdlib>
#include <string>

#ifdef TARN_HAVE_QTDBUS
#include <QDBusConnection>
#include <QDBusMessage>
#endif

namespace tarn::platform {

namespace {

std::atomic<int> resets{0};

// One decimal field of the list; a field that is missing, empty or not a number reads as 0.
uint32_t Field(const std::string& text, size_t index) {
    size_t start = 0;
    for (size_t i = 0; i < index; ++i) {
        start = text.find(',', start);
        if (start == std::string::npos)
            return 0;
        ++start;
    }
    const size_t end = text.find(',', start);
    const std::string field = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    uint32_t value = 0;
    for (char c : field) {
        if (c < '0' || c > '9')
            return 0;
        if (value > (UINT32_MAX - 9) / 10)
            return 0;
        value = value * 10 + static_cast<uint32_t>(c - '0');
    }
    return value;
}

}  // namespace

IdleTimeouts Power::ReadIdleTimeouts() {
    IdleTimeouts timeouts;
    const char* env = std::getenv("TARNVIEW_IDLE_TIMEOUTS");
    if (!env)
        return timeouts;
    const std::string text(env);
    timeouts.battery = Field(text, 0);
    timeouts.external = Field(text, 1);
    timeouts.wakeup = Field(text, 2);
    return timeouts;
}

void Power::ResetIdleTimer() {
    ++resets;
#ifdef TARN_HAVE_QTDBUS
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    // Sent without waiting for an answer: a missing screen saver costs nothing.
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("/org/freedesktop/ScreenSaver"),
        QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("SimulateUserActivity"));
    bus.send(call);
#endif
}

int Power::ResetCount() {
    return resets.load();
}

}  // namespace tarn::platform
