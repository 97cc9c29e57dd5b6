// tarn-unitsim: a unit simulator for tests, benchmarks and the demo. Serves the data and live
// ports until SIGINT or SIGTERM, then closes every connection and ends.
#include <csignal>
#include <cstdio>
#include <string>

#include "tools/unitsim/sim_options.h"
#include "tools/unitsim/unit_server.h"

int main(int argc, char** argv) {
    using namespace tarn::unitsim;
    SimOptions options;
    bool help = false;
    std::string error;
    if (!ParseSimOptions(argc, argv, options, help, error)) {
        std::fprintf(stderr, "tarn-unitsim: %s\n", error.c_str());
        return 2;
    }
    if (help) {
        std::fputs(kSimUsage, stdout);
        return 0;
    }
    // The signals are taken by sigwait below: blocked here, before any thread starts, so that
    // every thread inherits the mask and none of them is interrupted by them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    UnitServer server(options);
    if (!server.Start(error)) {
        std::fprintf(stderr, "tarn-unitsim: %s\n", error.c_str());
        return 1;
    }
    std::printf("listening data=%u live=%u\n", server.DataPort(), server.LivePort());
    std::fflush(stdout);

    int signal = 0;
    sigwait(&stopSignals, &signal);
    server.Stop();
    std::fprintf(stderr, "tarn-unitsim: stopped (%llu frames sent)\n",
                 static_cast<unsigned long long>(server.FramesSent()));
    return 0;
}
