#pragma once
// The gain engine of the gains that depend only on a sample's time: one factor per sample applied to every
// trace.

#include <vector>

#include "processing/framework/corvel_process.h"

namespace Orlo::Corvel4 {

/// A gain curve, one factor per sample of the extent, applied to every trace.
class CGain {
public:
    CGain() = default;
    CGain(const CGain&) = default;
    CGain& operator=(const CGain&) = default;
    virtual ~CGain() = default;

    double Gain() const { return gain_; }
    /// Stores the factor that lengthens a curve that is too short, and empties the curve.
    void Gain(double gain);
    /// dst = src x curve over the destination's extent, the curve lengthened with the gain (rounded to
    /// single precision) when it is short. Traces run in parallel; every sample is written. Returns 2.
    EResult Run(IGprLineData& dst, const IGprLineData& src, IStats* stats, void* auxData, unsigned auxSize);

    const std::vector<double>& Curve() const { return curve_; }

protected:
    std::vector<double> curve_;
    double gain_ = 100.0;
};

}  // namespace Orlo::Corvel4
