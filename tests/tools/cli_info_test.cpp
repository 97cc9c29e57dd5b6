// tarnview-cli info against a unit played by a test peer.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "tests/support/loopback_peer.h"
#include "tests/support/run_program.h"
#include "tests/support/unit_answer.h"

namespace tarn::cli {
namespace {

using test::Envelope;
using test::LoopbackPeer;

// Runs tarnview-cli; standard error joins standard output.
test::CliResult RunCli(const std::string& arguments) {
    return test::RunProgram(TARNVIEW_CLI, arguments);
}

std::string Answer() {
    return test::UnitInfoAnswer(0x0203, 3, "Warehouse", {"Dock", "Yard", "Lobby"});
}

TEST(CliInfo, PrintsTheUnitAndSendsTheExactRequest) {
    LoopbackPeer peer;
    std::string request;
    std::thread unit([&] {
        ASSERT_TRUE(peer.Accept());
        request = peer.Read(69);
        peer.Write(Envelope(Answer(), false));
        peer.ReadUntilQuiet();
    });
    const test::CliResult r = RunCli("info 127.0.0.1 --data-port " + std::to_string(peer.Port()));
    unit.join();
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out,
              "System: Warehouse\nVersion: 0x0203\nCameras: 3\n"
              "Camera 0: Dock\nCamera 1: Yard\nCamera 2: Lobby\n");
    ASSERT_EQ(request.size(), 69u);
    EXPECT_EQ(request.substr(0, 18), std::string("<VSDMsg>\x30\0\0\0\xF5\x05\0\0\x90\x01", 18));
    EXPECT_EQ(request.substr(60), "</VSDMsg>");
}

TEST(CliInfo, FailuresSayWhatFailed) {
    LoopbackPeer closed;
    const uint16_t port = closed.Port();
    closed.StopListening();
    test::CliResult r = RunCli("info 127.0.0.1 --data-port " + std::to_string(port));
    EXPECT_NE(r.status, 0);
    EXPECT_EQ(r.out, "tarnview-cli: cannot connect to 127.0.0.1:" + std::to_string(port) +
                         ": error 10061: The attempt to connect was forcefully rejected.\n");

    LoopbackPeer silent;  // accepts, never answers: the caller's deadline ends the wait
    std::thread unit([&] {
        silent.Accept();
        silent.ReadUntilQuiet(1500);
    });
    r = RunCli("--timeout 1 info 127.0.0.1 --data-port " + std::to_string(silent.Port()));
    unit.join();
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.out.find("no unit information"), std::string::npos) << r.out;

    r = RunCli("info");
    EXPECT_NE(r.status, 0);
    r = RunCli("info 127.0.0.1 --data-port 70000");
    EXPECT_EQ(r.out,
              "tarnview-cli: --data-port takes a whole number from 1 to 65535, not \"70000\"\n");
}

}  // namespace
}  // namespace tarn::cli
