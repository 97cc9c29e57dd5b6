// The benchmarks' common start: unless the command line sets its own repetitions, every benchmark
// runs `repetitions` times with the repetitions of all benchmarks interleaved in random order, so
// that a passing load or a change of the machine's speed does not favour one side of a ratio.
#pragma once

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace tarn::bench {

inline void InitializeInterleaved(int argc, char** argv, int repetitions) {
    std::vector<std::string> extra;
    bool repetitionsGiven = false;
    for (int i = 1; i < argc; ++i)
        repetitionsGiven |= std::string(argv[i]).rfind("--benchmark_repetitions", 0) == 0;
    if (!repetitionsGiven) {
        extra.push_back("--benchmark_repetitions=" + std::to_string(repetitions));
        extra.push_back("--benchmark_enable_random_interleaving=true");
    }
    // Initialize keeps pointers into the arguments it does not consume, so they live on.
    static std::vector<std::string> kept;
    kept = std::move(extra);
    static std::vector<char*> args;
    args.assign(argv, argv + argc);
    for (std::string& e : kept)
        args.push_back(e.data());
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
}

}  // namespace tarn::bench
