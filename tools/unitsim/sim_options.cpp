// The simulator's command line.
#include "tools/unitsim/sim_options.h"

#include <charconv>
#include <string_view>

namespace tarn::unitsim {

const char* const kSimUsage =
    "usage: tarn-unitsim [--bind ADDR] [--data-port N] [--live-port N] [--name NAME]\n"
    "                    [--cameras N] [--ptz LIST] [--header-version 1..6] [--fps N]\n"
    "                    [--quality Q] [--gop N] [--source PATH] [--auth USER:DOMAIN:PASSWORD]\n"
    "                    [--session-idle S] [--faults LIST]\n"
    "Plays a unit on two TCP ports (defaults 5000 data, 5001 live; 0 picks a free port) and\n"
    "prints \"listening data=N live=N\" once it listens. --bind defaults to 127.0.0.1.\n"
    "--ptz: camera numbers from 0, comma-separated. --fps 0: as fast as frames are acknowledged.\n"
    "--quality: 1..100 overrides the requested quality. --source: a PPM file or a folder of them.\n"
    "--faults (comma-separated):\n"
    "  drop-after=N   close the live connection after N frames\n"
    "  silence=S      after the first frame, send nothing for S seconds\n"
    "  junk           junk bytes between envelopes on the live connection\n"
    "  pieces         every envelope written in pieces of a few bytes\n"
    "  overlong       before the first frame, an envelope too long for any receive block\n"
    "  oversize       before the first frame, a frame of 128000 bytes\n"
    "  wrong-type     on the data port, a message of another type before the answer\n"
    "  no-answer      the data port reads but never answers\n"
    "  refuse-data    the data port refuses connections\n"
    "  flood-no-read  after the live request, frames as fast as the socket takes them and\n"
    "                 nothing read again, so the viewer's acknowledgements fill the buffers\n"
    "SIGINT or SIGTERM stops it.\n";

namespace {

bool ToInt(std::string_view text, int min, int max, int& out) {
    int v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size() || v < min || v > max) return false;
    out = v;
    return true;
}

std::vector<std::string_view> Split(std::string_view text, char sep) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    for (;;) {
        const size_t at = text.find(sep, start);
        parts.push_back(text.substr(start, at == std::string_view::npos ? at : at - start));
        if (at == std::string_view::npos) return parts;
        start = at + 1;
    }
}

}  // namespace

bool ParseFaults(const std::string& list, Faults& faults, std::string& error) {
    for (std::string_view word : Split(list, ',')) {
        if (word.empty()) continue;
        const size_t eq = word.find('=');
        const std::string_view key = word.substr(0, eq);
        const std::string_view value = eq == std::string_view::npos ? "" : word.substr(eq + 1);
        bool ok = true;
        if (key == "drop-after") {
            ok = ToInt(value, 0, 1000000, faults.dropAfterFrames);
        } else if (key == "silence") {
            ok = ToInt(value, 1, 3600, faults.silenceSeconds);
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

bool ParseSimOptions(int argc, char** argv, SimOptions& o, bool& help, std::string& error) {
    help = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view name = argv[i];
        if (name == "--help" || name == "-h") {
            help = true;
            return true;
        }
        if (i + 1 >= argc) {
            error = std::string(name) + " needs a value (try --help)";
            return false;
        }
        const std::string value = argv[++i];
        auto number = [&](int min, int max, int& out) {
            if (ToInt(value, min, max, out)) return true;
            error = std::string(name) + " takes a whole number from " + std::to_string(min) +
                    " to " + std::to_string(max) + ", not \"" + value + "\"";
            return false;
        };
        bool ok = true;
        if (name == "--bind") {
            o.bind = value;
        } else if (name == "--data-port") {
            ok = number(0, 65535, o.dataPort);
        } else if (name == "--live-port") {
            ok = number(0, 65535, o.livePort);
        } else if (name == "--name") {
            o.name = value;
        } else if (name == "--cameras") {
            ok = number(1, 32, o.cameras);
        } else if (name == "--ptz") {
            o.ptz.clear();
            for (std::string_view part : Split(value, ',')) {
                int camera = 0;
                if (part.empty()) continue;
                if (!ToInt(part, 0, 31, camera)) {
                    error = "--ptz takes camera numbers from 0, comma-separated, not \"" + value + "\"";
                    return false;
                }
                o.ptz.push_back(camera);
            }
        } else if (name == "--header-version") {
            ok = number(1, 6, o.headerVersion);
        } else if (name == "--fps") {
            ok = number(0, 10000, o.fps);
        } else if (name == "--quality") {
            ok = number(1, 100, o.quality);
        } else if (name == "--gop") {
            ok = number(1, 100000, o.gop);
        } else if (name == "--session-idle") {
            ok = number(1, 86400, o.sessionIdleSeconds);
        } else if (name == "--source") {
            o.source = value;
        } else if (name == "--auth") {
            const auto parts = Split(value, ':');
            if (parts.size() < 3) {
                error = "--auth takes USER:DOMAIN:PASSWORD";
                return false;
            }
            o.auth = true;
            o.authUser = std::string(parts[0]);
            o.authDomain = std::string(parts[1]);
            // The password may itself hold colons.
            o.authPassword = value.substr(parts[0].size() + parts[1].size() + 2);
        } else if (name == "--faults") {
            ok = ParseFaults(value, o.faults, error);
        } else {
            error = "unknown option " + std::string(name) + " (try --help)";
            return false;
        }
        if (!ok) return false;
    }
    return true;
}

}  // namespace tarn::unitsim
