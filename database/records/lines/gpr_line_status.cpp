// The line's status bits recomputed from its files and rows, and its attachment look-ups.

#include <filesystem>
#include <optional>
#include <string>

#include "database/core/file.h"
#include "database/core/interp_database.h"
#include "database/records/lines/gpr_line.h"
#include "utils/core/orlo_error.h"
#include "utils/gpr/gprparam.h"

namespace fs = std::filesystem;

namespace Orlo::DB {

namespace {

/// The project database a line's look-ups need; any other database is a caller's mistake.
CInterpDatabase& ProjectOf(CDatabase& db, const char* source) {
    auto* project = dynamic_cast<CInterpDatabase*>(&db);
    if (!project) throw CError(-1600, "The line's database is not a project database", 5, source);
    return *project;
}

/// A trace-file load result in the two codes the status knows: a trace file shorter than its header
/// promises cannot be read as a whole, and a missing folder means a missing file.
int DataLoadResult(int result) {
    if (result == -3) return -2;
    if (result < -2) return -1;
    return result;
}

}  // namespace

void CDBGprLine::UpdateStatus() const {
    UpdateStatusWith(std::nullopt);
}

void CDBGprLine::UpdateStatusAfterSetUp() const {
    // The set-up read the header just before the trace file: while nothing has written the line's files
    // since, the header it holds is the file's.
    UpdateStatusWith(setupTraceLoad_, setupTraceLoad_.has_value());
}

void CDBGprLine::UpdateStatusWith(std::optional<int> traceLoad, bool headerRead) const {
    CInterpDatabase& project = ProjectOf(DB(), "Orlo::DB::CDBGprLine::UpdateStatus");
    status_ = 0;
    const bool wasCached = header_ != nullptr && !headerRead;
    GetGprParam();
    if (header_) {
        // The path is looked up only where a file is read: a set-up that just read both needs none.
        const bool reads = wasCached || !traceLoad;
        const fs::path path = reads ? HeaderPath() : fs::path();
        // A cached header is read again (one loaded just now needs no second read), into a fresh object
        // first: a failed read must not blank the values its holders see.
        std::optional<GprParam> fresh;
        const GprParam* read = header_.get();  // the header as its file holds it now, if it was read
        if (wasCached) {
            fresh.emplace();
            const int result = path.empty() ? -1 : fresh->Load(path.string(), STORAGE_FILE);
            if (result == 0) *header_ = *fresh;
            SetStatus(result, WHAT_HEADER);
            read = result == 0 ? &*fresh : nullptr;
        }
        // The trace file's size against the header's counts gives its result: a status reads no trace.
        if (!traceLoad)
            traceLoad =
                path.empty() ? -1 : ScanTraceFile(fs::path(path).replace_extension(".dt1"), nullptr, read);
        SetStatus(DataLoadResult(*traceLoad), WHAT_DATA);
    }
    if (Processed()) status_ |= STATUS_PROCESSED;
    if (id_ != 0 && project.LineHasInterps(id_)) status_ |= STATUS_INTERPS;
    if (HasTopo()) status_ |= STATUS_TOPO;
    if (HasGps()) status_ |= STATUS_GPS;
}

bool CDBGprLine::HasAttachment() const {
    return ProjectOf(DB(), "Orlo::DB::CDBGprLine::HasAttachment").HasAttachment(FILE_OWNER_GPR_LINE, id_);
}

StmtPtr CDBGprLine::AttachmentQuery() {
    return ProjectOf(DB(), "Orlo::DB::CDBGprLine::AttachmentQuery").AttachmentQuery(FILE_OWNER_GPR_LINE, id_);
}

int CDBGprLine::AttachmentCount() const {
    CInterpDatabase& project = ProjectOf(DB(), "Orlo::DB::CDBGprLine::AttachmentCount");
    int count = 0;
    for (auto stmt = project.AttachmentQuery(FILE_OWNER_GPR_LINE, id_); project.Status() == DB_ROW;
         project.Step(stmt))
        ++count;
    return count;
}

StmtPtr CDBGprLine::PositionFileQuery() {
    return ProjectOf(DB(), "Orlo::DB::CDBGprLine::PositionFileQuery")
        .PositionFileQuery(FILE_OWNER_GPR_LINE, id_);
}

}  // namespace Orlo::DB
