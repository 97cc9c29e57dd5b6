// tarnview-cli: the viewer's core without a window. Looks up the command and hands it the rest of
// the arguments.
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "tools/cli/commands.h"

namespace tarn::cli {

int Fail(std::string_view message) {
    std::fprintf(stderr, "tarnview-cli: %.*s\n", static_cast<int>(message.size()), message.data());
    return 1;
}

void Note(std::string_view message) {
    std::fprintf(stderr, "tarnview-cli: %.*s\n", static_cast<int>(message.size()), message.data());
}

int Usage(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    return 0;
}

namespace {

struct Command {
    const char* name;
    int (*run)(Args&);
    const char* summary;
};

constexpr Command kCommands[] = {
    {"info", RunInfo,
     "info HOST [--data-port N] [--timeout S]   the unit's name, version, cameras"},
    {"snapshot", RunSnapshot, "snapshot HOST [options] -o FILE          live pictures of a camera"},
    {"decode", RunDecode, "decode [--width W --height H] PAYLOAD... -o FILE   decode saved frames"},
    {"units", RunUnits, "units list | add NAME ADDR | remove NAME   the configured units"},
    {"security", RunSecurity, "security show | set-none | set-pin | set-advanced USER DOMAIN"},
};

int MainUsage(FILE* out) {
    std::fprintf(out, "usage: tarnview-cli COMMAND [ARGS] [--config PATH] [--help]\n\ncommands:\n");
    for (const auto& c : kCommands)
        std::fprintf(out, "  %s\n", c.summary);
    return out == stdout ? 0 : 2;
}

}  // namespace
}  // namespace tarn::cli

int main(int argc, char** argv) {
    using namespace tarn::cli;
    // The command is the first word that is neither an option nor an option's value, so options
    // may stand before it too ("tarnview-cli --config f units list").
    int commandAt = 0;
    for (int i = 1; i < argc && commandAt == 0; ++i) {
        const std::string_view word = argv[i];
        if (word == "--help" || word == "-h")
            continue;
        if (word.size() > 2 && word.substr(0, 2) == "--") {
            if (word.find('=') == std::string_view::npos)
                ++i;
            continue;
        }
        if (word == "-o") {
            ++i;
            continue;
        }
        commandAt = i;
    }
    if (commandAt == 0) {
        for (int i = 1; i < argc; ++i) {
            if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
                return MainUsage(stdout);
            }
        }
        return MainUsage(stderr);
    }
    const std::string_view name = argv[commandAt];
    if (name == "help")
        return MainUsage(stdout);
    std::vector<char*> rest(argv, argv + argc);
    rest.erase(rest.begin() + commandAt);
    for (const auto& c : kCommands) {
        if (name != c.name)
            continue;
        Args args;
        if (!args.Parse(static_cast<int>(rest.size()), rest.data(), 1))
            return Fail(args.Error());
        return c.run(args);
    }
    Fail(std::string("unknown command \"") + argv[commandAt] + "\" (try --help)");
    return 2;
}
