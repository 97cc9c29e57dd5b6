// The command-line conventions every program of ours keeps, in one table across the programs:
// --help on standard output with exit 0, --version, an unknown option or a stray argument named
// on standard error with the program's name and exit 2, "--" ending the options, values checked
// before anything is done, and exit 1 for a failure. The viewer's rows end before any window.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/support/loopback_peer.h"
#include "tests/support/temp_dir.h"

namespace tarn::test {
namespace {

struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

Outcome RunWithStreams(const std::string& program, const std::string& arguments,
                       const std::filesystem::path& folder) {
    const std::string errFile = (folder / "stderr").string();
    const std::string command = program + " " + arguments + " 2>'" + errFile + "' </dev/null";
    Outcome run;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr)
        return run;
    char buffer[512];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        run.out.append(buffer, n);
    const int status = ::pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.err = ReadFileBytes(errFile);
    return run;
}

TEST(Conventions, EveryProgramSpeaksTheSameWay) {
    TempDir temp("tarn-conventions");
    const std::string config = "--config '" + (temp.Path() / "Tarncfg.xml").string() + "'";
    LoopbackPeer busy;  // holds a port, so that serving on it fails
    const std::string busyPort = std::to_string(busy.Port());

    const std::string cli = TARNVIEW_CLI;
    const std::string sim = TARN_UNITSIM;
#ifdef TARNVIEW
    // The viewer with no way to make a window (no such platform), and on the offscreen platform
    // with XDG_RUNTIME_DIR unset, so that Qt has a remark to make at start; both bounded in
    // time, should a usage error reach a window.
    const std::string noScreen = "timeout 30 env QT_QPA_PLATFORM=none-such " TARNVIEW;
    const std::string viewer = "timeout 30 env -u XDG_RUNTIME_DIR QT_QPA_PLATFORM=offscreen " TARNVIEW;
#endif
    struct Case {
        const std::string& program;
        std::string arguments;
        int status;
        std::string out;  // standard output begins with this ("" : is empty)
        std::string err;  // standard error is exactly this
    };
    const Case cases[] = {
        // Help and version: standard output, exit 0, nothing on standard error.
        {cli, "--help", 0, "usage: tarnview-cli COMMAND", ""},
        {cli, "units --help", 0, "usage: tarnview-cli units list", ""},
        {cli, "snapshot -h", 0, "usage: tarnview-cli snapshot HOST", ""},
        {cli, "--version", 0, "tarnview-cli 1.0.0.3\n", ""},
        {cli, "info --version", 0, "tarnview-cli 1.0.0.3\n", ""},
        {sim, "--help", 0, "usage: tarn-unitsim [--bind ADDR]", ""},
        {sim, "--version", 0, "tarn-unitsim 1.0.0.3\n", ""},
        // Usage errors: named, with the command whose help tells more, exit 2.
        {cli, "--bogus", 2, "", "tarnview-cli: unknown option --bogus (see tarnview-cli --help)\n"},
        {cli, "info 10.0.0.1 --bogus", 2, "",
         "tarnview-cli: unknown option --bogus (see tarnview-cli info --help)\n"},
        {cli, "units list -x", 2, "",
         "tarnview-cli: unknown option -x (see tarnview-cli units --help)\n"},
        {cli, "units list extra", 2, "",
         "tarnview-cli: unexpected argument extra (see tarnview-cli units --help)\n"},
        {cli, "frobnicate", 2, "",
         "tarnview-cli: unknown command frobnicate (see tarnview-cli --help)\n"},
        {cli, "", 2, "", "tarnview-cli: no command given (see tarnview-cli --help)\n"},
        {cli, "info 10.0.0.1 --timeout", 2, "",
         "tarnview-cli: --timeout needs a value (see tarnview-cli info --help)\n"},
        {cli, "info 10.0.0.1 --timeout 0", 2, "",
         "tarnview-cli: --timeout takes a whole number from 1 to 3600, not \"0\" (see "
         "tarnview-cli info --help)\n"},
        {cli, "snapshot 10.0.0.1 -o picture.gif", 2, "",
         "tarnview-cli: unknown picture format of picture.gif (use .png, .ppm or .bmp) (see "
         "tarnview-cli snapshot --help)\n"},
        {sim, "--bogus", 2, "", "tarn-unitsim: unknown option --bogus (see tarn-unitsim --help)\n"},
        {sim, "extra", 2, "",
         "tarn-unitsim: unexpected argument extra (see tarn-unitsim --help)\n"},
        {sim, "--fps abc", 2, "",
         "tarn-unitsim: --fps takes a whole number from 0 to 10000, not \"abc\" (see "
         "tarn-unitsim --help)\n"},
        // "--" ends the options: what follows is an argument, even when it looks like one.
        {cli, "units add " + config + " -- --odd-name 10.0.0.1", 0, "", ""},
        {cli, "units list " + config, 0, "--odd-name\t10.0.0.1\t5001\t5000\n", ""},
        {cli, "units list " + config + " -- --help", 2, "",
         "tarnview-cli: unexpected argument --help (see tarnview-cli units --help)\n"},
        {sim, "-- --cameras", 2, "",
         "tarn-unitsim: unexpected argument --cameras (see tarn-unitsim --help)\n"},
        // Failures: exit 1, one line naming the program and what failed.
        {cli, "units remove Nobody " + config, 1, "",
         "tarnview-cli: no unit named \"Nobody\" in " + (temp.Path() / "Tarncfg.xml").string() +
             "\n"},
        {sim, "--data-port " + busyPort, 1, "",
         "tarn-unitsim: cannot listen on 127.0.0.1:" + busyPort + ": Address already in use\n"},
#ifdef TARNVIEW
        // The whole command line is read before Qt looks for a screen; Qt's own options
        // pass through to it; a refused command line is the viewer's own line alone.
        {noScreen, "--help", 0, "usage: tarnview [--config PATH]", ""},
        {noScreen, "-platform offscreen --version", 0, "Tarnview 1.0.0.3\n", ""},
        {noScreen, "--scale 0", 2, "",
         "tarnview: --scale takes a whole number from 1 to 8, not \"0\" (see tarnview --help)\n"},
        {noScreen, "-platform offscreen extra", 2, "",
         "tarnview: unexpected argument extra (see tarnview --help)\n"},
        {viewer, "--bogus", 2, "", "tarnview: unknown option --bogus (see tarnview --help)\n"},
        {viewer, "-- --unit", 2, "", "tarnview: unexpected argument --unit (see tarnview --help)\n"},
        {viewer, "--scale abc", 2, "",
         "tarnview: --scale takes a whole number from 1 to 8, not \"abc\" (see tarnview --help)\n"},
        {viewer, "--unit A --camera 16", 2, "",
         "tarnview: --camera takes a whole number from 0 to 15, not \"16\" (see tarnview --help)\n"},
        {viewer, "--screenshot s.png --timeout 0", 2, "",
         "tarnview: --timeout takes a whole number from 1 to 3600, not \"0\" (see tarnview --help)\n"},
        {viewer, "--screenshot picture.gif", 2, "",
         "tarnview: unknown picture format of picture.gif (use .png, .ppm or .bmp) (see tarnview "
         "--help)\n"},
        {viewer, config + " --unit Nobody", 2, "",
         "tarnview: no unit named \"Nobody\" in " + (temp.Path() / "Tarncfg.xml").string() + "\n"},
        {viewer, "--screenshot '" + (temp.Path() / "none" / "s.png").string() + "'", 1, "",
         "tarnview: cannot write " + (temp.Path() / "none" / "s.png").string() +
             ": No such file or directory\n"},
#endif
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program + " " + c.arguments);
        const Outcome run = RunWithStreams(c.program, c.arguments, temp.Path());
        EXPECT_EQ(run.status, c.status);
        if (c.out.empty()) {
            EXPECT_EQ(run.out, "");
        } else {
            EXPECT_EQ(run.out.rfind(c.out, 0), 0u) << run.out;
        }
        EXPECT_EQ(run.err, c.err);
    }
}

}  // namespace
}  // namespace tarn::test
