// Command-line arguments of tarnview-cli: positional words and "--name value" options, which may
// stand before or after the positional words. "--help" is the only option without a value.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarn::cli {

class Args {
  public:
    // Parses argv[first..argc). Fails (with Error() set) on an option that lacks its value.
    bool Parse(int argc, char** argv, int first);

    const std::vector<std::string>& Positional() const { return positional_; }
    bool Help() const { return help_; }
    bool Has(std::string_view name) const;
    std::string Get(std::string_view name, std::string_view fallback = {}) const;

    // Reads an integer option in [min, max]; absent gives fallback. False with Error() set when
    // the text is not a whole number in range.
    bool GetInt(std::string_view name, int64_t fallback, int64_t min, int64_t max, int64_t& out);

    // Fails with Error() set when an option outside `allowed` was given ("config" and "help" are
    // always allowed).
    bool OnlyOptions(std::initializer_list<std::string_view> allowed);

    const std::string& Error() const { return error_; }

  private:
    std::vector<std::string> positional_;
    std::map<std::string, std::string, std::less<>> options_;
    bool help_ = false;
    std::string error_;
};

// Reads a whole decimal number in [min, max].
std::optional<int64_t> ParseInt(std::string_view text, int64_t min, int64_t max);

}  // namespace tarn::cli
