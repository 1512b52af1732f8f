#pragma once
// The latency search of the GPS position reader, apart so that it can be checked against the plain
// backward walk it replaces.

#include <cstddef>
#include <vector>

namespace Orlo {

/// The trace at which each fix was actually taken: the receiver's sentence time lags the trace by the
/// latency. The records that give a time are walked once, in file order; a run of records with one trace
/// counts as its last record, and for each fix the search looks back over the runs before its own for the
/// latest run whose time is not after the fix time minus the latency.
class LatencyWalk {
public:
    /// `traces` and `times` of the records that take part, in file order.
    LatencyWalk(std::vector<double> traces, std::vector<double> times, double latency);

    /// For the record at `current` (asked in increasing order): true with `trace` set when a bracketing
    /// pair of runs was found, or with `trace` unchanged when the run before the current one lies wholly
    /// before the target time; false when none was found or the pair lies more than 2 * latency apart.
    bool Trace(std::size_t current, double& trace);

private:
    double RunTime(std::size_t k) const { return times_[run_end_[k]]; }
    double RunTrace(std::size_t k) const { return traces_[run_end_[k]]; }

    std::vector<double> traces_, times_;
    double latency_;
    std::vector<std::size_t> run_of_, run_end_;
    std::vector<std::size_t> stack_;
    std::size_t pushed_ = 0;
};

}  // namespace Orlo
