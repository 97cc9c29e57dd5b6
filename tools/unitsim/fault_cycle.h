// The changing faults of --faults cycle=SEED: an endless, reproducible run of phases of a few
// seconds, each playing one fault (or none), drawn from the seed by a generator of our own so that
// the same seed plays the same faults on every machine and standard library.
#pragma once

#include <cstdint>
#include <string>

#include "tools/unitsim/sim_options.h"

namespace tarn::unitsim {

struct FaultPhase {
    enum class Kind { Calm, Drop, Silence, Pieces, Junk, Away };
    Kind kind = Kind::Calm;
    int value = 0;    // Drop: frames of each live connection; Silence and Away: seconds
    int seconds = 0;  // how long the phase lasts (for Away: the time the unit is gone)
};

// Bounds of the phases, so that a viewer that reconnects sees pictures again soon after each.
inline constexpr int kCycleMinSeconds = 2;
inline constexpr int kCycleMaxSeconds = 8;
inline constexpr int kCycleMaxDropFrames = 60;
inline constexpr int kCycleMaxSilenceSeconds = 9;
inline constexpr int kCycleMaxAwaySeconds = 15;

class FaultCycle {
public:
    explicit FaultCycle(uint32_t seed);

    // The next phase. Two phases of going away never follow each other: the unit serves for a
    // while between its absences.
    FaultPhase Next();

private:
    uint64_t Draw();                 // splitmix64
    int Between(int low, int high);  // low..high, both included

    uint64_t state_;
    FaultPhase::Kind last_ = FaultPhase::Kind::Calm;
};

// The faults a phase plays, on top of the unit's own (`base`).
Faults FaultsOf(const FaultPhase& phase, const Faults& base);

// "calm", "drop-after=12", "silence=4", "pieces", "junk", "away=9": the words of --faults.
std::string Describe(const FaultPhase& phase);

}  // namespace tarn::unitsim
