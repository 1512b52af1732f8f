#pragma once
// The rule that turns a window width into an odd number of samples, and the routines that run a
// sliding-window filter down every trace or across every row of samples, with the ends reflected.

#include "processing/primitives/i_filter.h"

namespace Orlo {
class IGprLineData;
}

namespace Orlo::Corvel4 {

/// An odd window length in samples for `width` at `interval`, at most the odd part of n; 0 for n 0.
unsigned WindowLength(unsigned n, double width, double interval);

/// Runs the filter down each trace of the destination's extent, reading the source; positions beyond
/// either end read the samples reflected about that end. False, nothing written, when the source does
/// not hold the destination's extent. Chunks of traces run in parallel on copies of the filter.
bool ApplyAlongSamples(const IGprLineData& source, IFilter& filter, IGprLineData& destination);
/// The same across the traces at each sample index.
bool ApplyAlongTraces(const IGprLineData& source, IFilter& filter, IGprLineData& destination);

}  // namespace Orlo::Corvel4
