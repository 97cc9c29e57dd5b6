// tarnview-cli info: the handshake of a unit, as the viewer does it when a unit is picked.
#include <chrono>
#include <cstdio>

#include "cmdline/deadline_pump.h"
#include "platform/codepage.h"
#include "session/unit_session.h"
#include "tools/cli/commands.h"
#include "tools/cli/connect_messages.h"

namespace tarn::cli {
namespace {

constexpr std::string_view kUsage =
    "usage: tarnview-cli info HOST [--data-port N] [--timeout S]\n"
    "Connects to the unit's data port (default 5000), asks for its unit information and prints\n"
    "its system name, version and cameras. --timeout bounds the whole exchange (default 10 s;\n"
    "the unit itself gets the viewer's 8-second wait for its answer).\n";

}  // namespace

int RunInfo(CommandLine& args) {
    // Help is honoured even when the options did not parse, since main hands over a failed parse
    // that asked for help, so "info --timeout x --help" still prints the usage.
    if (args.Help()) return cmdline::PrintHelp(kUsage);
    int64_t port = 0;
    int64_t timeout = 0;
    // Each option falls back to its default and must lie in the given range; for example,
    // --timeout 0 or --data-port 70000 fails here. A second plain word fails AtMostArguments(1).
    if (!args.GetInt("data-port", 5000, 1, 65535, port) ||
        !args.GetInt("timeout", 10, 1, 3600, timeout) || !args.AtMostArguments(1)) {
        return UsageFail("info", args.Error());
    }
    if (args.Arguments().empty()) return UsageFail("info", "info needs the unit's HOST");
    const std::string& host = args.Arguments()[0];
    const std::string where = host + ":" + std::to_string(port);

    // The deadline is fixed before connecting, so the connect and the wait for the answer share
    // one budget. Even 3600 s gives 3,600,000 ms, which fits in uint32_t.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout);
    net::TcpClientOptions options;
    options.connectTimeoutMs = static_cast<uint32_t>(timeout * 1000);
    session::UnitSession unit(options);
    cmdline::DeadlinePump pump(deadline);
    if (!unit.FetchUnitInfo(platform::FromUtf8(host), static_cast<uint32_t>(port), pump)) {
        // A code or text from the connect means the connection itself failed. Without either, the
        // connection worked but no usable answer came before the deadline.
        if (unit.ConnectErrorCode() != 0 || !unit.ConnectError().empty()) {
            return Fail(ConnectFailure("", host, static_cast<uint32_t>(port),
                                       unit.ConnectErrorCode(),
                                       platform::ToUtf8(unit.ConnectError()), "--data-port"));
        }
        return Fail("no unit information from " + where +
                    " within the wait (the unit did not answer, or answered something else)");
    }

    std::printf("System: %s\n", platform::ToUtf8(unit.SystemName()).c_str());
    // Four hex digits at least: version 258 prints as 0x0102.
    std::printf("Version: 0x%04X\n", unit.Version());
    std::printf("Cameras: %d\n", unit.CameraCount());
    for (int i = 0; i < unit.CameraCount(); ++i) {
        std::printf("Camera %d: %s\n", i, platform::ToUtf8(unit.CameraName(i)).c_str());
    }
    return 0;
}

}  // namespace tarn::cli
