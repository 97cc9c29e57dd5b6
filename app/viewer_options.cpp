// The tarnview command line.
#include "app/viewer_options.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace tarn::app {

// Printed for --help; the ranges named here are those the parser below checks.
const char* const kViewerUsage =
    "usage: tarnview [--config PATH] [--unit NAME [--camera N]] [--scale N]\n"
    "                [--screenshot FILE [--frames N] [--timeout S]] [Qt options]\n"
    "Shows live video of the units in the settings file (--config, else $TARNVIEW_CONFIG, else\n"
    "~/.config/tarnview/Tarncfg.xml) on a 240 x 320 device screen.\n"
    "  --unit NAME        select that unit at start, as the units menu would\n"
    "  --camera N         then select camera position N (0 to 15), as the cameras menu would\n"
    "  --scale N          enlarge the device screen N times on a large monitor\n"
    "  --screenshot FILE  write the device screen (.png, .ppm, .bmp) after N pictures were shown\n"
    "                     (--frames, default 10) and end; end with 1 after S seconds without them\n"
    "                     (--timeout, default 20). Works on the offscreen platform.\n"
    "  --help, --version\n"
    "Qt's own options pass through, e.g. -platform linuxfb or -platform offscreen.\n";

const char* const kViewerVersion = "Tarnview 1.0.0.3";

namespace {

// Base 10 with the whole text consumed: "7x" and "" fail, and "16" fails for 0 to 15. errno
// catches a number beyond long, and the range is checked on the long before it is narrowed.
// `value` changes only on success.
bool ToInt(const std::string& text, int low, int high, int& value) {
    if (text.empty())
        return false;
    errno = 0;
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || v < low || v > high)
        return false;
    value = static_cast<int>(v);
    return true;
}

}  // namespace

bool ParseViewerOptions(int argc, char** argv, ViewerOptions& options, std::string& error) {
    options = ViewerOptions{};
    // The program name heads Qt's words, "tarnview" when argv is empty.
    options.qtArguments.push_back(argc > 0 ? argv[0] : "tarnview");
    bool haveFrames = false, haveTimeout = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // Words without "--", and "--" itself, go to Qt in their order, so "-platform linuxfb"
        // passes on whole while "--platform" is refused below as unknown.
        if (arg.rfind("--", 0) != 0 || arg == "--") {
            options.qtArguments.push_back(arg);
            continue;
        }
        // Split at the first '=': "--unit=a=b" gives name "unit" and value "a=b"; inlineValue
        // tells "--unit=" (empty) from a missing value.
        std::string name = arg.substr(2), value;
        bool inlineValue = false;
        if (const size_t eq = name.find('='); eq != std::string::npos) {
            value = name.substr(eq + 1);
            name.resize(eq);
            inlineValue = true;
        }
        // The loop goes on after help or version, so a bad word later on still fails.
        if (name == "help" || name == "version") {
            if (inlineValue) {
                error = "--" + name + " takes no value";
                return false;
            }
            (name == "help" ? options.help : options.version) = true;
            continue;
        }
        const bool known = name == "config" || name == "unit" || name == "camera" ||
                           name == "scale" || name == "screenshot" || name == "frames" ||
                           name == "timeout";
        if (!known) {
            error = "unknown option --" + name + " (try --help)";
            return false;
        }
        // The next word is taken even if it starts with "--": "--unit --camera" names a unit
        // "--camera".
        if (!inlineValue) {
            if (i + 1 >= argc) {
                error = "--" + name + " needs a value";
                return false;
            }
            value = argv[++i];
        }
        if (name == "config") {
            options.configPath = value;
        } else if (name == "unit") {
            options.haveUnit = true;
            options.unit = value;
        } else if (name == "camera") {
            if (!ToInt(value, 0, 15, options.camera)) {
                error = "--camera takes a camera position from 0 to 15, not \"" + value + "\"";
                return false;
            }
        } else if (name == "scale") {
            int scale = 0;
            if (!ToInt(value, 1, 8, scale)) {
                error = "--scale takes a whole number from 1 to 8, not \"" + value + "\"";
                return false;
            }
            // The number only checks the range; the field keeps the text, so "03" passes and is
            // stored as "03".
            options.scale = value;
        } else if (name == "screenshot") {
            if (value.empty()) {
                error = "--screenshot needs a file name";
                return false;
            }
            options.screenshot = value;
        } else if (name == "frames") {
            // Recorded before the check, since frames and timeout have defaults that cannot show
            // whether they were given.
            haveFrames = true;
            if (!ToInt(value, 1, 100000, options.frames)) {
                error = "--frames takes a number from 1 to 100000, not \"" + value + "\"";
                return false;
            }
        } else if (name == "timeout") {
            haveTimeout = true;
            if (!ToInt(value, 1, 3600, options.timeoutSeconds)) {
                error = "--timeout takes seconds from 1 to 3600, not \"" + value + "\"";
                return false;
            }
        }
    }
    // With help or version asked, the pairing rules are not applied.
    if (options.help || options.version)
        return true;
    // camera is only set by a successful ToInt, so 0 or more means --camera was given.
    if (options.camera >= 0 && !options.haveUnit) {
        error = "--camera goes with --unit";
        return false;
    }
    // An empty screenshot name is refused when read, so "" here means --screenshot was not given.
    if ((haveFrames || haveTimeout) && options.screenshot.empty()) {
        error = "--frames and --timeout go with --screenshot";
        return false;
    }
    return true;
}

}  // namespace tarn::app
