// A command line for the viewer's parsers, as main() gets it: "tarnview" and the given words, with
// an argv that points into them.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace tarn::app {

struct Words {
    explicit Words(std::vector<std::string> args) : words(std::move(args)) {
        words.insert(words.begin(), "tarnview");
        for (auto& w : words) argv.push_back(w.data());
    }
    int Count() const { return static_cast<int>(argv.size()); }
    std::vector<std::string> words;
    std::vector<char*> argv;
};

}  // namespace tarn::app
