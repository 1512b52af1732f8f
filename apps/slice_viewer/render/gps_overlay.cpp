#include "apps/slice_viewer/render/gps_overlay.h"

#include <cmath>
#include <numbers>

#include "transform/coordinate_relationship.h"

namespace Orlo::Kordel {

namespace {

constexpr double kDegree = std::numbers::pi / 180.0;

SRectMeasure InMetres(const SRectMeasure& r) {
    double f = 1.0;
    if (!CMeasure::GetConversionFactor(r.units, UNIT_TYPE::METER, f)) f = 0.0;
    return SRectMeasure(r.left * f, r.top * f, r.right * f, r.bottom * f, UNIT_TYPE::METER);
}

/// The local position of a trace along its line, traces numbered from 1.
S2DPoint AlongLine(const SGpsLine& l, int trace) {
    const double share = l.traceCount > 1 ? double(trace - 1) / double(l.traceCount - 1) : 0.0;
    return {l.localStartX + (l.localEndX - l.localStartX) * share,
            l.localStartY + (l.localEndY - l.localStartY) * share};
}

bool UsableFix(const SGpsSample& s) {
    return !s.excluded && s.blocks[2].valid != 0;
}

}  // namespace

CGPSOverlay::CGPSOverlay() : matrix_(nullptr) {}

CGPSOverlay::~CGPSOverlay() = default;

void CGPSOverlay::SetExtents(const SRectMeasure& data, const SRectMeasure& display, const RECT& plot,
                             const RECT& readOut) {
    dataExtent_ = InMetres(data);
    displayExtent_ = InMetres(display);
    plot_ = plot;
    readOut_ = readOut;
}

bool CGPSOverlay::StatedZone() const {
    const SLocalWorldSettings* r = gps_ ? gps_->GetLocalWorldSettings() : nullptr;
    return r ? r->coordinateKind >= 2 : gps_ && gps_->LocalCopy().coordinateKind >= 2;
}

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

double CGPSOverlay::FitRotation() const {
    return SearchRotation(0, 360, 15);
}

void CGPSOverlay::UpdateTransform(bool force) {
    if (!gps_) return;
    SLocalWorldSettings* record = gps_->GetLocalWorldSettings();
    if (!record) return;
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
        if (record->ratioCheckBox) {
            const double dl = std::hypot(local2.x - local1.x, local2.y - local1.y);
            const double dw = std::hypot(world2.x - world1.x, world2.y - world1.y);
            if (dw > 0) {
                world2 = {world1.x + (world2.x - world1.x) * dl / dw,
                          world1.y + (world2.y - world1.y) * dl / dw};
            }
        }
        if (Transform::CTransformMatrix2D::SolveTransform(transform_, world1, local1, world2, local2))
            rotation_ = transform_.rotation / kDegree;
        matrix_.SetTransform(&transform_);
    } else {
        if (record->fitGrid) {
            rotation_ = FitRotation();
            record->coordinateKind = record->coordinateKind ? record->coordinateKind : 1;
            transform_ = {0, 0, rotation_ * kDegree, 1, 1};
            matrix_.SetTransform(&transform_);
            const S2DPoint p = matrix_ / LocalOffset();
            const double shiftX = p.x - gps_->MeanX();
            const double shiftY = p.y - gps_->MeanY();
            record->rotation = rotation_;
            record->shiftX = -shiftX;
            record->shiftY = -shiftY;
            transform_.translation_x = shiftX;
            transform_.translation_y = shiftY;
            matrix_.SetTransform(&transform_);
            const double toUnit = CMeasure::ConvertTo(1.0, UNIT_TYPE::METER, record->unit);
            const double fromUnit = CMeasure::ConvertTo(1.0, record->unit, UNIT_TYPE::METER);
            SControlPoint& c1 = record->points[0];
            SControlPoint& c2 = record->points[1];
            const S2DPoint w1 = matrix_ / S2DPoint(c1.localX * fromUnit, c1.localY * fromUnit);
            c1.eastingLatitude = w1.x;
            c1.northingLongitude = w1.y;
            c2.localX = dataExtent_.right * toUnit;
            c2.localY = dataExtent_.top * toUnit;
            const S2DPoint w2 = matrix_ / S2DPoint(dataExtent_.right, dataExtent_.top);
            c2.eastingLatitude = w2.x;
            c2.northingLongitude = w2.y;
            const bool stated = record->coordinateKind >= 2;
            for (SControlPoint* c : {&c1, &c2}) {
                c->zoneNumber = stated ? record->statedZone : record->workingZone;
                c->zoneLetter = stated ? record->statedZoneLetter : record->workingZoneLetter;
            }
            record->fitGrid = false;
        } else {
            rotation_ = record->rotation;
            transform_.translation_x = -record->shiftX;
            transform_.translation_y = -record->shiftY;
            transform_.scale_x = 1;
            transform_.scale_y = 1;
        }
        transform_.rotation = rotation_ * kDegree;
        matrix_.SetTransform(&transform_);
    }
    const bool stated = StatedZone();
    gridNorth_ =
        rotation_ + Transform::NorthingVSGeographicRad(transform_, gps_->GetUtmZone(stated),
                                                       gps_->GetUtmZoneLetter(stated), record->ellipsoid) /
                        kDegree;
    gps_->SetStatus(false);
}

SGPSPosition CGPSOverlay::GetGPSText(const S2DMeasure& position, std::string* text,
                                     const char* format) const {
    SGPSPosition out;
    const S2DMeasure local = CMeasure::ConvertTo(position, UNIT_TYPE::METER);
    out.local = local;
    const S2DPoint world = matrix_ / S2DPoint(local.x, local.y);
    const bool stated = StatedZone();
    const SLocalWorldSettings* record = gps_ ? gps_->GetLocalWorldSettings() : nullptr;
    const SLocalWorldSettings& r = record ? *record : (gps_ ? gps_->LocalCopy() : SLocalWorldSettings{});
    out.utm = {world.y, world.x, r.ellipsoid, gps_ ? gps_->GetUtmZone(stated) : 0,
               gps_ ? gps_->GetUtmZoneLetter(stated) : char(0)};
    SLatLong ll{};
    const bool converted = GPS_UTMtoLLEQFix(&out.utm, &ll, 1) != 0;
    if (!text) return out;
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
