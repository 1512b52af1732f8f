// Sample, time and depth conversions of a line view, and the re-expression of stored settings when the
// display unit or the velocity changes.

#include "apps/line_viewer/settings/view_conversions.h"

#include <cfloat>
#include <cmath>

#include "apps/line_viewer/settings/display_source.h"
#include "utils/core/units/numeric.h"
#include "utils/gpr/gpr_desati.h"

namespace Trevan {

namespace DeSaTi = Orlo::GPRDeSaTi;
using Orlo::CMeasure;
using Orlo::UNIT_TYPE;

// The no-depth marker is itself a finite double, so the finiteness test alone would let it
// through.
bool IsUsableCoordinate(double value) {
    return std::isfinite(value) && value != kNoDepth;
}

// With topography the ground-zero sample comes from the view settings even when the line has no
// header, and the separation keeps its default of 0. Without a header the interval stays 0, so a
// later division by it yields infinity or NaN.
CViewConversions::SReference CViewConversions::Reference(bool topo) const {
    SReference r;
    const SHDHeader* header = source_.GetSourceLineHDHeader();
    if (header) r.interval = header->sampleInterval;
    if (topo) {
        r.timeZero = params_.processing.groundZeroSample;
    } else if (header) {
        r.timeZero = header->timeZeroPoint;
        r.separation = header->antennaSeparation.Meters();
    }
    return r;
}

double CViewConversions::VelocityOrCurrent(double velocity) const {
    // Only an exact zero passes the relative test: any real velocity, however small, is kept.
    return Orlo::ApproximatelyEqual(velocity, 0, DBL_EPSILON) ? VelocityInMeters() : velocity;
}

double CViewConversions::VelocityInMeters() const {
    return params_.settings.currentVelocity.Meters();
}

double CViewConversions::SampleIdx2Time(double index, bool topo) const {
    const SReference r = Reference(topo);
    return (index + 1 - r.timeZero) * r.interval;
}

// Inverse of SampleIdx2Time for the same reference: 5 ns at 0.5 ns per sample with time zero 11 is
// 10 + 10 = index 20.
double CViewConversions::Time2SampleIdx(double time) const {
    const SReference r = Reference(params_.processing.applyTopo);
    return time / r.interval + (r.timeZero - 1);
}

double CViewConversions::Depth2SampleIdx(double depth, double velocity, bool topo) const {
    const SReference r = Reference(topo);
    return DeSaTi::Depth2SampleIdx(depth, VelocityOrCurrent(velocity), r.separation, r.interval, r.timeZero);
}

double CViewConversions::Depth2Time(double depth, double velocity, bool topo) const {
    const SReference r = Reference(topo);
    // The index has to be turned into a time with the same topography flag that produced it, or
    // the two time zeros would not match.
    return (Depth2SampleIdx(depth, velocity, topo) + 1 - r.timeZero) * r.interval;
}

double CViewConversions::Time2Depth(double time, double velocity, bool zeroIfNoDepth, bool topo) const {
    const double index = Time2SampleIdx(time);
    const SReference r = Reference(topo);
    const double depth =
        DeSaTi::SampleIdx2Depth(index, VelocityOrCurrent(velocity), r.separation, r.interval, r.timeZero);
    return zeroIfNoDepth && depth == kNoDepth ? 0 : depth;
}

double CViewConversions::SampleIdx2Depth(double index, double velocity, bool /*zeroIfNoDepth*/,
                                         bool topo) const {
    // The marker is passed on: the read-outs that call this show "no depth" rather than a false 0.
    const SReference r = Reference(topo);
    // 0.1234 m/ns is used as 0.123 here, whereas Time2Depth keeps the further digits, so the two
    // can give slightly different depths for one point.
    const double v = Orlo::Round(VelocityOrCurrent(velocity), 3);
    return DeSaTi::SampleIdx2Depth(index, v, r.separation, r.interval, r.timeZero);
}

Orlo::SMeasure CViewConversions::ConvertDepthForVelocity(const Orlo::SMeasure& bottom,
                                                         Orlo::SMeasure newVelocity) const {
    // Time2SampleIdx, called inside Time2Depth, reads the settings' flag on its own; passing that
    // same flag keeps both legs on one reference. With topography, 2 m at 0.1 m/ns is 40 ns
    // two-way, which becomes 1.6 m at 0.08 m/ns.
    const bool topo = params_.processing.applyTopo;
    const double time = Depth2Time(bottom.Meters(), VelocityInMeters(), topo);
    // A new velocity of 0 would be taken as the current one here.
    const double depth = Time2Depth(time, newVelocity(UNIT_TYPE::METER), true, topo);
    return Orlo::SMeasure(CMeasure::ConvertTo(depth, UNIT_TYPE::METER, bottom.units), bottom.units);
}

void CViewConversions::ConvertFields(CViewParam* params, Orlo::Enum<UNIT_TYPE> unit,
                                     const IDisplaySource* source) {
    if (!params) return;
    SViewParamSettings& s = params->settings;
    s.unitOfMeasure = unit;
    s.depthRange = CMeasure::ConvertTo(s.depthRange, unit);
    s.currentVelocity = CMeasure::ConvertTo(s.currentVelocity, unit);
    s.elevationRange = CMeasure::ConvertTo(s.elevationRange, unit);
    s.datumStart = CMeasure::ConvertTo(s.datumStart, unit);
    for (int axis = 0; axis < kAxisCount; ++axis) {
        // The time axis counts nanoseconds whatever the display unit.
        if (axis == kAxisTime) continue;
        // The increment is converted before the title is built, because BuildAxisTitles takes the
        // unit it prints from this field.
        s.inc[axis] = CMeasure::ConvertTo(s.inc[axis], unit);
        if (s.defaultTitle) CViewParam::BuildAxisTitles(axis, source, *params);
    }
}

}  // namespace Trevan
