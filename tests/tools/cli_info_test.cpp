// tarnview-cli info against a unit played by a test peer.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "tests/support/loopback_peer.h"
#include "tests/support/run_program.h"
#include "tests/support/unit_answer.h"
#include "tools/cli/connect_messages.h"

namespace tarn::cli {
namespace {

using test::Envelope;
using test::LoopbackPeer;

// Runs tarnview-cli; standard error joins standard output.
test::CliResult RunCli(const std::string& arguments) {
    // TARNVIEW_CLI is the program's path given to the build; because standard error joins standard
    // output, the expected texts below include the error lines.
    return test::RunProgram(TARNVIEW_CLI, arguments);
}

std::string Answer() {
    // The printed "Version: 0x0203" and "Cameras: 3" come from these arguments; the three names
    // become cameras 0 to 2.
    return test::UnitInfoAnswer(0x0203, 3, "Warehouse", {"Dock", "Yard", "Lobby"});
}

TEST(CliInfo, PrintsTheUnitAndSendsTheExactRequest) {
    LoopbackPeer peer;
    std::string request;
    // The unit's side runs on its own thread, because RunCli blocks until the program exits; an
    // ASSERT inside the lambda only leaves the lambda.
    std::thread unit([&] {
        ASSERT_TRUE(peer.Accept());
        // It reads the whole 69-byte request before it answers, then drains until quiet so that
        // the connection stays open until the program has read the answer.
        request = peer.Read(69);
        // The answer goes in a VSDMsg envelope (live is false), the kind the request itself came
        // in.
        peer.Write(Envelope(Answer(), false));
        peer.ReadUntilQuiet();
    });
    const test::CliResult r = RunCli("info 127.0.0.1 --data-port " + std::to_string(peer.Port()));
    unit.join();
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out,
              "System: Warehouse\nVersion: 0x0203\nCameras: 3\n"
              "Camera 0: Dock\nCamera 1: Yard\nCamera 2: Lobby\n");
    // 69 bytes are the 8 of "<VSDMsg>", a 4-byte length of 0x30 = 48, the 48-byte payload and the
    // 9 of "</VSDMsg>"; 8 + 4 + 48 = 60 is where the closing tag starts.
    ASSERT_EQ(request.size(), 69u);
    // The payload's first four bytes, low byte first, read 1525, one less than the answer's 1526.
    EXPECT_EQ(request.substr(0, 18), std::string("<VSDMsg>\x30\0\0\0\xF5\x05\0\0\x90\x01", 18));
    EXPECT_EQ(request.substr(60), "</VSDMsg>");
}

TEST(CliInfo, FailuresSayWhatFailed) {
    LoopbackPeer closed;
    // The port is taken before listening stops, so the program is sent to a port where nothing
    // listens and the connection is refused.
    const uint16_t port = closed.Port();
    closed.StopListening();
    test::CliResult r = RunCli("info 127.0.0.1 --data-port " + std::to_string(port));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "tarnview-cli: cannot connect to 127.0.0.1:" + std::to_string(port) +
                         ": error 10061: The attempt to connect was forcefully rejected. "
                         "(connection refused)\n");

    // A name no resolver knows, and an address with the port written into it.
    r = RunCli("info nosuchhost.invalid --timeout 5");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("(unknown host nosuchhost.invalid)"), std::string::npos) << r.out;
    r = RunCli("info 127.0.0.1:5000 --timeout 5");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("give the port with --data-port"), std::string::npos) << r.out;

    // Its thread reads for up to 1.5 seconds, longer than the program's one-second timeout, so the
    // program's own deadline ends the wait.
    LoopbackPeer silent;  // accepts, never answers: the caller's deadline ends the wait
    std::thread unit([&] {
        silent.Accept();
        silent.ReadUntilQuiet(1500);
    });
    // --timeout is given before the command here, not after it.
    r = RunCli("--timeout 1 info 127.0.0.1 --data-port " + std::to_string(silent.Port()));
    unit.join();
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("no unit information"), std::string::npos) << r.out;

    // Usage errors, a missing host or a port above 65535, exit with 2, not the 1 of a failure.
    r = RunCli("info");
    EXPECT_EQ(r.status, 2);
    r = RunCli("info 127.0.0.1 --data-port 70000");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out,
              "tarnview-cli: --data-port takes a whole number from 1 to 65535, not \"70000\" "
              "(see tarnview-cli info --help)\n");
}

// The socket error texts stay as the viewer shows them; the command line adds a plain reason.
TEST(CliInfo, ConnectionFailuresAddAPlainReason) {
    struct Case {
        const char* host;
        uint32_t code;
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {"10.0.0.9", 10061, "The attempt to connect was forcefully rejected.",
         "cannot connect to 10.0.0.9:5000: error 10061: The attempt to connect was forcefully "
         "rejected. (connection refused)"},
        {"10.0.0.9", 10060, "Attempt to connect timed out without establishing a connection.",
         "cannot connect to 10.0.0.9:5000: error 10060: Attempt to connect timed out without "
         "establishing a connection. (timed out)"},
        {"10.0.0.9", 10051, "Unknown error.",
         "cannot connect to 10.0.0.9:5000: error 10051: Unknown error. (network unreachable)"},
        {"10.0.0.9", 10065, "Unknown error.",
         "cannot connect to 10.0.0.9:5000: error 10065: Unknown error. (host unreachable)"},
        {"10.0.0.9", 10014, "The name or the namelen parameter is not valid.",
         "cannot connect to 10.0.0.9:5000: error 10014: The name or the namelen parameter is not "
         "valid."},
        {"gate.lan", 0, "Error: Can't gethostbyname",
         "cannot connect to gate.lan:5000: Error: Can't gethostbyname (unknown host gate.lan)"},
        {"gate.lan:6000", 0, "Error: Can't gethostbyname",
         "cannot connect to gate.lan:6000:5000: Error: Can't gethostbyname (unknown host "
         "gate.lan:6000; give the port with --data-port, not as HOST:PORT)"},
    };
    // A code of 0 prints only the text, with no "error N:". Code 10014 gets no plain reason, and a
    // host with a colon also gets the --data-port hint.
    for (const Case& c : cases) {
        EXPECT_EQ(ConnectFailure("", c.host, 5000, c.code, c.text, "--data-port"), c.expected);
    }
    // A non-empty first argument is placed before the host, and the option named in hints follows
    // the last argument.
    EXPECT_EQ(ConnectFailure("the live port", "10.0.0.9", 5001, 10061, "x", "--live-port"),
              "cannot connect to the live port 10.0.0.9:5001: error 10061: x (connection refused)");
}

}  // namespace
}  // namespace tarn::cli
