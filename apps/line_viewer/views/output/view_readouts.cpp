/*
 * Builds the text of what lies under a point of the picture and keeps it for later commands. At
 * computes the data read-out and stores the position; Keep then stores that text and looks up the
 * GPS text for the stored position, so it belongs after At for the same point. CoordinatesRow and
 * ExportPositionKml work from these kept values and not from where the cursor is now. The GPS text
 * and the placemark find their trace by the same rounding and clamping.
 */
#include "apps/line_viewer/views/output/view_readouts.h"

#include <QString>
#include <algorithm>
#include <cmath>
#include <utility>

#include "apps/line_viewer/document/vadro_view_doc.h"
#include "apps/line_viewer/views/gpr_trevan.h"
#include "apps/line_viewer/views/output/view_clipboard.h"
#include "apps/viewer_common/core/general_helpers.h"
#include "apps/viewer_common/linefiles/raw_gpr_line.h"

namespace Trevan {

CViewReadouts::CViewReadouts(CGprTrevan& view, std::filesystem::path dataFolder)
    : v_(view), kml_(std::move(dataFolder)) {}

std::string CViewReadouts::At(const QPoint& point) {
    const SHDHeader* header = v_.Display().GetSourceLineHDHeader();
    // Outside the image nothing is stored, so position_ keeps the last place within the data area.
    if (!header || !v_.ImageRect().contains(point)) return {};
    const CCursor::SArea& area = v_.Cursor().Area();
    const double v = v_.Cursor().TimeAt(point.y());
    const double position = v_.Cursor().PositionAt(point.x());
    const Orlo::Enum<Orlo::UNIT_TYPE> unit = area.position.units;
    position_ = position;
    const std::string unitName = Orlo::CMeasure::UnitToString(unit);
    const std::string timeName = Orlo::CMeasure::UnitToString(Orlo::UNIT_TYPE::NANOSECOND);
    // The time is padded to the widest whole part of the displayed times.
    auto wholeDigits = [](double value) {
        const std::string text = QString::asprintf("%.2f", value).toStdString();
        // Counts the characters before the point, a minus sign included: 120.00 gives 3 and -5.00
        // gives 2.
        return int(text.find('.'));
    };
    int width = std::max(wholeDigits(area.timeTop), wholeDigits(area.timeBottom));
    // Leaves one more place when the axis reaches below zero: times from -5 to 120 give a width of
    // 3, then 4.
    if (area.timeTop < 0 || area.timeBottom < 0) ++width;
    // Topography counts whether this view applies it or the line was stored already shifted. The
    // read-out then shows an elevation in place of a depth.
    const bool topo = v_.Settings().processing.applyTopo || header->topographyShifted;
    std::string text = QString::asprintf("Pos(%s):%.*f", unitName.c_str(), 3, position).toStdString();
    if (topo) {
        // Interpolated from the pixel row between the image's top and bottom, whose elevations are
        // the window's x and y.
        const double elevation =
            InterpolateElevation(point.y(), v_.ImageRect().top(), v_.ImageRect().bottom(),
                                 v_.GetViewWindow().elevation.x, v_.GetViewWindow().elevation.y);
        text += " Elev(" + Orlo::CMeasure::UnitToString(v_.GetViewWindow().elevation.units) +
                "):" + Orlo::FormatPaddedNumber(false, elevation, 3, 0) + " Time(" + timeName +
                "):" + Orlo::FormatPaddedNumber(false, v, 2, width) + " ";
    } else {
        // CMP surveys and velocity analyses get no depth item, only the time.
        if (!header->cmpSurvey && !header->cmpVelocityAnalysis) {
            double depth = v_.Conversions().Time2Depth(v, 0, true, v_.Settings().processing.applyTopo);
            // The depth is taken as metres and converted to the position axis's unit, so both
            // items carry the same unit name.
            depth = Orlo::SMeasure(depth, Orlo::UNIT_TYPE::METER)(unit);
            depth_ = depth;
            text += " Depth(" + unitName + "):" + Orlo::FormatPaddedNumber(false, depth, 3, 0) + " ";
        }
        text += " Time(" + timeName + "):" + Orlo::FormatPaddedNumber(false, v, 2, width) + " ";
    }
    // Trace and sample are shown counted from 1: an index of 41.6 becomes 42.6 and rounds to trace
    // 43. GetDisplaySample below counts from 0 and so gets 42.
    const int trace = int(std::lround(v_.TraceIndexAt(position) + 1));
    const int sample = int(std::lround(v_.Conversions().Time2SampleIdx(v) + 1));
    // Applied topography gives the trace its own sample count; -1 there means none is set, and the
    // header's count is used.
    const int samples = v_.Settings().processing.applyTopo && v_.Settings().processing.topoSamples != -1
                            ? v_.Settings().processing.topoSamples
                            : header->pointsPerTrace;
    const char* mark = v_.Display().ReducedImage() ? " " : "#";
    // A point above or below the trace's samples has no amplitude to look up, so the text ends
    // here with "N/A".
    if (sample < 1 || sample > samples)
        return text + QString::asprintf(" Trace%s:%d Sample#:N/A", mark, trace).toStdString();
    int16_t value = 0;
    // When no sample can be had, the amplitude item is left out and the rest of the read-out
    // stays.
    if (v_.Display().GetDisplaySample(value, v_.Settings(), trace - 1, sample - 1))
        text += QString::asprintf(" Amp(mV):%*.3f", value < 0 ? 2 : 3, Orlo::ad_to_mv(value)).toStdString();
    return text + QString::asprintf(" Trace%s:%d Sample#:%d", mark, trace, sample).toStdString();
}

const std::string& CViewReadouts::Keep(const std::string& readout) {
    readoutText_ = readout;
    // Looked up by the position that At stored, not by anything in `readout`.
    gpsText_ = GpsTextAt(position_);
    return gpsText_;
}

std::string CViewReadouts::CoordinatesRow(bool header) const {
    return CoordinatesClipboardText(readoutText_, gpsText_, header);
}

bool CViewReadouts::TraceGps(Orlo::GPSPos& position, int trace) const {
    const SHDHeader* header = v_.Display().GetSourceLineHDHeader();
    const SDT1TraceHeader* stored = v_.Document().RawLine().GetDT1File().GetTraceHdrPtr(trace);
    // Checked before the first assignment, so on false `position` is unchanged.
    if (!header || !stored) return false;
    position.x = stored->GpsX;
    position.y = stored->GpsY;
    position.z = stored->GpsZ;
    // The kind and the zone hold for the whole line and come from its header; only the coordinates
    // are the trace's own.
    position.kind = header->positionMode;
    position.zone = header->utmZone;
    return true;
}

std::string CViewReadouts::GpsTextAt(double position) const {
    const SHDHeader* header = v_.Display().GetSourceLineHDHeader();
    if (!header) return {};
    // At least 1, so that the clamp's upper bound is never below its lower one, which std::clamp
    // does not allow. With 200 traces an index of 200.3 becomes 199, the last trace.
    const int traces = std::max(header->numberOfTraces, 1);
    const int trace = std::clamp(int(std::lround(v_.TraceIndexAt(position))), 0, traces - 1);
    Orlo::GPSPos gps;
    if (!TraceGps(gps, trace)) return {};
    return GpsReadout(gps, header->positionMode, v_.Settings().processing.gpsFormat,
                      v_.Settings().processing.gpsNumber);
}

// Returns false in two ways: silently when the line or trace gives no geographic place, and with a
// box when the file could not be written.
bool CViewReadouts::ExportPositionKml() {
    const SHDHeader* header = v_.Display().GetSourceLineHDHeader();
    if (!header || header->positionMode == 0) return false;
    const int traces = std::max(header->numberOfTraces, 1);
    const int trace = std::clamp(int(std::lround(v_.TraceIndexAt(position_))), 0, traces - 1);
    Orlo::GPSPos gps;
    if (!TraceGps(gps, trace)) return false;
    // Local coordinates are no place on Earth: no placemark for them.
    const std::optional<SLatLong> place = TraceLatLong(gps, v_.Settings().processing.gpsNumber);
    if (!place) return false;
    SPlacemark mark;
    mark.place = *place;
    mark.title = v_.Document().GetDisplayTitle(2);
    if (const std::size_t slash = mark.title.find('\\'); slash != std::string::npos) mark.title[slash] = '-';
    const std::string unit = Orlo::CMeasure::UnitToString(v_.GetViewWindow().position.units);
    mark.description =
        QString::asprintf("Position: %.2f%s, \n Depth: %.2f%s", position_, unit.c_str(), depth_, unit.c_str())
            .toStdString();
    const std::string error = kml_.Export(mark);
    if (error.empty()) return true;
    // Export's error text is shown as it is; without a box callback only the return value tells of
    // the failure.
    if (v_.FileContext().boxes) v_.FileContext().boxes(SBox{error, "Error", EBoxIcon::kWarning});
    return false;
}

}  // namespace Trevan
