// tarnview-cli's argument parser.
#include "tools/cli/args.h"

#include <charconv>

namespace tarn::cli {

// A repeated option keeps its last value; a bare "--" or "-" is kept as a positional word.
bool Args::Parse(int argc, char** argv, int first) {
    for (int i = first; i < argc; ++i) {
        std::string_view word = argv[i];
        if (word == "--help" || word == "-h") {
            help_ = true;
        } else if (word.size() > 2 && word.substr(0, 2) == "--") {
            std::string_view name = word.substr(2);
            // "--name=value" takes the value from the same word, even an empty one; otherwise the
            // next word is consumed as the value.
            if (auto eq = name.find('='); eq != std::string_view::npos) {
                options_[std::string(name.substr(0, eq))] = std::string(name.substr(eq + 1));
            } else if (i + 1 < argc) {
                options_[std::string(name)] = argv[++i];
            } else {
                error_ = "option --" + std::string(name) + " needs a value";
                return false;
            }
        } else if (word == "-o" && i + 1 < argc) {
            // -o is kept under the name "o", so Get("o") and OnlyOptions see it like a long
            // option.
            options_["o"] = argv[++i];
        } else if (word == "-o") {
            error_ = "option -o needs a file name";
            return false;
        } else {
            positional_.emplace_back(word);
        }
    }
    return true;
}

bool Args::Has(std::string_view name) const {
    // std::less<> lets the map be searched with a string_view without building a std::string.
    return options_.find(name) != options_.end();
}

std::string Args::Get(std::string_view name, std::string_view fallback) const {
    auto it = options_.find(name);
    return it == options_.end() ? std::string(fallback) : it->second;
}

bool Args::GetInt(std::string_view name, int64_t fallback, int64_t min, int64_t max, int64_t& out) {
    auto it = options_.find(name);
    if (it == options_.end()) {
        out = fallback;
        return true;
    }
    auto value = ParseInt(it->second, min, max);
    if (!value) {
        error_ = "--" + std::string(name) + " takes a whole number from " + std::to_string(min) +
                 " to " + std::to_string(max) + ", not \"" + it->second + "\"";
        return false;
    }
    out = *value;
    return true;
}

bool Args::OnlyOptions(std::initializer_list<std::string_view> allowed) {
    for (const auto& [name, value] : options_) {
        // --help sets help_ and never enters options_, so only config needs skipping here.
        if (name == "config")
            continue;
        bool ok = false;
        for (auto a : allowed)
            ok = ok || a == name;
        if (!ok) {
            error_ = name == "o" ? "unknown option -o" : "unknown option --" + name;
            return false;
        }
    }
    return true;
}

// from_chars takes a leading minus sign but no plus or spaces; trailing text such as "12px" fails
// the end check, and a number too large for int64_t fails with an error code.
std::optional<int64_t> ParseInt(std::string_view text, int64_t min, int64_t max) {
    int64_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < min || value > max) {
        return std::nullopt;
    }
    return value;
}

}  // namespace tarn::cli
