// The data-port handshake: request, wait, answer handling.
#include "session/unit_session.h"

#include <algorithm>
#include <cstring>

#include "platform/codepage.h"
#include "platform/tick.h"
#include "platform/trace.h"

namespace tarn::session {
namespace {

uint32_t Le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

uint16_t Le16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

// Single-byte text of at most `size` bytes that ends early at a zero byte.
std::u16string AnsiField(const uint8_t* p, size_t size) {
    const auto* text = reinterpret_cast<const char*>(p);
    return platform::WidenAnsi(std::string_view(text, strnlen(text, size)));
}

}  // namespace

std::array<uint8_t, 48> BuildUnitInfoRequest(const std::u16string& address) {
    std::array<uint8_t, 48> request{};
    auto put16 = [&](size_t at, uint32_t v) {
        request[at] = static_cast<uint8_t>(v);
        request[at + 1] = static_cast<uint8_t>(v >> 8);
    };
    put16(0, kUnitInfoRequestType);
    put16(2, kUnitInfoRequestType >> 16);
    put16(4, 400);
    put16(12, static_cast<uint32_t>(address.size()));
    // As many bytes of the address's UTF-16 form as it has characters, at most the 32-byte field.
    const size_t bytes = std::min<size_t>(address.size(), 32);
    for (size_t i = 0; i < bytes; ++i) {
        const char16_t c = address[i / 2];
        request[16 + i] = static_cast<uint8_t>(i % 2 == 0 ? c & 0xFF : c >> 8);
    }
    return request;
}

UnitSession::UnitSession(net::TcpClientOptions transportOptions, uint32_t timeoutMs)
    : timeoutMs_(timeoutMs), transportOptions_(std::move(transportOptions)) {}

bool UnitSession::FetchUnitInfo(const std::u16string& address, uint32_t dataPort,
                                MessagePump& pump) {
    if (fetching_)
        return false;
    fetching_ = true;
    connectError_.clear();
    connectErrorCode_ = 0;

    net::TcpClient client(this, transportOptions_);
    if (!client.Connect(address, dataPort)) {
        connectError_ = client.LastError;
        connectErrorCode_ = client.LastErrorCode();
        fetching_ = false;
        return false;
    }
    platform::Trace("Got Connected");
    // Armed before the request goes out: a unit may answer before the wait has begun.
    restart_ = false;
    waiting_ = true;
    const auto request = BuildUnitInfoRequest(address);
    client.SendVsd(request.data(), static_cast<int32_t>(request.size()));

    const bool ok = Wait(pump) == kWaitSuccess;
    client.Close();
    fetching_ = false;
    return ok;
}

int UnitSession::Wait(MessagePump& pump) {
    const uint32_t requested = platform::GetTickCount();
    uint32_t start = requested;
    for (;;) {
        const bool goOn = pump.Pump();
        if (restart_.exchange(false))
            start = platform::GetTickCount();
        // A message of another type restarts the wait, but a unit that keeps chattering cannot
        // keep the caller waiting past twice the time-out from the request.
        const uint32_t now = platform::GetTickCount();
        if (!goOn || now - start > timeoutMs_ || now - requested > 2 * timeoutMs_) {
            platform::Trace("return WAIT_TIMEDOUT");
            waiting_ = false;
            return kWaitTimedOut;
        }
        if (!waiting_) {
            platform::Trace("return WAIT_SUCCESS");
            return kWaitSuccess;
        }
    }
}

void UnitSession::OnError(uint32_t, const std::u16string&) {
    // A failure during the fetch is not reported: the wait simply runs out.
}

void UnitSession::OnMessage(const uint8_t* payload, int32_t length) {
    if (length < 4) {
        restart_ = true;
        return;
    }
    platform::Trace("0x%02X : 0x%02X :0x%02X : 0x%02X", payload[0], payload[1], payload[2],
                    payload[3]);
    const uint32_t type = Le32(payload);
    platform::Trace("Message Type : %d", static_cast<int>(type));
    if (type != kUnitInfoAnswerType) {
        platform::Trace("Did not get msg type 1526, return");
        restart_ = true;
        return;
    }

    // Every field read must lie inside the answer; a short answer is ignored.
    const auto size = static_cast<size_t>(length);
    if (size < 108)
        return;
    const int count = std::min<int>(Le16(payload + 56), kMaxCameras);
    const size_t nameLength = Le16(payload + 64);
    const size_t slot = Le16(payload + 66);
    if (76 + nameLength > size || 108 + static_cast<size_t>(count) * slot > size)
        return;

    version_ = Le32(payload + 52);
    cameraCount_ = count;
    systemName_ = AnsiField(payload + 76, nameLength);
    for (int i = 0; i < count; ++i) {
        cameraNames_[static_cast<size_t>(i)] = AnsiField(payload + 108 + i * slot, slot);
    }

    if (platform::TraceEnabled()) {
        platform::Trace("System: %s", platform::ToUtf8(systemName_).c_str());
        platform::Trace("Version: 0x%04X", version_);
        platform::Trace("Number of cameras: %d", cameraCount_);
        for (int i = 0; i < count; ++i) {
            platform::Trace("Camera: %d - %s", i,
                            platform::ToUtf8(cameraNames_[static_cast<size_t>(i)]).c_str());
        }
    }
    waiting_ = false;  // after the results: the waiting thread reads them once it sees this
}

}  // namespace tarn::session
