#include "utils/gps/latency_walk_p.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

// The backward walk as it reads in words: from the current record back to the first, for each change of
// trace either the record lies before the target (the fix keeps its trace), or it is bracketed with the
// nearest earlier record of another trace, or the walk goes on.
bool BackwardWalk(const std::vector<double>& traces, const std::vector<double>& times, std::size_t current,
                  double latency, double& trace) {
    const double target = times[current] - latency;
    double marker = traces[current];
    for (std::size_t r = current + 1; r-- > 0;) {
        const double n_r = traces[r];
        if (n_r == marker) continue;
        const double t_r = times[r];
        if (t_r < target) return true;
        for (std::size_t p = r; p-- > 0;) {
            const double n_p = traces[p];
            if (n_p == n_r) continue;
            const double t_p = times[p];
            if (t_p > target) break;
            if (t_r - t_p > 2.0 * latency) return false;
            trace = n_p + (n_r - n_p) * (target - t_p) / (t_r - t_p);
            return true;
        }
        marker = n_r;
    }
    return false;
}

}  // namespace

TEST(LatencyWalk, GivesWhatTheBackwardWalkGives) {
    std::mt19937 random(7);
    for (int round = 0; round < 400; ++round) {
        SCOPED_TRACE(round);
        const std::size_t n = 1 + random() % 60;
        std::vector<double> traces(n), times(n);
        double trace = 1, time = 100;
        for (std::size_t i = 0; i < n; ++i) {
            // Repeated traces, repeated and backward times (midnight, a receiver restart), whole-second
            // times that land exactly on the target.
            if (random() % 3 != 0) trace += 1 + random() % 4;
            const int kind = int(random() % 6);
            if (kind == 0) time -= double(random() % 3);
            if (kind >= 2) time += round % 2 == 0 ? double(random() % 3) : 0.25 * double(random() % 5);
            traces[i] = trace;
            times[i] = time;
        }
        for (const double latency : {0.5, 1.0, 2.0, 50.0}) {
            SCOPED_TRACE(latency);
            Orlo::LatencyWalk walk(traces, times, latency);
            for (std::size_t i = 0; i < n; ++i) {
                double expected = traces[i], got = traces[i];
                const bool want = BackwardWalk(traces, times, i, latency, expected);
                ASSERT_EQ(walk.Trace(i, got), want) << "record " << i;
                if (want) {
                    ASSERT_TRUE(expected == got || (std::isnan(expected) && std::isnan(got)))
                        << "record " << i << ": " << expected << " against " << got;
                }
            }
        }
    }
}

TEST(LatencyWalk, TimesThatNeverReachTheTargetFindNothing) {
    // Every time equal: no record lies at or before time - latency, for any fix.
    const std::size_t n = 5000;
    std::vector<double> traces(n), times(n, 36000.0);
    for (std::size_t i = 0; i < n; ++i) traces[i] = double(i + 1);
    Orlo::LatencyWalk walk(traces, times, 1.0);
    for (std::size_t i = 0; i < n; ++i) {
        double trace = traces[i];
        ASSERT_FALSE(walk.Trace(i, trace));
    }
}
