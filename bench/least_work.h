#pragma once
// The least work a benchmark allows, for the test command's run of every benchmark once, which shows only
// that each still builds, starts and ends by itself: asked for with ORLO_BENCH_LEAST_WORK=1 (as
// scripts/bench_smoke does). The figures of such a run mean nothing.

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

}  // namespace Orlo::Bench
