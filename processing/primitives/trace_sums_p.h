#pragma once
// The sums across the traces of a line at each sample time, shared by the processes that take a mean
// trace.

#include <vector>

#include "utils/gpr/i_gpr_line_data.h"

namespace Orlo::Corvel4 {

/// The sums in double over the traces first .. end - 1 of the samples s0 .. s0 + n - 1; sum[k] for sample
/// s0 + k. Each task sums a fixed run of whole traces, which it reads front to back as they lie in
/// memory, and the partial sums are then added in trace order: the chunks never depend on the number of
/// cores, so neither do the bytes of the result.
void SumTraces(const SampleArray& data, long long first, long long end, long long s0, long long n,
               std::vector<double>& sum);

}  // namespace Orlo::Corvel4
