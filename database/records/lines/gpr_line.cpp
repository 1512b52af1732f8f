/*
 * Loads, stores and repositions one line: its `gpr_line` row, the file row of its header, the
 * parsed header on disk and its position sets. Making a line from a path first looks for a stored
 * row; failing that it inserts the row and a "Straight" position set, and puts the caller's
 * positions into the header. The parsed header is loaded on first need and then cached, and the
 * load result goes into status bits that the next Write stores. Query loops test the connection's
 * shared status rather than the statement, so the step belonging to a test has to be the last
 * database call before it.
 */
#include "database/records/lines/gpr_line.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "database/core/file.h"
#include "database/records/collections/collection.h"
#include "utils/core/chelper.h"
#include "utils/core/geometry/geometry.h"
#include "utils/core/units/measure.h"
#include "utils/core/units/numeric.h"
#include "utils/files/path_lookup.h"
#include "utils/files/saves/group_commit.h"
#include "utils/files/stored_path.h"
#include "utils/gpr/gprparam.h"

namespace fs = std::filesystem;

namespace Orlo::DB {

namespace {

const Enum<UNIT_TYPE> kMetres = UNIT_TYPE::METER;

// The set-up stores the two end positions in a set of this name and type; Reset2PointPositions
// finds the set again by the name, so the two uses must agree.
const char* const kStraight = "Straight";
const char* const kTwoPoint = "2PT";

/// Copies at most `limit` characters of `text` into `out` (which holds limit + 1) and terminates it.
void CopyName(char* out, std::size_t limit, const char* text) {
    // A null text counts as empty, and a longer one is cut: with a limit of 3, "abcdef" is kept as
    // "abc" plus the terminator.
    std::size_t n = text ? std::strlen(text) : 0;
    n = std::min(n, limit);
    if (n) std::memcpy(out, text, n);
    out[n] = '\0';
}

/// A stored path that stays inside the folder it is joined to. Stored paths come from the project file,
/// so one must not lead the line's reads and header saves elsewhere. An empty path or "." alone names
/// that folder itself, which is where it leads today, so such rows keep loading.
bool StaysInside(std::string_view stored) {
    // The tests run from the usual case to the exception: a contained name passes at once, an
    // absolute path fails, and what remains passes if its parts are nothing but ".". So "./." is
    // accepted while "../x" is not, because ".." is no ".".
    if (IsStoredNameContained(stored)) return true;
    if (IsStoredPathAbsolute(stored)) return false;
    const auto parts = StoredPathParts(stored);
    return std::all_of(parts.begin(), parts.end(), [](const std::string& p) { return p == "."; });
}

/// Steps of a line of `traces` traces between its first and last trace; none for an empty line.
double Steps(double traces) {
    // A line of 101 traces has 100 steps. Counts of 1 and 0 both give 0, which keeps the final
    // position on the start instead of one step before it.
    return traces > 1 ? traces - 1 : 0.0;
}

}  // namespace

// ------------------------------------------------------------------------------------------ construction

CDBGprLine::CDBGprLine(CDatabase& db, StmtPtr stmt) : IteratableRecord(db) {
    // The statement arrives already stepped, so the status still tells whether it stands on a row;
    // without a row the members keep their initial values.
    if (stmt && db.Status() == DB_ROW) Read(std::move(stmt));
}

// Id 0 asks for a blank line and runs no query; an id without a row also leaves the members at
// their initial values.
CDBGprLine::CDBGprLine(CDatabase& db, int32_t id) : IteratableRecord(db) {
    if (id == 0) return;
    auto stmt = Find(db, id);
    if (db.Status() == DB_ROW) Read(stmt);
}

// The recorded name is the caller's, else the header's file name without its extension:
// "data/Line01.hd" gives "Line01". With neither it stays empty.
CDBGprLine::CDBGprLine(CDatabase& db, int32_t collectionId, const fs::path& header, const char* name,
                       const IPosition* first, const IPosition* second, Enum<UNIT_TYPE> unit)
    : IteratableRecord(db) {
    collection_id_ = collectionId;
    std::string recorded;
    if (name)
        recorded = name;
    else if (!header.empty())
        recorded = StoredReplaceExtension(StoredFileName(header.string()), "");
    Create(collectionId, header, recorded, first, second, unit);
}

// Differs from the constructor above in where a missing name comes from: the source line's
// original name is carried on, so a copy remembers what it was first called, not its new file
// name.
CDBGprLine::CDBGprLine(CDatabase& db, int32_t collectionId, const fs::path& header, const CDBGprLine* source,
                       const char* name, const IPosition* first, const IPosition* second,
                       Enum<UNIT_TYPE> unit)
    : IteratableRecord(db) {
    collection_id_ = collectionId;
    std::string recorded;
    if (name)
        recorded = name;
    else if (source)
        recorded = source->OriginalName();
    Create(collectionId, header, recorded, first, second, unit);
}

// Shared by both constructors that take a header path. A line of that collection with the same
// stored path wins: its row is read, and the name, positions and unit passed in are ignored.
void CDBGprLine::Create(int32_t collectionId, const fs::path& header, const std::string& recordedName,
                        const IPosition* first, const IPosition* second, Enum<UNIT_TYPE> unit) {
    CDatabase& db = DB();
    auto stmt = FindByName(db, collectionId, header);
    if (db.Status() == DB_ROW) {
        Read(stmt);
        return;
    }
    // The lookup is finished with, so its statement is let go before the inserts below begin.
    stmt.reset();
    const std::string text = header.string();
    const std::string title = StoredReplaceExtension(StoredFileName(text), "");
    // The line has no id yet, so the file row starts out owned by the collection; Write hands it
    // over to the line once the insert has given one.
    header_file_ = std::make_shared<CFile>(db, header, FILE_OWNER_COLLECTION, collectionId, title.c_str());
    CopyName(original_name_, kNameBuffer - 1, recordedName.c_str());
    // The set-up inserts the row first thing, with the status its read of the header gave: a write here
    // would only be written over.
    SetupPositions(first, second, 1.0, TraceCount(), unit);
    // The header is brought in line with positions from the caller. Without a first position the
    // stored ones were computed from the header itself, so there is nothing to write back.
    if (first) HdPositionUpdate(*first, second);
}

// The copy does not take over the cached header or the cached position sets, so it loads its own
// on first use. The shared_from_this base is made afresh because the copy has owners of its own.
CDBGprLine::CDBGprLine(const CDBGprLine& other)
    : IteratableRecord(other),
      IRFactory<CDBGprLine, CDatabase>(other),
      std::enable_shared_from_this<CDBGprLine>() {
    Copy(other);
}

// The self test has to come before Free, which would otherwise clear the very line that Copy is
// about to read.
CDBGprLine& CDBGprLine::operator=(const CDBGprLine& other) {
    if (this == &other) return *this;
    Free();
    db_ = other.db_;
    Copy(other);
    return *this;
}

CDBGprLine::~CDBGprLine() {
    Free();
}

// The id is copied as well, so both objects stand for the same row and a Write of either updates
// it. The file record is shared, not duplicated: a title set through one line shows in the other.
void CDBGprLine::Copy(const CDBGprLine& other) {
    if (other.header_file_) header_file_ = other.header_file_;
    collection_id_ = other.collection_id_;
    gps_file_id_ = other.gps_file_id_;
    org_gpr_file_id_ = other.org_gpr_file_id_;
    topo_file_id_ = other.topo_file_id_;
    condition_ = other.condition_;
    status_ = other.status_;
    fid_count_ = other.fid_count_;
    id_ = other.id_;
    std::memcpy(original_name_, other.original_name_, kNameChars);
    gps_latency_ = other.gps_latency_;
    gps_offset_x_ = other.gps_offset_x_;
    gps_offset_y_ = other.gps_offset_y_;
    gps_offset_z_ = other.gps_offset_z_;
    gps_filter_width_m_ = other.gps_filter_width_m_;
}

// Two lines are equal when they have the same class and collection and equal header files, or both
// lack one. Ids, status and GPS values play no part.
bool CDBGprLine::operator==(const IteratableRecord& other) const {
    const CDBGprLine* same = SameClass(*this, other);
    if (!same) return false;
    const CDBGprLine& line = *same;
    if (collection_id_ != line.collection_id_) return false;
    if (!header_file_ || !line.header_file_) return !header_file_ && !line.header_file_;
    return *line.header_file_ == *header_file_;
}

// Compares by the title that Name gives, not by the header's path; a line without a header file
// throws here.
bool CDBGprLine::operator<(const fs::path& path) const {
    return DictionaryLessThan(Name().string(), path.string(), false);
}

// ------------------------------------------------------------------------------------------ statements

StmtPtr CDBGprLine::Find(CDatabase& db, int32_t id) {
    return db.Find("gpr_line", id);
}

// The statement comes back already stepped, so the caller tests the connection's status for a row
// before making another database call. The path is matched as the text that `header.string()`
// gives, so it must be spelled as it was stored.
StmtPtr CDBGprLine::FindByName(CDatabase& db, int32_t collectionId, const fs::path& header) {
    // The header's file rows are found by their path first, then the collection's line among them
    // (each through its index where the file has it): every line added asks this, and a walk of the
    // collection's lines for each would make an import grow with the square of its lines.
    auto stmt = db.Prepare(
        "SELECT * FROM gpr_line, file WHERE gpr_line.gpr_file_id = file.file_id AND "
        "gpr_line.collection_id = ?1 AND gpr_line.gpr_file_id IN (SELECT file_id FROM file WHERE "
        "pathname = ?2);");
    db.Bind(stmt, 1, collectionId);
    db.Bind(stmt, 2, header.string());
    db.Step(stmt);
    return stmt;
}

// The join leaves out lines whose `gpr_file_id` has no file row. The first step is already done,
// as with the other finders.
StmtPtr CDBGprLine::FindByParentId(CDatabase& db, int32_t collectionId) {
    auto stmt = db.Prepare(
        "SELECT * FROM gpr_line, file WHERE collection_id = ?1 AND gpr_file_id = file.file_id ORDER BY "
        "DBAlphaNumSort(file.pathname);");
    db.Bind(stmt, 1, collectionId);
    db.Step(stmt);
    return stmt;
}

int CDBGprLine::Read(StmtPtr stmt) {
    CDatabase& db = DB();
    int32_t value = 0;
    db.GetColumn(stmt, &value, "gpr_line_id");
    id_ = value;
    db.GetColumn(stmt, &collection_id_, "collection_id");
    db.GetColumn(stmt, &org_gpr_file_id_, "org_gpr_file_id");
    // Zeroed because `value` still holds the line's id: a column that delivers nothing must not
    // make that id pass for a file id.
    value = 0;
    db.GetColumn(stmt, &value, "gpr_file_id");
    // An id of 0 means no file row, and the header file is then left as it was.
    if (value != 0) header_file_ = std::make_shared<CFile>(db, value);
    db.GetColumn(stmt, &gps_file_id_, "gps_file_id");
    db.GetColumn(stmt, &topo_file_id_, "topo_file_id");
    value = 0;
    db.GetColumn(stmt, &value, "status");
    status_ = value;
    const char* name = nullptr;
    db.GetColumn(stmt, &name, "original_name");
    CopyName(original_name_, kNameChars - 1, name);
    db.GetColumn(stmt, &gps_latency_, "gps_latency");
    db.GetColumn(stmt, &gps_offset_x_, "gps_offset_x");
    db.GetColumn(stmt, &gps_offset_y_, "gps_offset_y");
    db.GetColumn(stmt, &gps_offset_z_, "gps_offset_z");
    db.GetColumn(stmt, &gps_filter_width_m_, "gps_filter_width_m");
    return db.Status();
}

// An id of 0 inserts, another id updates. The original name is part of the insert alone, so later
// writes leave the first recorded name in the row. Throws when the line has no header file.
int CDBGprLine::Write() const {
    CDatabase& db = DB();
    // The header file row gives the line its path; a line without one cannot be stored.
    const CFile& headerFile = RequireHeaderFile("Orlo::DB::CDBGprLine::Write");
    const bool inserting = id_ == 0;
    StmtPtr stmt;
    if (!inserting) {
        stmt = db.Prepare(
            "UPDATE gpr_line SET gpr_file_id = ?2, org_gpr_file_id = ?3, collection_id = ?4, gps_file_id = "
            "?5, "
            "topo_file_id = ?6, status = ?7, gps_latency = ?8, gps_offset_x = ?9,  gps_offset_y = ?10, "
            "gps_offset_z = ?11, gps_filter_width_m = ?12 WHERE gpr_line_id = ?1;");
        db.Bind(stmt, 1, id_);
    } else {
        stmt = db.Prepare(
            "INSERT INTO gpr_line (gpr_line_id, org_gpr_file_id, collection_id, gpr_file_id, gps_file_id, "
            "topo_file_id, status, original_name, gps_latency, gps_offset_x, gps_offset_y, gps_offset_z, "
            "gps_filter_width_m ) VALUES (NULL, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13);");
    }
    // Comes before the binds because a new file row has no id to refer to until it is written. It
    // also stores a title changed through Name.
    headerFile.Write();
    int n = 2;
    // The two statements number their parameters differently: the header file's id is ?2 in the
    // update but ?4 in the insert. From ?5 to ?7 they agree; then the insert has the name as ?8,
    // which moves its five GPS values to ?9 to ?13 against ?8 to ?12. A new column must keep the
    // bind order and both texts in step.
    if (!inserting) {
        db.Bind(stmt, n++, headerFile.Id());
        db.Bind(stmt, n++, org_gpr_file_id_);
        db.Bind(stmt, n++, collection_id_);
    } else {
        db.Bind(stmt, n++, org_gpr_file_id_);
        db.Bind(stmt, n++, collection_id_);
        db.Bind(stmt, n++, headerFile.Id());
    }
    db.Bind(stmt, n++, gps_file_id_);
    db.Bind(stmt, n++, topo_file_id_);
    db.Bind(stmt, n++, status_);
    if (inserting) db.Bind(stmt, n++, static_cast<const char*>(original_name_));
    for (double v : {gps_latency_, gps_offset_x_, gps_offset_y_, gps_offset_z_, gps_filter_width_m_})
        db.Bind(stmt, n++, v);
    int status = StepWrite(stmt);
    // The line's id exists only after the insert, so the file row is written a second time with
    // the line as its owner. The status returned is then that of this second write.
    if (inserting) {
        header_file_->SetOwner(FILE_OWNER_GPR_LINE, id_);
        status = header_file_->Write();
    }
    return status;
}

// --------------------------------------------------------------------------------------- names and files

const CFile& CDBGprLine::RequireHeaderFile(const char* source) const {
    // Error for callers that cannot go on without the file row; FileName, by contrast, answers
    // with an empty path.
    if (!header_file_) throw CError(-1600, "The line has no header file", 3, source);
    return *header_file_;
}

// The line's name is the title of its file row, not the original name; a missing title gives an
// empty path.
fs::path CDBGprLine::Name() const {
    const CFile& file = RequireHeaderFile("Orlo::DB::CDBGprLine::Name");
    return fs::path(file.Get().title.value_or(std::string()));
}

// Changes the title in memory; the file row takes it on the next Write.
fs::path CDBGprLine::Name(const fs::path& name) {
    RequireHeaderFile("Orlo::DB::CDBGprLine::Name");
    header_file_->SetTitle(name.string().c_str());
    return name;
}

fs::path CDBGprLine::GprFilename() const {
    return RequireHeaderFile("Orlo::DB::CDBGprLine::GprFilename").FileName();
}

fs::path CDBGprLine::FileName() const {
    return header_file_ ? header_file_->FileName() : fs::path();
}

// Gives the header's path below the collection's folder, or an empty path when the collection or
// its folder row is missing or the folder's stored path leads outside. The flag has no effect.
fs::path CDBGprLine::GprFileLocation(bool) const {
    std::optional<CDBCollection> collection;
    try {
        collection.emplace(DB(), collection_id_);
    } catch (const CError&) {
        // A collection row whose folder row has gone has no folder to offer, like a missing collection.
        return fs::path();
    }
    const auto& folder = collection->FolderRow();
    if (collection->Id() == 0 || !folder || folder->Id() == 0) return fs::path();
    if (!StaysInside(folder->Get().pathname.value_or(""))) return fs::path();
    return collection->Folder() / FileName();
}

// Each flag has a fixed place, and a dash marks one that is not set: topo and GPS together give
// "t-g-".
std::string CDBGprLine::twig_str() const {
    std::string twig = "----";
    if (status_ & STATUS_TOPO) twig[0] = 't';
    if (status_ & STATUS_INTERPS) twig[1] = 'i';
    if (status_ & STATUS_GPS) twig[2] = 'g';
    if (status_ & STATUS_PROCESSED) twig[3] = 'p';
    return twig;
}

// Goes through the file rows owned by this line and stops at the first whose path is of the type.
// The stored path is turned into the native form before the test.
bool CDBGprLine::HasAttachmentType(const char* type) const {
    CDatabase& db = DB();
    for (auto stmt = CFile::FindByType(db, id_, FILE_OWNER_GPR_LINE); db.Status() == DB_ROW; db.Step(stmt)) {
        const char* path = nullptr;
        db.GetColumn(stmt, &path, "pathname");
        if (path && CFile::IsType(StoredToNative(path), type)) return true;
    }
    return false;
}

bool CDBGprLine::HasTopo() const {
    return HasAttachmentType("TOP");
}

// Unlike topo, which is an attached file, GPS counts as present when the line has a position set
// of type "GPS".
bool CDBGprLine::HasGps() const {
    return PositionSetByType("GPS") != nullptr;
}

// ------------------------------------------------------------------------------------------------ status

int32_t CDBGprLine::Status() const {
    // The header path resolves against the current folder or the collection's folder inside it, so the
    // load needs no change of folder.
    if (!header_) GetGprParam();
    // The load above has already set or cleared the header bits. A failed load caches nothing, so
    // the next call tries the file again.
    return status_;
}

// Tests the four error bits together; flags such as topo or processed do not make a line invalid.
bool CDBGprLine::ValidStatus() const {
    return (status_ &
            (STATUS_HD_UNREADABLE | STATUS_HD_MISSING | STATUS_DT1_UNREADABLE | STATUS_DT1_MISSING)) == 0;
}

// Goes by the restore point comments in the header rather than by the processed status bit; a
// header that cannot be loaded counts as unprocessed.
bool CDBGprLine::Processed() const {
    auto header = GetGprParam();
    return header && header->FindComments("= Restore point", nullptr) > 0;
}

// Turns a load result into status bits: -2 is unreadable, -1 missing, 0 good, and other values
// leave the bits alone. The bits add up, so a file first missing and then unreadable carries both
// until a load succeeds. The change is in memory until Write stores it.
bool CDBGprLine::SetStatus(int result, EWhat what) const {
    const int32_t unreadable = what == WHAT_HEADER ? STATUS_HD_UNREADABLE : STATUS_DT1_UNREADABLE;
    const int32_t missing = what == WHAT_HEADER ? STATUS_HD_MISSING : STATUS_DT1_MISSING;
    switch (result) {
        case -2:
            status_ |= unreadable;
            return false;
        case -1:
            status_ |= missing;
            return false;
        case 0:
            // A good load leaves no error bit of an earlier failed load of the same file.
            status_ &= ~(unreadable | missing);
            return true;
        default:
            return false;
    }
}

// ------------------------------------------------------------------------------------------------ header

fs::path CDBGprLine::HeaderPath() const {
    if (!header_file_ || !StaysInside(header_file_->Get().pathname.value_or(""))) return fs::path();
    fs::path path = FileName();
    // The path is tried as it stands first, and the collection's folder is the fallback. Swapping
    // the two could pick another file when both places hold one of that name.
    if (path.empty() || !ExistsIgnoringCase(path)) path = GprFileLocation();
    // Kept absolute: the header saves itself to the path it was read from, whatever folder is current
    // by then.
    std::error_code ec;
    const fs::path absolute = fs::absolute(ResolveExistingPath(path), ec);
    return ec ? path : absolute;
}

namespace {
/// A move or undo of the line's pair that a kill cut short is finished or rolled back before its header
/// is read: a look for the commit record beside it, no listing of the folder.
void SettlePair(const fs::path& header) {
    if (!header.empty()) FinishGroupCommit(header);
}
}  // namespace

// The file is read into a fresh object that becomes the cached header only when the load succeeds,
// so callers get a complete header or null. An empty path counts as a missing file.
std::shared_ptr<GprParam> CDBGprLine::GetGprParam() const {
    if (header_) return header_;
    const fs::path path = HeaderPath();
    SettlePair(path);
    auto header = std::make_shared<GprParam>();
    const int result = path.empty() ? -1 : header->Load(path.string(), STORAGE_FILE);
    SetStatus(result, WHAT_HEADER);
    if (result < 0) return nullptr;
    header_ = std::move(header);
    return header_;
}

// Loads into the cached object itself, so whoever already holds it sees the new values. The result
// is never null, even after a failed load; the status bits tell whether the read worked.
std::shared_ptr<GprParam> CDBGprLine::ReloadGprParam() const {
    if (!header_) header_ = std::make_shared<GprParam>();
    const fs::path path = HeaderPath();
    SettlePair(path);
    const int result = path.empty() ? -1 : header_->Load(path.string(), STORAGE_FILE);
    SetStatus(result, WHAT_HEADER);
    return header_;
}

// The empty name makes the header save to the path it was loaded from. A header must be cached
// when this is called.
int CDBGprLine::SaveHeader() const {
    const int result = header_->Save(std::string(), STORAGE_FILE);
    // After a failed save the file keeps its old values; the line reads them again rather than go on
    // with values that were never stored.
    if (result != 0) header_.reset();
    return result;
}

// Replaces the cached header and saves it: 0 means stored. A null header clears the cache and
// returns 1.
int CDBGprLine::SetGprParam(const std::shared_ptr<GprParam>& header) {
    if (!header_) GetGprParam();
    header_ = header;
    if (!header_) return 1;
    return SaveHeader();
}

// Changes the values in memory without saving the file. Its result reads the other way round from
// the overload above: 1 when the values were taken, 0 when there was no header or no values.
int CDBGprLine::SetGprParam(const std::shared_ptr<SGprParam>& values) {
    if (!header_) GetGprParam();
    if (!header_ || !values) return 0;
    // The holders of the header's block keep seeing it, now with the given values.
    *header_->GetGprParam() = *values;
    return 1;
}

// For callers that need header values and have no sensible default; TraceCount shows the other
// way, giving 0 without a header.
std::shared_ptr<GprParam> CDBGprLine::RequireHeader(const char* source) const {
    auto header = GetGprParam();
    if (!header) throw CError(-1600, "Cannot load the header of " + FileName().string(), 3, source);
    return header;
}

Enum<UNIT_TYPE> CDBGprLine::GprUnits() const {
    return RequireHeader("Orlo::DB::CDBGprLine::GprUnits")->GetGprParam()->StepSizeUsed.units;
}

double CDBGprLine::GprStepSize_m() const {
    return RequireHeader("Orlo::DB::CDBGprLine::GprStepSize_m")->StepSize(kMetres);
}

double CDBGprLine::GprStartingPos_m() const {
    return RequireHeader("Orlo::DB::CDBGprLine::GprStartingPos_m")->StartPos(kMetres);
}

// Edits the cached header in place, then passes the same object on to be saved. True means the
// file holds the new step; if the save fails, SaveHeader drops the cache, so the unsaved step is
// not read back.
bool CDBGprLine::GprStepSize_m(double metres) {
    auto header = RequireHeader("Orlo::DB::CDBGprLine::GprStepSize_m");
    StoreStepSize(*header->GetGprParam(), metres);
    return SetGprParam(header) == 0;
}

bool CDBGprLine::GprStartingPos_m(double metres) {
    auto header = RequireHeader("Orlo::DB::CDBGprLine::GprStartingPos_m");
    StoreStartingPos(*header->GetGprParam(), metres);
    return SetGprParam(header) == 0;
}

void CDBGprLine::StoreStepSize(SGprParam& values, double metres) const {
    const Enum<UNIT_TYPE> units = values.StepSizeUsed.units;
    const double step = SMeasure(metres, kMetres)(units);
    values.StepSizeUsed.value = step;
    // The final position is computed in the position unit and kept in its own unit.
    const double final = values.StartPosition(units) + Steps(values.NumTraces) * step;
    values.FinalPosition.value = SMeasure(final, units)(values.FinalPosition.units);
}

// Moves the line without changing its step: a start of 2 m with 51 traces at 0.1 m puts the end at
// 7 m. Unlike StoreStepSize, this puts both the start and the final position into the step's unit.
void CDBGprLine::StoreStartingPos(SGprParam& values, double metres) const {
    const Enum<UNIT_TYPE> units = values.StepSizeUsed.units;
    const double start = SMeasure(metres, kMetres)(units);
    values.StartPosition.Set(start, units);
    values.FinalPosition.Set(start + Steps(values.NumTraces) * values.StepSizeUsed(units), units);
}

double CDBGprLine::TraceCount() const {
    auto header = GetGprParam();
    return header ? static_cast<double>(header->GetGprParam()->NumTraces) : 0.0;
}

// ------------------------------------------------------------------------------------------ position sets

record_iter<CPositionSet> CDBGprLine::PositionSetBegin() const {
    return record_iter<CPositionSet>(DB(), id_);
}

record_iter<CPositionSet> CDBGprLine::PositionSetEnd() const {
    return record_iter<CPositionSet>(DB(), 0);
}

// A set found once is answered from the cache without looking at the rows again. A miss is not
// cached, so a set added later is still found. An unsaved line owns no rows and gives null.
std::shared_ptr<CPositionSet> CDBGprLine::PositionSetByType(const std::string& type) const {
    if (auto cached = position_sets_.find(type); cached != position_sets_.end()) return cached->second;
    if (id_ == 0) return nullptr;
    CDatabase& db = DB();
    for (auto stmt = CPositionSet::FindByParentId(db, id_); db.Status() == DB_ROW; db.Step(stmt)) {
        auto set = std::make_shared<CPositionSet>(db, stmt);
        if (set->Type() != type) continue;
        position_sets_[type] = set;
        return set;
    }
    return nullptr;
}

std::shared_ptr<CPositionSet> CDBGprLine::PositionSetByName(const fs::path& name) const {
    return std::make_shared<CPositionSet>(DB(), id_, name);
}

// Finds the set by its name. A null name, an unsaved line or no match gives the end iterator, so a
// loop over the positions simply does nothing.
record_iter<CLinePosition<double>> CDBGprLine::PositionBegin(const char* name) const {
    CDatabase& db = DB();
    if (id_ != 0 && name) {
        int32_t setId = 0;
        for (auto stmt = CPositionSet::FindByParentId(db, id_); db.Status() == DB_ROW; db.Step(stmt)) {
            CPositionSet set(db, stmt);
            if (set.Name() == name) {
                setId = set.Id();
                break;
            }
        }
        if (setId != 0) return record_iter<CLinePosition<double>>(db, setId);
    }
    return PositionEnd();
}

record_iter<CLinePosition<double>> CDBGprLine::PositionEnd() const {
    return record_iter<CLinePosition<double>>(DB(), 0);
}

// Adds up the distances between neighbouring rows, so bends count: (0,0), (3,4), (3,10) give 5 + 6
// = 11. Set id 0, an empty set and a single row give 0.
double CDBGprLine::Length(int32_t positionSetId) const {
    CDatabase& db = DB();
    if (positionSetId == 0) return 0.0;
    double length = 0.0;
    std::shared_ptr<Position<double>> previous;
    for (auto stmt = CLinePosition<double>::FindByPositionSetId(db, positionSetId); db.Status() == DB_ROW;
         db.Step(stmt)) {
        auto row = std::make_shared<Position<double>>(CLinePosition<double>(db, stmt));
        if (previous) length += CalcDistance(*previous, *row);
        previous = std::move(row);
    }
    return length;
}

// The divisor is used as given. For the spacing of traces it is the number of steps, not of
// traces: 10 m with 101 traces is 10 / 100 = 0.1 m.
double CDBGprLine::StepSize(int32_t positionSetId, double divisor) const {
    return Length(positionSetId) / divisor;
}

// ------------------------------------------------------------------------------------ two-point positions

void CDBGprLine::GetPositions(std::shared_ptr<const Position<float>>& start, Position<float>& end,
                              double& firstTrace, double& lastTrace, Enum<UNIT_TYPE> unit) const {
    const auto header = RequireHeader("Orlo::DB::CDBGprLine::GetPositions");
    const SGprParam& values = *header->GetGprParam();
    // A start passed in is kept and the end is measured from it; otherwise the start is the
    // header's, at Y 0 and trace 1.
    if (!start) {
        auto made = std::make_shared<Position<float>>(values.StartPosition(unit), 0.0, 0.0, unit);
        made->Trace(1.0);
        start = std::move(made);
    }
    const double traces = values.NumTraces;
    end.Y(0.0, kMetres);
    // The line is laid out straight along X: from 5 m, 201 traces at 0.1 m end at 25 m. With one
    // trace or none the end falls on the start.
    end.X(start->X(unit) + Steps(traces) * values.StepSizeUsed(unit), unit);
    lastTrace = traces;
    end.Trace(lastTrace);
    firstTrace = 1.0;
}

void CDBGprLine::SetupPositions(const IPosition* start, const IPosition* end, double firstTrace,
                                double lastTrace, Enum<UNIT_TYPE> unit) {
    Position<float> endPosition;
    std::shared_ptr<const Position<float>> startPosition;
    // The header is read before the row is written, so the row gets the status bits of this load.
    const auto header = GetGprParam();
    if (header) {
        // A unit of NONE stands for the unit the header keeps its step in.
        if (unit == Enum<UNIT_TYPE>(UNIT_TYPE::NONE)) unit = header->GetGprParam()->StepSizeUsed.units;
        if (!start) {
            // Without a start both ends come from the header, and the trace numbers passed in are
            // replaced by 1 and the header's trace count.
            GetPositions(startPosition, endPosition, firstTrace, lastTrace, unit);
        } else {
            startPosition = std::make_shared<Position<float>>(*start);
            if (end) endPosition = Position<float>(*end);
        }
    }
    // The position set below needs the line's id, which a new line gets here. The row is stored
    // even when the header could not be read, with the error in its status.
    Write();
    CDatabase& db = DB();
    CPositionSet set(db, id_, kTwoPoint, fs::path(kStraight), "");
    set.StorageUnits(kMetres);
    // The set is written before its positions because they refer to it by id.
    set.Write();
    // Without a header there are no ends to store; the line and its set remain, and positions
    // stored earlier are not touched.
    if (!header) return;
    // The set's rows are replaced as a whole: a second set-up must not leave four rows, and a failure
    // half-way must not leave the line with none.
    CSavePoint replace(db, "setup_positions");
    auto clear = db.Prepare("DELETE FROM line_position WHERE position_set_id = ?1;");
    db.Bind(clear, 1, set.Id());
    db.Step(clear);
    CLinePosition<float>(db, set, *startPosition, firstTrace).Write();
    CLinePosition<float>(db, set, endPosition, lastTrace).Write();
    replace.Release();
    // The header was read just before: its counts serve the trace file's read, which need not read it
    // again.
    fid_count_ = ExtractFIDs(FileName(), header.get());
}

void CDBGprLine::SetPositions(const CPositionSet& set,
                              const std::list<std::shared_ptr<Position<float>>>& positions) {
    // Null entries are skipped and the trace number is stored as 0. Rows the set already holds are
    // not cleared here.
    for (const auto& position : positions)
        if (position) CLinePosition<float>(DB(), set, *position, 0.0).Write();
}

void CDBGprLine::SetPositions(const CPositionSet& set, const Position<float>& first,
                              const Position<float>& second) {
    CLinePosition<float>(DB(), set, first, 0.0).Write();
    CLinePosition<float>(DB(), set, second, 0.0).Write();
}

// Brings the header's start, step and final position in line with the given positions. False means
// there was no header or the save failed.
bool CDBGprLine::HdPositionUpdate(const IPosition& start, const IPosition* end) {
    const auto header = GetGprParam();
    if (!header) return false;
    // One save for the whole update: the header is written once, atomically.
    SGprParam& values = *header->GetGprParam();
    if (!end) {
        // A start alone moves the line and leaves its step as it was.
        StoreStartingPos(values, start.X(kMetres));
        return SaveHeader() == 0;
    }
    const double sx = start.X(kMetres), ex = end->X(kMetres);
    bool reversed = false;
    double startPos = 0;
    // The start value is taken from X, unless both ends share the same X within 2^-23; the line
    // then runs along Y. An end below the start on the chosen axis makes the line reversed.
    if (!ApproximatelyEqual(sx, ex, std::ldexp(1.0, -23))) {
        reversed = ex < sx;
        startPos = sx;
    } else {
        reversed = end->Y(kMetres) < start.Y(kMetres);
        startPos = start.Y(kMetres);
    }
    const double traces = values.NumTraces;
    double step = values.StepSizeUsed(kMetres);
    if (traces > 1) {
        // The step is the distance along the line, not along the axis: (0,0) to (3,4) with 6
        // traces gives 5 / 5 = 1 m. Running from X 10 to X 0 with 101 traces gives -0.1 m, so the
        // final position comes out as 10 - 100 * 0.1 = 0. With one trace or none the header's step
        // stays.
        step = CalcDistance(start, *end) / (traces - 1);
        if (reversed) step = -step;
    }
    // Positions are kept in single precision: a start and step that agree with the header's to that
    // precision are the header's own (a copy's path made from its header), and its values stay as
    // written rather than take on the digits of the rounding ("0.05" must not become
    // "0.049999998593011616").
    const double precision = std::ldexp(1.0, -23);
    if (ApproximatelyEqual(startPos, values.StartPosition(kMetres), precision) &&
        ApproximatelyEqual(step, values.StepSizeUsed(kMetres), precision))
        return true;
    // The start goes in first because StoreStepSize computes the final position from the stored
    // start; the other order would leave a final position based on the old step or start.
    StoreStartingPos(values, startPos);
    if (traces > 1) StoreStepSize(values, step);
    return SaveHeader() == 0;
}

bool CDBGprLine::Reset2PointPositions(double start, double end) {
    CDatabase& db = DB();
    int32_t setId = 0;
    for (auto stmt = CPositionSet::FindByParentId(db, id_); id_ != 0 && db.Status() == DB_ROW;
         db.Step(stmt)) {
        CPositionSet set(db, stmt);
        if (set.Name() == kStraight) {
            setId = set.Id();
            break;
        }
    }
    // Reached with 0 when no set carries the name; nothing has been written by then.
    if (setId == 0) return false;
    std::vector<CLinePosition<float>> rows;
    for (auto stmt = CLinePosition<float>::FindByPositionSetId(db, setId);
         db.Status() == DB_ROW && rows.size() < 2; db.Step(stmt))
        rows.emplace_back(db, stmt);
    // Both end rows are needed; with fewer the set is left as it was.
    if (rows.size() < 2) return false;
    rows[0].Trace(1.0);
    // The last trace comes from the header, and is 0 when the header cannot be loaded.
    rows[1].Trace(TraceCount());
    // Equal Y values mean the line runs along X, so the new ends go into X: (0,2) and (10,2) with
    // 1 and 9 become (1,2) and (9,2). Otherwise they go into Y and X stays. The header is not
    // changed here.
    if (rows[0].Y(kMetres) == rows[1].Y(kMetres)) {
        rows[0].X(start, kMetres);
        rows[1].X(end, kMetres);
    } else {
        rows[0].Y(start, kMetres);
        rows[1].Y(end, kMetres);
    }
    rows[0].Write();
    rows[1].Write();
    return true;
}

}  // namespace Orlo::DB
