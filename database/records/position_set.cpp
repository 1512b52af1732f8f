/*
 * Keeps a survey line's set of positions as a `position_set` row with its points in
 * `line_position` rows, and hands the points out as iterator ranges. Constructors locate a row and
 * pass the statement to Read, while Write inserts or updates depending on whether the id is 0. The
 * gps, utm and path ranges fill a list in memory on their begin call, so begin has to run before
 * the matching end. Points can be added only after the set has been written and has an id.
 * Position files are parsed into a caller's list, without storing rows here.
 */
#include "database/records/position_set.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <istream>
#include <system_error>
#include <utility>
#include <vector>

#include "database/core/file.h"
#include "database/records/lines/my_dt1_file.h"
#include "utils/core/geometry/geometry.h"
#include "utils/core/orlo_error.h"
#include "utils/gps/cgps.h"
#include "utils/gps/gps_file_v2.h"
#include "utils/gps/interpolation.h"
#include "utils/gps/wpt.h"

namespace Orlo::DB {

namespace {

// A null pointer becomes an absent text, whereas "" stays a present, empty one; BindText later
// writes only the absent one as NULL.
std::optional<std::string> Text(const char* text) {
    return text ? std::optional<std::string>(text) : std::nullopt;
}

/// The first n characters of an optional text, an absent one as "".
std::string Prefix(const std::optional<std::string>& text, std::size_t n) {
    return text ? text->substr(0, n) : std::string();
}

void BindText(CDatabase& db, const StmtPtr& stmt, int index, const std::optional<std::string>& text) {
    if (text)
        db.Bind(stmt, index, text->c_str());
    else
        db.BindNull(stmt, index);
}

}  // namespace

// Id 0 stands for an unsaved set and is not looked up. Otherwise the status left by Find tells
// whether there is a row to read.
CPositionSet::CPositionSet(CDatabase& db, int32_t id) : IteratableRecord(db) {
    if (id == 0) return;
    auto stmt = Find(db, id);
    if (db.Status() == DB_ROW) Read(stmt);
}

// Looks the set up by line, type and name. A row that exists wins, and `info` is then ignored;
// otherwise the values are only held in memory until Write inserts them.
CPositionSet::CPositionSet(CDatabase& db, int32_t lineId, const std::string& type,
                           const std::filesystem::path& name, const char* info)
    : IteratableRecord(db) {
    const std::string nameText = name.u8string().empty() ? std::string() : name.string();
    auto stmt = db.Prepare("SELECT * FROM position_set WHERE gpr_line_id = ?1 AND type = ?2 AND name = ?3;");
    db.Bind(stmt, 1, lineId);
    db.Bind(stmt, 2, type.c_str());
    db.Bind(stmt, 3, nameText.c_str());
    if (db.Step(stmt) == DB_ROW)
        Read(stmt);
    else
        Set(lineId, type.c_str(), nameText.c_str(), info);
}

// The type takes no part in the match, so when several sets of the line share the name, only the
// first row returned is read.
CPositionSet::CPositionSet(CDatabase& db, int32_t lineId, const std::filesystem::path& name)
    : IteratableRecord(db) {
    const std::string nameText = name.string();
    auto stmt = db.Prepare("SELECT * FROM position_set WHERE  gpr_line_id = ?1 AND name = ?2;");
    db.Bind(stmt, 1, lineId);
    db.Bind(stmt, 2, nameText.c_str());
    if (db.Step(stmt) == DB_ROW) Read(stmt);
}

// Expects a statement already stepped onto a row; it reads that row and does not advance.
CPositionSet::CPositionSet(CDatabase& db, StmtPtr stmt) : IteratableRecord(db) {
    if (stmt && db.Status() == DB_ROW) Read(std::move(stmt));
}

CPositionSet::CPositionSet(const CPositionSet& other)
    : IPositionSet(other),
      IteratableRecord(other),
      IRFactory<CPositionSet, CDatabase>(other),
      IAddPosition(other),
      std::enable_shared_from_this<CPositionSet>(),
      line_id_(other.line_id_),
      type_(other.type_),
      name_(other.name_),
      info_(other.info_) {
    // With id 0, writing the copy inserts a new row instead of overwriting the original's. The
    // cached points are not carried over either.
    id_ = 0;
}

CPositionSet& CPositionSet::operator=(const CPositionSet& other) {
    // Without this check Free would wipe the source before it is copied. The id is left alone, so
    // a later Write still updates this object's own row.
    if (this == &other) return *this;
    Free();
    line_id_ = other.line_id_;
    type_ = other.type_;
    name_ = other.name_;
    info_ = other.info_;
    return *this;
}

CPositionSet::~CPositionSet() = default;

// The cached points go too, because they belong to the old contents; iterators taken from them
// become invalid. The id stays.
void CPositionSet::Free() {
    type_.reset();
    name_.reset();
    info_.reset();
    gps_cache_.clear();
    path_cache_.clear();
    line_id_ = 0;
}

// The texts must not point into this object's own strings, as Free releases those before the
// arguments are copied.
void CPositionSet::Set(int32_t lineId, const char* type, const char* name, const char* info) {
    Free();
    type_ = Text(type);
    name_ = Text(name);
    info_ = Text(info);
    line_id_ = lineId;
}

StmtPtr CPositionSet::Find(CDatabase& db, int32_t id) {
    return db.Find("position_set", id);
}

StmtPtr CPositionSet::Find(CDatabase& db, const std::string& name, int32_t lineId) {
    auto stmt = db.Prepare("SELECT * FROM position_set WHERE gpr_line_id = ?1 AND name = ?2;");
    db.Bind(stmt, 1, lineId);
    db.Bind(stmt, 2, name.c_str());
    db.Step(stmt);
    return stmt;
}

// The statement comes back on its first row, if there is one; the caller checks the database
// status and steps on for the rest.
StmtPtr CPositionSet::FindByParentId(CDatabase& db, int32_t lineId) {
    auto stmt = db.Prepare("SELECT * FROM position_set WHERE gpr_line_id = ?1;");
    db.Bind(stmt, 1, lineId);
    db.Step(stmt);
    return stmt;
}

int CPositionSet::Read(StmtPtr stmt) {
    CDatabase& db = DB();
    int32_t id = 0;
    db.GetColumn(stmt, &id, "position_set_id");
    // No id means no row, so the fields stay untouched.
    if (id == 0) return db.Status();
    id_ = id;
    const char* text = nullptr;
    db.GetColumn(stmt, &text, "name");
    if (text) name_ = text;
    db.GetColumn(stmt, &line_id_, "gpr_line_id");
    // The pointer is cleared before each column so that text from the previous one cannot be taken
    // for this one's. A NULL column leaves its field as it was.
    text = nullptr;
    db.GetColumn(stmt, &text, "type");
    if (text) type_ = text;
    text = nullptr;
    db.GetColumn(stmt, &text, "info");
    if (text) info_ = text;
    int32_t units = 0;
    db.GetColumn(stmt, &units, "storage_units");
    storage_units_ = units;
    return db.Status();
}

int CPositionSet::Write() const {
    CDatabase& db = DB();
    StmtPtr stmt;
    if (id_ != 0) {
        stmt = db.Prepare(
            "UPDATE position_set SET name = ?2, gpr_line_id = ?3, type = ?4, info = ?5, storage_units = ?6 "
            "WHERE position_set_id = ?1;");
        db.Bind(stmt, 1, id_);
    } else {
        // Parameters 2 to 6 have the same meaning in both statements, so the binds below serve
        // either; ?1 exists only in the update. The NULL key leaves the choice of id to the
        // database.
        stmt = db.Prepare(
            "INSERT INTO position_set (position_set_id, name, gpr_line_id, type, info, storage_units) "
            "VALUES (NULL, ?2, ?3, ?4, ?5, ?6);");
    }
    BindText(db, stmt, 2, name_);
    db.Bind(stmt, 3, line_id_);
    BindText(db, stmt, 4, type_);
    BindText(db, stmt, 5, info_);
    db.Bind(stmt, 6, storage_units_.Value());
    return StepWrite(stmt);
}

void CPositionSet::Delete() {
    CDatabase& db = DB();
    if (id_ == 0) return;
    // The ids first: rows are not deleted under a statement that is still walking them.
    std::vector<int32_t> rows;
    {
        auto stmt = CLinePosition<double>::FindByPositionSetId(db, id_);
        while (db.Status() == DB_ROW) {
            int32_t row = 0;
            db.GetColumn(stmt, &row, "line_position_id");
            rows.push_back(row);
            db.Step(stmt);
        }
    }
    // Points go before the set, so no point row is left referring to a set that is already gone.
    for (int32_t row : rows) CRecord::Delete(db, "line_position", row);
    CRecord::Delete(db, "position_set", id_);
}

bool CPositionSet::operator==(const IteratableRecord& other) const {
    const CPositionSet* set = SameClass(*this, other);
    if (!set) return false;
    // Ids are not compared, an absent text equals an empty one, and only leading characters count:
    // two names that differ first at character 21 are equal.
    return line_id_ == set->line_id_ && Prefix(type_, 10) == Prefix(set->type_, 10) &&
           Prefix(name_, 20) == Prefix(set->name_, 20) && Prefix(info_, 80) == Prefix(set->info_, 80);
}

PositionIterator CPositionSet::gps_begin() const {
    // GPS and UTM points share one list, and `cache_utm_` says which form it holds. Switching form
    // empties it, which invalidates iterators of the other form. An empty list counts as unfilled,
    // so a set without points is queried on every call.
    if (cache_utm_) gps_cache_.clear();
    if (gps_cache_.empty()) {
        cache_utm_ = false;
        for (record_iter<CDBGps> it(DB(), id_), end(DB(), 0); it != end; ++it)
            gps_cache_.push_back(std::make_shared<CDBGps>(*it));
    }
    return PositionIterator(gps_cache_.cbegin());
}

// Fills nothing itself; taken before gps_begin, it could belong to a list that is about to be
// refilled.
PositionIterator CPositionSet::gps_end() const {
    return PositionIterator(gps_cache_.cend());
}

PositionIterator CPositionSet::utm_begin() const {
    if (!cache_utm_) gps_cache_.clear();
    if (gps_cache_.empty()) {
        cache_utm_ = true;
        for (record_iter<CDBUtm> it(DB(), id_), end(DB(), 0); it != end; ++it)
            gps_cache_.push_back(std::make_shared<CDBUtm>(*it));
    }
    return PositionIterator(gps_cache_.cbegin());
}

PositionIterator CPositionSet::utm_end() const {
    return gps_end();
}

PositionIterator CPositionSet::path_begin() const {
    // Once filled, the list is served unchanged until Free or AssignPath replaces it.
    if (path_cache_.empty()) {
        for (record_iter<CLinePosition<double>> it(DB(), id_), end(DB(), 0); it != end; ++it)
            path_cache_.push_back(std::make_shared<CLinePosition<double>>(*it));
    }
    return PositionIterator(path_cache_.cbegin());
}

PositionIterator CPositionSet::path_end() const {
    return PositionIterator(path_cache_.cend());
}

void CPositionSet::AssignPath(PositionIterator first, PositionIterator last) {
    // Collecting into a local list first lets the range come from `path_cache_` itself. The points
    // are shared, not cloned, and nothing is written to the database. An empty range makes the
    // next path_begin read the rows again.
    std::list<std::shared_ptr<IPosition>> path;
    for (; first != last; ++first) path.push_back(*first);
    path_cache_ = std::move(path);
}

double CPositionSet::PositionAlongLine(double trace, Position<double>& out, bool) {
    // The rows are read afresh on every call, so a changed set is always what is interpolated.
    std::list<std::shared_ptr<IPosition>> rows;
    for (record_iter<CLinePosition<double>> it(DB(), id_), end(DB(), 0); it != end; ++it)
        rows.push_back(std::make_shared<CLinePosition<double>>(*it));
    // Distance, last position and resume point are scratch values for this single call; `resume`
    // must not outlive the local rows.
    double distance = 0.0;
    Position<double> last;
    PositionIterator resume;
    return Interpolator::DistanceAlongLine(trace, PositionIterator(rows.cbegin()),
                                           PositionIterator(rows.cend()), out, distance, last, resume, 1);
}

std::shared_ptr<std::pair<int, char>> CPositionSet::GetZone(const CDBGps& gps) {
    SUTM utm{};
    gps.Get(utm, ELLIPSOID_WGS84);
    return std::make_shared<std::pair<int, char>>(utm.zone, utm.letter);
}

int32_t CPositionSet::AddPosition(const IPosition& position) {
    // Each point row stores the set's id as its parent, so an unsaved set has nothing to attach it
    // to.
    if (id_ == 0)
        throw CError(-1600, "The position set must be written before positions are added to it", 3,
                     "CPositionSet::AddPosition");
    CLinePosition<double> row(DB(), id_, Position<double>(position), position.Trace());
    row.Write();
    return row.Id();
}

// Returns 1 for a stored point and 0 for a skipped one, not the row id that the other overload
// gives.
int32_t CPositionSet::AddPosition(const GPSRecord& record, bool valid_only) {
    CGps fix;
    fix.ParseSentence(record.sentence.c_str());
    // A sentence that failed its checksum or carries no fix gives no row.
    if (!fix.ChecksumValid() || fix.Quality() == GPS_FIX_INVALID) return 0;
    if (valid_only && !fix.Valid()) return 0;
    // The trace comes from the record, not the sentence, and must be set before the call below,
    // which copies it into the row.
    fix.Trace(static_cast<double>(record.trace));
    AddPosition(static_cast<const IPosition&>(fix));
    return 1;
}

bool CPositionSet::Reposition(record_iter<CLinePosition<double>> it, const Position<float>& position) const {
    const CLinePosition<double>& moved = *it;
    // The rows are gathered before any write, so none changes under the iterator walking them.
    // With ids 4, 7, 9 and 7 moved, rows 4 and 9 are each adjusted and written if
    // RepositionSegment reports true.
    std::vector<CLinePosition<double>> rows;
    for (record_iter<CLinePosition<double>> row(DB(), id_), end(DB(), 0); row != end; ++row)
        rows.push_back(*row);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].Id() != moved.Id()) continue;
        if (i > 0 && RepositionSegment(moved, position, rows[i - 1])) rows[i - 1].Write();
        if (i + 1 < rows.size() && RepositionSegment(moved, position, rows[i + 1])) rows[i + 1].Write();
        break;
    }
    return false;
}

record_iter<CLinePosition<double>> CPositionSet::begin() const {
    return record_iter<CLinePosition<double>>(DB(), id_);
}

record_iter<CLinePosition<double>> CPositionSet::end() const {
    return record_iter<CLinePosition<double>>(DB(), 0);
}

int CPositionSet::GetPositionData(std::istream& in, const SGprParam* header, PositionList* out) {
    if (!header)
        throw CError(-1600, "Topography points need the line's header", 3, "CPositionSet::GetPositionData");
    int count = 0;
    std::string line;
    std::string last;
    bool any = false;
    while (std::getline(in, line)) {
        // The file is opened in binary mode, so CRLF endings leave a carriage return that would
        // defeat the repeat check and the parsing.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.find_first_not_of(" \t") == std::string::npos) continue;
        const std::size_t first = line.find_first_not_of(" \t");
        // Comment lines and a line repeated by the logger carry no new point: skip them and read on.
        if (line[first] == '#') continue;
        // Only consecutive repeats are dropped: lines A, A, B, A give three points.
        if (any && line == last) continue;
        Topo point;
        // Whitespace is tried before commas. A line that fits neither ends the reading, and the
        // points found so far are kept.
        if (!point.ParseSentence(line, Topo::SEP_WHITESPACE) && !point.ParseSentence(line, Topo::SEP_COMMA))
            break;
        last = line;
        any = true;
        // With start 0, step 0.5 and 101 traces the line ends at 50, so distance 25 gives 100 * 25
        // / 50 + 1 = trace 51. Distances past the ends are not clamped, and a line without extent
        // gives trace 1.
        MyDT1File::TraceFromPosition(*header, point.Distance(), point);
        if (out) {
            out->push_back(std::make_shared<Topo>(point));
            ++count;
        }
    }
    return count;
}

int CPositionSet::GetPositionData(const std::filesystem::path&, const std::filesystem::path& file,
                                  const SGprParam* header, PositionList* out, bool valid_only,
                                  const double& latency, const double& offset_x, const double& offset_y,
                                  const double& offset_z, const double& width, int* rejected) {
    // The error code overload reports a failed file query through -1 instead of an exception. That
    // value also covers an unopened file or another type, while 0 from a topography file means no
    // points were added.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec) || ec) return -1;
    std::ifstream in(file, std::ios::binary);
    if (!in) return -1;
    if (CFile::IsType(file, "gp2"))
        return IPositionSet::GetPositionData(in, out, valid_only, latency, offset_x, offset_y, offset_z,
                                             width, rejected);
    if (CFile::IsType(file, "top")) return GetPositionData(in, header, out);
    return -1;
}

}  // namespace Orlo::DB
