#pragma once
// The one place a line view turns a vertical quantity from one form into another: fractional sample
// index, two-way time (ns) and depth (m) for a velocity. Every read-out, scale, zoom limit and tool of the
// view asks here, so that they all agree. Times count from time zero (the direct air wave); the antenna
// separation enters only the depths. With topography the reference is the ground-zero sample and the
// separation is taken as 0.
//
// A zero interval or a zero velocity gives infinities or NaN as they come: callers that turn a result into
// a pixel or an index check it first (see IsUsableCoordinate).

#include "apps/line_viewer/settings/view_param.h"
#include "utils/core/units/measure.h"

namespace Trevan {

class IDisplaySource;

/// Depth answered when the geometry has no solution (the most negative double).
inline constexpr double kNoDepth = -1.7976931348623157e308;

/// True for a finite value that is not the no-depth marker: one that can become a pixel or an index.
bool IsUsableCoordinate(double value);

class CViewConversions {
public:
    /// Both are borrowed and read at every call; either may change between calls.
    CViewConversions(const CViewParam& params, const IDisplaySource& source)
        : params_(params), source_(source) {}

    double SampleIdx2Time(double index, bool topo) const;
    /// The reference follows the settings' own topography flag.
    double Time2SampleIdx(double time) const;
    /// A velocity of exactly 0 (m/ns) means the current velocity.
    double Depth2SampleIdx(double depth, double velocity, bool topo) const;
    double Depth2Time(double depth, double velocity, bool topo) const;
    /// With `zeroIfNoDepth` the no-depth marker comes back as 0.
    double Time2Depth(double time, double velocity, bool zeroIfNoDepth, bool topo) const;
    /// The velocity is rounded to 3 decimals first; the no-depth marker comes back unchanged whatever
    /// `zeroIfNoDepth` says.
    double SampleIdx2Depth(double index, double velocity, bool zeroIfNoDepth, bool topo) const;
    /// The current velocity in m/ns.
    double VelocityInMeters() const;

    /// The window bottom that stays on the same two-way time once `newVelocity` becomes current (the old
    /// one still is), in the bottom's own unit.
    Orlo::SMeasure ConvertDepthForVelocity(const Orlo::SMeasure& bottom, Orlo::SMeasure newVelocity) const;

    /// Re-expresses the record's lengths in `unit`: the unit of measure, the depth range, the velocity,
    /// the datum values and the Position and Depth tick increments (the time increment is left alone);
    /// default axis titles are rebuilt so that they name the new unit.
    static void ConvertFields(CViewParam* params, Orlo::Enum<Orlo::UNIT_TYPE> unit,
                              const IDisplaySource* source);

private:
    struct SReference {
        double timeZero = 0;
        double separation = 0;
        double interval = 0;
    };
    SReference Reference(bool topo) const;
    double VelocityOrCurrent(double velocity) const;

    const CViewParam& params_;
    const IDisplaySource& source_;
};

}  // namespace Trevan
