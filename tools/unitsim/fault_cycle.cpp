// The phases of the changing faults, drawn from a seed.
#include "tools/unitsim/fault_cycle.h"

#include <algorithm>
#include <iterator>

namespace tarn::unitsim {

// The seed is XORed into a fixed starting state, so each seed gives its own sequence of phases and
// the same seed always gives the same one.
FaultCycle::FaultCycle(uint32_t seed) : state_(0x5EED0000ULL ^ seed) {}

uint64_t FaultCycle::Draw() {
    // Each draw advances the state by a fixed odd step and scrambles a copy with shifts and
    // multiplications; the state itself only ever grows by that step.
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

int FaultCycle::Between(int low, int high) {
    // The draw is reduced modulo the width of the range, so Between(2, 8) gives one of 7 values
    // from 2 to 8.
    return low + static_cast<int>(Draw() % static_cast<uint64_t>(high - low + 1));
}

FaultPhase FaultCycle::Next() {
    using Kind = FaultPhase::Kind;
    static constexpr Kind kKinds[] = {Kind::Calm,   Kind::Drop, Kind::Silence,
                                      Kind::Pieces, Kind::Junk, Kind::Away};
    // Each of the six kinds starts equally likely; an Away right after an Away is drawn again
    // until another kind comes up, which relies on last_ being set below.
    Kind kind = kKinds[Draw() % std::size(kKinds)];
    while (kind == Kind::Away && last_ == Kind::Away) kind = kKinds[Draw() % std::size(kKinds)];
    last_ = kind;
    FaultPhase phase;
    phase.kind = kind;
    // Every phase gets a length first; Silence and Away then change it.
    phase.seconds = Between(kCycleMinSeconds, kCycleMaxSeconds);
    switch (kind) {
    case Kind::Drop:
        phase.value = Between(1, kCycleMaxDropFrames);
        break;
    case Kind::Silence:
        // Long enough for the silence and a few frames after it.
        phase.value = Between(1, kCycleMaxSilenceSeconds);
        // A silence of 9 seconds in a phase drawn at 4 seconds stretches the phase to 11, so the
        // silence ends with at least 2 seconds of phase left.
        phase.seconds = std::max(phase.seconds, phase.value + 2);
        break;
    case Kind::Away:
        phase.value = Between(1, kCycleMaxAwaySeconds);
        // An Away phase lasts exactly as long as the absence it draws.
        phase.seconds = phase.value;
        break;
    default:
        break;
    }
    return phase;
}

Faults FaultsOf(const FaultPhase& phase, const Faults& base) {
    // Only Drop, Silence, Pieces and Junk change the copy of base; Calm and Away return it
    // unchanged.
    Faults f = base;
    switch (phase.kind) {
    case FaultPhase::Kind::Drop:
        f.dropAfterFrames = phase.value;
        break;
    case FaultPhase::Kind::Silence:
        f.silenceSeconds = phase.value;
        // The silence starts once one frame has gone out under these faults.
        f.silenceAfterFrames = 1;
        break;
    case FaultPhase::Kind::Pieces:
        f.pieces = true;
        break;
    case FaultPhase::Kind::Junk:
        f.junk = true;
        break;
    default:
        break;
    }
    return f;
}

std::string Describe(const FaultPhase& phase) {
    switch (phase.kind) {
    case FaultPhase::Kind::Calm: return "calm";
    case FaultPhase::Kind::Drop: return "drop-after=" + std::to_string(phase.value);
    case FaultPhase::Kind::Silence: return "silence=" + std::to_string(phase.value);
    case FaultPhase::Kind::Pieces: return "pieces";
    case FaultPhase::Kind::Junk: return "junk";
    case FaultPhase::Kind::Away: return "away=" + std::to_string(phase.value);
    }
    // Reached only when kind holds a value outside the enumerators.
    return "calm";
}

}  // namespace tarn::unitsim
