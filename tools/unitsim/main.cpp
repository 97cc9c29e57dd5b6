// tarn-unitsim: a unit simulator for tests, benchmarks and the demo. Serves the data and live
// ports until SIGINT or SIGTERM, then closes every connection and ends.
#include <csignal>
#include <cstdio>
#include <string>

#include "cmdline/command_line.h"
#include "tools/unitsim/sim_options.h"
#include "tools/unitsim/unit_server.h"

int main(int argc, char** argv) {
    using namespace tarn::unitsim;
    namespace cmdline = tarn::cmdline;
    constexpr std::string_view kProgram = "tarn-unitsim";
    SimOptions options;
    SimCommand command = SimCommand::Serve;
    std::string error;
    if (!ParseSimOptions(argc, argv, options, command, error)) {
        return cmdline::UsageError(kProgram, error, kProgram);
    }
    if (command == SimCommand::Help) return cmdline::PrintHelp(kSimUsage);
    if (command == SimCommand::Version) return cmdline::PrintVersion(kProgram);
    // The signals are taken by sigwait below: blocked here, before any thread starts, so that
    // every thread inherits the mask and none of them is interrupted by them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    UnitServer server(options);
    if (!server.Start(error)) return cmdline::Failure(kProgram, error);
    std::printf("listening data=%u live=%u\n", server.DataPort(), server.LivePort());
    std::fflush(stdout);

    int signal = 0;
    sigwait(&stopSignals, &signal);
    server.Stop();
    cmdline::Note(kProgram, "stopped (" +
                                cmdline::Count(static_cast<int64_t>(server.FramesSent()), "frame") +
                                " sent)");
    return 0;
}
