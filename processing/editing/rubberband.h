#pragma once
// Marker-based trace interpolation: works out how many evenly spaced traces a line needs between its
// markers and sizes the destination for them. Stretching the samples themselves is not done.

#include <vector>

#include "processing/framework/corvel_types.h"
#include "utils/gpr/i_gpr_line_data.h"

namespace Orlo::Corvel4 {

class IStats;

/// Markers along a line, tied to its fiducials: marker i (i >= 1) is the fiducial named "F" followed by
/// i; marker 0 lies at trace 0.
class CRubberband {
public:
    CRubberband() = default;
    /// Marker positions along the line (m) and the trace spacing (m; 0 works it out from the markers).
    explicit CRubberband(std::vector<double> positions, double step = 0.0);
    CRubberband(const CRubberband&) = default;
    CRubberband& operator=(const CRubberband&) = default;
    virtual ~CRubberband() = default;

    /// Sets the destination's extent to the source's with room for the interpolated traces: 2, or 0
    /// when the count cannot make an extent.
    virtual EResult Run(IGprLineData& dst, const IGprLineData& src, IStats* stats, void* auxData,
                        unsigned auxSize);
    /// The smallest marker gap per trace between consecutive markers found among the fiducials; the
    /// largest finite double when no marker pair limits it.
    double GetOptimumStepSize(const IGprLineData& src) const;
    /// The traces the marker gaps need at that spacing: the sum of the rounded gaps per step; 0 with
    /// fewer than two markers or a spacing that is not a positive number.
    long InterpolatedTraceCount(double step) const;
    /// Stretching the samples between markers is not done: the destination keeps what it holds.
    void InterpolateTraces(SampleArray& dst, const SampleArray& src, double, double, long, long) const;

    double Step() const { return step_; }
    const std::vector<double>& Positions() const { return positions_; }

private:
    double step_ = 0.0;
    std::vector<double> positions_;
};

}  // namespace Orlo::Corvel4
