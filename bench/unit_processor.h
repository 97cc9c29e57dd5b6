// Keeps the simulated unit of an in-process stream benchmark off the viewer's processors. The unit
// stands for another machine: on a small machine the scheduler would otherwise often put its
// sending thread on the processor of the viewer's receive thread (it wakes it there with every
// acknowledgement), and the viewer's figure would carry the unit's work and the time slicing
// between the two. Threads take the processor mask of the thread that starts them, so the unit is
// started while the calling thread is held to the last processor, and the viewer's threads are
// started after it is held to the others. The destructor gives the calling thread its mask back.
#pragma once

#include <sched.h>

namespace tarn::bench {

class UnitProcessor {
public:
    // Holds the calling thread to the last processor it may use (nothing with only one).
    UnitProcessor() {
        if (sched_getaffinity(0, sizeof original_, &original_) != 0 || CPU_COUNT(&original_) < 2)
            return;
        for (int cpu = CPU_SETSIZE - 1; cpu >= 0; --cpu) {
            if (CPU_ISSET(cpu, &original_)) {
                unitCpu_ = cpu;
                break;
            }
        }
        cpu_set_t unit;
        CPU_ZERO(&unit);
        CPU_SET(unitCpu_, &unit);
        active_ = sched_setaffinity(0, sizeof unit, &unit) == 0;
    }
    // Call once the unit's threads are started: the calling thread, and the threads it starts
    // from now on, keep off the unit's processor.
    void UnitStarted() {
        if (!active_)
            return;
        cpu_set_t viewer = original_;
        CPU_CLR(unitCpu_, &viewer);
        sched_setaffinity(0, sizeof viewer, &viewer);
    }
    // True when the unit has a processor of its own.
    bool Active() const { return active_; }
    ~UnitProcessor() {
        if (active_)
            sched_setaffinity(0, sizeof original_, &original_);
    }
    UnitProcessor(const UnitProcessor&) = delete;
    UnitProcessor& operator=(const UnitProcessor&) = delete;

private:
    cpu_set_t original_{};
    int unitCpu_ = -1;
    bool active_ = false;
};

}  // namespace tarn::bench
