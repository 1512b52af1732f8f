// The fiducials, anchors and other observations of a GPR line: the fiducials of its `.DT1`, single
// fiducials and anchors, the grid's list of fiducials, copies onto another line, deletion and counts.

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "database/core/interp_database.h"
#include "database/interp/interpretation.h"
#include "database/interp/observation.h"
#include "database/interp/shapes/shape_type.h"
#include "database/records/collections/collection.h"
#include "database/records/lines/gpr_line.h"
#include "utils/core/orlo_error.h"
#include "utils/files/orlo_file.h"
#include "utils/files/path_lookup.h"
#include "utils/files/saves/atomic_file.h"
#include "utils/files/saves/group_commit.h"
#include "utils/files/stored_path.h"
#include "utils/gpr/dt1_file.h"
#include "utils/gpr/line_pair.h"
#include "utils/gpr/raw_gpr_line.h"

namespace fs = std::filesystem;

namespace Orlo::DB {

namespace {

constexpr const char* kSource = "gpr_line";

CInterpDatabase& ProjectOf(CDatabase& db) {
    auto* project = dynamic_cast<CInterpDatabase*>(&db);
    if (!project) throw CError(-1600, "The line's observations need the project database", 5, kSource);
    return *project;
}

/// The id of the project's fiducial (or anchor) interpretation. A project whose standard items were not
/// read yet gets them now, so marks are never written without their interpretation.
int32_t StandardItemId(CInterpDatabase& project, bool anchor) {
    int32_t id = anchor ? project.GetAnchorId() : project.GetFIDId();
    if (id == 0) {
        project.MakeFids();
        id = anchor ? project.GetAnchorId() : project.GetFIDId();
    }
    if (id <= 0)
        throw CError(-1600,
                     anchor ? "The project has no anchor interpretation"
                            : "The project has no fiducial interpretation",
                     3, kSource);
    return id;
}

/// The line file `file` with the extension ".dt1"; empty when the stored path is absolute or climbs out of
/// the folder it is read from.
fs::path ContainedTraceFile(const fs::path& file) {
    if (file.empty() || !IsStoredNameContained(file.generic_string())) return fs::path();
    return fs::path(file).replace_extension(".dt1");
}

/// Whether the trace file `traces` exists, its name's case ignored. The spelling instruments write is
/// tried first: found, it spares listing the folder for a case-blind match.
bool TraceFileExists(const fs::path& traces) {
    std::error_code ec;
    return fs::exists(LineFileName(traces.string(), ".DT1"), ec) || ExistsIgnoringCase(traces);
}

/// Loads the line pair of `traces` (empty: nothing to load); the load result.
int LoadTraces(CRawGprLine& line, const fs::path& traces) {
    return traces.empty() ? -1 : line.LoadData(traces.string(), nullptr);
}

/// Records pass the trace-file scan through a buffer of about this size: small enough to stay in the
/// processor's cache while each record's header is looked at, large enough for few reads.
constexpr std::size_t kScanBytes = std::size_t(256) << 10;

/// Gathers a trace file's fiducials while its records pass through a buffer of fixed size: a long line is
/// never held whole just to find its few marks. Without a list to fill, the records are only read.
class CFiducialScan : public ITraceRecordSink {
public:
    CFiducialScan(int64_t samples, std::vector<SFiducialData>* marks)
        : record_(sizeof(SDT1TraceHeader) + 2 * std::size_t(samples)), marks_(marks) {}

    char* Place(int64_t, int64_t& count) override {
        count = std::min<int64_t>(count, int64_t(std::max<std::size_t>(1, kScanBytes / record_)));
        // The read overwrites the whole buffer: it is never cleared first.
        const std::size_t bytes = std::size_t(count) * record_;
        if (bytes > size_) {
            try {
                buffer_ = std::make_unique_for_overwrite<char[]>(bytes);
            } catch (const std::bad_alloc&) {
                return nullptr;
            }
            size_ = bytes;
        }
        return buffer_.get();
    }
    void Filled(int64_t first, int64_t count) override {
        if (!marks_) return;
        for (int64_t k = 0; k < count; ++k) {
            const char* header = buffer_.get() + std::size_t(k) * record_;
            // Most traces carry no comment: their flag alone says they give no fiducial.
            float flag = 0;
            std::memcpy(&flag, header + offsetof(SDT1TraceHeader, CommentFlag), sizeof flag);
            if (!(flag >= 1.0f && flag < 2.0f)) continue;
            SFiducialData mark;
            bool skipped = false;
            if (TraceHeaderFiducial(header, int32_t(first + k), mark, skipped)) marks_->push_back(mark);
        }
    }

private:
    std::size_t record_;
    std::vector<SFiducialData>* marks_;
    std::unique_ptr<char[]> buffer_;
    std::size_t size_ = 0;
};

/// Whether the header `header` was read from is the file `path` names from the current folder.
bool ReadFrom(const GprParam& header, const fs::path& path) {
    std::error_code ec;
    const fs::path absolute = fs::absolute(path, ec);
    return !ec && absolute.lexically_normal() == fs::path(header.FilePathName()).lexically_normal();
}

/// The two files of the pair `traces` names, found as CLinePair finds them.
struct SPairFiles {
    fs::path header;
    fs::path traces;
    bool headerFound = false;
    bool tracesFound = false;

    void Resolve() {
        if (auto found = FindExistingPath(header)) {
            header = std::move(*found);
            headerFound = true;
        }
        if (auto found = FindExistingPath(traces)) {
            traces = std::move(*found);
            tracesFound = true;
        }
    }
};

/// The pair's files found without opening the pair: a cut-short save that names the trace file (the
/// pair's own among them) is settled, but the folder is not listed for the temporaries dead saves left,
/// which no read takes.
SPairFiles PairFilesUnopened(const fs::path& traces) {
    SPairFiles files{LineFileName(traces.string(), ".HD"), LineFileName(traces.string(), ".DT1")};
    files.Resolve();
    FinishGroupCommit(SaveTargetOf(files.traces));
    if (!files.headerFound || !files.tracesFound) files.Resolve();
    return files;
}

}  // namespace

int CDBGprLine::ScanTraceFile(const fs::path& traces, std::vector<SFiducialData>* marks,
                              const GprParam* header, bool unopened) {
    if (traces.empty()) return -1;
    const bool given = header && header->IsLoaded();
    std::optional<CLinePair> opened;
    SPairFiles pair;
    if (given && unopened) {
        pair = PairFilesUnopened(traces);
    } else {
        opened.emplace(traces.string());
        pair = {opened->HeaderPath(), opened->TracePath(), opened->HeaderFound(), opened->TraceFound()};
    }
    // A header the caller read from the pair's own header file just now gives the counts; any other is
    // read here.
    int result = 0;
    std::shared_ptr<const SGprParam> record;
    if (given && pair.headerFound && ReadFrom(*header, pair.header)) {
        record = header->GetGprParam();
    } else {
        if (!opened) opened.emplace(traces.string());
        result = opened->LoadHeader();
        record = std::as_const(*opened).Header().GetGprParam();
    }
    fs::path folder = traces.parent_path();
    if (folder.empty()) folder = ".";
    const auto found = FindExistingPath(folder);
    std::error_code ec;
    if (!found || !fs::is_directory(*found, ec)) result = -4;
    // The records are read as a whole load of the pair reads them, with the same result.
    const int64_t count = record ? int64_t(record->NumTraces) : 0;
    const int64_t samples = record ? int64_t(record->PtsPerTrace) : 0;
    std::vector<SFiducialData> gathered;
    CFiducialScan scan(samples, marks ? &gathered : nullptr);
    int loaded = -2;
    if (pair.tracesFound) {
        // Without fiducials to gather, the counts against the file's size give the result: the records
        // themselves are not read.
        CByteSource source = CByteSource::OpenFile(pair.traces);
        loaded = marks ? ReadTraceRecords(source, count, samples, scan, nullptr)
                       : CheckTraceRecords(source, count, samples);
    }
    if (loaded == -2)
        result = -1;
    else if (loaded != 0)
        result = -3;
    if (result == 0 && marks) *marks = std::move(gathered);
    return result;
}

// ----------------------------------------------------------------------------------- single marks

int CDBGprLine::AddMark(CInterpDatabase& project, int32_t interpId, double trace, const std::string& name) {
    if (id_ == 0) throw CError(-1600, "The line has no row to hold observations", 3, kSource);
    CObservation mark(project, id_, name, trace, "Fiducial");
    mark.SetInterpretation(interpId);
    mark.Write();
    return mark.Id();
}

int CDBGprLine::AddFID(double trace, const std::string& name) {
    CInterpDatabase& project = ProjectOf(DB());
    return AddMark(project, StandardItemId(project, false), trace, name);
}

int CDBGprLine::AddAnchor(double trace, const std::string& name) {
    CInterpDatabase& project = ProjectOf(DB());
    return AddMark(project, StandardItemId(project, true), trace, name);
}

// ------------------------------------------------------------------------------- fiducials of the .DT1

fs::path CDBGprLine::TraceFileOf(const fs::path& file) const {
    const fs::path traces = ContainedTraceFile(file);
    if (traces.empty() || TraceFileExists(traces) || file != FileName()) return traces;
    // From the work folder, the line's own file lies inside its collection's folder.
    fs::path located = GprFileLocation();
    if (located.empty()) return traces;
    located.replace_extension(".dt1");
    return TraceFileExists(located) ? located : traces;
}

int CDBGprLine::AddFiducialsOf(const CDT1File& traces) {
    std::vector<SFiducialData> marks;
    for (int32_t i = 0; i < traces.GetFiducialCount(); ++i) marks.push_back(traces.GetFiducial(i));
    return AddFiducials(marks);
}

int CDBGprLine::AddFiducials(const std::vector<SFiducialData>& marks) {
    if (marks.empty()) return 0;
    CInterpDatabase& project = ProjectOf(DB());
    const int32_t fid = StandardItemId(project, false);
    // All of a file's fiducials or none, and one commit for them all.
    CSavePoint add(project, "add_fiducials");
    for (const SFiducialData& mark : marks) AddMark(project, fid, mark.trace + 1.0, mark.name);
    add.Release();
    return int(marks.size());
}

int CDBGprLine::ExtractFIDs(const fs::path& file, const GprParam* header) {
    std::vector<SFiducialData> marks;
    // The set-up scans every line it adds: the pair is not opened for it, which would list the folder.
    const int result = ScanTraceFile(TraceFileOf(file), &marks, header, true);
    setupTraceLoad_ = result;
    if (!SetStatus(result, WHAT_DATA)) return 0;
    return AddFiducials(marks);
}

int CDBGprLine::ReloadFIDs() {
    // Observations without a line carry line id 0: an unsaved line has none of its own to replace.
    if (id_ == 0) return 0;
    CDatabase& db = DB();
    CInterpDatabase& project = ProjectOf(db);
    const int32_t fid = StandardItemId(project, false);
    const std::string collection = CDBCollection(db, collection_id_).Name().string();
    const auto folder = CheckedJoin(fs::current_path(), collection);
    if (!folder)
        throw CError(-1600, "Refused the collection folder \"" + collection + "\"", 3,
                     "Orlo::DB::CDBGprLine::ReloadFIDs");
    change_directory inside(*folder);

    // The trace file is read before anything is deleted: a line whose data cannot be read keeps the
    // fiducials it has.
    CRawGprLine line;
    if (LoadTraces(line, ContainedTraceFile(FileName())) != 0) {
        auto count =
            db.Prepare("SELECT COUNT(*) FROM observation WHERE interpretation_id = ?1 AND gpr_line_id = ?2;");
        db.Bind(count, 1, fid);
        db.Bind(count, 2, id_);
        int32_t kept = 0;
        if (db.Step(count) == DB_ROW) db.GetSingleColumn(count, &kept);
        return kept;
    }

    CSavePoint replace(db, "reload_fids");
    // Each fiducial's shape and vertex belong to it alone and go with it.
    const char* const owned =
        "SELECT shape_id FROM observation WHERE interpretation_id = ?1 AND gpr_line_id = ?2 AND shape_id != "
        "0";
    for (const std::string& sql :
         {std::string("DELETE FROM vertice WHERE shape_id IN (") + owned + ");",
          std::string("DELETE FROM shape WHERE shape_id IN (") + owned + ");",
          std::string("DELETE FROM observation WHERE observation.interpretation_id = ?1 AND "
                      "observation.gpr_line_id = ?2;")}) {
        auto stmt = db.Prepare(sql);
        db.Bind(stmt, 1, fid);
        db.Bind(stmt, 2, id_);
        db.Step(stmt);
    }
    const int added = AddFiducialsOf(line.GetDT1File());
    replace.Release();
    return added;
}

// ------------------------------------------------------------------------------------ observations

uint64_t CDBGprLine::GetFids(std::list<JqlLineFid>& fids) {
    CDatabase& db = DB();
    const int32_t fid = ProjectOf(db).GetFIDId();
    uint64_t appended = 0;
    // The header is asked for only when there is a fiducial to place.
    double start = 0, step = 0;
    for (auto stmt = CObservation::FindByParentId(db, id_); id_ != 0 && db.Status() == DB_ROW;
         db.Step(stmt)) {
        int32_t interp = 0;
        db.GetColumn(stmt, &interp, "interpretation_id");
        if (interp != fid) continue;
        const CObservation mark(db, stmt);
        if (appended == 0) {
            start = GprStartingPos_m();
            step = GprStepSize_m();
        }
        const char* title = mark.Get().title.get();
        fids.push_back(JqlLineFid{0, start + (mark.Get().trace_num - 1.0) * step, title ? title : ""});
        ++appended;
    }
    return appended;
}

int CDBGprLine::CopyObservations(const CDBGprLine& source, bool& orphans, double traces, double samples) {
    CDatabase& db = DB();
    CInterpDatabase& project = ProjectOf(db);
    // A copy is written through the source's connection: across two projects it would land in the wrong
    // one, under interpretation ids that mean something else there.
    if (&source.DB() != &db)
        throw CError(-1600, "Observations are copied between lines of one project only", 3, kSource);
    auto self = std::make_shared<CDBGprLine>(*this);
    std::vector<std::unique_ptr<CObservation>> originals;
    for (auto stmt = CObservation::FindByParentId(db, source.Id()); source.Id() != 0 && db.Status() == DB_ROW;
         db.Step(stmt))
        originals.push_back(std::make_unique<CObservation>(db, stmt));

    int copied = 0;
    CSavePoint copy(db, "copy_observations");
    for (const auto& original : originals) {
        if (original->InterpID() == 0) {
            orphans = true;
            continue;
        }
        CObservation duplicate(*original);
        duplicate.SwapFile(self);
        const CShapeType::EShapeType kind = duplicate.ShapeType();
        if (original->InterpID() < 0 || kind == 0 || kind == CShapeType::Fiducial) continue;
        if (traces != 0 || samples != 0) {
            duplicate.MoveByTraceAndSample(traces, 0);
            duplicate.SetSample(duplicate.Get().sample_num + samples);
        }
        duplicate.Write();
        ++copied;
    }
    copy.Release();
    if (copied > 0 && project.LineHasInterps(id_)) status_ |= STATUS_INTERPS;
    return copied;
}

bool CDBGprLine::DeleteObservations(bool all) {
    if (id_ == 0) return false;
    CDatabase& db = DB();
    CInterpDatabase& project = ProjectOf(db);
    StmtPtr stmt;
    if (all) {
        stmt = db.Prepare("SELECT * FROM observation WHERE observation.gpr_line_id = ?1");
        db.Bind(stmt, 1, id_);
    } else {
        stmt = db.Prepare(
            "SELECT * FROM observation, interpretation WHERE observation.interpretation_id = "
            "interpretation.interpretation_id AND interpretation.interpretation_id != ?1 AND "
            "observation.gpr_line_id = ?2");
        db.Bind(stmt, 1, static_cast<int32_t>(project.GetFIDId()));
        db.Bind(stmt, 2, id_);
    }
    // Read them all first: rows are not deleted under a statement still walking them.
    std::vector<std::unique_ptr<CObservation>> doomed;
    for (db.Step(stmt); db.Status() == DB_ROW; db.Step(stmt))
        doomed.push_back(std::make_unique<CObservation>(db, stmt));
    stmt.reset();
    if (doomed.empty()) return false;

    CSavePoint remove(db, "delete_observations");
    for (const auto& o : doomed) o->DeleteRow(false);
    remove.Release();
    // The watchers hear of the deletions once they stand.
    for (const auto& o : doomed) o->Notify();
    return true;
}

long CDBGprLine::ObservationCount() const {
    if (id_ == 0) return 0;
    CDatabase& db = DB();
    auto stmt = db.Prepare("SELECT COUNT(gpr_line_id) FROM observation WHERE gpr_line_id = ?1;");
    db.Bind(stmt, 1, id_);
    int32_t count = 0;
    if (db.Step(stmt) == DB_ROW) db.GetSingleColumn(stmt, &count);
    return count;
}

bool CDBGprLine::HasInterp(int32_t interpId) {
    CDatabase& db = DB();
    for (auto stmt = CObservation::FindByParentId(db, id_); id_ != 0 && db.Status() == DB_ROW;
         db.Step(stmt)) {
        int32_t interp = 0;
        db.GetColumn(stmt, &interp, "interpretation_id");
        if (interp == interpId) return true;
    }
    return false;
}

record_iter<const CObservation, CInterpDatabase> CDBGprLine::ObservationsBegin() const {
    return record_iter<const CObservation, CInterpDatabase>(ProjectOf(DB()), id_);
}

record_iter<const CObservation, CInterpDatabase> CDBGprLine::ObservationsEnd() const {
    return record_iter<const CObservation, CInterpDatabase>(ProjectOf(DB()), 0);
}

}  // namespace Orlo::DB
