#include "database/records/lines/my_dt1_file.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>

#include "utils/core/orlo_error.h"
#include "utils/core/units/measure.h"
#include "utils/core/units/numeric.h"

namespace Orlo {

namespace {

const Enum<UNIT_TYPE> kMetre = UNIT_TYPE::METER;
constexpr double kTolerance = 0x1p-52;
// Trace numbers beyond this are far past any line; clamping them keeps the counting exact.
constexpr double kTraceLimit = 0x1p52;

// z (metres) as topographic data in `unit`.
float Elevation(double metres, Enum<UNIT_TYPE> unit) {
    return static_cast<float>(unit == kMetre ? metres : Convert(metres, kMetre, unit, -1));
}

// The unit the topographic data are written in: the header's position unit when it is a length.
Enum<UNIT_TYPE> ElevationUnit(const SGprParam& header) {
    const Enum<UNIT_TYPE> unit = header.StepSizeUsed.units;
    const double factor = Convert(1.0, kMetre, unit, -1);
    return std::isfinite(factor) && factor > 0.0 ? unit : kMetre;
}

// A position holding the values of another in metres, with its trace.
Position<double> Copy(const IPosition& p) {
    Position<double> c;
    c.Set(p.X(kMetre), p.Y(kMetre), p.Z(kMetre), kMetre);
    c.Trace(p.Trace());
    return c;
}

}  // namespace

void MyDT1File::StuffTopo(SDT1TraceHeader& header, const IPosition& position, Enum<UNIT_TYPE> unit) {
    header.TopoData = Elevation(position.Z(kMetre), unit);
}

void MyDT1File::StuffGPS(SDT1TraceHeader& header, const IPosition& position, bool elevations,
                         Enum<UNIT_TYPE> unit) {
    header.GpsX = position.X(kMetre);
    header.GpsY = position.Y(kMetre);
    header.GpsZ = position.Z(kMetre);
    if (elevations) header.TopoData = Elevation(position.Z(kMetre), unit);
}

void MyDT1File::StuffPosition(SDT1TraceHeader& header, const IPosition& position, EPosType type,
                              bool elevations, Enum<UNIT_TYPE> unit) {
    if (type == POS_TOPO)
        StuffTopo(header, position, unit);
    else
        StuffGPS(header, position, elevations, unit);
}

void MyDT1File::InterpolateAndStuffPosition(CDT1File& file, long first, long end, const IPosition& p1,
                                            const IPosition& p2, EPosType type, bool elevations,
                                            Enum<UNIT_TYPE> unit) {
    const double steps = static_cast<double>(end) - static_cast<double>(first) - 1.0;
    if (!(steps >= 1.0)) return;
    const bool planar = type != POS_TOPO;
    const bool vertical = type == POS_TOPO || elevations;
    const Position<double> a = Copy(p1), b = Copy(p2);
    const long traces = file.TrcCnt();
    // Each header's values come from its own step count (no running sum), so the result of a trace does
    // not depend on where the loop started or how it was divided.
    const long from = std::max(first, 0L);
    const long to = std::min(end - 1, traces);  // one past the last index written
    for (long j = from; j < to; ++j) {
        SDT1TraceHeader* header = file.GetTraceHdrPtr(j);
        if (!header) break;
        const double k = static_cast<double>(j - first);
        Position<double> c = a;
        if (planar) {
            const double t = (k + 1.0) / steps;
            c.X(std::lerp(a.X(kMetre), b.X(kMetre), t), kMetre);
            c.Y(std::lerp(a.Y(kMetre), b.Y(kMetre), t), kMetre);
        }
        if (vertical) c.Z(std::lerp(a.Z(kMetre), b.Z(kMetre), k / steps), kMetre);
        StuffPosition(*header, c, type, elevations, unit);
    }
}

bool MyDT1File::StuffTraceHeaders(const std::string& path, PositionIterator begin, PositionIterator end,
                                  EPosType type, bool elevations, const LinePairFault& fault) {
    // A position without a trace number belongs nowhere on the line.
    auto placed = [](const PositionIterator& it) { return std::isfinite((*it)->Trace()); };
    while (begin != end && !placed(begin)) ++begin;
    if (begin == end) return true;
    try {
        CLinePair pair(path);
        if (!pair.HeaderFound() || !pair.TraceFound()) return false;
        if (pair.LoadHeader() != 0) return false;
        const std::shared_ptr<SGprParam> record = pair.Header().GetGprParam();
        if (!record || record->NumTraces == 0) return false;
        // A trace file longer than its header would lose its tail in the rewrite.
        if (pair.LoadTraces() != 0 || !pair.LoadWarning().empty()) return false;
        CDT1File& file = pair.Traces();
        const long traces = file.TrcCnt();
        if (traces != static_cast<long>(record->NumTraces)) return false;
        const Enum<UNIT_TYPE> unit = ElevationUnit(*record);

        auto header = [&file](long index) { return file.GetTraceHdrPtr(index); };
        auto topoMetres = [&](long index) {
            const SDT1TraceHeader* h = header(index);
            const double value = h ? static_cast<double>(h->TopoData) : 0.0;
            return unit == kMetre ? value : Convert(value, unit, kMetre, -1);
        };

        // Leading traces take the first position.
        Position<double> current = Copy(**begin);
        long i = 1;
        if (current.Trace() > 1.0) {
            const double last = std::ceil(std::min(current.Trace(), kTraceLimit));
            i = static_cast<long>(last);
            for (long k = 1; k < std::min(i, traces + 1); ++k)
                StuffPosition(*header(k - 1), current, type, elevations, unit);
        }

        double minimum = current.Z(kMetre), maximum = minimum;
        for (PositionIterator it = begin; it != end; ++it) {
            const IPosition& p = **it;
            if (!placed(it)) continue;
            const double z = p.Z(kMetre);
            const long t = static_cast<long>(std::clamp(Round(p.Trace(), 0), -kTraceLimit, kTraceLimit));
            if (t < 0) {
                if (i < 0) minimum = maximum = z;
            } else {
                if (i >= traces) break;
                if (i < t) InterpolateAndStuffPosition(file, i - 1, t, current, p, type, elevations, unit);
                if (DefinitelyLessThan(z, minimum, kTolerance)) {
                    minimum = t > traces ? topoMetres(traces - 1) : z;
                    if (i < 0) maximum = topoMetres(0);
                } else if (DefinitelyGreaterThan(z, maximum, kTolerance)) {
                    if (i < 0) minimum = topoMetres(0);
                    maximum = t > traces ? topoMetres(traces - 1) : z;
                }
            }
            current = Copy(p);
            i = t;
        }

        // Trailing traces take the last position.
        for (long k = std::max(i, 1L); k <= traces; ++k)
            StuffPosition(*header(k - 1), current, type, elevations, unit);

        if (type == POS_GPS) pair.Header().SetGpsType(GPS_LATLONG);
        if (elevations && std::fabs(maximum) > DBL_MIN) pair.Header().SetElevation(minimum, maximum, kMetre);

        const ClvrDataPtr& buffer = file.GetCDP();
        const int64_t bytes = int64_t(traces) * (128 + 2 * int64_t(record->PtsPerTrace));
        if (!buffer.block || !buffer.block->memory || bytes > int64_t(buffer.block->size)) return false;
        CLinePairWriter writer(pair.HeaderPath(), pair.TracePath(), fault);
        if (!writer.Open() || !writer.WriteTraces(buffer.block->memory, static_cast<std::size_t>(bytes)))
            return false;
        if (writer.Commit(pair.Header().SaveBytes()) != CLinePairWriter::OK) return false;
        pair.Header().Saved(pair.HeaderPath().string());
        return true;
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception&) {
        // Whatever failed underneath, nothing was replaced.
        return false;
    }
}

bool MyDT1File::TraceFromPosition(const SGprParam& header, double distance, IPosition& position) {
    const double traces = header.NumTraces > 0 ? static_cast<double>(header.NumTraces) - 1.0 : 0.0;
    double low = header.StartPosition.value;
    double high = low + header.StepSizeUsed.value * traces;
    if (DefinitelyGreaterThan(low, high)) std::swap(low, high);
    if (!(high - low > 0.0)) {
        // A line without extent maps every distance onto its first trace instead of dividing by zero.
        position.Trace(1.0);
        return false;
    }
    position.Trace(traces * (distance - low) / (high - low) + 1.0);
    return true;
}

}  // namespace Orlo
