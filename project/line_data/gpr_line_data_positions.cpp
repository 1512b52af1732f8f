// The line's record in the project database: found from the line's file name, its position sets handed
// out, and its positions kept in step when processing changes the traces, the start or the step.
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>

#include "database/core/interp_database.h"
#include "database/records/collections/collection.h"
#include "database/records/lines/gpr_line.h"
#include "database/records/position_set.h"
#include "project/line_data/gpr_line_data.h"
#include "project/project_db.h"
#include "utils/files/stored_path.h"
#include "utils/gpr/gprparam.h"

namespace Orlo {
namespace {

/// The line record with the two position updates that follow a line in memory.
class LineRecord final : public DB::CDBGprLine {
public:
    using CDBGprLine::CDBGprLine;
    using CDBGprLine::Reset2PointPositions;
    using CDBGprLine::ResetPositions;
};

/// The record of the line `line` (its path inside the collection folder) of the collection named
/// `collection`, made and written when the collection holds no such line yet. Null when the name has no
/// line part, or when the project has no collection of that name: a line outside the project's
/// collections gets no record (a record under no collection would be an orphan that nothing lists).
std::shared_ptr<LineRecord> RecordOf(DB::CInterpDatabase& db, const std::string& collection,
                                     const std::string& line) {
    if (line.empty()) return nullptr;
    int32_t collectionId = 0;
    {
        DB::CDBCollection found(db, DB::CDBCollection::FindByName(db, collection.c_str()));
        collectionId = found.Id();
    }
    if (collectionId == 0) return nullptr;

    // Stored paths keep the Windows form; a row written with forward slashes is the same line.
    const std::string stored = NativeToStored(StoredToNative(line), '\\');
    const std::string slashed = NativeToStored(StoredToNative(line), '/');
    auto stmt = db.Prepare(
        "SELECT gpr_line.gpr_line_id FROM gpr_line, file WHERE gpr_line.gpr_file_id = file.file_id AND "
        "gpr_line.collection_id = ?1 AND file.pathname IN (?2, ?3) ORDER BY gpr_line.gpr_line_id;");
    db.Bind(stmt, 1, collectionId);
    db.Bind(stmt, 2, stored);
    db.Bind(stmt, 3, slashed);
    int32_t lineId = 0;
    if (db.Step(stmt) == DB::DB_ROW) db.GetSingleColumn(stmt, &lineId);
    stmt.reset();
    if (lineId != 0) return std::make_shared<LineRecord>(db, lineId);
    return std::make_shared<LineRecord>(db, collectionId, std::filesystem::path(stored),
                                        static_cast<const char*>(nullptr), nullptr, nullptr,
                                        Enum<UNIT_TYPE>(UNIT_TYPE::METER));
}

/// The database's iterator over a line's position sets as the line hands it out. It stands at the end
/// on its own when the line has no record, so the end needs no database. Copies share the statement,
/// so the walk is single-pass; a set changed through the iterator is written when it moves on.
class PositionSetCursor {
public:
    using value_type = IPositionSet;
    using reference = IPositionSet&;
    using pointer = IPositionSet*;
    using difference_type = std::int64_t;
    using iterator_category = std::forward_iterator_tag;

    /// At the end.
    PositionSetCursor() = default;
    /// At the first position set of line `lineId`.
    PositionSetCursor(DB::CDatabase& db, int32_t lineId) : db_(&db), rows_(std::in_place, db, lineId) {
        Settle();
    }

    reference operator*() const { return *rows_.value(); }
    PositionSetCursor& operator++() {
        ++rows_.value();
        Settle();
        return *this;
    }
    PositionSetCursor operator++(int) {
        PositionSetCursor old(*this);
        ++*this;
        return old;
    }
    friend bool operator==(const PositionSetCursor& a, const PositionSetCursor& b) {
        if (!a.rows_ || !b.rows_) return !a.rows_ && !b.rows_;
        return *a.rows_ == *b.rows_;
    }

private:
    void Settle() {
        if (rows_ && *rows_ == DB::record_iter<DB::CPositionSet>(*db_, 0)) rows_.reset();
    }

    DB::CDatabase* db_ = nullptr;
    // Reading a record marks it for the write-back, so the current row is reached through a const
    // cursor too.
    mutable std::optional<DB::record_iter<DB::CPositionSet>> rows_;
};

}  // namespace

std::shared_ptr<DB::CDBGprLine> GprLineData::MakeDBLineObject() const {
    DB::CInterpDatabase* db = ProjectDatabase(project_.get());
    if (!db) return nullptr;
    std::string collection;
    const std::string line = DecomposeLine(&collection, nullptr);
    return RecordOf(*db, collection, line);
}

bool GprLineData::ResetPositions(double trace, double count, bool removed) {
    DB::CInterpDatabase* db = ProjectDatabase(project_.get());
    std::string collection;
    const std::string line = DecomposeLine(&collection, nullptr);
    // A line that the database does not hold has no positions to keep in step.
    if (!db || line.empty()) return true;
    const auto values = params_ ? params_->GetGprParam() : nullptr;
    // Without a header the number of traces is unknown: nothing is renumbered.
    if (!values) return false;
    const auto record = RecordOf(*db, collection, line);
    if (!record) return true;
    return record->ResetPositions(trace, count, static_cast<double>(values->NumTraces), removed);
}

bool GprLineData::Reset2PointPositions() {
    DB::CInterpDatabase* db = ProjectDatabase(project_.get());
    const auto values = params_ ? params_->GetGprParam() : nullptr;
    if (!db || !values) return false;
    std::string collection;
    const std::string line = DecomposeLine(&collection, nullptr);
    if (line.empty()) return false;
    // The final position by the header's own rule, start + (traces - 1) x step; the header is not changed.
    const double start = params_->StartPos(UNIT_TYPE::METER);
    const double end = params_->EndPos(UNIT_TYPE::METER);
    const auto record = RecordOf(*db, collection, line);
    if (!record) return false;
    // The record places the last row at its header's trace count, so it takes this line's header first;
    // a record whose header file cannot be read would put that row at trace 0.
    if (record->SetGprParam(values) == 0) return false;
    return record->Reset2PointPositions(start, end);
}

PositionSetIterator GprLineData::PositionSetBegin() const {
    const auto record = MakeDBLineObject();
    if (!record || record->Id() == 0) return PositionSetCursor();
    return PositionSetCursor(record->DB(), record->Id());
}

PositionSetIterator GprLineData::PositionSetEnd() const {
    return PositionSetCursor();
}

}  // namespace Orlo
