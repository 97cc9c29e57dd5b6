// The tarnview command line, read through the conventions all our programs share
// (cmdline/command_line.h), whole and before the QApplication is made: what is left once Qt's own
// options ("-platform offscreen", "-style fusion") are set apart (qt_options.h) must be the
// viewer's, so that a command line the viewer refuses ends with exit 2 whether or not a display
// can be opened.
#pragma once

#include <string>
#include <string_view>

namespace tarn::app {

inline constexpr std::string_view kViewerProgram = "tarnview";
inline constexpr std::string_view kViewerName = "Tarnview";  // as --version and the About box say
extern const char* const kViewerUsage;

// The viewer's options.
struct ViewerOptions {
    bool help = false;
    bool version = false;
    std::string configPath;    // "": the default settings file
    bool haveUnit = false;     // --unit given (a name may be empty)
    std::string unit;
    int camera = -1;           // -1: not given
    bool fullView = false;     // --full-view: enter the full view once the video flows
    bool reconnect = false;    // --reconnect: try a lost live connection again, for this run
    std::string snapshotDir;   // --snapshot-dir: where Ctrl+S writes, for this run ("": the option)
    int scale = 0;             // 0: not given
    std::string screenshot;    // "": no screenshot
    int frames = 10;
    int timeoutSeconds = 20;
};

// Reads the viewer's words (SplitWords::viewer), checking every value before anything is done.
// Returns cmdline::kExitOk (also for --help and --version, which win over the rest), or with
// `error` set cmdline::kExitUsage for what is not a valid command line (an unknown option, a stray
// argument, a value out of range, options that do not go together, a screenshot of an unknown
// format) or cmdline::kExitFailure for a screenshot that cannot be written where it is to go.
int ParseViewerOptions(int argc, char* const* argv, ViewerOptions& options, std::string& error);

}  // namespace tarn::app
