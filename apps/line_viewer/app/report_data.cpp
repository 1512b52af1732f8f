/*
 * Collects what the interpretation reports need from a line open in the viewer. The application's
 * methods find the view by collection and line name, comparing header files on disk, and hand it
 * to free functions that read the line's header, its trace headers and the view's settings. Those
 * functions clear their output records first and fill in what the line can supply, so a caller
 * must expect fields left at NaN or at their cleared value. The coordinate zone for a view's
 * read-outs is worked out here too, from the line's first trace.
 */
#include "apps/line_viewer/app/report_data.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "apps/line_viewer/app/vadro_view_app.h"
#include "apps/line_viewer/core/prj_list.h"
#include "apps/line_viewer/document/vadro_view_doc.h"
#include "apps/line_viewer/views/gpr_trevan.h"
#include "apps/line_viewer/views/output/position_kml.h"
#include "utils/core/units/number_text.h"
#include "utils/core/units/numeric.h"
#include "utils/files/stored_path.h"
#include "utils/gps/ll2utm.h"

namespace fs = std::filesystem;

namespace Trevan {

namespace {

const Orlo::Enum<Orlo::UNIT_TYPE> kMetres = Orlo::UNIT_TYPE::METER;

/// The header of the line the view shows; the display reads the document's line, which it is given at
/// the view's first layout.
const SHDHeader* HeaderOf(const CGprTrevan& view) {
    // The result can still be null when neither source has a header, so callers test it before
    // use.
    if (const SHDHeader* header = view.Display().GetSourceLineHDHeader()) return header;
    return view.Document().RawLine().GetHDFile().GetHeader();
}

/// The line's header file beside the document's base path, in whichever case its extension has.
fs::path HeaderFileOf(const CVadro_ViewDoc& document) {
    // `ec` keeps the existence test from throwing; a file that cannot be examined counts as
    // absent. An empty path means neither spelling was found.
    std::error_code ec;
    for (const char* extension : {".hd", ".HD"}) {
        fs::path header(document.GetPathName() + extension);
        if (fs::exists(header, ec)) return header;
    }
    return {};
}

}  // namespace

int GetGpsReadoutMode(const CViewParam& settings) {
    // The first five numbers of the stored list, parted by commas; those after the first that is none stay 0.
    int values[5] = {};
    std::string_view rest = settings.processing.gpsConfiguration;
    for (int i = 0; i < 5; ++i) {
        std::size_t used = 0;
        values[i] = Orlo::NumberText::ToInt32(rest, &used);
        rest.remove_prefix(used);
        // A short or broken list is no error: "1" leaves the other four numbers at 0 and gives
        // mode 3.
        if (used == 0 || rest.empty() || rest.front() != ',') break;
        rest.remove_prefix(1);
    }
    // The fifth number is tested first and wins: "1,0,0,0,1" gives 2, "1,0,0,0,0" gives 3.
    if (values[4] != 0) return 2;
    if (values[0] != 0) return 3;
    return 0;
}

bool ReportDataAtPointOf(const CGprTrevan& view, Orlo::DB::SReportDataAtPoint& out, double trace,
                         double sample) {
    out = Orlo::DB::SReportDataAtPoint{};
    // NaN marks a value the line could not supply. The function can return true with several of
    // these still NaN, so callers must test each field.
    out.elevation = out.amplitude = out.latitude = out.longitude = out.easting = out.northing =
        out.gps_elevation = Orlo::DB::kReportNaN;
    const SHDHeader* header = HeaderOf(view);
    if (!header) return false;
    // Uses the trace as given, not rounded: with a start of 10 m and a step of 0.5 m, trace 4.6
    // lies at 12.3 m, although the other values come from trace 5.
    out.position = header->startPosition(kMetres) + header->stepSize(kMetres) * trace;

    // The reports count traces from 0, as the trace file does: the amplitude, the elevation and the
    // position all come from the one trace the value rounds to.
    const CRawGprLine& line = view.Document().RawLine();
    const CDT1File& traces = line.GetDT1File();
    const double index = std::floor(trace + 0.5);
    // Written as a negated range test so that a NaN trace fails too, before the cast to an
    // integer. Rounding comes first: -0.4 becomes 0 and is accepted, -0.6 becomes -1 and is
    // refused.
    if (!(index >= 0 && index < header->numberOfTraces)) return false;
    const auto t = static_cast<int32_t>(index);
    const SDT1TraceHeader* stored = traces.GetTraceHdrPtr(t);
    if (!stored) return false;

    // Negative samples would read the trace header's words.
    const double s = std::floor(sample + 0.5);
    int16_t raw = 0;
    // A sample outside the trace leaves only the amplitude NaN; the elevation and position are
    // still read.
    if (s >= 0 && s < header->pointsPerTrace && line.RawSample(raw, t, static_cast<int32_t>(s)))
        out.amplitude = Orlo::ad_to_mv(raw);

    const SDT1TraceHeader values = *stored;
    // Equal ends mean the line has no elevation range, and the elevation stays NaN. TopoData is
    // converted from the unit of the step size.
    if (!Orlo::ApproximatelyEqual(header->elevationRange.x, header->elevationRange.y))
        out.elevation = Orlo::Convert(values.TopoData, header->stepSize.units, kMetres);
    // Mode 0 means the traces carry no position: still a success, with the GPS fields left NaN.
    if (header->positionMode == 0) return true;
    // Set before the place is tested, so it is kept even when latitude, longitude, easting and
    // northing stay NaN.
    out.gps_elevation = values.GpsZ;
    Orlo::GPSPos position;
    position.x = values.GpsX;
    position.y = values.GpsY;
    position.z = values.GpsZ;
    position.kind = header->positionMode;
    position.zone = header->utmZone;
    // Only UTM and latitude/longitude positions have a place on Earth; local coordinates give none.
    const std::optional<SLatLong> place = TraceLatLong(position, ELLIPSOID_WGS84);
    if (!place || !ValidLL(&*place)) return true;
    out.latitude = place->latitude;
    out.longitude = place->longitude;
    // In mode 2 the trace already holds easting and northing, so they are passed on unchanged;
    // otherwise they are computed from the latitude and longitude found above.
    if (header->positionMode == 2) {
        out.easting = values.GpsX;
        out.northing = values.GpsY;
    } else {
        SUTM utm{};
        if (GPS_LLtoUTM(&*place, &utm, ELLIPSOID_WGS84)) {
            out.easting = utm.easting;
            out.northing = utm.northing;
        }
    }
    return true;
}

void ReportDataAtLineOf(const CGprTrevan& view, const char* collection, const char* line,
                        Orlo::DB::SReportLineData& lineData, Orlo::DB::SReportViewData& viewData) {
    lineData = Orlo::DB::SReportLineData{};
    viewData = Orlo::DB::SReportViewData{};
    // The names are set before the header is looked for, so they are filled in even when there is
    // none.
    lineData.collection = collection;
    lineData.line = line;
    const SHDHeader* header = HeaderOf(view);
    if (!header) return;
    const CViewParam& settings = view.Settings();
    viewData.antenna_separation = header->antennaSeparation(kMetres);
    viewData.time_zero = header->timeZeroPoint;
    if (header->topographyShifted) {
        viewData.topography = true;
        viewData.antenna_separation = 0;
    }
    // Comes after the header's own shift so that the view's setting wins: with both on, time zero
    // is the ground zero sample. With only the header's shift, it remains the header's time zero
    // point.
    if (settings.processing.applyTopo) {
        viewData.topography = true;
        viewData.antenna_separation = 0;
        viewData.time_zero = settings.processing.groundZeroSample;
    }
    lineData.step = header->stepSize(kMetres);
    lineData.sample_interval = header->sampleInterval;
    // The reports keep only the points that lie between the line's ends.
    lineData.start = header->startPosition;
    lineData.end = header->finalPosition(kMetres);
    if (viewData.topography) lineData.elevation_range = view.GetViewWindow().elevation(kMetres);
    // The CMP flags are tested first and outrank the survey mode text. Any other survey leaves the
    // field at its cleared value.
    if (header->cmpSurvey || header->cmpVelocityAnalysis)
        lineData.survey_mode = 1;
    else if (header->surveyMode.find("TRANSILLUMINATION") != std::string::npos)
        lineData.survey_mode = 2;
    viewData.velocity = settings.settings.currentVelocity(kMetres);
}

void GetLineCoordinateZone(const CGprTrevan& view, Orlo::DB::SReportData& zone) {
    zone = Orlo::DB::SReportData{};
    // Set before the first exit, so the unit is valid even when no zone can be given.
    zone.units = view.Settings().settings.unitOfMeasure;
    const SHDHeader* header = HeaderOf(view);
    const SDT1TraceHeader* first = view.Document().RawLine().GetDT1File().GetTraceHdrPtr(0);
    if (!header || !first || header->positionMode == 0) return;
    const int mode = GetGpsReadoutMode(view.Settings());
    if (mode == 3) {
        std::strcpy(zone.utm_zone, "ll");
        return;
    }
    if (mode != 2) return;
    SUTM utm{};
    if (header->positionMode == 3) {
        const SLatLong ll{first->GpsX, first->GpsY};
        // Converts with the ellipsoid chosen in the view's settings, whereas ReportDataAtPointOf
        // uses WGS84 throughout.
        if (!GPS_LLtoUTM(&ll, &utm, view.Settings().processing.gpsNumber)) return;
    } else {
        Orlo::GPSPos position;
        position.x = first->GpsX;
        position.y = first->GpsY;
        position.kind = header->positionMode;
        position.zone = header->utmZone;
        Orlo::UpdateUTM(position, utm);
    }
    // Local coordinates have no zone.
    if (utm.zone <= 0 || utm.zone > 60) return;
    // Zone 17 with letter T gives "17T"; without a letter it gives "17".
    const std::string text = std::to_string(utm.zone) + (utm.letter ? std::string(1, utm.letter) : "");
    // string::copy adds no terminator: one byte is held back so that the zero from clearing the
    // record ends the text.
    text.copy(zone.utm_zone, sizeof zone.utm_zone - 1);
}

// ------------------------------------------------------------------------------ the application's part

CGprTrevan* CVadro_ViewApp::FindOpenLineWindow(const char* collection, const char* line) const {
    if (!collection || !line || !project_ || !lineViewFinder_) return nullptr;
    const fs::path wanted =
        fs::path(project_->root) / Orlo::StoredToNative(collection) / Orlo::StoredToNative(line);
    std::error_code ec;
    // Leaves early when the project has no such file, since the comparison below needs one that
    // exists.
    if (!fs::exists(wanted, ec)) return nullptr;
    for (const auto& document : documents_) {
        const fs::path header = HeaderFileOf(*document);
        // Compares the files themselves, not their spelling, so `line` must name the header file
        // with its extension. A failed comparison passes over that document only.
        if (header.empty() || !fs::equivalent(header, wanted, ec) || ec) continue;
        return lineViewFinder_(*document);
    }
    return nullptr;
}

bool CVadro_ViewApp::ReportDataAtPoint(const char* collection, const char* line,
                                       Orlo::DB::SReportDataAtPoint& out, double trace, double sample,
                                       bool /*grid*/) const {
    const CGprTrevan* view = FindOpenLineWindow(collection, line);
    // Here `out` is left untouched, unlike a failure inside ReportDataAtPointOf, which has already
    // reset it.
    if (!view) return false;
    return ReportDataAtPointOf(*view, out, trace, sample);
}

void CVadro_ViewApp::ReportDataAtLine(const char* collection, const char* line,
                                      Orlo::DB::SReportLineData& lineData,
                                      Orlo::DB::SReportViewData& viewData) const {
    // Without an open window both records keep what the caller put in them, and nothing reports
    // that; callers should initialise them first.
    if (const CGprTrevan* view = FindOpenLineWindow(collection, line))
        ReportDataAtLineOf(*view, collection, line, lineData, viewData);
}

}  // namespace Trevan
