#include "utils/gps/latency_walk_p.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace Orlo {

LatencyWalk::LatencyWalk(std::vector<double> traces, std::vector<double> times, double latency)
    : traces_(std::move(traces)), times_(std::move(times)), latency_(latency) {
    run_of_.resize(traces_.size());
    for (std::size_t r = 0; r < traces_.size(); ++r) {
        if (r == 0 || traces_[r] != traces_[r - 1]) run_end_.push_back(r);
        run_end_.back() = r;
        run_of_[r] = run_end_.size() - 1;
    }
}

bool LatencyWalk::Trace(std::size_t current, double& trace) {
    const std::size_t run = run_of_[current];
    // Runs wholly before the current one join the stack of runs whose time is not above that of any
    // later run: the candidates for "latest run at or before the target".
    for (; pushed_ < run; ++pushed_) {
        const double t = RunTime(pushed_);
        while (!stack_.empty() && RunTime(stack_.back()) > t) stack_.pop_back();
        stack_.push_back(pushed_);
    }
    const double target = times_[current] - latency_;
    if (std::isnan(target)) return false;  // no time lies at or before it
    // Times on the stack never decrease: the last one at or before the target is the latest such run.
    auto at = std::upper_bound(stack_.begin(), stack_.end(), target,
                               [this](double value, std::size_t k) { return value < RunTime(k); });
    if (at == stack_.begin()) return false;
    std::size_t k = *--at;
    if (k + 1 < run) {
        ++k;  // the run after it lies after the target and brackets it with run k - 1
    } else if (!(RunTime(k) < target)) {
        // The run right before the current one lies exactly at the target: it is bracketed with the
        // latest run before it that is not after the target, if any.
        if (at == stack_.begin()) return false;
        k = *--at + 1;
    } else {
        return true;  // the fix belongs to the current record's own trace
    }
    const double t_r = RunTime(k), t_p = RunTime(k - 1);
    if (t_r - t_p > 2.0 * latency_) return false;
    const double n_r = RunTrace(k), n_p = RunTrace(k - 1);
    trace = n_p + (n_r - n_p) * (target - t_p) / (t_r - t_p);
    return true;
}

}  // namespace Orlo
