// The displayed limits of a line in time, depth and elevation, derived from the limit modes, the user's
// values and the line's header; the samples a trace needs with topography; the generated axis titles.

#include <charconv>
#include <cmath>

#include "apps/line_viewer/settings/display_source.h"
#include "apps/line_viewer/settings/view_param.h"
#include "legacy_chain/process_toolbox.h"
#include "utils/core/units/numeric.h"
#include "utils/gpr/gpr_desati.h"

namespace Trevan {

namespace {

using Orlo::CMeasure;
using Orlo::UNIT_TYPE;
namespace DeSaTi = Orlo::GPRDeSaTi;

/// What the four conversions need: time-zero point, separation (m), interval (ns), velocity (m/ns).
struct SConversion {
    double t0 = 0;
    double a = 0;
    double dt = 0;
    double v = 0;

    // With topography, time counts from the ground-zero sample and the separation drops out; the
    // interval comes from the header in both cases. Lengths are brought to metres here, so the
    // conversions below need no unit handling.
    SConversion(bool applyTopo, int32_t groundZero, const Orlo::SMeasure& velocity, const SHDHeader& header)
        : t0(applyTopo ? groundZero : header.timeZeroPoint),
          a(applyTopo ? 0 : header.antennaSeparation.Meters()),
          dt(header.sampleInterval),
          v(velocity.Meters()) {}
    SConversion(const CViewParam& p, const SHDHeader& header)
        : SConversion(p.processing.applyTopo, p.processing.groundZeroSample, p.settings.currentVelocity,
                      header) {}

    double SampleToTime(double i) const { return (i + 1 - t0) * dt; }
    // The rounding to 3 decimals applies to this conversion alone: at 0.1234 m/ns it works with
    // 0.123, TimeToDepth with 0.1234. A limit set by sample and one set by time can therefore
    // differ slightly in depth.
    double SampleToDepth(double i) const { return DeSaTi::SampleIdx2Depth(i, Orlo::Round(v, 3), a, dt, t0); }
    // t0 - 1 + t / dt undoes SampleToTime: for t0 = 11 and dt = 0.5, 5 ns is index 20.
    double TimeToDepth(double t) const { return DeSaTi::SampleIdx2Depth(t0 - 1 + t / dt, v, a, dt, t0); }
    double DepthToTime(double d) const { return (DeSaTi::Depth2SampleIdx(d, v, a, dt, t0) + 1 - t0) * dt; }
};

// The largest double has 309 digits before the point, so with a sign and a few decimals it fits
// the 512 characters. to_chars ignores the locale, which keeps the decimal mark a point.
std::string Fixed(double value, int decimals) {
    char text[512];
    const auto r = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    return r.ec == std::errc() ? std::string(text, r.ptr) : std::string("0");
}

}  // namespace

double SampleToDisplayTime(double sample, const CViewParam& params, const SHDHeader& header) {
    return SConversion(params, header).SampleToTime(sample);
}

double SampleToDisplayDepth(double sample, const CViewParam& params, const SHDHeader& header) {
    return SConversion(params, header).SampleToDepth(sample);
}

double TimeToDisplayDepth(double time, const CViewParam& params, const SHDHeader& header) {
    return SConversion(params, header).TimeToDepth(time);
}

double DepthToDisplayTime(double depth, const CViewParam& params, const SHDHeader& header) {
    return SConversion(params, header).DepthToTime(depth);
}

// Returns true when start mode 2 or 3 asks for a start past the end of the trace; the limits are
// set all the same. The limit modes are read from the source but not written to the target.
bool CViewParam::ComputeLimits(const SHDHeader& header, CViewParam& target, const CViewParam* source) {
    const CViewParam& from = source ? *source : target;
    // The source's modes and values, taken before the target (which may be the source) changes.
    const SViewParamSettings& fs = from.settings;
    const int startLimit = fs.startLimit, endLimit = fs.endLimit;
    const double timeStart = fs.timeRange.x, timeLimit = fs.timeRange.y;
    const Orlo::S2DMeasure depthRange = fs.depthRange, elevationRange = fs.elevationRange;
    const Orlo::SMeasure datumStart = fs.datumStart;
    const auto unit = fs.unitOfMeasure;

    SViewParamSettings& t = target.settings;
    // Every stored length of the target is kept in the display unit from here on.
    t.depthRange = CMeasure::ConvertTo(t.depthRange, unit);
    t.elevationRange = CMeasure::ConvertTo(t.elevationRange, unit);
    t.datumStart = CMeasure::ConvertTo(t.datumStart, unit);
    target.processing.applyTopo = from.processing.applyTopo;

    // The flag and the velocity follow the source, but the ground-zero sample and, below, the
    // sample count are the target's own.
    const SConversion c(from.processing.applyTopo, target.processing.groundZeroSample, fs.currentVelocity,
                        header);
    const auto inUnit = [unit](double metres) { return Orlo::Convert(metres, UNIT_TYPE::METER, unit); };
    const auto inMetres = [unit](double value) { return Orlo::Convert(value, unit, UNIT_TYPE::METER); };
    // A topoSamples of -1 means that no count has been set, and the header's is used. Samples
    // count from 0, so index n lies one past the last.
    const double n = target.processing.applyTopo && target.processing.topoSamples != -1
                         ? target.processing.topoSamples
                         : header.pointsPerTrace;
    // Already in the display unit after the conversion above, so depths in that unit can be
    // subtracted from it to give elevations.
    const double top = t.elevationRange.x;
    const double datum = Orlo::Convert(header.datum, header.stepSize.units, unit);

    bool beyond = false;
    switch (startLimit) {
        case 0:
            t.timeRange.x = 0;
            t.depthRange.x = 0;
            t.datumStart.value = top;
            break;
        case 1:
            // This is (1 - t0) * dt: with time zero 11 and 0.5 ns the trace starts at -5 ns.
            t.timeRange.x = c.SampleToTime(0);
            t.depthRange.x = inUnit(c.SampleToDepth(0));
            t.datumStart.value = top - t.depthRange.x;
            break;
        case 2:
            beyond = c.SampleToTime(n) < timeStart;
            t.timeRange.x = timeStart;
            t.depthRange.x = inUnit(c.TimeToDepth(timeStart));
            // Modes 2 and 3 count the start elevation down from the header's datum, modes 0 and 1
            // from the top of the elevation range.
            t.datumStart.value = datum - t.depthRange.x;
            break;
        case 3:
            beyond = c.SampleToDepth(n) < depthRange.X(UNIT_TYPE::METER);
            t.depthRange.x = depthRange.X(unit);
            t.timeRange.x = c.DepthToTime(depthRange.X(UNIT_TYPE::METER));
            t.datumStart.value = datum - t.depthRange.x;
            break;
        case 4: {
            t.datumStart.value = datumStart(unit);
            // Above the datum the time runs back before time zero.
            const double h = inMetres(datum) - datumStart.Meters();
            // With the datum at 100 m and a start at 102 m, h is -2: the time for 2 m is computed
            // and its sign turned, so DepthToTime is not given a negative depth.
            t.timeRange.x = h < 0 ? -c.DepthToTime(-h) : c.DepthToTime(h);
            // A start above the datum is held at depth 0. With 0.0 as its first argument, std::max
            // also returns 0 when the depth is NaN.
            t.depthRange.x = std::max(0.0, inUnit(c.TimeToDepth(t.timeRange.x)));
            break;
        }
        default:
            break;
    }
    switch (endLimit) {
        case 0:
            // Ends half an interval past the last sample: 512 samples at 0.5 ns with time zero 1
            // put the last at 255.5 ns and the limit at 255.75 ns.
            t.timeRange.y = c.SampleToTime(n) - c.dt / 2;
            t.depthRange.y = inUnit(c.SampleToDepth(n));
            t.elevationRange.y = top - t.depthRange.y;
            break;
        case 1:
            t.timeRange.y = timeLimit;
            t.depthRange.y = inUnit(c.TimeToDepth(timeLimit));
            t.elevationRange.y = top - t.depthRange.y;
            break;
        case 2:
            t.depthRange.y = depthRange.Y(unit);
            t.timeRange.y = c.DepthToTime(depthRange.Y(UNIT_TYPE::METER));
            t.elevationRange.y = top - t.depthRange.y;
            break;
        case 3:
            t.elevationRange.y = elevationRange.Y(unit);
            // A top of 100 m and an end of 95 m ask for the time of 5 m; both are taken in metres
            // because SConversion works in them.
            t.timeRange.y = c.DepthToTime(inMetres(top) - elevationRange.Y(UNIT_TYPE::METER));
            t.depthRange.y = top - t.elevationRange.y;
            break;
        default:
            break;
    }
    return beyond;
}

void CViewParam::ComputeTopoSamples(CViewParam& target, const SHDHeader& header, bool groundZero) {
    const auto position = header.stepSize.units;
    double range = 0;
    const double lowest = header.elevationRange.Y(UNIT_TYPE::METER);
    // -1 marks a value that is not set. The datum is preferred to the first elevation; with
    // neither, range stays 0 and nothing is added for the relief.
    if (header.datum != -1)
        range = Orlo::Convert(header.datum, position, UNIT_TYPE::METER) - lowest;
    else if (header.elevationRange.x != -1 && header.elevationRange.y != -1)
        range = header.elevationRange.X(UNIT_TYPE::METER) - lowest;
    const double v = header.topographyVelocity.value != 0 ? header.topographyVelocity.Meters()
                                                          : target.processing.topoVelocity.Meters();
    const double a = header.antennaSeparation.Meters();
    const double dt = header.sampleInterval;
    const double t0 = header.timeZeroPoint;
    const double points = header.pointsPerTrace;
    // The sample of depth 0, found with the real separation; below it serves as time zero for a
    // separation of 0.
    const double z = DeSaTi::Depth2SampleIdx(0, v, a, dt, t0);
    // The depth of the record's end plus the relief is turned back into samples: 5 m + 2 m at 0.1
    // m/ns is 140 ns, or 280 intervals of 0.5 ns. The + 1 makes a count of an index. The bound of
    // 2e9 keeps the cast to int32_t in range.
    const double samples =
        DeSaTi::Depth2SampleIdx(DeSaTi::SampleIdx2Depth(points, v, a, dt, t0) + range, v, 0, dt, z) + 1;
    // No velocity or interval gives no depth at all: the record itself is then all there is to show.
    target.processing.topoSamples = std::isfinite(samples) && std::fabs(samples) < 2e9
                                        ? static_cast<int32_t>(samples)
                                        : header.pointsPerTrace;
    if (!groundZero) return;
    // The clamps come before the casts because a negative count would wrap to a huge unsigned
    // value.
    target.processing.groundZeroSample = static_cast<int32_t>(CCdpProcessToolbox::GroundZeroSampleIdx(
        static_cast<uint32_t>(std::max(target.processing.topoSamples, 0)),
        static_cast<uint32_t>(std::max(header.pointsPerTrace, 0)), target.processing.topoVelocity.Meters(), a,
        t0, dt));
    // Sample count and ground zero feed the limits when topography is applied, so the limits are
    // recomputed last, from the target's own modes and values.
    ComputeLimits(header, target, nullptr);
}

void CViewParam::BuildAxisTitles(int axis, const IDisplaySource* source, CViewParam& target) {
    const SHDHeader* header = source ? source->GetSourceLineHDHeader() : nullptr;
    // Without a header, or with an axis out of range, the title already stored is kept.
    if (!header || axis < 0 || axis >= kAxisCount) return;
    SViewParamSettings& s = target.settings;
    const auto unit = s.inc[static_cast<std::size_t>(axis)].units;
    const std::string u = CMeasure::UnitToString(unit);
    std::string title;
    if (axis == kAxisPosition) {
        // Velocity analysis is tested first and so wins when both flags are set; its title names
        // the velocity's unit, not the tick increment's.
        if (header->cmpVelocityAnalysis)
            title = "Velocity (" + CMeasure::UnitToString(s.currentVelocity.units) + "/ns)";
        else if (header->cmpSurvey)
            title = "Antenna Separation (" + u + ")";
        else
            title = "Position (" + u + ")";
    } else if (axis == kAxisTime) {
        title = "Time (ns)";
    } else if (header->topographyShifted) {
        // For a line marked as shifted, the header's topography velocity is shown instead of the
        // current one, whatever applyTopo says.
        title = "Elevation(" + u + "), V=" + Fixed(header->topographyVelocity(unit), 3) + " " + u + "/ns";
    } else if (target.processing.applyTopo) {
        title = "Elevation(" + u + "), V=" + Fixed(s.currentVelocity(unit), 3) + " " + u + "/ns";
    } else {
        title = "Depth(" + u + "), V=" + Fixed(s.currentVelocity(unit), 3) + " (" + u + "/ns)";
    }
    if (title.size() > kMaxTitleChars) title.resize(kMaxTitleChars);
    s.title[static_cast<std::size_t>(axis)] = title;
}

}  // namespace Trevan
