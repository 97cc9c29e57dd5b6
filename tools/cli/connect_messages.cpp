// The connection failure messages of tarnview-cli.
#include "tools/cli/connect_messages.h"

#include "platform/socket_errors.h"

namespace tarn::cli {

// Maps the viewer's socket error numbers to short reasons; any other number gets "", which
// ConnectFailure takes as nothing to add.
std::string PlainSocketReason(uint32_t code) {
    switch (code) {
        case platform::kWsaEconnrefused:
            return "connection refused";
        case platform::kWsaEtimedout:
            return "timed out";
        case platform::kWsaEnetunreach:
            return "network unreachable";
        case platform::kWsaEhostunreach:
            return "host unreachable";
        case platform::kWsaEnetdown:
            return "network down";
        case platform::kWsaEconnreset:
            return "the unit closed the connection";
        case platform::kWsaEaddrnotavail:
            return "address not available";
        default:
            return "";
    }
}

std::string ConnectFailure(const std::string& what, const std::string& host, uint32_t port,
                           uint32_t code, const std::string& text, const std::string& portOption) {
    // what = "the live port", host "unit" and port 5001 start the message as "cannot connect to
    // the live port unit:5001: "; an empty what adds no space.
    std::string message = "cannot connect to " + (what.empty() ? what : what + " ") + host + ":" +
                          std::to_string(port) + ": ";
    if (code == 0) {
        // The only failure without a number: the name could not be resolved.
        message += text.empty() ? std::string("no address") : text;
        message += " (unknown host " + host;
        // A host such as "unit:5001" suggests the port was typed into the host name.
        if (host.find(':') != std::string::npos) {
            message += "; give the port with " + portOption + ", not as HOST:PORT";
        }
        return message + ")";
    }
    // The viewer's own text comes first, then the plain reason in brackets only when there is one.
    message += "error " + std::to_string(code) + ": " + text;
    const std::string reason = PlainSocketReason(code);
    if (!reason.empty())
        message += " (" + reason + ")";
    return message;
}

}  // namespace tarn::cli
