// tarnview-cli: the viewer's core without a window. Finds the command, parses the rest of the
// command line with that command's options and hands it over.
#include <string>
#include <string_view>
#include <vector>

#include "tools/cli/commands.h"

namespace tarn::cli {

int Fail(std::string_view message) {
    return cmdline::Failure(kProgram, message);
}

// The usage hint names the program followed by the command, so the error points at that command's
// own help.
int UsageFail(std::string_view command, std::string_view message) {
    return cmdline::UsageError(kProgram, message,
                               std::string(kProgram) + " " + std::string(command));
}

// A refused entry exits with the command-line status, not the failure status, after its note.
int Refuse(std::string_view message) {
    cmdline::Note(kProgram, message);
    return cmdline::kExitUsage;
}

void Note(std::string_view message) {
    cmdline::Note(kProgram, message);
}

namespace {

using cmdline::OptionInfo;

// `options` lists only the command's own options. main adds --config to them before parsing.
struct Command {
    std::string_view name;
    int (*run)(CommandLine&);
    std::vector<OptionInfo> options;  // besides --config, --help and --version
    std::string_view summary;
};

// The table is built once, on the first call, and is shared by TakesValue, MainUsage and main. A
// command's position here is its position in the main usage.
const std::vector<Command>& Commands() {
    static const std::vector<Command> commands = {
        {"info",
         RunInfo,
         {{"data-port"}, {"timeout"}},
         "info HOST [--data-port N] [--timeout S]   the unit's name, version, cameras"},
        {"snapshot",
         RunSnapshot,
         {{"data-port"}, {"live-port"}, {"camera"}, {"size"}, {"frames"}, {"timeout"}, {"o"}},
         "snapshot HOST [options] -o FILE          live pictures of a camera"},
        {"decode",
         RunDecode,
         {{"width"}, {"height"}, {"o"}},
         "decode [--width W --height H] PAYLOAD... -o FILE   decode saved frames"},
        {"units",
         RunUnits,
         {{"live-port"}, {"data-port"}},
         "units list | add NAME ADDR | remove NAME   the configured units"},
        {"security",
         RunSecurity,
         {},
         "security show | set-none | set-pin | set-advanced USER DOMAIN"},
    };
    return commands;
}

std::string MainUsage() {
    std::string text =
        "usage: tarnview-cli COMMAND [ARGS] [--config PATH]\n"
        "       tarnview-cli [COMMAND] --help | --version\n\ncommands:\n";
    for (const Command& c : Commands())
        text += "  " + std::string(c.summary) + "\n";
    text +=
        "\nOptions may stand before or after the other arguments; \"--\" ends them. --config\n"
        "names the settings file (default: the viewer's own). Exit status: 0 done, 1 failed,\n"
        "2 not a valid command line.\n";
    return text;
}

// Whether `word` is an option that some command gives a value: the word after it is then that
// value, not the command.
bool TakesValue(std::string_view word) {
    std::string_view name;
    // "--name=value" carries its value in the same word, so the next word is not consumed.
    if (word.substr(0, 2) == "--") {
        name = word.substr(2);
        if (name.find('=') != std::string_view::npos)
            return false;
    } else {
        // A single dash, as in "-o FILE", names the option "o".
        name = word.substr(1);
    }
    // --config belongs to every command, so it takes a value whatever the command turns out to be.
    if (name == "config")
        return true;
    for (const Command& c : Commands()) {
        for (const OptionInfo& o : c.options) {
            if (o.name == name && o.takesValue)
                return true;
        }
    }
    return false;
}

}  // namespace
}  // namespace tarn::cli

int main(int argc, char** argv) {
    using namespace tarn;
    using namespace tarn::cli;
    // The command is the first word that is neither an option nor an option's value, so options
    // may stand before it too ("tarnview-cli --config f units list").
    int commandAt = 0;
    // The loop stops at the first plain word. For "tarnview-cli --config f units list": i=1 is
    // --config, which takes a value, so i skips "f"; i=3 "units" becomes the command.
    for (int i = 1; i < argc && commandAt == 0; ++i) {
        const std::string_view word = argv[i];
        // "--" ends option scanning. The word after it, if any, is the command; "tarnview-cli --
        // info h" gives commandAt 2.
        if (word == "--") {
            if (i + 1 < argc)
                commandAt = i + 1;
            break;
        }
        // A lone "-" is a plain word, not an option.
        if (word.size() > 1 && word[0] == '-') {
            // The command is not known yet, so any command's value-taking option consumes the next
            // word.
            if (TakesValue(word))
                ++i;
            continue;
        }
        commandAt = i;
    }

    // The command word is dropped, and argv[0] stays, so that Parse starts at index 1 and sees
    // only the command's arguments and options.
    std::vector<char*> rest(argv, argv + argc);
    if (commandAt != 0)
        rest.erase(rest.begin() + commandAt);
    const std::string_view name = commandAt != 0 ? std::string_view(argv[commandAt]) : "";
    const Command* command = nullptr;
    // An empty name matches no entry, so a missing command leaves `command` null.
    for (const Command& c : Commands()) {
        if (c.name == name)
            command = &c;
    }

    std::vector<cmdline::OptionInfo> options = {{"config"}};
    if (command != nullptr)
        options.insert(options.end(), command->options.begin(), command->options.end());
    CommandLine args(options);
    // The parse result is kept rather than acted on at once: --version and --help win over a bad
    // option.
    const bool parsed = args.Parse(static_cast<int>(rest.size()), rest.data(), 1);
    if (args.Version())
        return cmdline::PrintVersion(kProgram);
    if (command == nullptr) {
        // "help" as the command word, or --help without a known command, prints the main usage.
        if (args.Help() || name == "help")
            return cmdline::PrintHelp(MainUsage());
        if (!parsed)
            return cmdline::UsageError(kProgram, args.Error(), kProgram);
        if (commandAt == 0)
            return cmdline::UsageError(kProgram, "no command given", kProgram);
        return cmdline::UsageError(kProgram, "unknown command " + std::string(name), kProgram);
    }
    // With --help, a command gets its arguments even after a parse error, so that it can print its
    // usage.
    if (!parsed && !args.Help())
        return UsageFail(name, args.Error());
    return command->run(args);
}
