// The command-line conventions of all our programs, in one place: "--help" (usage on standard
// output, exit 0), "--version" (name and version, exit 0), options as "--name value",
// "--name=value" or "-x value", "--" ending the options, an unknown option or a stray argument
// named in the message, every message on standard error beginning with the program's name,
// exit 2 for a usage error and 1 for a failure. Values are checked before anything is done.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarn::cmdline {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;  // the program could not do what was asked
inline constexpr int kExitUsage = 2;    // what was asked is not a valid command line

// The version all our programs report (the viewer's About box shows the same).
inline constexpr std::string_view kVersion = "1.0.0.3";

// One option a program takes: its name without dashes ("data-port"; a one-letter name is
// written "-o"), and whether a value follows it. --help, -h and --version are always known.
struct OptionInfo {
    std::string_view name;
    bool takesValue = true;
};

class CommandLine {
  public:
    explicit CommandLine(std::initializer_list<OptionInfo> options) : options_(options) {}
    explicit CommandLine(std::vector<OptionInfo> options) : options_(std::move(options)) {}

    // Parses argv[first..argc). Options may stand before, between and after the other
    // arguments; after "--" every word is an argument; "-" alone is an argument. A later
    // occurrence of an option replaces an earlier one. False with Error() set on an unknown
    // option ("unknown option --bogus") or one without its value ("--data-port needs a value").
    bool Parse(int argc, char* const* argv, int first = 1);

    bool Help() const { return help_; }
    bool Version() const { return version_; }
    const std::vector<std::string>& Arguments() const { return arguments_; }
    bool Has(std::string_view name) const;
    std::string Get(std::string_view name, std::string_view fallback = {}) const;

    // An integer option in [min, max]; absent gives `fallback`. False with Error() set ("--fps
    // takes a whole number from 0 to 10000, not "abc"").
    bool GetInt(std::string_view name, int64_t fallback, int64_t min, int64_t max, int64_t& out);
    bool GetInt(std::string_view name, int fallback, int min, int max, int& out);

    // At most `max` arguments: false with Error() = "unexpected argument WORD" for the first
    // one past them.
    bool AtMostArguments(size_t max);

    const std::string& Error() const { return error_; }
    // For a caller's own checks of values, so that the messages come out the same way.
    void SetError(std::string error) { error_ = std::move(error); }

  private:
    const OptionInfo* Find(std::string_view name) const;

    std::vector<OptionInfo> options_;
    std::vector<std::string> arguments_;
    std::map<std::string, std::string, std::less<>> values_;
    bool help_ = false;
    bool version_ = false;
    std::string error_;
};

// A whole decimal number in [min, max] (an optional "-", digits, nothing else).
std::optional<int64_t> ParseInt(std::string_view text, int64_t min, int64_t max);

// "1 frame", "2 frames", "0 frames"; `many` defaults to `one` + "s".
std::string Count(int64_t n, std::string_view one, std::string_view many = {});

// Writes "PROGRAM: MESSAGE (see HELP --help)" to standard error and returns kExitUsage. `help`
// names the command whose help tells more: "tarnview-cli units".
int UsageError(std::string_view program, std::string_view message, std::string_view help);

// Writes "PROGRAM: MESSAGE" to standard error and returns kExitFailure.
int Failure(std::string_view program, std::string_view message);

// Writes "PROGRAM: MESSAGE" to standard error, for a note that does not end the program.
void Note(std::string_view program, std::string_view message);

// Writes `text` to standard output and returns kExitOk.
int PrintHelp(std::string_view text);

// Writes "NAME VERSION" (kVersion) to standard output and returns kExitOk.
int PrintVersion(std::string_view name);

}  // namespace tarn::cmdline
