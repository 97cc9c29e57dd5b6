// The tarnview command line, read through the conventions all our programs share
// (cmdline/command_line.h), whole and before the QApplication is made: Qt's own options (a known
// list, "-platform offscreen", "-style fusion") are set apart for Qt, every other word must be the
// viewer's, so that a command line the viewer refuses ends with exit 2 whether or not a display
// can be opened.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tarn::app {

inline constexpr std::string_view kViewerProgram = "tarnview";
inline constexpr std::string_view kViewerName = "Tarnview";  // as --version and the About box say
extern const char* const kViewerUsage;

// The words of argv set apart: Qt's own options with their values, and the viewer's words. Each
// list starts with argv[0] and ends with a null pointer (not counted in Count()), as a main()'s
// argv does; the words point into the argv they came from.
struct SplitWords {
    std::vector<char*> qt;
    std::vector<char*> viewer;
    std::string platform;           // the value of -platform, "" when not given
    const char* display = nullptr;  // the value of -display, nullptr when not given
    static int Count(const std::vector<char*>& words) { return static_cast<int>(words.size()) - 1; }
};

// Sets Qt's own options apart from the viewer's words, up to "--" (after it every word is the
// viewer's). Qt takes its options with one dash or two ("-platform" or "--platform"); "-style"
// and "-stylesheet" also as "-style=NAME". Returns cmdline::kExitOk, or cmdline::kExitUsage with
// `error` set for a Qt option without its value ("-platform needs a value"; the lists are made
// all the same, so that --help still answers).
int SplitQtOptions(int argc, char* const* argv, SplitWords& split, std::string& error);

// The one line that says why no display could be opened and what to do, without the program's
// name: `platform` is the platform asked for (-platform, else $QT_QPA_PLATFORM, "" for Qt's
// default), `display` the value of $DISPLAY (nullptr when unset), `started` whether the platform
// started but found no screen.
std::string NoDisplayMessage(std::string_view platform, const char* display, bool started);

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

// Reads the viewer's words (SplitWords::viewer), checking every value before anything is done.
// Returns cmdline::kExitOk (also for --help and --version, which win over the rest), or with
// `error` set cmdline::kExitUsage for what is not a valid command line (an unknown option, a stray
// argument, a value out of range, options that do not go together, a screenshot of an unknown
// format) or cmdline::kExitFailure for a screenshot that cannot be written where it is to go.
int ParseViewerOptions(int argc, char* const* argv, ViewerOptions& options, std::string& error);

}  // namespace tarn::app
