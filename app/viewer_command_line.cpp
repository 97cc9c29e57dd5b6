// The tarnview command line.
#include "app/viewer_command_line.h"

#include "cmdline/command_line.h"
#include "cmdline/picture_output.h"

#include <array>
#include <vector>

namespace tarn::app {

const char* const kViewerUsage =
    "usage: tarnview [--config PATH] [--unit NAME [--camera N] [--full-view]] [--scale N]\n"
    "                [--screenshot FILE [--frames N] [--timeout S]] [Qt options]\n"
    "       tarnview --help | --version\n"
    "Shows live video of the units in the settings file (--config, else $TARNVIEW_CONFIG, else\n"
    "~/.config/tarnview/Tarncfg.xml) on a 240 x 320 device screen.\n"
    "  --unit NAME        select that unit at start, as the units menu would (the first unit of\n"
    "                     that name; none of that name is an error)\n"
    "  --camera N         then select camera position N (0 to 15), as the cameras menu would\n"
    "  --full-view        then enter the full view once the video flows, as Full View would\n"
    "  --scale N          enlarge the device screen N times (1 to 8) on a large monitor\n"
    "  --screenshot FILE  write the device screen (.png, .ppm, .bmp) after N pictures were shown\n"
    "                     (--frames, 1 to 100000, default 10) and end; end with 1 after S seconds\n"
    "                     without them (--timeout, 1 to 3600, default 20). Works on the offscreen\n"
    "                     platform.\n"
    "Options take their value as the next word or after \"=\"; \"--\" ends the options.\n"
    "Qt's own options pass through, e.g. -platform linuxfb or -platform offscreen.\n"
    "Exit status: 0 done, 1 failed (no screenshot within the time, a file that cannot be\n"
    "written), 2 not a valid command line (also a --unit that names no unit).\n";

namespace {

// The viewer's options that take a value.
constexpr std::array<std::string_view, 7> kValueOptions = {
    "config", "unit", "camera", "scale", "screenshot", "frames", "timeout"};

std::vector<cmdline::OptionInfo> ViewerOptionInfos() {
    std::vector<cmdline::OptionInfo> infos;
    for (std::string_view option : kValueOptions)
        infos.push_back({option});
    infos.push_back({"full-view", false});
    return infos;
}

// --scale: a whole number from 1 to 8 (more would not fit any monitor).
bool ReadScale(cmdline::CommandLine& line, int& scale) {
    return line.GetInt("scale", 0, 1, 8, scale);
}

}  // namespace

namespace {

// Qt's own options, as QGuiApplication, QApplication and the X11 platform take them out of argv.
struct QtOption {
    std::string_view name;
    bool takesValue;
    bool equalsForm;  // also "-name=value"
};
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
    split = SplitWords{};
    error.clear();
    split.qt.push_back(argv[0]);
    split.viewer.push_back(argv[0]);
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        std::string_view word = argv[i];
        if (word == "--")
            optionsEnded = true;
        // "--platform" is Qt's "-platform"; the viewer's own options never share a name with Qt's.
        std::string_view name = word.substr(0, 2) == "--" ? word.substr(2) : word.substr(1);
        const QtOption* qt = nullptr;
        if (!optionsEnded && word.size() > 1 && word[0] == '-') {
            for (const QtOption& option : kQtOptions) {
                const bool plain = name == option.name;
                const bool equals = option.equalsForm && name.size() > option.name.size() &&
                                    name.substr(0, option.name.size()) == option.name &&
                                    name[option.name.size()] == '=';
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
        if (!qt->takesValue || name.empty())
            continue;
        if (i + 1 >= argc) {
            error = std::string(word) + " needs a value";
            break;
        }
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
    if (plugin.empty() || plugin == "xcb") {
        reason = display == nullptr || *display == '\0'
                     ? std::string("DISPLAY is not set")
                     : "the X display \"" + std::string(display) + "\" does not answer";
    } else if (started) {
        reason = "the platform \"" + std::string(plugin) + "\" found no screen";
    } else {
        reason = "the platform \"" + std::string(plugin) + "\" could not start";
    }
    return "cannot open a display: " + reason +
           "; set DISPLAY, or start with -platform offscreen (no window) or -platform linuxfb "
           "(a framebuffer)";
}

int ParseViewerOptions(int argc, char* const* argv, ViewerOptions& options, std::string& error) {
    options = ViewerOptions{};
    cmdline::CommandLine line(ViewerOptionInfos());
    const bool parsed = line.Parse(argc, argv);
    options.help = line.Help();
    options.version = line.Version();
    if (options.help || options.version)
        return cmdline::kExitOk;
    if (!parsed || !line.AtMostArguments(0) || !line.GetInt("camera", -1, 0, 15, options.camera) ||
        !ReadScale(line, options.scale) ||
        !line.GetInt("frames", options.frames, 1, 100000, options.frames) ||
        !line.GetInt("timeout", options.timeoutSeconds, 1, 3600, options.timeoutSeconds)) {
        error = line.Error();
        return cmdline::kExitUsage;
    }
    options.configPath = line.Get("config");
    options.haveUnit = line.Has("unit");
    options.unit = line.Get("unit");
    options.screenshot = line.Get("screenshot");
    options.fullView = line.Has("full-view");
    if (line.Has("camera") && !options.haveUnit) {
        error = "--camera goes with --unit";
        return cmdline::kExitUsage;
    }
    if (options.fullView && !options.haveUnit) {
        error = "--full-view goes with --unit";
        return cmdline::kExitUsage;
    }
    if (!line.Has("screenshot")) {
        if (line.Has("frames") || line.Has("timeout")) {
            error = "--frames and --timeout go with --screenshot";
            return cmdline::kExitUsage;
        }
        return cmdline::kExitOk;
    }
    if (options.screenshot.empty()) {
        error = "--screenshot needs a file name";
        return cmdline::kExitUsage;
    }
    // Before any window: a screenshot that could not be written is not worth waiting for.
    switch (cmdline::CheckPictureOutput(options.screenshot, error)) {
        case cmdline::OutputCheck::UnknownFormat: return cmdline::kExitUsage;
        case cmdline::OutputCheck::CannotWrite: return cmdline::kExitFailure;
        case cmdline::OutputCheck::Ok: break;
    }
    return cmdline::kExitOk;
}

}  // namespace tarn::app
