// The slicer: depth or time slices of a set of lines as CSV tables.
#include "processing/analysis/slicer.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>
#include <vector>

#include "utils/core/geometry/position.h"
#include "utils/core/orlo_error.h"
#include "utils/core/units/number_text.h"
#include "utils/core/units/numeric.h"
#include "utils/gpr/gpr_desati.h"
#include "utils/gpr/gpr_processing_param.h"
#include "utils/gps/cgps.h"
#include "utils/gps/interpolation.h"
#include "utils/gps/position_set.h"

namespace fs = std::filesystem;

namespace Orlo {

namespace {

constexpr int kEllipsoid = 23;  // WGS-84

/// The processing parameters of a line; all zero for a line without a header.
SGprProcessingParam TimingOf(const IGprLineData& line) {
    // A header that cannot be read becomes a sample interval of 0, so the divisions in SliceMean
    // come out infinite or NaN and the line is left out of the slices instead of ending the
    // export.
    try {
        return line.GprProcessingParam();
    } catch (const CError&) {
        return {};
    }
}

/// `name` as a file directly inside `folder`; empty when the name is not one plain file name.
fs::path FileInside(const fs::path& folder, const std::string& name) {
    // The slice title includes the text of a unit. A path separator in it would lead to another
    // folder, so such a name gives an empty path and ExportSlices stops with EXPORT_FAILED.
    const fs::path file(name);
    if (name.empty() || name == "." || name == ".." || file.has_parent_path() || file.is_absolute())
        return {};
    return folder / file;
}

/// "%.3f" in the C locale.
std::string Fixed3(double value) {
    return Orlo::NumberText::Fixed(value, 3);
}

// Cuts the fraction: 12.7 becomes 12. Converting a negative, NaN or too large double to an
// unsigned integer is undefined, so these give 0; the bound lies just under 2^64.
std::uint64_t WholeProgress(double value) {
    return value > 0 && value < 1.8e19 ? static_cast<std::uint64_t>(value) : 0;
}

/// The last set of that exact type, or null.
/// The positions of the line's last set of one type. They are copied while the walk is on the set: the
/// walk's sets live only as long as it stays on them, their positions as long as someone holds them.
struct SSetPositions {
    std::vector<std::shared_ptr<IPosition>> path, utm;
};
SSetPositions SetOfType(const IGprLineData& line, const std::string& type) {
    SSetPositions found;
    for (auto it = line.PositionSetBegin(); it != line.PositionSetEnd(); ++it) {
        if (it->Type() != type) continue;
        // assign replaces what an earlier set of the same type left, so the last match wins, even
        // when it holds no positions.
        found.path.assign(it->path_begin(), it->path_end());
        found.utm.assign(it->utm_begin(), it->utm_end());
    }
    return found;
}

}  // namespace

Slicer::Slicer(const std::shared_ptr<IMessenger>& messenger) : messenger_(messenger.get()) {
    // The reference frequency is still 1 here, so both start at 25 m, or 500 ns at the default
    // velocity of 0.1 m/ns. Until a setter is called, the getters bring them down to GetMax once
    // the lines' largest time is below that.
    thickness_ = depth_ = ThinnestSlice();
}

int Slicer::Add(const LinePtr& line, const int& key) {
    if (line) {
        const SGprProcessingParam timing = TimingOf(*line);
        // Time of the last sample after time zero: last index 511, time zero 11 and 0.2 ns per
        // sample give 100 ns.
        const double t = (double(line->SampleIdxLast()) - timing.TimeZeroIdx) * timing.SampleDeltaT_ns;
        maxTime_ = std::max(maxTime_, t);
        // The reference starts at 1, so an added line without a header, whose frequency reads 0,
        // leaves it alone.
        if (timing.Freq_MHz > referenceFrequency_) referenceFrequency_ = timing.Freq_MHz;
    }
    return CrudManager::Add(line, key);
}

bool Slicer::Update(const LinePtr& line, const int& key) {
    if (line) {
        const double frequency = TimingOf(*line).Freq_MHz;
        if (frequency < referenceFrequency_) referenceFrequency_ = frequency;
    }
    return CrudManager::Update(line, key);
}

double Slicer::GetMax() const {
    // The time covers the way down and back, hence the half: 100 ns at 0.1 m/ns is a depth of 5 m.
    return CMeasure::IsDistanceUnit(unit_) ? maxTime_ * velocity_ * 0.5 : maxTime_;
}

double Slicer::GetThickness() const {
    // SetThickness stores its value unchecked. The limits are applied at each read because they
    // move with the added lines, the velocity and the unit.
    const double thinnest = ThinnestSlice();
    if (thickness_ < thinnest) return thinnest;
    if (thickness_ > GetMax()) return GetMax();
    return thickness_;
}

double Slicer::GetDepth() const {
    return GetMax() < depth_ ? GetMax() : depth_;
}

double Slicer::ThinnestSlice() const {
    // The conversion to the distance unit has to come before the division, since velocity_ is held
    // in that unit per ns. At 500 MHz the quarter wavelength is 0.05 m, which at 0.1 m/ns is 1 ns.
    double thinnest = CMeasure::ConvertTo(25.0 / referenceFrequency_, UNIT_TYPE::METER, distanceUnit_);
    if (unit_ == UNIT_TYPE::NANOSECOND) thinnest /= velocity_ * 0.5;
    return thinnest;
}

int Slicer::NumSlices(double thickness, double overlap, double depth) {
    // What remains below the first slice. The negated test also sends NaN to the single-slice
    // result.
    const double d = depth - thickness;
    if (!(d > 0)) return 1;
    // Each further slice moves down by the part that does not overlap. Depth 10, thickness 2 and
    // overlap 0.5 leave 8 to cover in steps of 1: 7.92 rounds up to 8, plus the first slice makes
    // 9. The factor 0.99 keeps a sliver from adding a slice: a remainder of 8.05 gives 7.97 and
    // still 9 slices.
    return static_cast<int>(std::ceil(d / (thickness * (1 - overlap)) * 0.99)) + 1;
}

int Slicer::NumSlices() const {
    return NumSlices(GetThickness(), overlap_, GetDepth());
}

void Slicer::SetUnit(Enum<UNIT_TYPE> unit) {
    // Needed for correctness: a repeated call with the same unit would scale depth and thickness a
    // second time.
    if (unit == unit_) return;
    unit_ = unit;
    // At 0.1 m/ns the factor to metres is 0.05, so 20 ns becomes 1 m, and the factor back is 20.
    // The result depends on the velocity held at this moment; a later SetVelocity does not convert
    // the values again.
    const double f = unit != UNIT_TYPE::NANOSECOND ? NsToDistance() : DistanceToNs();
    depth_ *= f;
    thickness_ *= f;
}

void Slicer::SetDistanceUnit(Enum<UNIT_TYPE> unit) {
    const Enum<UNIT_TYPE> before = distanceUnit_;
    if (unit == before) return;
    distanceUnit_ = unit;
    // Thickness and depth are in the old distance unit when the slicer works in distances; the largest
    // time stays a time.
    if (unit_ != UNIT_TYPE::NANOSECOND) {
        thickness_ = CMeasure::ConvertTo(thickness_, before, unit);
        depth_ = CMeasure::ConvertTo(depth_, before, unit);
    }
    // The velocity is per distance unit and has to follow it. A velocity of 0.1 going to feet
    // takes the round figure 0.328 instead of the converted 0.32808.
    if (std::fabs(velocity_ - 0.1) <= DBL_EPSILON && unit == UNIT_TYPE::FOOT)
        velocity_ = 0.328;
    else
        velocity_ = CMeasure::ConvertTo(velocity_, before, unit);
}

bool Slicer::UTMZone(const IGprLineData& line, int& zone, char& letter) {
    // Zone 0 means not found yet. The search goes on to the next GPS set when a first position
    // gives no zone, and ExportSlices goes on to the next line with the same variables.
    for (auto it = line.PositionSetBegin(); zone == 0 && it != line.PositionSetEnd(); ++it) {
        if (it->Type() != "GPS" || it->path_begin() == it->path_end()) continue;
        const CGps first(**it->path_begin(), GPS_FORMAT_DD);
        zone = first.ZoneNumber(kEllipsoid);
        letter = first.ZoneLetter(kEllipsoid);
        if (zone != 0) return true;
    }
    return false;
}

void Slicer::ConvertParams(const IGprLineData& line, double depth, double& thicknessTime,
                           double& depthTime) const {
    // In time mode the two outputs are left untouched, so the caller has to fill them beforehand.
    if (unit_ == UNIT_TYPE::NANOSECOND) return;
    const SGprProcessingParam timing = TimingOf(line);
    const double v = CMeasure::ConvertTo(velocity_, distanceUnit_, UNIT_TYPE::METER);
    // Turns a depth into ns after time zero by way of a sample index, the scale on which SliceMean
    // takes its window. Separation, interval and time zero come from the line, so the same depth
    // can give different times on two lines.
    const auto time = [&](double d) {
        const double metres = CMeasure::ConvertTo(d, unit_, UNIT_TYPE::METER);
        return (GPRDeSaTi::Depth2SampleIdx(metres, v, timing.AntennaSeparation_m, timing.SampleDeltaT_ns,
                                           timing.TimeZeroIdx + 1) -
                timing.TimeZeroIdx) *
               timing.SampleDeltaT_ns;
    };
    // The thickness is converted as a depth counted from the surface, not as the difference
    // between two times, so the window on a line has the same length for every slice.
    thicknessTime = time(GetThickness());
    depthTime = time(depth);
}

int Slicer::SliceMean(const IGprLineData& line, double top, double bottom, std::vector<double>& means) {
    if (DefinitelyGreaterThan(top, bottom)) return 0;
    const SGprProcessingParam timing = TimingOf(line);
    // Turns the times into fractional sample indices: 2 ns at 0.2 ns per sample with time zero at
    // 10 is index 20.
    double s = top / timing.SampleDeltaT_ns + timing.TimeZeroIdx;
    double e = bottom / timing.SampleDeltaT_ns + timing.TimeZeroIdx;
    const double first = double(line.SampleIdxBegin()), end = double(line.SampleIdxLast()) + 1;
    // Has to come before the casts to integers below: a sample interval of 0 shows up here as
    // infinity or NaN.
    if (!std::isfinite(s) || !std::isfinite(e) || end <= first) return 0;
    // The samples are the half-open range from first to end, so a window that starts exactly at
    // end already misses them.
    if (s >= end || e < first) return 0;
    bool clipped = false;
    if (s < first) {
        s = first;
        clipped = true;
    }
    if (e > end) {
        e = end;
        clipped = true;
    }
    // A window of almost no length is cut to whole indices so that it reads the sample it lies in:
    // 20.6 to 20.6 becomes 20 and reads sample 20, where rounding would have picked 21.
    if (ApproximatelyEqual(s, e)) {
        s = std::trunc(s);
        e = std::trunc(e);
    }
    // At least one sample, and never past the last one.
    const long long i0 =
        std::min(static_cast<long long>(std::floor(s + 0.5)), static_cast<long long>(end) - 1);
    // i1 is excluded: a window from 20.0 to 30.0 averages samples 20 to 29, and the next one
    // starts at 30 without sharing any. i0 is at most end - 1, so the lower limit of the clamp
    // cannot pass the upper one, and the divisor below is at least 1.
    const long long i1 =
        std::clamp(static_cast<long long>(std::floor(e + 0.5)), i0 + 1, static_cast<long long>(end));
    const auto data = line.data();
    // Sized before the check for data, so the caller gets one zero per trace even when 0 is
    // returned for a line without samples.
    means.assign(static_cast<std::size_t>(std::max(0LL, line.TraceCount())), 0.0);
    if (!data) return 0;
    for (long long t = 0; t < line.TraceCount(); ++t) {
        const float* trace = &(*data)[line.TraceIdxBegin() + t][0];
        double sum = 0;
        for (long long i = i0; i < i1; ++i) sum += trace[i - line.SampleIdxBegin()];
        means[static_cast<std::size_t>(t)] = sum / double(i1 - i0);
    }
    return clipped ? 1 : 2;
}

std::list<SColumnInfo> Slicer::GetHeader(int zone, char letter) const {
    const std::string unit = CMeasure::UnitToString(distanceUnit_);
    // Sixteen characters hold any 32-bit int with its sign, so the result of to_chars is used
    // without an error check. Zone 33 with letter U gives "33U".
    char zoneText[16];
    const std::string z =
        std::string(zoneText, std::to_chars(zoneText, zoneText + sizeof zoneText, zone).ptr) + letter;
    std::list<SColumnInfo> columns;
    // ExportSlices fills its rows by position, in exactly this order. A column added or moved here
    // needs the same change there.
    for (const std::string& name :
         {"X(" + unit + ")", "Y(" + unit + ")", std::string("Longitude"), std::string("Latitude"),
          "GPS-Easting (Z=" + z + ")", "GPS-Northing (Z=" + z + ")", std::string("Amplitude (mV)"),
          "Elevation(" + unit + ")"})
        columns.push_back({name, "double", 0});
    return columns;
}

int Slicer::ExportSlices(const std::string& folderText) {
    const fs::path folder(folderText);
    std::error_code ec;
    // The overload with an error code reports a folder that cannot be read as false instead of
    // throwing.
    if (folderText.empty() || !fs::is_directory(folder, ec)) return EXPORT_FAILED;

    // Thickness, count and step are taken once, already clamped, so that all slices of the run
    // agree with each other.
    const double thickness = GetThickness();
    const int n = NumSlices();
    const double step = (1 - overlap_) * thickness;
    if (messenger_) {
        messenger_->SetTitle("Exporting Slices...");
        messenger_->Start();
    }
    // Once Start has been called, every return goes through here so that the messenger is stopped
    // on failure and cancellation as well.
    const auto finish = [&](int result) {
        if (messenger_) messenger_->Stop();
        return result;
    };
    const std::string unitName = CMeasure::UnitToString(unit_);
    const double limit = std::min(GetMax(), GetDepth());
    const Enum<UNIT_TYPE> metre = UNIT_TYPE::METER;

    double top = 0, bottom = thickness;
    // With thickness 2, overlap 0.5 and depth 10 the tops run 0, 1, 2 up to 8. The test against
    // limit ends the loop early should the count reach deeper than the data.
    for (int k = 1; k <= n && top <= limit; ++k, top += step, bottom += step) {
        char number[16];
        const std::string title = "Slice " +
                                  std::string(number, std::to_chars(number, number + sizeof number, k).ptr) +
                                  " - [" + Fixed3(top) + " to " + Fixed3(bottom) + " " + unitName + "]";
        if (messenger_) {
            messenger_->SetLine(1, title + "...");
            messenger_->SetProgress(WholeProgress(top + step), WholeProgress(limit));
        }

        int zone = 0;
        char letter = '0';
        // Keys are expected to run 1, 2, 3 without gaps: the first missing key ends the walk, here
        // and in the row loop below. A key that holds a null line is only skipped.
        for (int key = 1;; ++key) {
            const auto line = Fetch(key);
            if (!line) break;
            if (*line && UTMZone(**line, zone, letter)) break;
        }

        const fs::path path = FileInside(folder, title + ".csv");
        if (path.empty()) return finish(EXPORT_FAILED);
        const std::list<SColumnInfo> columns = GetHeader(zone, letter);
        std::list<std::string> names;
        for (const auto& c : columns) names.push_back(c.name);
        CSVFileDB table;
        if (table.Create(path.string(), false, columns, names) != 0) {
            table.Close();
            return finish(EXPORT_FAILED);
        }

        // The elevation column needs the top of the slice as a length. In time mode it is worked
        // out once per slice, with the antenna separation of the line under key 1, so all rows of
        // a file subtract the same depth.
        double sliceDepth = top;
        if (!CMeasure::IsDistanceUnit(unit_)) {
            const auto firstLine = Fetch(1);
            const double separation = firstLine && *firstLine ? TimingOf(**firstLine).AntennaSeparation_m : 0;
            const double v = CMeasure::ConvertTo(velocity_, distanceUnit_, metre);
            sliceDepth =
                CMeasure::ConvertTo(GPRDeSaTi::FlightTime2Depth(top, v, separation), metre, distanceUnit_);
        }

        bool cancelled = false, failed = false;
        for (int key = 1; !cancelled && !failed; ++key) {
            const auto fetched = Fetch(key);
            if (!fetched) break;
            if (!*fetched) continue;
            const IGprLineData& line = **fetched;
            double windowTop = top, windowLength = thickness;
            // Converted anew for each line, because the header values that enter the conversion
            // belong to the line.
            if (unit_ != UNIT_TYPE::NANOSECOND) ConvertParams(line, top, windowLength, windowTop);
            std::vector<double> means;
            // A line whose samples the window misses adds no rows to this slice; a window that was
            // only cut still counts.
            if (SliceMean(line, windowTop, windowTop + windowLength, means) == 0) continue;

            // These copies are declared before the interpolators that are built on their
            // iterators, so they are destroyed after them. GPS is read from its UTM positions, the
            // other two from their path positions.
            const SSetPositions gpsSet = SetOfType(line, "GPS");
            const SSetPositions pathSet = SetOfType(line, "2PT");
            const SSetPositions topoSet = SetOfType(line, "TOPO");
            std::optional<Interpolator> path, gps, topo;
            const bool gpsPositions = !gpsSet.utm.empty();
            const bool pathPositions = !pathSet.path.empty();
            const bool topoPositions = !topoSet.path.empty();
            if (pathPositions)
                path.emplace(PositionIterator(pathSet.path.cbegin()), PositionIterator(pathSet.path.cend()));
            if (gpsPositions)
                gps.emplace(PositionIterator(gpsSet.utm.cbegin()), PositionIterator(gpsSet.utm.cend()));
            if (topoPositions)
                topo.emplace(PositionIterator(topoSet.path.cbegin()), PositionIterator(topoSet.path.cend()));

            const std::any na = std::string("N/A");
            for (long long i = line.TraceIdxBegin(); i <= line.TraceIdxLast(); ++i) {
                if (messenger_ && messenger_->UserCancelled()) {
                    cancelled = true;
                    break;
                }
                // The interpolators are asked for the index plus one: trace index 0 is looked up
                // as 1.
                const double trace = double(i) + 1;
                CsvRow row;
                Position<double> local;
                if (pathPositions) {
                    path->PositionAlongLine(trace, local);
                    row.emplace_back(local.X(distanceUnit_));
                    row.emplace_back(local.Y(distanceUnit_));
                } else {
                    // Missing values are written as "N/A" cells, never left out, since a shorter
                    // row would shift the columns after it.
                    row.insert(row.end(), 2, na);
                }
                Position<double> fix;
                // Stays NaN unless the GPS position converts, which later keeps its height out of
                // the elevation.
                double fixZ = std::nan("");
                bool fixed = false;
                if (gpsPositions) {
                    gps->PositionAlongLine(trace, fix);
                    CGps utm(fix, GPS_FORMAT_UTM);
                    utm.SetInternalFormat(GPS_FORMAT_UTM);
                    // A UTM position is ambiguous without its zone, so the zone found for the
                    // whole slice is set before latitude and longitude are asked for.
                    utm.Zone(letter, zone);
                    const double latitude = utm.Lattitude(kEllipsoid);
                    if (!std::isnan(latitude)) {
                        fixed = true;
                        row.emplace_back(utm.Longtitude(kEllipsoid));
                        row.emplace_back(latitude);
                        row.emplace_back(utm.Easting(kEllipsoid));
                        row.emplace_back(utm.Northing(kEllipsoid));
                        fixZ = fix.Z(distanceUnit_);
                    }
                }
                // Longitude, latitude, easting and northing are written together or not at all,
                // which keeps the row at eight cells.
                if (!fixed) row.insert(row.end(), 4, na);
                // means counts from 0 while traces count from TraceIdxBegin, hence the offset.
                row.emplace_back(means[static_cast<std::size_t>(i - line.TraceIdxBegin())]);
                // Topography takes precedence over the GPS height. Ground at 102.0 with a slice
                // 1.5 deep gives an elevation of 100.5.
                if (topoPositions) {
                    Position<double> ground;
                    topo->PositionAlongLine(trace, ground);
                    row.emplace_back(ground.Z(distanceUnit_) - sliceDepth);
                } else if (gpsPositions && !std::isnan(fixZ)) {
                    row.emplace_back(fixZ - sliceDepth);
                } else {
                    row.push_back(na);
                }
                if (table.AppendRow(row) != 0) {
                    failed = true;
                    break;
                }
            }
        }
        // A cancelled slice keeps the rows written so far.
        if (table.Close() != 0 || failed) return finish(EXPORT_FAILED);
        // Tested after Close, so the cancelled slice's table has been closed by then, and a failed
        // close outranks the cancellation.
        if (cancelled) return finish(EXPORT_CANCELLED);
    }
    return finish(EXPORT_DONE);
}

}  // namespace Orlo
