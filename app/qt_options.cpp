// Qt's own options set apart, and the line for a display that cannot be opened.
#include "app/qt_options.h"

#include "cmdline/command_line.h"

#include <array>

namespace tarn::app {

namespace {

// Qt's own options, as QGuiApplication, QApplication and the X11 platform take them out of argv.
struct QtOption {
    // Spelled without its dashes; the word on the command line may carry one or two.
    std::string_view name;
    bool takesValue;
    bool equalsForm;  // also "-name=value"
};
// Searched in this order and the first match wins; "-stylesheet=x" still reaches "stylesheet"
// because after the "style" prefix the next character must be '=' for the equals form.
constexpr std::array<QtOption, 22> kQtOptions = {{
    // QGuiApplication
    {"platform", true, false},
    {"platformpluginpath", true, false},
    {"platformtheme", true, false},
    {"plugin", true, false},
    {"qwindowgeometry", true, false},
    {"qwindowtitle", true, false},
    {"qwindowicon", true, false},
    {"session", true, false},
    {"reverse", false, false},
    {"nograb", false, false},
    {"dograb", false, false},
    {"testability", false, false},
    {"qmljsdebugger", false, true},
    // QApplication
    {"style", true, true},
    {"stylesheet", true, true},
    {"widgetcount", false, false},
    // the X11 platform
    {"display", true, false},
    {"geometry", true, false},
    {"title", true, false},
    {"icon", true, false},
    {"name", true, false},
    {"sync", false, false},
}};

}  // namespace

int SplitQtOptions(int argc, char* const* argv, SplitWords& split, std::string& error) {
    // Both lists are rebuilt from empty, so nothing of an earlier call survives.
    split = SplitWords{};
    error.clear();
    // Each list starts with the program's name, so that either can be handed on as a main()'s
    // argv.
    split.qt.push_back(argv[0]);
    split.viewer.push_back(argv[0]);
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        std::string_view word = argv[i];
        // The "--" word itself is not taken as a Qt option and goes to the viewer's list, as does
        // every word after it.
        if (word == "--")
            optionsEnded = true;
        // "--platform" is Qt's "-platform"; the viewer's own options never share a name with Qt's.
        std::string_view name = word.substr(0, 2) == "--" ? word.substr(2) : word.substr(1);
        const QtOption* qt = nullptr;
        // A lone "-" and words without a leading dash are never Qt's.
        if (!optionsEnded && word.size() > 1 && word[0] == '-') {
            for (const QtOption& option : kQtOptions) {
                const bool plain = name == option.name;
                const bool equals = option.equalsForm && name.size() > option.name.size() &&
                                    name.substr(0, option.name.size()) == option.name &&
                                    name[option.name.size()] == '=';
                // A value-less option with the equals form (only qmljsdebugger) is taken only as
                // "-qmljsdebugger=...", never bare. Example: "-style=fusion" matches through
                // `equals`, "--platform offscreen" through `plain`.
                if ((plain && (option.takesValue || !option.equalsForm)) || equals) {
                    qt = &option;
                    if (equals)
                        name = {};  // the value is in the word
                    break;
                }
            }
        }
        if (qt == nullptr) {
            split.viewer.push_back(argv[i]);
            continue;
        }
        split.qt.push_back(argv[i]);
        // Flags, and options whose value came after "=", take only their own word.
        if (!qt->takesValue || name.empty())
            continue;
        // The error ends the loop, but the lists are still closed below, so --help can still be
        // answered.
        if (i + 1 >= argc) {
            error = std::string(word) + " needs a value";
            break;
        }
        // The next word is the value whatever it looks like: "-platform -style" makes "-style" the
        // platform. A repeated -platform or -display keeps the last value.
        split.qt.push_back(argv[++i]);
        if (qt->name == "platform")
            split.platform = argv[i];
        else if (qt->name == "display")
            split.display = argv[i];
    }
    split.qt.push_back(nullptr);
    split.viewer.push_back(nullptr);
    return error.empty() ? cmdline::kExitOk : cmdline::kExitUsage;
}

std::string NoDisplayMessage(std::string_view platform, const char* display, bool started) {
    // The platform's own name, without its options ("linuxfb:fb=/dev/fb1").
    const std::string_view plugin = platform.substr(0, platform.find(':'));
    std::string reason;
    // An empty name and "xcb" both get the X reason, whether or not the platform started.
    if (plugin.empty() || plugin == "xcb") {
        reason = display == nullptr || *display == '\0'
                     ? std::string("DISPLAY is not set")
                     : "the X display \"" + std::string(display) + "\" does not answer";
    } else if (started) {
        reason = "the platform \"" + std::string(plugin) + "\" found no screen";
    } else {
        reason = "the platform \"" + std::string(plugin) + "\" could not start";
    }
    // Every reason gets the same advice; for platform "" and display ":1" the line begins: cannot
    // open a display: the X display ":1" does not answer; set DISPLAY, ...
    return "cannot open a display: " + reason +
           "; set DISPLAY, or start with -platform offscreen (no window) or -platform linuxfb "
           "(a framebuffer)";
}

}  // namespace tarn::app
