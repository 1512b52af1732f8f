// Report data of a GPR line: the picks of the bridge-deck report, read from a processed copy of the line
// where it lies, the trace values at one point of the line, and the resampled points of the pavement
// report.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "database/core/database.h"
#include "database/interp/interpretation.h"
#include "database/interp/observation.h"
#include "database/interp/report.h"
#include "database/interp/shapes/vertice.h"
#include "database/records/collections/collection.h"
#include "database/records/file_moves_p.h"
#include "database/records/lines/gpr_line.h"
#include "utils/core/chelper.h"
#include "utils/core/interfaces/i_messenger.h"
#include "utils/core/orlo_error.h"
#include "utils/core/units/measure.h"
#include "utils/core/units/numeric.h"
#include "utils/files/path_lookup.h"
#include "utils/files/stored_path.h"
#include "utils/gpr/dt1_file.h"
#include "utils/gpr/gprparam.h"
#include "utils/gps/cgps.h"

namespace fs = std::filesystem;

namespace Orlo::DB {

namespace {

const char* const kSource = "gpr_line_report";
const Enum<UNIT_TYPE> kMetres = UNIT_TYPE::METER;
/// WGS-84 in the ellipsoid table of the GPS conversions.
constexpr int kWgs84 = 23;

// ------------------------------------------------------------------------------ the processed copy

}  // namespace

/// A processed copy of a line, loaded once for one bridge-deck report.
struct SLineReportSource {
    std::shared_ptr<GprParam> header = std::make_shared<GprParam>();
    CDT1File traces;
    int result = -1;
};

namespace {

/// Puts the copy in the place of the line's data on its connection for the scope's life, on every way
/// out of it: every record of the line made on that connection meanwhile (the project's point report
/// makes its own) reads the copy instead of the line's own files.
class SourceScope {
public:
    SourceScope(CDatabase& db, int32_t line, std::shared_ptr<const SLineReportSource> source)
        : db_(db), line_(line), previous_(db.ExchangeLineReportSource(line, std::move(source))) {}
    SourceScope(const SourceScope&) = delete;
    SourceScope& operator=(const SourceScope&) = delete;
    ~SourceScope() { db_.ExchangeLineReportSource(line_, std::move(previous_)); }

private:
    CDatabase& db_;
    int32_t line_;
    std::shared_ptr<const SLineReportSource> previous_;
};

/// `path` as it exists on disk (case ignored), still strictly inside `base`.
fs::path ExistingInside(const fs::path& base, const fs::path& path) {
    const fs::path resolved = ResolveExistingPath(path);
    if (!IsInsideFolder(base, resolved))
        throw CError(-1600, "Refusing a path outside its folder: " + resolved.string(), 3, kSource);
    std::error_code ec;
    if (!fs::is_regular_file(resolved, ec))
        throw CError(-1600, "Processed file not found - " + resolved.string(), 3, kSource);
    return resolved;
}

bool SameFile(const fs::path& a, const fs::path& b) {
    std::error_code ec;
    return fs::equivalent(a, b, ec) && !ec;
}

/// The trace file beside the header the line read from its stored file `stored`: the header's file with
/// the extension ".dt1" or ".DT1", when a file of exactly that name exists. Empty otherwise (also for a
/// header of another name put in the line's place), for the case-blind look-ups of the line's folder;
/// the usual pair costs one look at the file instead of those listings, which a report would otherwise
/// make twice for every line of a folder of many lines.
fs::path TraceFileBesideHeader(const fs::path& stored, const GprParam& header) {
    const fs::path read(header.FilePathName());
    if (stored.empty() || !IsStoredNameContained(stored.generic_string()) ||
        !EqualsIgnoringAsciiCase(read.filename().string(), stored.filename().string()))
        return {};
    for (const char* extension : {".dt1", ".DT1"}) {
        fs::path traces = fs::path(read).replace_extension(extension);
        std::error_code ec;
        if (fs::exists(fs::symlink_status(traces, ec))) return traces;
    }
    return {};
}

/// A trace file's load result as the line's status takes it, as the line's own loads give it: a file
/// that cannot be opened is missing (-1), any other failure a read error (-3).
int TraceLoadResult(int result) {
    return result == 0 ? 0 : result == -2 ? -1 : -3;
}

// ------------------------------------------------------------------------------ point values

/// The index `value` rounds to (halves up) when it lies in 0..count-1.
bool IndexIn(double value, int64_t count, int32_t& index) {
    const double r = std::floor(value + 0.5);
    if (!(r >= 0.0 && r < static_cast<double>(count))) return false;
    index = static_cast<int32_t>(r);
    return true;
}

/// The values of trace `trace`, sample `sample` of loaded trace data.
bool PointFrom(const GprParam& header, const CDT1File& traces, SReportDataAtPoint& out, double trace,
               double sample) {
    const SGprParam& h = *header.GetGprParam();
    int32_t t = 0;
    int32_t s = 0;
    int16_t raw = 0;
    const bool onTrace = IndexIn(trace, h.NumTraces, t);
    // Negative samples would read the trace header's words.
    if (onTrace && IndexIn(sample, h.PtsPerTrace, s) && traces.GetRawData(raw, t, s))
        out.amplitude = ad_to_mv(raw);
    else
        out.amplitude = kReportNaN;
    if (!onTrace) return false;
    const SDT1TraceHeader* th = traces.GetTraceHdrPtr(t);
    if (!th) return false;
    const SDT1TraceHeader values = *th;
    if (!ApproximatelyEqual(h.Elevation.x, h.Elevation.y))
        out.elevation = Convert(values.TopoData, h.StepSizeUsed.units, kMetres);
    if (h.GpsType != GPS_NONE) {
        out.gps_elevation = values.GpsZ;
        try {
            const CGps fix(values.GpsY, values.GpsX);
            out.latitude = fix.Lattitude(kWgs84);
            out.longitude = fix.Longtitude(kWgs84);
            out.easting = fix.Easting(kWgs84);
            out.northing = fix.Northing(kWgs84);
        } catch (const CError&) {
            // A trace whose GPS is no latitude and longitude has no place on the globe to report; the
            // other points of the report still have theirs.
        }
    }
    return true;
}

/// A record of zeros, as the steps that fill it expect to find it.
SReportDataAtPoint Zeroed() {
    SReportDataAtPoint r;
    r.elevation = r.amplitude = r.latitude = r.longitude = r.easting = r.northing = r.gps_elevation = 0.0;
    return r;
}

/// Point lists sort by position; a point without one goes last.
bool PositionLess(const std::shared_ptr<SReportDataAtPoint>& a,
                  const std::shared_ptr<SReportDataAtPoint>& b) {
    if (std::isnan(a->position)) return false;
    if (std::isnan(b->position)) return true;
    return a->position < b->position;
}

}  // namespace

// ------------------------------------------------------------------------------------------ one point

bool CDBGprLine::DT1DataAtPoint(SReportDataAtPoint& out, double trace, double sample) const {
    if (const auto source = id_ == 0 ? nullptr : DB().LineReportSource(id_)) {
        if (!SetStatus(source->result, WHAT_DATA)) return false;
        return PointFrom(*source->header, source->traces, out, trace, sample);
    }
    const auto header = GetGprParam();
    if (!header) return false;
    const SGprParam& h = *header->GetGprParam();
    fs::path file = TraceFileBesideHeader(FileName(), *header);
    if (file.empty()) file = TraceFileOf(FileName());
    CDT1File traces;
    const int result =
        file.empty() ? -1 : TraceLoadResult(traces.Load(file.c_str(), h.NumTraces, h.PtsPerTrace));
    if (!SetStatus(result, WHAT_DATA)) return false;
    return PointFrom(*header, traces, out, trace, sample);
}

std::shared_ptr<const SLineReportSource> CDBGprLine::LoadReportSource() const {
    const auto header = GetGprParam();
    if (!header) return nullptr;
    const SGprParam& h = *header->GetGprParam();
    auto source = std::make_shared<SLineReportSource>();
    source->header = header;
    fs::path file = TraceFileBesideHeader(FileName(), *header);
    if (file.empty()) file = TraceFileOf(FileName());
    source->result =
        file.empty() ? -1 : TraceLoadResult(source->traces.Load(file.c_str(), h.NumTraces, h.PtsPerTrace));
    return source;
}

// ---------------------------------------------------------------------------------- bridge-deck picks

void CDBGprLine::GetDepthAndSpacings(int32_t interpId, ReportPointList& list, const IPointReportable& points,
                                     double& sumSpacing, double& minSpacing, double& maxSpacing,
                                     double& sumDepth, double& minDepth, double& maxDepth,
                                     double& maxAmplitude, int& count, const double& velocity,
                                     const SLineReportSource& source) const {
    const std::shared_ptr<const GprParam> header = source.header;
    const double frequency = header->GetGprParam()->Freq_MHz;
    // The amplitude is read where the processed copy's envelope peaks: two thirds of a pulse period
    // (1000 / MHz ns) below the picked reflection.
    const double timeOffset = frequency > 0.0 ? 1500.0 / frequency * 0.443 : 0.0;
    const double step = std::fabs(header->StepSize(kMetres));

    // One row per vertex of the picks, by trace.
    struct Row {
        int32_t shape = 0;
        int32_t sequence = 0;
        SVertice vertex;
    };
    CDatabase& db = DB();
    auto stmt = db.Prepare(
        "SELECT * FROM observation, vertice WHERE observation.gpr_line_id=?1 AND "
        "observation.interpretation_id=?2 AND vertice.shape_id=observation.shape_id ORDER BY vertice.x "
        "ASC;");
    db.Bind(stmt, 1, id_);
    db.Bind(stmt, 2, interpId);
    std::vector<Row> rows;
    while (db.Step(stmt) == DB_ROW) {
        Row row;
        double x = 0, y = 0, z = 0;
        db.GetColumn(stmt, &row.shape, "shape_id");
        db.GetColumn(stmt, &row.sequence, "sequence");
        db.GetColumn(stmt, &x, "x");
        db.GetColumn(stmt, &y, "y");
        db.GetColumn(stmt, &z, "z");
        row.vertex.X(x, kMetres);
        row.vertex.Y(y, kMetres);
        row.vertex.Z(z, kMetres);
        rows.push_back(std::move(row));
    }
    stmt.reset();
    if (rows.empty()) return;

    // Each row reports the first vertex of its pick's shape, as the pick's own point report does. The
    // rows hold every vertex of those shapes, so the first is found among them, and the line values the
    // point report starts from are the same for all picks of this line: both are taken once rather than
    // by reading every pick back from the database.
    std::map<int32_t, const Row*> firsts;
    for (const Row& row : rows) {
        const Row*& first = firsts[row.shape];
        if (!first || row.sequence < first->sequence) first = &row;
    }
    const std::string folder = CDBCollection(db, collection_id_).Folder().string();
    const std::string file = GprFilename().string();
    SReportLineData line;
    SReportViewData view;
    points.ReportDataAtLine(folder.c_str(), file.c_str(), line, view);
    if (velocity > 0.0) view.velocity = velocity;

    bool first = true;
    double last = 0.0;
    for (const Row& row : rows) {
        auto record = std::make_shared<SReportDataAtPoint>(Zeroed());
        bool valid =
            CVertice::GetReportData(firsts[row.shape]->vertex, *record, line, view, points, timeOffset);
        if (first) {
            last = record->position;
            first = false;
        } else if (valid) {
            const double d = std::fabs(record->position - last);
            if (DefinitelyLessThan(d, step)) {
                // Closer than one trace to the last pick: the same spot picked twice.
                valid = false;
            } else {
                minSpacing = std::min(minSpacing, d);
                maxSpacing = std::max(maxSpacing, d);
                sumSpacing += d;
                last = record->position;
            }
        }
        if (!valid) continue;
        minDepth = std::min(minDepth, record->depth);
        maxDepth = std::max(maxDepth, record->depth);
        maxAmplitude = std::max(maxAmplitude, record->amplitude);
        sumDepth += record->depth;
        list.push_back(std::move(record));
        ++count;
    }
}

int CDBGprLine::GetBridgeDeckData(ReportPointList& list, const std::shared_ptr<CInterpretation>& interp,
                                  const fs::path& processed, const IPointReportable& points, double& minDepth,
                                  double& maxDepth, double& sumDepth, double& minSpacing, double& maxSpacing,
                                  double& sumSpacing, double& maxAmplitude, const double& velocity) const {
    if (!interp) throw CError(-1600, "No interpretation to report", 3, kSource);
    return AsCErrorWithErrno(-1600, 3, kSource, [&] {
        const fs::path base = CollectionFolder();
        const fs::path header =
            ExistingInside(base, FileMoves::RequireInside(base, processed.string(), kSource));
        const fs::path traces = ExistingInside(base, fs::path(header).replace_extension(".dt1"));

        // The copy is deleted once read: it must not be the line's own data under another name.
        const fs::path ownHeader = HeaderIn(base);
        const fs::path ownTraces = ResolveExistingPath(fs::path(ownHeader).replace_extension(".dt1"));
        for (const fs::path& file : {header, traces})
            if (SameFile(file, ownHeader) || SameFile(file, ownTraces))
                throw CError(-1600, "The processed copy is the line's own file: " + file.string(), 3,
                             kSource);

        auto source = std::make_shared<SLineReportSource>();
        if (source->header->Load(header.string()) != 0)
            throw CError(-1600, "Cannot read the processed header " + header.string(), 3, kSource);
        const SGprParam& values = *source->header->GetGprParam();
        source->result =
            TraceLoadResult(source->traces.Load(traces.c_str(), values.NumTraces, values.PtsPerTrace));

        int count = 0;
        {
            const SourceScope reading(DB(), id_, source);
            GetDepthAndSpacings(interp->Id(), list, points, sumSpacing, minSpacing, maxSpacing, sumDepth,
                                minDepth, maxDepth, maxAmplitude, count, velocity, *source);
        }
        // The copy was made for this report alone.
        for (const fs::path& file : {header, traces}) {
            std::error_code ec;
            if (!fs::remove(file, ec) && ec)
                throw CError(-1600, "Cannot delete the processed copy " + file.string() + ": " + ec.message(),
                             3, kSource);
        }
        return count;
    });
}

// ------------------------------------------------------------------------------------ pavement points

bool CDBGprLine::GetPavementReportData(ReportPointList& list, const std::shared_ptr<CInterpretation>& interp,
                                       const IPointReportable& points, double velocity,
                                       const std::shared_ptr<IMessenger>& messenger, double step) {
    if (!interp) throw CError(-1600, "No interpretation to report", 3, kSource);
    const auto cancelled = [&] { return messenger && messenger->UserCancelled(); };
    CDatabase& db = DB();
    // Observations of no line carry line id 0: an unsaved line has none of its own.
    if (id_ != 0) {
        auto stmt = CObservation::FindByParentId(db, id_);
        for (bool row = db.Status() == DB_ROW; row; row = db.Step(stmt) == DB_ROW) {
            const CObservation observation(db, stmt);
            if (observation.InterpID() == interp->Id() && observation.HasShape() &&
                observation.GetShape().Vertices().size() > 1)
                observation.GetReportData(list, points, step, messenger, velocity);
            if (cancelled()) return false;
        }
    }

    list.sort(PositionLess);
    // Two boundaries picked through the same point give one point at their mean depth.
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (cancelled()) return false;
        double sum = (*it)->depth;
        int merged = 1;
        for (auto next = std::next(it); next != list.end() && (*next)->position == (*it)->position;) {
            sum += (*next)->depth;
            ++merged;
            next = list.erase(next);
        }
        if (merged > 1) (*it)->depth = sum / merged;
    }
    return true;
}

}  // namespace Orlo::DB
