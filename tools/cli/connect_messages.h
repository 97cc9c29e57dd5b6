// What tarnview-cli says when a connection to a unit fails: the viewer's own socket error number
// and text, followed by a plain reason for the common ones, so that a Linux user can act on it.
#pragma once

#include <cstdint>
#include <string>

namespace tarn::cli {

// "cannot connect to WHAT HOST:PORT: error 10061: The attempt to connect was forcefully
// rejected. (connection refused)". `code` 0 with the resolver's text means the host name is
// unknown; a HOST that holds ":PORT" is then told to give the port with `portOption`. `what` is
// empty or names the port ("the live port").
std::string ConnectFailure(const std::string& what, const std::string& host, uint32_t port,
                           uint32_t code, const std::string& text, const std::string& portOption);

// The plain reason of a socket error number, or "" when there is none to add.
std::string PlainSocketReason(uint32_t code);

}  // namespace tarn::cli
