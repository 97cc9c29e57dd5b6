// The tarnview command line, read through the conventions all our programs share
// (cmdline/command_line.h), in two steps around the QApplication: before it, what must be
// known before it is made (--help and --version, which need no screen, and --scale, which Qt reads
// when it is made); after it, the whole command line, of which Qt has taken its own options
// ("-platform offscreen", "-style fusion").
#pragma once

#include <string>
#include <string_view>

namespace tarn::app {

inline constexpr std::string_view kViewerProgram = "tarnview";
inline constexpr std::string_view kViewerName = "Tarnview";  // as --version and the About box say
extern const char* const kViewerUsage;

// What is known before the QApplication is made.
struct EarlyOptions {
    bool help = false;
    bool version = false;
    int scale = 0;  // 0: not given
};

// Looks through argv up to "--" for --help, -h, --version and --scale (skipping the values of the
// viewer's other options). Returns cmdline::kExitOk, or cmdline::kExitUsage with `error` set for a
// --scale value that is not a whole number from 1 to 8. Everything else waits for the full read.
int ScanEarlyOptions(int argc, char* const* argv, EarlyOptions& early, std::string& error);

// The viewer's options.
struct ViewerOptions {
    bool help = false;
    bool version = false;
    std::string configPath;    // "": the default settings file
    bool haveUnit = false;     // --unit given (a name may be empty)
    std::string unit;
    int camera = -1;           // -1: not given
    bool fullView = false;     // --full-view: enter the full view once the video flows
    int scale = 0;             // 0: not given
    std::string screenshot;    // "": no screenshot
    int frames = 10;
    int timeoutSeconds = 20;
};

// Reads what the QApplication left of argv, checking every value before anything is done.
// Returns cmdline::kExitOk (also for --help and --version, which win over the rest), or with
// `error` set cmdline::kExitUsage for what is not a valid command line (an unknown option, a stray
// argument, a value out of range, options that do not go together, a screenshot of an unknown
// format) or cmdline::kExitFailure for a screenshot that cannot be written where it is to go.
int ParseViewerOptions(int argc, char* const* argv, ViewerOptions& options, std::string& error);

}  // namespace tarn::app
