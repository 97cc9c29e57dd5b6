// Qt's own options on tarnview's command line, set apart before the QApplication is made (Qt
// would otherwise be the first to read the command line, and end the program when it finds no
// display), and the one line the viewer says when no display can be opened.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tarn::app {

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

}  // namespace tarn::app
