// Interpretation reports: field formatting, the header and legend rows, the row of one vertex and the
// rows of observations and interpretations.

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "database/core/database.h"
#include "database/interp/interpretation.h"
#include "database/interp/observation.h"
#include "database/interp/report.h"
#include "database/interp/shapes/vertice.h"
#include "database/records/collections/collection.h"
#include "utils/core/chelper.h"
#include "utils/core/units/measure.h"
#include "utils/core/units/number_text.h"
#include "utils/core/units/numeric.h"
#include "utils/files/orlo_file.h"
#include "utils/files/stored_path.h"
#include "utils/gpr/gpr_desati.h"

namespace Orlo::DB {

namespace {

// Each formatting function owns one buffer; a formatted text is streamed before the next call.
constexpr std::size_t kFieldBuffer = 512;
// The last byte is reserved for the terminating zero, so a field holds at most 511 characters.
constexpr std::size_t kFieldMax = kFieldBuffer - 1;

const Enum<UNIT_TYPE> kMetres(UNIT_TYPE::METER);
constexpr const char* kNotAvailable = "N/A";

// In UTF-8 the bytes after the first of a sequence have the top bits 10. 0xA9 masked with 0xC0
// gives 0x80 and matches; the lead byte 0xC3 gives 0xC0 and does not.
bool IsContinuationByte(char c) {
    return (static_cast<unsigned char>(c) & 0xC0u) == 0x80u;
}

/// The fiducial kind's title reads "Flags/Fiducials" in reports.
const char* Shown(const char* text) {
    return text && std::strcmp(text, "Fiducial") == 0 ? "Flags/Fiducials" : text;
}

// Has to be asked with the tool's own title, not with the text from Shown, which no longer reads
// "Fiducial".
bool IsFiducialTool(const char* tool) {
    return tool && std::strcmp(tool, "Fiducial") == 0;
}

/// The time part of a unit: the low 16 bits, as a signed number.
bool TimePartIsNanoseconds(Enum<UNIT_TYPE> unit) {
    return ((unit << 16) >> 16) == Enum<UNIT_TYPE>(UNIT_TYPE::NANOSECOND);
}

/// A line path without its extension, its parts joined by '/', for comparing stored and native paths.
std::string LineKey(const std::string& path) {
    std::vector<std::string> parts = StoredPathParts(path);
    if (parts.empty()) return {};
    // Only the last part loses its extension, so a dot in a folder name stays. Letter case is kept
    // too; the caller compares the keys without regard to it.
    parts.back() = std::filesystem::path(parts.back()).replace_extension().string();
    std::string key;
    for (const std::string& part : parts) key += (key.empty() ? "" : "/") + part;
    return key;
}

/// Gathers formatted fields with the format's separator, the last one with the line end, and writes the
/// row to the stream in one piece rather than field by field. A writer borrows its thread's buffer and
/// gives it back, so that a row costs no allocation; one made while another is alive starts its own.
class RowWriter {
public:
    RowWriter(std::ostream& out, ERptFormat format) : out_(out), format_(format) {
        // Takes over the capacity of the thread's buffer and leaves an empty string in its place,
        // which is what a second writer alive at the same time would get.
        row_.swap(Buffer());
        row_.clear();
    }
    // Returns the buffer without writing it. Fields that were not sent by LastText or Flush are
    // lost, as the next writer clears them.
    ~RowWriter() { Buffer().swap(row_); }
    RowWriter(const RowWriter&) = delete;
    RowWriter& operator=(const RowWriter&) = delete;

    void Text(const char* text) { Field(WrapString(text, format_)); }
    void Text(const std::string& text) { Text(text.c_str()); }
    void Real(double value, int decimals) { Field(WrapReal(value, format_, decimals)); }
    // Closes the row: no separator follows the last field, and the whole row goes out with its
    // line end.
    void LastText(const char* text) {
        row_ += WrapString(text, format_);
        row_ += '\n';
        Flush();
    }
    /// Writes the fields gathered so far.
    void Flush() {
        out_.write(row_.data(), static_cast<std::streamsize>(row_.size()));
        row_.clear();
    }

private:
    // The text is copied at once, which is needed because the formatting functions reuse their
    // buffers on the next call.
    void Field(const char* text) {
        row_ += text;
        row_ += ReportSeparator(format_);
    }
    static std::string& Buffer() {
        thread_local std::string buffer;
        return buffer;
    }

    std::ostream& out_;
    ERptFormat format_;
    std::string row_;
};

/// The line column of a row: the collection's folder joined with the line's file name without its
/// extension. Rows come observation by observation and mostly line by line, so the text of the line
/// asked for last is kept.
const std::string& LineColumn(const char* collection, const char* line) {
    // The returned reference is to the kept text, so it holds only until this thread asks for
    // another line.
    thread_local std::string lastCollection, lastLine, text;
    thread_local bool made = false;
    const char* c = collection ? collection : "";
    const char* l = line ? line : "";
    if (!made || lastCollection != c || lastLine != l) {
        std::filesystem::path file(l);
        // The path operator / drops the left side if the right side is an absolute path, so a line
        // stored with a full path appears without the collection's folder.
        text = (std::filesystem::path(c) / file.replace_extension()).string();
        lastCollection = c;
        lastLine = l;
        made = true;
    }
    return text;
}

}  // namespace

// The result points into a buffer of this thread that the next call overwrites, so it must be used
// or copied first. NaN is how callers say that a value is missing, and it reads "N/A" in the
// report.
const char* WrapReal(double value, ERptFormat, int decimals) {
    thread_local char buffer[kFieldBuffer];
    if (std::isnan(value)) return kNotAvailable;
    // A negative count means six, as for printf.
    char* end = Orlo::NumberText::FixedTo(buffer, buffer + kFieldMax, value, std::min(decimals, 64));
    if (!end) return kNotAvailable;
    *end = '\0';
    return buffer;
}

const char* WrapInt(long value, ERptFormat) {
    thread_local char buffer[kFieldBuffer];
    // The error code is not looked at because the buffer is far larger than the longest text of a
    // long, which has 20 characters at 64 bits.
    const auto result = std::to_chars(buffer, buffer + kFieldMax, value);
    *result.ptr = '\0';
    return buffer;
}

// Every format other than TAB is written quoted, with inner quotes doubled and line breaks turned
// into spaces: say "hi" becomes "say ""hi""". For TAB a tab would start a new column, so it
// becomes eight spaces. Null counts as empty text, and text that does not fit is cut.
const char* WrapString(const char* text, ERptFormat format) {
    thread_local char buffer[kFieldBuffer];
    const bool csv = format != TAB;
    // Room for the content: the quotes of CSV are always written, so they are kept out of the cut.
    const std::size_t room = csv ? kFieldMax - 2 : kFieldMax;
    std::size_t used = 0;
    char* content = buffer + (csv ? 1 : 0);
    const std::size_t length = text ? std::strlen(text) : 0;
    std::size_t taken = 0;
    // taken counts bytes read and used counts bytes written; they drift apart at quotes and tabs.
    // Stopping with taken below length is the sign that the text was cut.
    for (; taken < length; ++taken) {
        const char c = text[taken];
        if (csv) {
            if (c == '\r' || c == '\n') {
                if (used + 1 > room) break;
                content[used++] = ' ';
            } else if (c == '"') {
                // Both quotes must fit or neither is written; half a pair would end the quoted
                // field early.
                if (used + 2 > room) break;
                content[used++] = '"';
                content[used++] = '"';
            } else {
                if (used + 1 > room) break;
                content[used++] = c;
            }
        } else if (c == '\t') {
            if (used + 8 > room) break;
            std::memset(content + used, ' ', 8);
            used += 8;
        } else {
            if (used + 1 > room) break;
            content[used++] = c;
        }
    }
    // A cut inside a UTF-8 sequence drops the sequence's lead bytes as well: continuation bytes were
    // copied one for one, so they come off the end again.
    if (taken < length && IsContinuationByte(text[taken])) {
        // If the cut falls between the two bytes 0xC3 0xA9, the lead byte is already copied and
        // the next unread byte is 0xA9. One step back removes 0xC3 and the loop ends, because that
        // byte is not a continuation.
        do {
            --taken;
            --used;
        } while (taken > 0 && used > 0 && IsContinuationByte(text[taken]));
    }
    // The content starts at buffer[1], hence the offset in the terminator. For the text ab, the
    // quotes land at 0 and 3 and the zero at 4. With the full 509 bytes of content they land at
    // 510 and 511, the end of the buffer.
    if (csv) {
        buffer[0] = '"';
        content[used++] = '"';
        buffer[used + 1] = '\0';
    } else {
        buffer[used] = '\0';
    }
    return buffer;
}

// Writes bare separators, not quoted empty fields as a RowWriter would, so count separators stand
// for count + 1 empty columns.
void CVertice::BlankLine(std::ostream& out, int count, ERptFormat format) {
    for (int i = 0; i < count; ++i) out << ReportSeparator(format);
    out << '\n';
}

void CVertice::Report(const SVertice& vertex, std::ostream& out, const SReportData& data,
                      const SReportLineData& line, const SReportViewData& view,
                      const IPointReportable& points, ERptFormat format, const char* tool,
                      const char* interpretation, const char* comment) {
    using GPRDeSaTi::Depth2SampleIdx;
    using GPRDeSaTi::SampleIdx2Depth;
    // NaN marks a depth or elevation that could not be found; arithmetic carries it along and
    // WrapReal prints it as "N/A".
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double z = vertex.Z(kMetres);
    const double x = vertex.X(kMetres);

    double t0 = view.time_zero;
    if (view.topography && view.antenna_separation != 0.0)
        t0 = Depth2SampleIdx(0.0, view.velocity, view.antenna_separation, line.sample_interval,
                             view.time_zero);
    // Counts samples from zero, as the lookup of the data expects it together with a trace from
    // zero. With t0 50, an interval of 0.4 and z 10 this is 49 + 25 = 74.
    double sample = (t0 - 1.0) + z / line.sample_interval;
    double depth = nan;
    double elevation = nan;
    // Without topography, a vertex at or above time zero has no depth. Its elevation, computed
    // from the depth further down, is then missing as well.
    if (!view.topography) {
        if (DefinitelyGreaterThan(sample, view.time_zero, DBL_EPSILON))
            depth = SampleIdx2Depth(sample, view.velocity, view.antenna_separation, line.sample_interval,
                                    view.time_zero);
    } else {
        // With topography the vertex is first converted to a depth without antenna separation,
        // measured from t0. The sample is then worked out again with the separation, because the
        // amplitude has to be looked up at the sample of the recorded data.
        depth = SampleIdx2Depth(sample, view.velocity, 0.0, line.sample_interval, t0);
        sample = Depth2SampleIdx(depth, view.velocity, view.antenna_separation, line.sample_interval,
                                 view.time_zero);
        elevation = line.elevation_range.x - depth;
    }
    // The largest double in either sign is treated as "no depth" and must not reach the report as
    // a number.
    if (depth == DBL_MAX || depth == -DBL_MAX) depth = nan;

    // Vertices count traces from 1 and the lookup counts from 0. A vertex before the first trace
    // writes no row at all, and neither does one for which the lookup fails.
    const double trace = x - 1.0;
    if (trace < 0.0) return;
    SReportDataAtPoint point;
    if (!points.ReportDataAtPoint(line.collection, line.line, point, trace, sample, true)) return;
    const double start = line.start.Meters();
    const double end = line.end;
    // Leaves out points beyond the ends of the line. Both ends are compared because the line may
    // run backwards: with start 10 and end 2, position 5 is kept and 12, larger than both, is
    // skipped.
    if ((point.position > start && point.position > end) || (point.position < start && point.position < end))
        return;
    // Depth and elevation are completed from each other here, using the ground height at the
    // point. With topography, an elevation_range.x of 105 and a depth of 3 gave elevation 102;
    // where the ground is at 104, the reported depth is 2.
    if (!view.topography)
        elevation = point.elevation - depth;
    else
        depth = point.elevation - elevation;

    const Enum<UNIT_TYPE> units = data.units;
    auto converted = [&](double metres) { return Convert(metres, kMetres, units); };
    const bool fiducial = IsFiducialTool(tool);
    const int32_t mode = line.survey_mode;
    // On such a line the position is not a distance. It is reported in the velocity column
    // instead, and the position column reads "N/A".
    const bool velocityLine = mode == 1 && TimePartIsNanoseconds(line.start.units);

    // The fields must keep the order and number of the titles in ReportHeaders. A column that does
    // not apply is filled with "N/A" rather than skipped, or the rest of the row would slide to
    // the left.
    RowWriter row(out, format);
    row.Text(Shown(tool));
    row.Text(Shown(interpretation));
    row.Text(LineColumn(line.collection, line.line));
    if (mode == 0 || (mode == 1 && !velocityLine))
        row.Real(converted(point.position), 3);
    else
        row.Text(kNotAvailable);
    if (mode == 0) {
        row.Real(converted(point.x), 3);
        row.Real(converted(point.y), 3);
    } else {
        row.Text(kNotAvailable);
        row.Text(kNotAvailable);
    }
    // A fiducial is reported with depth 0 and without time or amplitude, whatever Z its vertex
    // has.
    if (fiducial)
        row.Real(0.0, 3);
    else if (mode == 0)
        row.Real(converted(depth), 3);
    else
        row.Text(kNotAvailable);
    if (fiducial)
        row.Text(kNotAvailable);
    else
        row.Real(z, 2);
    row.Real(converted(elevation), 3);
    if (fiducial)
        row.Text(kNotAvailable);
    else
        row.Real(point.amplitude, 3);
    if (mode == 0)
        row.Real(converted(view.velocity), 3);
    else if (velocityLine)
        row.Real(converted(point.position), 3);
    else
        row.Text(kNotAvailable);
    row.Real(point.easting, 2);
    row.Real(point.northing, 2);
    // Seven decimals of a degree resolve about one centimetre of latitude; the metric columns
    // beside them need only two.
    row.Real(point.latitude, 7);
    row.Real(point.longitude, 7);
    row.Real(point.gps_elevation, 2);
    row.LastText(comment);
}

void CVertice::Report(std::ostream& out, const SReportData& data, const SReportLineData& line,
                      const SReportViewData& view, const IPointReportable& points, ERptFormat format,
                      const char* tool, const char* interpretation, const char* comment) const {
    Report(vertex_, out, data, line, view, points, format, tool, interpretation, comment);
}

void CInterpretation::ReportHeaders(std::ostream& out, const SReportData& data, ERptFormat format) const {
    ReportHeaders(out, data, ShapeType(), format);
}

// Writes the legend row with the count on its own, so that the caller learns where in the stream
// the count begins and ends.
void CInterpretation::PrintLegend(std::ostream& out, int count, ERptFormat format, std::streamoff* before,
                                  std::streamoff* after) const {
    RowWriter row(out, format);
    row.Text(Shown(values_.name.get()));
    row.Text(values_.description.get());
    // The fields have to be in the stream before tellp is asked; while they sit in the writer's
    // row, the offset would be too small.
    row.Flush();
    if (before) *before = static_cast<std::streamoff>(out.tellp());
    out << WrapInt(count, format);
    if (after) *after = static_cast<std::streamoff>(out.tellp());
    out << '\n';
}

// Writes rows without headers, for the observations of this interpretation that lie on one line.
// The location is split into collection and line. A collection name not in the database ends the
// report without output.
void CInterpretation::Report(std::ostream& out, const SReportData& data, const IPointReportable& points,
                             const char* lineLocation, ERptFormat format) const {
    std::string collection;
    const std::string linePart = cfile::DecomposeLine(lineLocation ? lineLocation : "", &collection, nullptr);
    CDatabase& db = DB();
    auto stmt = db.Prepare("SELECT collection_id FROM collection WHERE name = ?1");
    db.Bind(stmt, 1, collection);
    if (db.Step(stmt) != DB_ROW) return;
    int32_t collectionId = 0;
    db.GetColumn(stmt, &collectionId, "collection_id");
    const std::string lineKey = LineKey(linePart);
    for (const CObservation* observation : Observations()) {
        // Skips observations without vertices first, then those of other collections, and compares
        // the file names last, since building a key is the costlier test.
        if (!observation || !observation->HasShape() || observation->GetShape().Vertices().empty()) continue;
        if (observation->CollectionID() != collectionId) continue;
        // Both sides go through LineKey, so slashes, extension and letter case make no difference
        // between the stored name and the one asked for.
        if (CStr::CompareNoCase(LineKey(observation->GprFilename().string()), lineKey) != 0) continue;
        observation->Report(out, data, points, format);
    }
}

std::string CInterpretation::ReportToString(const SReportData& data, const IPointReportable& points,
                                            const char* lineLocation) const {
    std::ostringstream out;
    ReportHeaders(out, data, TAB);
    Report(out, data, points, lineLocation, TAB);
    // Trimming removes the blank line after a box or polyline. It also takes the empty fields at
    // the end of the last row, which may thus have fewer columns than the header.
    return CStr::TrimRight(out.str(), " \t\r\n");
}

void CObservation::ReportLineData(const IPointReportable& points, std::string& folder, std::string& file,
                                  SReportLineData& line, SReportViewData& view) const {
    folder = CDBCollection(DB(), CollectionID()).Folder().string();
    ReportLineDataIn(points, folder, file, line, view);
}

// Takes the collection's folder from the caller, so that a report over many observations can look
// it up once instead of for each of them.
void CObservation::ReportLineDataIn(const IPointReportable& points, const std::string& folder,
                                    std::string& file, SReportLineData& line, SReportViewData& view) const {
    file = GprFilename().string();
    // Both structures are reset first, so a field that the call leaves alone holds its default and
    // not a value from an earlier line.
    line = SReportLineData();
    view = SReportViewData();
    points.ReportDataAtLine(folder.c_str(), file.c_str(), line, view);
}

// Compares only the first and last vertex: 30, 20, 10 is turned round, while 10, 40, 20 stays as
// drawn. Although the method is const, it reorders the shape itself, so vertex indices taken
// before a report may not fit afterwards.
void CObservation::ReverseRightToLeft() const {
    if (!shape_) return;
    CShape::VertexList& vertices = shape_->Vertices();
    if (vertices.size() < 2) return;
    if (DefinitelyGreaterThan(vertices.front()->X(kMetres), vertices.back()->X(kMetres), DBL_EPSILON))
        std::reverse(vertices.begin(), vertices.end());
}

void CObservation::Report(std::ostream& out, const SReportData& data, const IPointReportable& points,
                          ERptFormat format) const {
    Report(out, data, points, format, CDBCollection(DB(), CollectionID()).Folder().string());
}

void CObservation::Report(std::ostream& out, const SReportData& data, const IPointReportable& points,
                          ERptFormat format, const std::string& folder) const {
    std::string file;
    SReportLineData line;
    SReportViewData view;
    ReportLineDataIn(points, folder, file, line, view);

    using K = CShapeType;
    const K::EShapeType kind = ShapeType();
    if (kind != K::Fiducial && kind != K::Point && kind != K::TextBox && kind != K::Box &&
        kind != K::Polyline)
        return;
    // A shape without vertices has no point to report.
    if (!shape_ || shape_->Vertices().empty()) return;
    // The interpretation is used without a test from here on, so an observation has to have one
    // before it is reported.
    const char* tool = interp_->GetShapeType();
    const char* name = interp_->Get().name.get();
    const CShape::VertexList& vertices = shape_->Vertices();
    auto row = [&](const CVertice& vertex, const char* comment) {
        vertex.Report(out, data, line, view, points, format, tool, name, comment);
    };
    // The kinds differ in what fills the comment column: the title for a fiducial, the comment for
    // a text box, nothing for the others. Boxes and polylines write several rows and end with a
    // blank line to set them apart.
    switch (kind) {
        case K::Fiducial:
            row(*vertices.front(), values_.title.get());
            break;
        case K::Point:
            row(*vertices.front(), "");
            break;
        case K::TextBox:
            row(*vertices.front(), values_.comment.get());
            break;
        case K::Box:
            ReverseRightToLeft();
            for (const auto& vertex : vertices) row(*vertex, "");
            CVertice::BlankLine(out, 13, format);
            break;
        default: {
            // Only a polyline gets here, as other kinds returned above. The direction is settled
            // before the iterators are handed to HorizonReport.
            ReverseRightToLeft();
            // A spacing that is no positive width cannot be resampled, so it reports every vertex as 0 does.
            const bool everyVertex = !(data.spacing > 0.0) || !std::isfinite(data.spacing) ||
                                     (line.survey_mode == 1 && !CMeasure::IsDistanceUnit(line.start.units));
            // Vertices are written as they are if the spacing cannot be used or the line's own
            // unit is not a distance; otherwise HorizonReport produces the rows.
            if (everyVertex)
                for (const auto& vertex : vertices) row(*vertex, "");
            else
                HorizonReport(out, vertices.cbegin(), vertices.cend(), data, line, view, points, format, tool,
                              name);
            CVertice::BlankLine(out, 13, format);
            break;
        }
    }
}

// The three titles match the fields PrintLegend writes: name, description and count.
void CInterpretation::PrintLegendHeaders(std::ostream& out, ERptFormat format) {
    RowWriter row(out, format);
    row.Text("Name");
    row.Text("Description");
    row.LastText("Count");
}

void CInterpretation::ReportHeaders(std::ostream& out, const SReportData& data, CShapeType::EShapeType kind,
                                    ERptFormat format) {
    using K = CShapeType;
    const std::string u = CMeasure::UnitToString(data.units);
    // Kinds outside this list get no position columns, and an anchor gets them without a time. For
    // the kinds that CObservation::Report handles, the titles add up to 17, the number of fields
    // in a vertex row.
    const bool positional = kind == K::Fiducial || kind == K::Anchor || kind == K::Box ||
                            kind == K::Polyline || kind == K::Point || kind == K::TextBox;
    const bool timed = kind == K::Fiducial || kind == K::Box || kind == K::Polyline || kind == K::Point ||
                       kind == K::TextBox;

    RowWriter row(out, format);
    row.Text("Tool");
    row.Text("Interpretation");
    row.Text("GPR Line");
    if (positional) {
        row.Text("Position(" + u + ")");
        row.Text("X(" + u + ")");
        row.Text("Y(" + u + ")");
    }
    row.Text("Depth(" + u + ")");
    if (timed) row.Text("Time(ns)");
    row.Text("Elevation(" + u + ")");
    row.Text("Amplitude(mV)");
    // With a distance unit the title is built as a speed, for example "Velocity(m/ns)" for a unit
    // shown as m; otherwise the unit stands alone.
    row.Text(CMeasure::IsDistanceUnit(data.units) ? "Velocity(" + u + "/ns)" : "Velocity(" + u + ")");
    // The length is bounded by the array, so a zone that fills it without a terminating zero is
    // still read correctly.
    const std::string zone(data.utm_zone, strnlen(data.utm_zone, sizeof data.utm_zone));
    if (!zone.empty()) {
        row.Text("GPS-Easting (" + zone + ")");
        row.Text("GPS-Northing (" + zone + ")");
        row.Text("Latitude");
        row.Text("Longtitude");
        row.Text("GPS-Elevation");
    } else {
        // Five placeholders replace the five GPS titles, so the comment stays in the same column
        // with or without a zone.
        for (int i = 0; i < 5; ++i) row.Text("GPS-n/a");
    }
    row.LastText("Comment");
}

}  // namespace Orlo::DB
