// The tarnview command line.
#include "app/viewer_command_line.h"

#include "cmdline/command_line.h"
#include "cmdline/picture_output.h"

#include <array>
#include <vector>

namespace tarn::app {

// The ranges named here (camera 0 to 15, scale 1 to 8, frames 1 to 100000, timeout 1 to 3600) and
// the exit statuses are the ones ParseViewerOptions checks and returns; change them together.
const char* const kViewerUsage =
    "usage: tarnview [--config PATH] [--unit NAME [--camera N] [--full-view]] [--reconnect]\n"
    "                [--snapshot-dir DIR] [--scale N]\n"
    "                [--screenshot FILE [--frames N] [--timeout S]] [Qt options]\n"
    "       tarnview --help | --version\n"
    "Shows live video of the units in the settings file (--config, else $TARNVIEW_CONFIG, else\n"
    "~/.config/tarnview/Tarncfg.xml) on a 240 x 320 device screen.\n"
    "  --unit NAME        select that unit at start, as the units menu would (the first unit of\n"
    "                     that name; none of that name is an error)\n"
    "  --camera N         then select camera position N (0 to 15), as the cameras menu would\n"
    "  --full-view        then enter the full view once the video flows, as Full View would\n"
    "  --reconnect        try a lost live connection again by itself (1 s, doubling to 15 s),\n"
    "                     for this run; else as Setup's Options say (tarnview.conf)\n"
    "  --snapshot-dir DIR where Ctrl+S writes the picture being shown, for this run; else as\n"
    "                     Setup's Options say, else ~/Pictures/Tarnview\n"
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
constexpr std::array<std::string_view, 8> kValueOptions = {
    "config", "unit", "camera", "scale", "screenshot", "frames", "timeout", "snapshot-dir"};

// Every option of the viewer's is listed here: the eight that take a value by name alone, the two
// flags with a second field of false.
std::vector<cmdline::OptionInfo> ViewerOptionInfos() {
    std::vector<cmdline::OptionInfo> infos;
    for (std::string_view option : kValueOptions)
        infos.push_back({option});
    infos.push_back({"full-view", false});
    infos.push_back({"reconnect", false});
    return infos;
}

// --scale: a whole number from 1 to 8 (more would not fit any monitor).
bool ReadScale(cmdline::CommandLine& line, int& scale) {
    // The 0 is the not-given value of ViewerOptions::scale, as -1 is for --camera below.
    return line.GetInt("scale", 0, 1, 8, scale);
}

}  // namespace

int ParseViewerOptions(int argc, char* const* argv, ViewerOptions& options, std::string& error) {
    // Reset first, so no field of an earlier call is left.
    options = ViewerOptions{};
    cmdline::CommandLine line(ViewerOptionInfos());
    const bool parsed = line.Parse(argc, argv);
    // Help and version are read before the parse result is looked at, so they answer even when the
    // rest of the line is refused.
    options.help = line.Help();
    options.version = line.Version();
    if (options.help || options.version)
        return cmdline::kExitOk;
    // The checks short-circuit in this order, so `error` holds the first failure's message.
    // --frames and --timeout pass their current values, 10 and 20, which stand when the option is
    // absent.
    if (!parsed || !line.AtMostArguments(0) || !line.GetInt("camera", -1, 0, 15, options.camera) ||
        !ReadScale(line, options.scale) ||
        !line.GetInt("frames", options.frames, 1, 100000, options.frames) ||
        !line.GetInt("timeout", options.timeoutSeconds, 1, 3600, options.timeoutSeconds)) {
        error = line.Error();
        return cmdline::kExitUsage;
    }
    options.configPath = line.Get("config");
    // Whether --unit was given is kept apart from the name, so "--unit=" counts as given with an
    // empty name.
    options.haveUnit = line.Has("unit");
    options.unit = line.Get("unit");
    options.screenshot = line.Get("screenshot");
    options.fullView = line.Has("full-view");
    options.reconnect = line.Has("reconnect");
    options.snapshotDir = line.Get("snapshot-dir");
    // "--snapshot-dir=" is refused; an absent option leaves "" for Setup's choice.
    if (line.Has("snapshot-dir") && options.snapshotDir.empty()) {
        error = "--snapshot-dir needs a folder";
        return cmdline::kExitUsage;
    }
    // Has is asked rather than camera >= 0, so any --camera without --unit is refused, whatever
    // its value.
    if (line.Has("camera") && !options.haveUnit) {
        error = "--camera goes with --unit";
        return cmdline::kExitUsage;
    }
    if (options.fullView && !options.haveUnit) {
        error = "--full-view goes with --unit";
        return cmdline::kExitUsage;
    }
    // Without --screenshot the remaining checks are skipped; --frames or --timeout alone would
    // have nothing to act on, so they are refused.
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
