// The shared command-line conventions: the option parser and the message writers.
#include "cmdline/command_line.h"

#include <charconv>
#include <cstdio>

namespace tarn::cmdline {

// Linear search in declaration order, so with a duplicated name the first entry wins. The pointer
// refers into options_, which only the constructors set.
const OptionInfo* CommandLine::Find(std::string_view name) const {
    for (const OptionInfo& option : options_) {
        if (option.name == name)
            return &option;
    }
    return nullptr;
}

bool CommandLine::Parse(int argc, char* const* argv, int first) {
    // Set by "--"; from then on every word, "--help" included, is an argument.
    bool optionsEnded = false;
    for (int i = first; i < argc; ++i) {
        const std::string_view word = argv[i];
        // Fewer than two characters covers "" and a lone "-". A negative number such as "-5" is
        // taken as an option here, so as an argument it must come after "--".
        if (optionsEnded || word.size() < 2 || word[0] != '-') {
            arguments_.emplace_back(word);
            continue;
        }
        if (word == "--") {
            optionsEnded = true;
            continue;
        }
        if (word == "--help" || word == "-h") {
            help_ = true;
            continue;
        }
        if (word == "--version") {
            version_ = true;
            continue;
        }
        // "--name", "--name=value" or "-x" (one letter).
        const bool longForm = word.substr(0, 2) == "--";
        std::string_view name = longForm ? word.substr(2) : word.substr(1);
        std::optional<std::string_view> inlineValue;
        // Only the long form splits at '='; "-o=3" keeps the name "o=3" and is then rejected as
        // unknown.
        if (const size_t eq = name.find('='); longForm && eq != std::string_view::npos) {
            inlineValue = name.substr(eq + 1);
            name = name.substr(0, eq);
        }
        if (longForm && inlineValue && (name == "help" || name == "version")) {
            error_ = "--" + std::string(name) + " takes no value";
            return false;
        }
        const OptionInfo* option = (longForm || name.size() == 1) ? Find(name) : nullptr;
        // A one-letter name is accepted only after one dash and a longer name only after two:
        // "--o" and "-out" are both unknown even when declared.
        if (option == nullptr || (!longForm && name.size() != 1) || (longForm && name.size() == 1)) {
            error_ = "unknown option " + std::string(longForm ? "--" : "-") + std::string(name);
            return false;
        }
        const std::string shown = (longForm ? "--" : "-") + std::string(name);
        if (!option->takesValue) {
            if (inlineValue) {
                error_ = shown + " takes no value";
                return false;
            }
            // A flag stores an empty string, so Has reports it and Get returns "".
            values_[std::string(name)] = "";
            continue;
        }
        if (inlineValue) {
            values_[std::string(name)] = std::string(*inlineValue);
        } else if (i + 1 < argc) {
            // The next word is taken whatever it looks like: "--offset -5" stores "-5", and "--out
            // --" stores "--".
            values_[std::string(name)] = argv[++i];
        } else {
            error_ = shown + " needs a value";
            return false;
        }
    }
    return true;
}

bool CommandLine::Has(std::string_view name) const {
    return values_.find(name) != values_.end();
}

std::string CommandLine::Get(std::string_view name, std::string_view fallback) const {
    const auto it = values_.find(name);
    return it == values_.end() ? std::string(fallback) : it->second;
}

bool CommandLine::GetInt(std::string_view name, int64_t fallback, int64_t min, int64_t max,
                         int64_t& out) {
    const auto it = values_.find(name);
    if (it == values_.end()) {
        out = fallback;
        return true;
    }
    const auto value = ParseInt(it->second, min, max);
    if (!value) {
        // Values are keyed without dashes, and one-letter names can only come from the short form,
        // so the size puts the dashes back: "o" is shown as "-o".
        const std::string dashes = name.size() == 1 ? "-" : "--";
        error_ = dashes + std::string(name) + " takes a whole number from " + std::to_string(min) +
                 " to " + std::to_string(max) + ", not \"" + it->second + "\"";
        return false;
    }
    out = *value;
    return true;
}

bool CommandLine::GetInt(std::string_view name, int fallback, int min, int max, int& out) {
    int64_t value = 0;
    if (!GetInt(name, int64_t{fallback}, int64_t{min}, int64_t{max}, value))
        return false;
    // Nothing is lost: a parsed value lies in [min, max], both ints, and the fallback is an int
    // already.
    out = static_cast<int>(value);
    return true;
}

bool CommandLine::AtMostArguments(size_t max) {
    if (arguments_.size() <= max)
        return true;
    // The index is zero-based, so the entry at max is the first one too many: with max 1 and
    // arguments a, b, c the message names b.
    error_ = "unexpected argument " + arguments_[max];
    return false;
}

std::optional<int64_t> ParseInt(std::string_view text, int64_t min, int64_t max) {
    int64_t value = 0;
    // from_chars takes an optional '-' but no '+' or spaces, and reports a number beyond int64_t
    // as an error; the end check rejects trailing text, so "12x" gives nullopt.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value < min ||
        value > max) {
        return std::nullopt;
    }
    return value;
}

std::string Count(int64_t n, std::string_view one, std::string_view many) {
    // Count(1, "frame") gives "1 frame", Count(0, "frame") gives "0 frames", and Count(2, "entry",
    // "entries") gives "2 entries".
    std::string word(n == 1 ? one : (many.empty() ? std::string(one) + "s" : std::string(many)));
    return std::to_string(n) + " " + word;
}

namespace {

void Line(FILE* out, std::string_view program, std::string_view message) {
    // %.*s with an explicit length, since a string_view need not end in a null character.
    std::fprintf(out, "%.*s: %.*s\n", static_cast<int>(program.size()), program.data(),
                 static_cast<int>(message.size()), message.data());
}

}  // namespace

int UsageError(std::string_view program, std::string_view message, std::string_view help) {
    Line(stderr, program, std::string(message) + " (see " + std::string(help) + " --help)");
    return kExitUsage;
}

int Failure(std::string_view program, std::string_view message) {
    Line(stderr, program, message);
    return kExitFailure;
}

void Note(std::string_view program, std::string_view message) {
    Line(stderr, program, message);
}

int PrintHelp(std::string_view text) {
    // Written byte for byte with no newline added, so the text must bring its own.
    std::fwrite(text.data(), 1, text.size(), stdout);
    return kExitOk;
}

int PrintVersion(std::string_view name) {
    std::printf("%.*s %.*s\n", static_cast<int>(name.size()), name.data(),
                static_cast<int>(kVersion.size()), kVersion.data());
    return kExitOk;
}

}  // namespace tarn::cmdline
