#pragma once
// The least work a benchmark allows, for the test command's run of every benchmark once, which shows only
// that each still builds, starts and ends by itself: asked for with ORLO_BENCH_LEAST_WORK=1 (as
// scripts/bench_smoke does). Then the data made by size is the least, a benchmark with a fixed count of
// runs runs once and one with a least time of its own stops after its first run. The figures of such a
// run mean nothing.

#include <cstdlib>
#include <cstring>

namespace Orlo::Bench {

/// Whether the least work is asked for.
inline bool LeastWork() {
    const char* value = std::getenv("ORLO_BENCH_LEAST_WORK");
    return value && std::strcmp(value, "1") == 0;
}

/// `full`, or `least` when the least work is asked for.
inline int WorkSize(int full, int least) {
    return LeastWork() ? least : full;
}

/// The count of runs of a benchmark that sets its own: `full`, or one at the least work.
inline int Runs(int full) {
    return WorkSize(full, 1);
}

/// The least time of a benchmark that sets its own, in seconds: `full`, or next to none at the least work.
inline double MinSeconds(double full) {
    return LeastWork() ? 1e-6 : full;
}

}  // namespace Orlo::Bench
