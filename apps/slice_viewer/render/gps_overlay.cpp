/*
 * Ties the local coordinates of survey grids to world positions and words the GPS read-out for a
 * point. BuildLineRecords gives the lines their local ends; UpdateTransform then takes rotation
 * and shift from two control points, from a fit of the fixes placed along those lines, or from the
 * stored settings. toLocal_ maps world to local, and matrix_, derived from it in SetLocalToWorld,
 * maps back and serves GetGPSText. SetExtents has to run before UpdateTransform, which reads
 * dataExtent_. The settings record belongs to the GPS data behind gps_, and a fit writes its
 * result back there.
 */
#include "apps/slice_viewer/render/gps_overlay.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "gridfile/blocks/jql_data_block_interface.h"
#include "transform/coordinate_relationship.h"

namespace Orlo::Kordel {

namespace {

constexpr double kDegree = std::numbers::pi / 180.0;

// A unit without a conversion factor gives a rectangle of zeros rather than unscaled numbers.
SRectMeasure InMetres(const SRectMeasure& r) {
    double f = 1.0;
    if (!CMeasure::GetConversionFactor(r.units, UNIT_TYPE::METER, f)) f = 0.0;
    return SRectMeasure(r.left * f, r.top * f, r.right * f, r.bottom * f, UNIT_TYPE::METER);
}

/// The local position of a trace along its line, traces numbered from 1.
S2DPoint AlongLine(const SGpsLine& l, int trace) {
    // Of 101 traces, trace 26 lies at 25/100, a quarter of the way. With a count of one or less
    // the division is skipped and the trace sits at the line's start.
    const double share = l.traceCount > 1 ? double(trace - 1) / double(l.traceCount - 1) : 0.0;
    return {l.localStartX + (l.localEndX - l.localStartX) * share,
            l.localStartY + (l.localEndY - l.localStartY) * share};
}

// LocalOffset and RotationMisfit have to pick their fixes through the same test, or the centre
// would not belong to the points measured against it.
bool UsableFix(const SGpsSample& s) {
    return !s.excluded && s.blocks[2].valid != 0;
}

}  // namespace

CGPSOverlay::CGPSOverlay() : toLocal_(nullptr), matrix_(nullptr) {}

CGPSOverlay::~CGPSOverlay() = default;

// Only the data and display rectangles are converted to metres; plot and readOut are kept as
// given.
void CGPSOverlay::SetExtents(const SRectMeasure& data, const SRectMeasure& display, const RECT& plot,
                             const RECT& readOut) {
    dataExtent_ = InMetres(data);
    displayExtent_ = InMetres(display);
    plot_ = plot;
    readOut_ = readOut;
}

// Rebuilds lines_ from the block's GPR files and copies each line's ends and trace count into the
// GPS data, where AlongLine reads them. Run it before a fit that is to use the current lines.
bool CGPSOverlay::BuildLineRecords(const CJqlDataBlockInterface_V110* block, const SMeasure& resolution) {
    lines_.clear();
    if (!gps_ || !block) return false;
    // The GPS data number a grid's lines as the import lists them: line j of grid g is the j-th line of
    // line set g of every type, in the main order.
    constexpr int kAnyType = -1;
    constexpr int kMainOrder = 2;
    int count = 0;
    for (int g : grids_)
        for (auto& [number, line] : gps_->GetOrAddEntry(g)) {
            count = 0;
            // One geometry gathers all files of a line: the start comes from the first accepted
            // file's first position, the end from the last position of the last one.
            SGpsLineGeometry geometry;
            const int files = block->GetFileCount(number, g, kAnyType, kMainOrder);
            for (int k = 0; k < files; ++k) {
                CJqlDataBlockInterface::SFileInfo info;
                if (block->GetFileInfo(info, k, number, kAnyType, g, kMainOrder) <= 0) continue;
                if (!CJqlDataBlockInterface_V110::IsGPRData(info.extension)) continue;
                // One GPR file with fewer than two positions ends the whole build, and the lines
                // handled so far stay recorded. Past this test a line has at least two positions,
                // so its end is set whenever its start is.
                if (info.positionCount < 2 || !info.positions) return false;
                for (int i = 0; i < info.positionCount; ++i) {
                    const CJqlDataBlockInterface::SPosition& p = info.positions[i];
                    if (info.lineType == 2)
                        geometry.direction = 0;
                    else if (info.lineType == 3)
                        geometry.direction = 1;
                    const S2DMeasure metres =
                        CMeasure::ConvertTo(S2DMeasure(p.m_X, p.m_Y, p.m_Units), UNIT_TYPE::METER);
                    // The bounding box is kept in whole steps of the given resolution, while start
                    // and end stay in metres with their fractions.
                    const POINT whole = ConvertMeasureUnits(metres, resolution);
                    if (count == 0) {
                        geometry.startX = metres.x;
                        geometry.startY = metres.y;
                        geometry.minX = geometry.maxX = whole.x;
                        geometry.minY = geometry.maxY = whole.y;
                    } else {
                        geometry.endX = metres.x;
                        geometry.endY = metres.y;
                        geometry.minX = std::min(geometry.minX, whole.x);
                        geometry.maxX = std::max(geometry.maxX, whole.x);
                        geometry.minY = std::min(geometry.minY, whole.y);
                        geometry.maxY = std::max(geometry.maxY, whole.y);
                    }
                    // The counts the import reads: traces in the last dimension when there is one.
                    geometry.traceCount = info.dim2 > 0 ? info.dim2 : info.dim1;
                    geometry.sampleCount = info.dim2 > 0 ? info.dim1 : info.dim0;
                    geometry.unit = UNIT_TYPE::METER;
                    ++count;
                }
            }
            // A line without an accepted file keeps the ends it had and gets no entry in lines_.
            if (count > 0) {
                line.localStartX = geometry.startX;
                line.localStartY = geometry.startY;
                line.localEndX = geometry.endX;
                line.localEndY = geometry.endY;
                line.traceCount = geometry.traceCount;
                lines_[{g, number}] = geometry;
            }
        }
    return count >= 2;
}

// The pointer leads into lines_, so it must not be kept across BuildLineRecords, which clears
// them. Null means the line has no record.
const SGpsLineGeometry* CGPSOverlay::LineGeometry(int grid, int line) const {
    const auto it = lines_.find({grid, line});
    return it == lines_.end() ? nullptr : &it->second;
}

// The settings record decides when there is one, otherwise the GPS data's local copy. Without GPS
// data the answer is false.
bool CGPSOverlay::StatedZone() const {
    const SLocalWorldSettings* r = gps_ ? gps_->GetLocalWorldSettings() : nullptr;
    return r ? r->coordinateKind >= 2 : gps_ && gps_->LocalCopy().coordinateKind >= 2;
}

// Mean local place of the usable fixes. gps_ is not tested here, so callers have to do that first.
S2DPoint CGPSOverlay::LocalOffset() const {
    double sx = 0, sy = 0;
    long n = 0;
    for (int g : grids_)
        for (const auto& [number, line] : gps_->GetOrAddEntry(g))
            for (const SGpsSample& s : line.samples) {
                if (!UsableFix(s)) continue;
                const S2DPoint p = AlongLine(line, s.trace);
                sx += p.x;
                sy += p.y;
                ++n;
            }
    return n ? S2DPoint(sx / double(n), sy / double(n)) : S2DPoint();
}

// Sum of squared distances between the turned fixes and their places along the lines, for an angle
// in degrees. Both sides are centred first, the fixes on the GPS data's mean and the places on
// LocalOffset, so that only the angle is left to judge.
double CGPSOverlay::RotationMisfit(double angle) const {
    if (!gps_) return 0.0;
    const Transform::CTransformMatrix2D m(-gps_->MeanX(), -gps_->MeanY(), angle * kDegree, 1, 1);
    const S2DPoint offset = LocalOffset();
    double sum = 0;
    for (int g : grids_)
        for (const auto& [number, line] : gps_->GetOrAddEntry(g))
            for (const SGpsSample& s : line.samples) {
                if (!UsableFix(s)) continue;
                const S2DPoint local = AlongLine(line, s.trace);
                const S2DPoint w = m * S2DPoint(s.blocks[2].x, s.blocks[2].y);
                const double dx = w.x - (local.x - offset.x);
                const double dy = w.y - (local.y - offset.y);
                sum += dx * dx + dy * dy;
            }
    return sum;
}

// Tries angles from `from` up to but not including `to`, then repeats around the best one with a
// fifth of the step. Starting at 15 degrees the steps are 15, 3, 0.6, 0.12 and 0.024, where it
// stops. Reaching 1.2 steps to either side takes in both neighbours of the best angle. The result
// is not brought into 0 to 360: a best angle of 0 is refined from -18 to 18.
double CGPSOverlay::SearchRotation(double from, double to, double step) const {
    double best = from;
    double least = 0;
    bool first = true;
    // Counting the steps keeps the angles free of summed rounding.
    for (int i = 0;; ++i) {
        const double a = from + step * i;
        if (a >= to) break;
        const double misfit = RotationMisfit(a);
        if (first || misfit < least) {
            least = misfit;
            best = a;
            first = false;
        }
    }
    if (step > 0.04) return SearchRotation(best - 1.2 * step, best + 1.2 * step, step / 5.0);
    return best;
}

// Coarse steps of 15 degrees are enough to start with, because the sum of squared distances under
// a pure rotation follows a single cosine wave around the circle and so has one dip.
double CGPSOverlay::FitRotation() const {
    return SearchRotation(0, 360, 15);
}

void CGPSOverlay::SetLocalToWorld() {
    // The record is built world to local; everyone else reads the grid local to world, so the one
    // matrix handed out is the similarity through the world places of two local points.
    const S2DPoint local1(0, 0), local2(100, 0);
    // The division takes a local point back to its world place, so toLocal_ must be final by now.
    // If the points give no solution, the fallback is no shift, no turn and scale 1.
    if (!Transform::CTransformMatrix2D::SolveTransform(transform_, local1, toLocal_ / local1, local2,
                                                       toLocal_ / local2))
        transform_ = {0, 0, 0, 1, 1};
    matrix_.SetTransform(&transform_);
}

// Brings both matrices, rotation_ and gridNorth_ up to date. It acts only in mode 1, and then only
// when the GPS data's status is set or the caller forces it.
void CGPSOverlay::UpdateTransform(bool force) {
    if (!gps_) return;
    SLocalWorldSettings* record = gps_->GetLocalWorldSettings();
    if (!record) return;
    // Mode 2 is settled here and written back: the record becomes 1 with GPS data and 0 without.
    if (record->mode == 2) record->mode = gps_->HasGPSData() ? 1 : 0;
    if (record->mode != 1) return;
    if (!gps_->GetStatus() && !force) return;

    if (record->twoPointDefinition) {
        // The GPS data keep the control points converted to UTM and metres.
        const SLocalWorldSettings& c = gps_->LocalCopy();
        const SControlPoint& p1 = c.points[0];
        const SControlPoint& p2 = c.points[1];
        const S2DPoint local1(p1.localX, p1.localY);
        const S2DPoint local2(p2.localX, p2.localY);
        const S2DPoint world1(p1.eastingLatitude, p1.northingLongitude);
        S2DPoint world2(p2.eastingLatitude, p2.northingLongitude);
        // Moves the second world point along its direction until the world distance equals the
        // local one, so the solution can turn and shift but not scale. With 100 local against 200
        // world, the point ends up halfway. Coinciding world points are left alone, as dw would
        // divide by zero.
        if (record->ratioCheckBox) {
            const double dl = std::hypot(local2.x - local1.x, local2.y - local1.y);
            const double dw = std::hypot(world2.x - world1.x, world2.y - world1.y);
            if (dw > 0) {
                world2 = {world1.x + (world2.x - world1.x) * dl / dw,
                          world1.y + (world2.y - world1.y) * dl / dw};
            }
        }
        // The solved rotation is in radians, rotation_ in degrees. Without a solution rotation_
        // keeps its former value.
        if (Transform::CTransformMatrix2D::SolveTransform(toLocalParams_, world1, local1, world2, local2))
            rotation_ = toLocalParams_.rotation / kDegree;
        toLocal_.SetTransform(&toLocalParams_);
    } else {
        // A requested fit runs once: fitGrid is cleared at its end, and later calls take the
        // stored rotation and shift instead.
        if (record->fitGrid) {
            rotation_ = FitRotation();
            record->coordinateKind = record->coordinateKind ? record->coordinateKind : 1;
            // The turn is set alone first, because the shift depends on it: p is the local centre
            // turned back into world directions, and the shift is what carries the GPS mean onto
            // p.
            toLocalParams_ = {0, 0, rotation_ * kDegree, 1, 1};
            toLocal_.SetTransform(&toLocalParams_);
            const S2DPoint p = toLocal_ / LocalOffset();
            const double shiftX = p.x - gps_->MeanX();
            const double shiftY = p.y - gps_->MeanY();
            record->rotation = rotation_;
            // The record keeps the shift with the opposite sign: 12 is stored as -12, and the
            // other branch negates it again on reading.
            record->shiftX = -shiftX;
            record->shiftY = -shiftY;
            toLocalParams_.translation_x = shiftX;
            toLocalParams_.translation_y = shiftY;
            toLocal_.SetTransform(&toLocalParams_);
            // Local control coordinates are in the record's unit while toLocal_ works in metres,
            // so factors for both directions are needed. The first point keeps its local place and
            // gets a new world place; the second moves to the right and top of the data extent.
            const double toUnit = CMeasure::ConvertTo(1.0, UNIT_TYPE::METER, record->unit);
            const double fromUnit = CMeasure::ConvertTo(1.0, record->unit, UNIT_TYPE::METER);
            SControlPoint& c1 = record->points[0];
            SControlPoint& c2 = record->points[1];
            const S2DPoint w1 = toLocal_ / S2DPoint(c1.localX * fromUnit, c1.localY * fromUnit);
            c1.eastingLatitude = w1.x;
            c1.northingLongitude = w1.y;
            c2.localX = dataExtent_.right * toUnit;
            c2.localY = dataExtent_.top * toUnit;
            const S2DPoint w2 = toLocal_ / S2DPoint(dataExtent_.right, dataExtent_.top);
            c2.eastingLatitude = w2.x;
            c2.northingLongitude = w2.y;
            // Both points carry the zone their world places refer to: the stated one from kind 2
            // up, otherwise the working one.
            const bool stated = record->coordinateKind >= 2;
            for (SControlPoint* c : {&c1, &c2}) {
                c->zoneNumber = stated ? record->statedZone : record->workingZone;
                c->zoneLetter = stated ? record->statedZoneLetter : record->workingZoneLetter;
            }
            record->fitGrid = false;
        } else {
            // No search here, only the stored values. The scales are set back to 1 because an
            // earlier two-point solution may have left others in toLocalParams_.
            rotation_ = record->rotation;
            toLocalParams_.translation_x = -record->shiftX;
            toLocalParams_.translation_y = -record->shiftY;
            toLocalParams_.scale_x = 1;
            toLocalParams_.scale_y = 1;
        }
        toLocalParams_.rotation = rotation_ * kDegree;
        toLocal_.SetTransform(&toLocalParams_);
    }
    // Has to follow the last change of toLocal_, from which it derives matrix_; the centre below
    // is already taken through the new matrix_.
    SetLocalToWorld();
    // The convergence is read where the grid lies: the world place of its data's centre.
    const S2DPoint centre = matrix_ * S2DPoint((dataExtent_.left + dataExtent_.right) / 2,
                                               (dataExtent_.top + dataExtent_.bottom) / 2);
    const bool stated = StatedZone();
    gridNorth_ = rotation_ +
                 Transform::NorthingVSGeographicRad({centre.x, centre.y, 0, 1, 1}, gps_->GetUtmZone(stated),
                                                    gps_->GetUtmZoneLetter(stated), record->ellipsoid) /
                     kDegree;
    // With the status cleared, further unforced calls return early until it is set again.
    gps_->SetStatus(false);
}

// The local and UTM positions are returned whether or not a text is wanted. They go through
// matrix_, so UpdateTransform must have run for them to follow the current settings.
SGPSPosition CGPSOverlay::GetGPSText(const S2DMeasure& position, std::string* text,
                                     const char* format) const {
    SGPSPosition out;
    const S2DMeasure local = CMeasure::ConvertTo(position, UNIT_TYPE::METER);
    out.local = local;
    const S2DPoint world = matrix_ * S2DPoint(local.x, local.y);
    const bool stated = StatedZone();
    const SLocalWorldSettings* record = gps_ ? gps_->GetLocalWorldSettings() : nullptr;
    // The mixed conditional yields a temporary copy, which the reference keeps alive to the end of
    // the function.
    const SLocalWorldSettings& r = record ? *record : (gps_ ? gps_->LocalCopy() : SLocalWorldSettings{});
    // The world y goes in first and x second, the reverse of the point's own order.
    out.utm = {world.y, world.x, r.ellipsoid, gps_ ? gps_->GetUtmZone(stated) : 0,
               gps_ ? gps_->GetUtmZoneLetter(stated) : char(0)};
    SLatLong ll{};
    const bool converted = GPS_UTMtoLLEQFix(&out.utm, &ll, 1) != 0;
    if (!text) return out;
    // A switched-off overlay is reported before a failed conversion. With a valid position but no
    // format, the text is left as it was.
    if (r.mode == 0) {
        *text = gps_ && gps_->HasGPSData() ? "GPS: Disabled" : "GPS: N/A";
    } else if (!converted || !ValidLL(&ll)) {
        *text = "GPS: Invalid, Out of Bounds";
    } else if (format) {
        *text = UpdateGPS(format, r.ellipsoid, 2, ll, out.utm);
        if (text->size() > 1000) text->resize(1000);
    }
    return out;
}

}  // namespace Orlo::Kordel
