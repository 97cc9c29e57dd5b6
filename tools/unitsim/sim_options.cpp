// The simulator's command line.
#include "tools/unitsim/sim_options.h"

#include "cmdline/command_line.h"

#include <charconv>
#include <string>
#include <string_view>

namespace tarn::unitsim {

// The usage text; the defaults and ranges it states are the ones SimOptions starts with and
// ParseSimOptions and ParseFaults enforce, e.g. ports 0 to 65535, cameras 1 to 16, header version
// 1 to 6 and quality 1 to 100.
const char* const kSimUsage =
    "usage: tarn-unitsim [--bind ADDR] [--data-port N] [--live-port N] [--name NAME]\n"
    "                    [--cameras N] [--ptz LIST] [--header-version 1..6] [--fps N]\n"
    "                    [--quality Q] [--gop N] [--source PATH] [--auth USER:DOMAIN:PASSWORD]\n"
    "                    [--session-idle S] [--faults LIST]\n"
    "       tarn-unitsim --help | --version\n"
    "Plays a unit on two TCP ports (defaults 5000 data, 5001 live; 0 picks a free port) and\n"
    "prints \"listening data=N live=N\" once it listens. --bind defaults to 127.0.0.1.\n"
    "--cameras: 1 to 16 (default 4). --ptz: camera numbers from 0, comma-separated, each below\n"
    "--cameras. --fps 0: as fast as frames are acknowledged.\n"
    "--header-version: 1 to 6 (default 6). Only versions 3 to 6 carry pictures a viewer can\n"
    "show: a version 1 header always describes 640 x 496 and a version 2 frame is never a key\n"
    "picture; they exist to test how a viewer handles such frames.\n"
    "--quality: 1..100 overrides the requested quality. --source: a PPM file or a folder of them.\n"
    "--faults (comma-separated):\n"
    "  drop-after=N   close the live connection after N frames\n"
    "  silence=S      after the first frame, send nothing for S seconds (once a connection)\n"
    "  silence-after=N  the silence comes after the N'th frame instead (default 1)\n"
    "  away=S         after the unit's first frame, close both ports and every connection\n"
    "                 for S seconds, then listen again on the same ports (once)\n"
    "  away-after=N   the unit goes away after its N'th frame instead (default 1)\n"
    "  cycle=SEED     faults that change every 2 to 8 s on their own, drawn from SEED (0 to\n"
    "                 4294967295; the same seed plays the same faults): calm, drop-after=N,\n"
    "                 silence=S, pieces, junk, away=S; each change is noted on stderr\n"
    "  junk           junk bytes between envelopes on the live connection\n"
    "  pieces         every envelope written in pieces of a few bytes\n"
    "  overlong       before the first frame, an envelope too long for any receive block\n"
    "  oversize       before the first frame, a frame of 128000 bytes\n"
    "  wrong-type     on the data port, a message of another type before the answer\n"
    "  no-answer      the data port reads but never answers\n"
    "  refuse-data    the data port refuses connections\n"
    "  flood-no-read  after the live request, frames as fast as the socket takes them and\n"
    "                 nothing read again, so the viewer's acknowledgements fill the buffers\n"
    "SIGINT or SIGTERM stops it. Exit status: 0 stopped, 1 could not serve (a port in use),\n"
    "2 not a valid command line.\n";

namespace {

// Parses the whole of `text` as a decimal int within min..max; empty text, a sign-prefixed "+5",
// trailing characters as in "12x", or a value outside the range give false and leave `out`
// untouched.
bool ToInt(std::string_view text, int min, int max, int& out) {
    int v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size() || v < min || v > max) return false;
    out = v;
    return true;
}

// Every separator ends a part, so empty parts are kept: "a,,b" gives "a", "", "b" and "" gives one
// empty part, which callers skip; the views point into `text`, so it must outlive them.
std::vector<std::string_view> Split(std::string_view text, char sep) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    for (;;) {
        const size_t at = text.find(sep, start);
        // When no separator is left, substr(start, npos) takes the rest of the text.
        parts.push_back(text.substr(start, at == std::string_view::npos ? at : at - start));
        if (at == std::string_view::npos) return parts;
        start = at + 1;
    }
}

}  // namespace

// Each comma-separated word is a key or key=value and sets one field; empty words are skipped, so
// a trailing comma is accepted, and a later word overrides an earlier one
// ("drop-after=5,drop-after=9" leaves 9). Fields not named keep their values, and on the first bad
// word it stops with the earlier words already applied.
bool ParseFaults(const std::string& list, Faults& faults, std::string& error) {
    for (std::string_view word : Split(list, ',')) {
        if (word.empty()) continue;
        const size_t eq = word.find('=');
        const std::string_view key = word.substr(0, eq);
        // A word without '=' gets an empty value, so "silence" alone fails ToInt while bare flags
        // such as "junk" pass.
        const std::string_view value = eq == std::string_view::npos ? "" : word.substr(eq + 1);
        bool ok = true;
        if (key == "drop-after") {
            // 0 is accepted here, unlike silence and away, whose ranges start at 1.
            ok = ToInt(value, 0, 1000000, faults.dropAfterFrames);
        } else if (key == "silence") {
            ok = ToInt(value, 1, 3600, faults.silenceSeconds);
        } else if (key == "silence-after") {
            ok = ToInt(value, 1, 1000000, faults.silenceAfterFrames);
        } else if (key == "away") {
            ok = ToInt(value, 1, 3600, faults.awaySeconds);
        } else if (key == "away-after") {
            ok = ToInt(value, 1, 1000000, faults.awayAfterFrames);
        } else if (key == "cycle") {
            // The seed is parsed as uint32_t, so 0 to 4294967295 fit and a negative or larger
            // number fails from_chars.
            uint32_t seed = 0;
            const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), seed);
            ok = !value.empty() && ec == std::errc() && end == value.data() + value.size();
            faults.cycle = ok;
            faults.cycleSeed = seed;
        } else if (!value.empty()) {
            ok = false;
        } else if (key == "junk") {
            faults.junk = true;
        } else if (key == "pieces") {
            faults.pieces = true;
        } else if (key == "overlong") {
            faults.overlong = true;
        } else if (key == "oversize") {
            faults.oversize = true;
        } else if (key == "wrong-type") {
            faults.wrongType = true;
        } else if (key == "no-answer") {
            faults.noAnswer = true;
        } else if (key == "refuse-data") {
            faults.refuseData = true;
        } else if (key == "flood-no-read") {
            faults.floodNoRead = true;
        } else {
            ok = false;
        }
        if (!ok) {
            error = "unknown or malformed fault \"" + std::string(word) + "\"";
            return false;
        }
    }
    return true;
}

// Each option present overrides the field in `o`, so absent options keep whatever `o` held before
// the call.
bool ParseSimOptions(int argc, char** argv, SimOptions& o, SimCommand& command,
                     std::string& error) {
    cmdline::CommandLine args({{"bind"}, {"data-port"}, {"live-port"}, {"name"}, {"cameras"},
                               {"ptz"}, {"header-version"}, {"fps"}, {"quality"}, {"gop"},
                               {"source"}, {"auth"}, {"session-idle"}, {"faults"}});
    command = SimCommand::Serve;
    const bool parsed = args.Parse(argc, argv, 1);
    // --help and --version win even when the rest of the line failed to parse, because `parsed` is
    // checked only after this.
    if (args.Help() || args.Version()) {
        command = args.Help() ? SimCommand::Help : SimCommand::Version;
        return true;
    }
    // AtMostArguments(0) refuses any positional argument; each GetInt receives the field's own
    // value as its fallback.
    if (!parsed || !args.AtMostArguments(0) ||
        !args.GetInt("data-port", o.dataPort, 0, 65535, o.dataPort) ||
        !args.GetInt("live-port", o.livePort, 0, 65535, o.livePort) ||
        !args.GetInt("header-version", o.headerVersion, 1, 6, o.headerVersion) ||
        !args.GetInt("fps", o.fps, 0, 10000, o.fps) ||
        !args.GetInt("quality", o.quality, 1, 100, o.quality) ||
        !args.GetInt("gop", o.gop, 1, 100000, o.gop) ||
        !args.GetInt("session-idle", o.sessionIdleSeconds, 1, 86400, o.sessionIdleSeconds)) {
        error = args.Error();
        return false;
    }
    // Checked on its own so that the error can add why the limit is 16.
    if (args.Has("cameras") && !args.GetInt("cameras", o.cameras, 1, kMaxSimCameras, o.cameras)) {
        // The handshake answer carries at most 16 camera names; the viewer shows no more.
        error = args.Error() + " (a unit has at most " + std::to_string(kMaxSimCameras) +
                " cameras: the viewer's handshake carries no more)";
        return false;
    }
    o.bind = args.Get("bind", o.bind);
    o.name = args.Get("name", o.name);
    o.source = args.Get("source", o.source);
    // A --ptz value replaces the list rather than adding to it; empty parts are skipped, so "--ptz
    // ," leaves no PTZ camera.
    if (args.Has("ptz")) {
        const std::string value = args.Get("ptz");
        o.ptz.clear();
        for (std::string_view part : Split(value, ',')) {
            if (part.empty()) continue;
            int camera = 0;
            // Only the absolute bound here; the bound given by --cameras is checked next.
            if (!ToInt(part, 0, kMaxSimCameras - 1, camera)) {
                error = "--ptz takes camera numbers from 0, comma-separated, not \"" + value + "\"";
                return false;
            }
            o.ptz.push_back(camera);
        }
    }
    // Runs even without --ptz, so a list already in `o` is checked against the camera count too.
    for (int camera : o.ptz) {
        if (camera >= o.cameras) {
            error = "--ptz names camera " + std::to_string(camera) + ", but the unit has " +
                    cmdline::Count(o.cameras, "camera") + " (numbered from 0)";
            return false;
        }
    }
    if (args.Has("auth")) {
        const std::string value = args.Get("auth");
        // Two colons are enough: "u:d:" gives an empty password.
        const auto parts = Split(value, ':');
        if (parts.size() < 3) {
            error = "--auth takes USER:DOMAIN:PASSWORD";
            return false;
        }
        // For "admin:site:pa:ss" the parts begin "admin" (5) and "site" (4), so the password is
        // the text from offset 5 + 4 + 2 = 11, "pa:ss".
        o.auth = true;
        o.authUser = std::string(parts[0]);
        o.authDomain = std::string(parts[1]);
        // The password may itself hold colons.
        o.authPassword = value.substr(parts[0].size() + parts[1].size() + 2);
    }
    // Faults are parsed last and ParseFaults sets `error` itself.
    if (args.Has("faults") && !ParseFaults(args.Get("faults"), o.faults, error)) return false;
    return true;
}

}  // namespace tarn::unitsim
