// The project as the interpretation reports' source of line and point values: where a point lies along
// its line, in project coordinates, in UTM and latitude/longitude, and the per-line values that turn
// samples into depths; and the report itself.

#include <algorithm>
#include <cmath>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "database/core/interp_database.h"
#include "database/records/collections/collection.h"
#include "database/records/coordinate_system.h"
#include "database/records/lines/gpr_line.h"
#include "database/records/position_set.h"
#include "project/project.h"
#include "transform/coordinate_relationship.h"
#include "transform/transform_matrix_2d.h"
#include "utils/core/chelper.h"
#include "utils/core/units/measure.h"
#include "utils/files/orlo_file.h"
#include "utils/files/path_lookup.h"
#include "utils/files/stored_path.h"
#include "utils/files/text/ini_file.h"
#include "utils/gpr/gprparam.h"
#include "utils/gps/ll2utm.h"

namespace fs = std::filesystem;

namespace Orlo {

namespace {

const Enum<UNIT_TYPE> kMetres{UNIT_TYPE::METER};
/// Positions of a velocity line are metres per nanosecond.
const Enum<UNIT_TYPE> kMetresPerNs{static_cast<UNIT_TYPE::type>(65544)};
/// Lines whose traces a report keeps in memory at once: its points come line by line, and a line's
/// traces can be large.
constexpr std::size_t kLoadedLines = 2;

using Matrix = std::optional<Transform::CTransformMatrix2D>;

/// A header length in metres; a length the header gives without a unit is taken as metres.
double Metres(const SMeasure& m) {
    return m.units.Value() == 0 ? m.value : m(kMetres);
}

/// A stored transformation as a matrix.
Transform::CTransformMatrix2D MatrixOf(const DB::SCoordinateSystem& transformation) {
    Transform::CTransformMatrix2D matrix;
    matrix.SetTransform(Transform::CCoordinateRelationship(transformation));
    return matrix;
}

}  // namespace

/// What the point read-outs need of one line, looked up once.
struct SReportLine {
    bool found = false;
    bool grid = false;
    fs::path folder;  ///< the collection's folder
    std::shared_ptr<DB::CDBGprLine> line;
    std::shared_ptr<GprParam> header;
    /// The first two points of the "Straight" set, metres; (0, 0) where absent.
    S2DPoint first{0.0, 0.0}, second{0.0, 0.0};
    Matrix grid_to_project;
};

/// What the point read-outs need of one collection, looked up once: nothing when the project holds no
/// collection of that folder.
struct SReportCollection {
    int32_t id = 0;
    bool grid = false;
    Matrix grid_to_project;
};

/// The project's GPS system as matrices: metres, and its own stored units; nothing when not defined.
struct SReportGps {
    Matrix metres, stored;
};

/// Entries by line (folder, file) that remember the one asked for last: a report asks line by line, so
/// most asks are answered without building a key.
template <typename Value>
class SByLine {
public:
    /// The entry, made empty when absent, and whether it was made now.
    std::pair<Value*, bool> Find(const char* folder, const char* file) {
        if (last_ && last_->first.first == folder && last_->first.second == file)
            return {&last_->second, false};
        auto [it, added] = entries_.try_emplace(Key(folder, file));
        last_ = &*it;
        return {&it->second, added};
    }
    /// Forgets the entry just made by Find.
    void Forget(const char* folder, const char* file) {
        entries_.erase(Key(folder, file));
        last_ = nullptr;
    }

private:
    using Key = std::pair<std::string, std::string>;
    std::map<Key, Value> entries_;
    typename std::map<Key, Value>::value_type* last_ = nullptr;
};

/// What a running report has looked up: its lines, the GPS system, and the lines whose traces stand
/// loaded in their place on the database connection.
struct SReportCache {
    struct Loaded {
        int32_t line;
        std::shared_ptr<const DB::SLineReportSource> ours, replaced;
    };

    /// A line's values for depths, as `ReportDataAtLine` read them; the names they point at are not kept.
    struct LineValues {
        DB::SReportLineData line;
        DB::SReportViewData view;
    };

    SByLine<SReportLine> lines;
    SByLine<LineValues> lineValues;
    /// Collections by folder: most hold many lines.
    std::map<std::string, SReportCollection, std::less<>> collections;
    std::optional<SReportGps> gps;
    /// The work folder with its links resolved once, for the folders of the report's lines.
    std::optional<ResolvedFolder> work;
    std::deque<Loaded> loaded;
    /// Each folder's entry names in lower case, listed once.
    std::map<fs::path, std::set<std::string>> listings;

    /// False only when no entry of `folder` can be the file `name` (one plain name) ignoring case: a
    /// case-blind lookup of a file that is absent lists the whole folder, and most lines have no view
    /// settings, so a report lists each folder once instead of once for every lookup.
    bool MayExist(const fs::path& folder, const fs::path& name) {
        if (name.has_parent_path() || !name.has_filename()) return true;
        auto [it, added] = listings.try_emplace(folder);
        if (added) {
            std::error_code ec;
            for (fs::directory_iterator entry(folder, ec), end; !ec && entry != end; entry.increment(ec))
                it->second.insert(CStr::ToLower(entry->path().filename().string()));
            if (ec) {
                listings.erase(it);
                return true;
            }
        }
        return it->second.count(CStr::ToLower(name.string())) != 0;
    }

    /// Puts back what a loaded line replaced, unless something else has taken its place since.
    static void Unload(DB::CDatabase& db, const Loaded& loaded) {
        if (db.LineReportSource(loaded.line) == loaded.ours)
            db.ExchangeLineReportSource(loaded.line, loaded.replaced);
    }
};

namespace {

SReportCollection LookUpCollection(DB::CInterpDatabase& db, const char* folder, const char* file) {
    SReportCollection r;
    std::string collectionName, lineName;
    const CollectionType type =
        Project::LineAndCollectionNames(StoredJoin(folder, file), collectionName, lineName);
    // The collection is looked up, never made: a report of a line the project does not hold reads
    // nothing.
    DB::CDBCollection collection(db, 1, fs::path(folder), type);
    r.id = collection.Id();
    if (r.id == 0) return r;
    r.grid = collection.IsGrid();
    if (const auto system = collection.CoordinateSystem(); r.grid && system)
        r.grid_to_project = MatrixOf(system->GetTransformation(kMetres));
    return r;
}

/// The collection's line whose header `file` names, stepped once (check the database's status). Rows keep
/// the separator they were written with ("OWN\\OWN.HD" for a line the import put in a folder of its
/// own), while a record gives its file name back in the native form: the name is tried as given, then
/// in either stored form.
DB::StmtPtr FindLine(DB::CInterpDatabase& db, int32_t collection, const char* file) {
    const fs::path native = StoredToNative(file);
    std::vector<std::string> names{file};
    for (const char separator : {'\\', '/'})
        if (std::string stored = NativeToStored(native, separator);
            std::find(names.begin(), names.end(), stored) == names.end())
            names.push_back(std::move(stored));
    DB::StmtPtr found;
    for (const std::string& name : names) {
        found = DB::CDBGprLine::FindByName(db, collection, fs::path(name));
        if (db.Status() == DB::DB_ROW) break;
    }
    return found;
}

SReportLine LookUpLine(DB::CInterpDatabase& db, const ResolvedFolder& work,
                       const SReportCollection& collection, const char* folder, const char* file) {
    SReportLine r;
    if (collection.id == 0) return r;
    const std::optional<fs::path> base = work.Join(folder);
    if (!base) return r;
    r.folder = *base;
    change_directory here(r.folder);
    DB::StmtPtr found = FindLine(db, collection.id, file);
    if (db.Status() != DB::DB_ROW) return r;
    r.line = std::make_shared<DB::CDBGprLine>(db, found);
    found.reset();
    r.header = std::make_shared<GprParam>();
    r.header->Load(ResolveExistingPath(StoredToNative(file)).string());
    r.found = true;
    r.grid = collection.grid;
    r.grid_to_project = collection.grid_to_project;
    if (const std::shared_ptr<DB::CPositionSet> set = r.line->PositionSetByName("Straight")) {
        DB::record_iter<const DB::CLinePosition<double>> it(db, set->Id()), end(db, 0);
        if (it != end) {
            r.first = S2DPoint{it->X(kMetres), it->Y(kMetres)};
            if (++it != end) r.second = S2DPoint{it->X(kMetres), it->Y(kMetres)};
        }
    }
    return r;
}

/// The line's look-up within a report, made at its first ask.
SReportLine& CachedLine(DB::CInterpDatabase& db, SReportCache& cache, const fs::path& work,
                        const char* folder, const char* file) {
    auto [line, added] = cache.lines.Find(folder, file);
    if (added) {
        if (!cache.work) cache.work.emplace(work);
        auto [collection, fresh] = cache.collections.try_emplace(folder);
        if (fresh) collection->second = LookUpCollection(db, folder, file);
        *line = LookUpLine(db, *cache.work, collection->second, folder, file);
    }
    return *line;
}

SReportGps ReadGps(DB::CInterpDatabase& db) {
    const DB::CDBGlobalCoordinateSystem gps(db, 1);
    if (!gps.TransformDefined()) return {};
    // The global system keeps its transformation in its relationship record: read through its own view.
    return {MatrixOf(gps.GetTransformation(kMetres)),
            MatrixOf(gps.GetTransformation(Enum<UNIT_TYPE>(UNIT_TYPE::NONE)))};
}

/// Puts the line's traces, loaded once, in its place for the rest of the report; the oldest of those
/// loaded before leaves.
void HoldTraces(DB::CDatabase& db, SReportCache& cache, int32_t line,
                std::shared_ptr<const DB::SLineReportSource> source) {
    if (!source) return;
    auto replaced = db.ExchangeLineReportSource(line, source);
    cache.loaded.push_back({line, std::move(source), std::move(replaced)});
    if (cache.loaded.size() > kLoadedLines) {
        SReportCache::Unload(db, cache.loaded.front());
        cache.loaded.pop_front();
    }
}

}  // namespace

bool Project::ReportDataAtPoint(const char* folder, const char* file, DB::SReportDataAtPoint& out,
                                double trace, double sample, bool geo) const {
    out = DB::SReportDataAtPoint{};
    if (!db_ || !folder || !file) return false;
    DB::CInterpDatabase& db = *db_;

    // Within a report each line is looked up once; a read-out on its own looks up afresh.
    SReportLine single;
    SReportGps singleGps;
    SReportLine* r = &single;
    SReportGps* gps = &singleGps;
    if (reportCache_) {
        r = &CachedLine(db, *reportCache_, WorkDir(), folder, file);
        if (!reportCache_->gps) reportCache_->gps = ReadGps(db);
        gps = &*reportCache_->gps;
    } else {
        single = LookUpLine(db, ResolvedFolder(WorkDir()), LookUpCollection(db, folder, file), folder, file);
        singleGps = ReadGps(db);
    }
    if (!r->found) return false;

    // A report reads many points of each line: the first of them loads the line's traces. A copy that a
    // bridge-deck report has put in the line's place is the data to read, and stays. The line's files are
    // named relative to its folder; traces held in memory are read without going there.
    const int32_t lineId = r->line->Id();
    const auto held = [&] { return reportCache_ && lineId != 0 && db.LineReportSource(lineId); };
    std::optional<change_directory> here;
    if (!held()) {
        here.emplace(r->folder);
        if (reportCache_ && lineId != 0) HoldTraces(db, *reportCache_, lineId, r->line->LoadReportSource());
    }
    if (!r->line->DT1DataAtPoint(out, trace, sample)) return false;

    // Where the trace lies along the line, and in the collection's plane for a line along an axis.
    const GprParam& header = *r->header;
    const Enum<UNIT_TYPE> units = header.HDUnits();
    if (CMeasure::IsDistanceUnit(units)) {
        const double position = header.StartPos(kMetres) + header.StepSize(kMetres) * trace;
        if (r->first.x - r->second.x == 0.0) {
            out.position = position;
            out.x = r->first.x;
            out.y = position;
        } else if (r->first.y - r->second.y == 0.0) {
            out.position = position;
            out.x = position;
            out.y = r->first.y;
        }
    } else if (CMeasure::IsSpeedUnit(units)) {
        out.position = header.StartPos(kMetresPerNs) + header.StepSize(kMetresPerNs) * trace;
        out.x = out.y = std::nan("");
    }

    const bool hasGps = !std::isnan(out.easting) && !std::isnan(out.northing);
    if (hasGps && !r->grid) {
        if (gps->metres) {
            double x = out.easting, y = out.northing;
            gps->metres->Transform(x, y);
            out.x = x;
            out.y = y;
        }
    } else if (geo && r->grid) {
        if (r->grid_to_project) {
            double x = out.x, y = out.y;
            r->grid_to_project->Transform(x, y);
            out.x = x;
            out.y = y;
        }
        if (gps->stored) {
            double easting = out.x, northing = out.y;
            gps->stored->ReverseTransform(easting, northing);
            out.easting = easting;
            out.northing = northing;
            SUTM utm{};
            utm.easting = easting;
            utm.northing = northing;
            SLatLong geographic{std::nan(""), std::nan("")};
            if (UTMToLatLong(utm, geographic)) {
                out.latitude = geographic.latitude;
                out.longitude = geographic.longitude;
            }
        }
    }
    return true;
}

void Project::ReportDataAtLine(const char* folder, const char* file, DB::SReportLineData& lineData,
                               DB::SReportViewData& viewData) const {
    // A report asks once for every observation: within it each line's header and view settings are read
    // once. The values name the line by the caller's own strings, which are those of this call.
    if (reportCache_ && folder && file) {
        auto [values, added] = reportCache_->lineValues.Find(folder, file);
        if (added) {
            // A read that fails leaves nothing behind for the next ask.
            try {
                ReadLineData(folder, file, values->line, values->view);
            } catch (...) {
                reportCache_->lineValues.Forget(folder, file);
                throw;
            }
        }
        lineData = values->line;
        viewData = values->view;
        lineData.collection = folder;
        lineData.line = file;
        return;
    }
    ReadLineData(folder, file, lineData, viewData);
}

void Project::ReadLineData(const char* folder, const char* file, DB::SReportLineData& lineData,
                           DB::SReportViewData& viewData) const {
    // Within a report the line's look-up for its points has read the same header, from the same file.
    std::shared_ptr<const GprParam> read;
    std::optional<fs::path> base;
    if (folder && file && reportCache_ && db_) {
        const SReportLine& line = CachedLine(*db_, *reportCache_, WorkDir(), folder, file);
        read = line.header;
        base = read ? std::optional<fs::path>(line.folder) : reportCache_->work->Join(folder);
    } else if (folder && file) {
        base = CheckedJoin(WorkDir(), folder);
    }
    std::optional<change_directory> here;
    if (base) here.emplace(*base);
    if (!read) {
        auto loaded = std::make_shared<GprParam>();
        if (base) loaded->Load(ResolveExistingPath(StoredToNative(file)).string());
        read = std::move(loaded);
    }
    const GprParam& header = *read;
    // A line whose header cannot be read (missing, or its folder leads out of the project) still has its
    // records to report and draw: its header values are the defaults of an empty header.
    const std::shared_ptr<const SGprParam> loaded = header.GetGprParam();
    static const SGprParam kUnread{};
    const SGprParam& h = loaded ? *loaded : kUnread;

    lineData.step = header.StepSize(kMetres);
    lineData.sample_interval = h.SampleInterval_ns;
    if (h.CmpSurvey || h.CmpAnalyzed)
        lineData.survey_mode = 1;
    else if (h.SurveyMode.find("TRANSILLUMINATION") != std::string::npos)
        lineData.survey_mode = 2;
    else
        lineData.survey_mode = 0;
    lineData.start = h.StartPosition;
    lineData.end = Metres(h.FinalPosition);
    lineData.elevation_range =
        h.Elevation.units.Value() == 0 ? h.Elevation : h.Elevation.Convert(kMetres, -1);
    lineData.collection = folder;
    lineData.line = file;

    viewData.time_zero = h.TimeZeroPt;
    viewData.antenna_separation = Metres(h.AntennaSeparation);
    viewData.header_distance = Metres(h.TopoDatum);
    // Within a report a folder is listed once for the lines' view settings, which most lines lack.
    const auto mayHaveSettings = [&](const fs::path& settings) {
        return !reportCache_ || !base || reportCache_->MayExist(*base, settings);
    };
    // GetVelocity's value for a line without view settings.
    constexpr double kNoSettingsVelocity = 0.1;
    viewData.velocity = file && mayHaveSettings(fs::path(file).replace_extension(".ini"))
                            ? GetVelocity(file)
                            : kNoSettingsVelocity;

    // Depths follow the topography when the traces were shifted for it, or when the line's view asks.
    bool topography = h.TopoShifted;
    if (!topography && base && mayHaveSettings(StoredToNative(file).replace_extension(".ini"))) {
        CIniFile settings;
        std::string apply;
        if (settings.Load(StoredToNative(file).string()) && settings.Value(apply, "Processing", "Apply_Topo"))
            topography = apply != "N";
    }
    viewData.topography = topography;
}

bool Project::Report(const std::string& folder, const DB::SReportData& options, DB::ERptFormat format) {
    if (folder.empty() || !db_) return false;
    // The lines' look-ups and traces are kept for the report's length only: on every way out the loaded
    // traces leave the connection and the cache goes.
    struct Scope {
        const Project& project;
        explicit Scope(const Project& p) : project(p) {
            project.reportCache_ = std::make_shared<SReportCache>();
        }
        ~Scope() {
            for (const auto& loaded : project.reportCache_->loaded)
                SReportCache::Unload(*project.db_, loaded);
            project.reportCache_.reset();
        }
    } scope(*this);
    return db_->Report(folder.c_str(), options, *this, messenger_, format);
}

}  // namespace Orlo
