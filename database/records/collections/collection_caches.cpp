// The caches through which the project and the views walk a collection's lines and the observations on
// them: lines by id, observations by id, and each observation's points in the collection's local
// coordinates. Nothing here is written to the database.

#include "database/core/interp_database.h"
#include "database/interp/observation.h"
#include "database/records/collections/collection.h"
#include "database/records/lines/gpr_line.h"
#include "database/records/lookup_seams.h"
#include "utils/core/orlo_error.h"

namespace fs = std::filesystem;

namespace Orlo::DB {

// ------------------------------------------------------------------------------------------ line cache

int CDBCollection::fill_line_cache() const {
    // Cleared before the id check, so a record without a row ends with an empty cache; lines
    // handed out earlier live on through their shared pointers but are no longer the cached
    // objects.
    lines_.clear();
    if (id_ == 0) return 0;
    CDatabase& db = DB();
    int count = 0;
    for (record_iter<const CDBGprLine> it(db, id_), last(db, 0); it != last; ++it) {
        auto line = std::make_shared<CDBGprLine>(*it);
        line->UpdateStatus();
        // std::move is only a cast here: the pointer is emptied inside the assignment, after
        // line->Id() has given the key.
        lines_[line->Id()] = std::move(line);
        ++count;
    }
    return count;
}

CDBCollection::LineCache::const_iterator CDBCollection::line_cbegin() const {
    if (lines_.empty()) fill_line_cache();
    return lines_.cbegin();
}

CDBCollection::LineCache::const_iterator CDBCollection::line_cend() const {
    return lines_.cend();
}

void CDBCollection::FlushLineCache() {
    lines_.clear();
}

std::shared_ptr<CDBGprLine> CDBCollection::Line(int32_t id) const {
    auto found = lines_.find(id);
    if (found == lines_.end()) {
        // A refill clears the map, so asking for an uncached id inside a loop over the line cache
        // invalidates that loop's iterator.
        fill_line_cache();
        found = lines_.find(id);
    }
    return found == lines_.end() ? nullptr : found->second;
}

std::shared_ptr<CDBGprLine> CDBCollection::Line(const std::string& name) const {
    NoteNameLookup();
    // Unlike the look-up by id, a miss does not refill: a line stored after the cache was filled
    // is found by name only after a flush or refill.
    if (lines_.empty()) fill_line_cache();
    const fs::path wanted(name);
    for (const auto& [id, line] : lines_)
        if (line->Name() == wanted) return line;
    return nullptr;
}

// ----------------------------------------------------------------------------------- observation caches

int32_t CDBCollection::ObservationCount() const {
    if (lines_.empty()) fill_line_cache();
    CDatabase& db = DB();
    auto stmt = db.Prepare("SELECT COUNT(gpr_line_id) FROM observation WHERE gpr_line_id = ?1;");
    int32_t total = 0;
    for (const auto& [id, line] : lines_) {
        // One statement serves every line, so it is rewound before the next id is bound.
        db.Reset(stmt);
        db.Bind(stmt, 1, id);
        int32_t count = 0;
        if (db.Step(stmt) == DB_ROW) db.GetSingleColumn(stmt, &count);
        total += count;
    }
    return total;
}

CDBCollection::ObservationCache::iterator CDBCollection::observation_begin(const IPointReportable* points) {
    // Only the sizes are compared: 5 cached against 6 rows refills, 5 against 5 does not, even if
    // a row was replaced or `points` is given for the first time. Flushing first forces the
    // reload.
    if (static_cast<int64_t>(observations_.size()) != ObservationCount()) fill_observation_cache(points);
    return observations_.begin();
}

CDBCollection::ObservationCache::iterator CDBCollection::observation_end() {
    return observations_.end();
}

int CDBCollection::fill_observation_cache(const IPointReportable* points) const {
    if (lines_.empty()) fill_line_cache();
    // Without `points` nothing can be recomputed, so the stored positions survive the refill.
    if (points) observationPositions_.clear();
    observations_.clear();
    CDatabase& db = DB();
    int count = 0;
    for (const auto& [lineId, line] : lines_) {
        // Each observation is read from its row, so the cached one keeps its row id: a copy would be a
        // new observation that a later write inserts a second time.
        auto stmt = CObservation::FindByParentId(db, lineId);
        // The find has already stepped to the first row, so its outcome is read from the status;
        // calling Step first would skip an observation.
        for (bool row = db.Status() == DB_ROW; row; row = db.Step(stmt) == DB_ROW) {
            auto observation = std::make_shared<CObservation>(db, stmt);
            // Must come before the next statement, which empties `observation`.
            if (points) observationPositions_[observation->Id()] = ObservationPositions(*points, observation);
            observations_[observation->Id()] = std::move(observation);
            ++count;
        }
    }
    return count;
}

void CDBCollection::FlushObservationCache() {
    // The positions stay until a refill with `points` clears them or UpdateObsPosCache replaces an
    // entry.
    observations_.clear();
}

std::list<Position<double>> CDBCollection::CachedObsPositionList(int32_t id) const {
    return observationPositions_[id];
}

void CDBCollection::UpdateObsPosCache(const IPointReportable* points,
                                      const std::shared_ptr<CObservation>& observation) {
    // Checked before `points`, so a null observation returns quietly even without a point source.
    if (!observation) return;
    if (!points)
        throw CError(-1600, "Observation positions need the point data of the lines", 3,
                     "Orlo::DB::CDBCollection::UpdateObsPosCache");
    observationPositions_[observation->Id()] = ObservationPositions(*points, observation);
}

std::list<Position<double>> CDBCollection::ObservationPositions(
    const IPointReportable& points, const std::shared_ptr<CObservation>& observation) const {
    std::list<Position<double>> positions;
    observation->LocalCoordinatesFromTraces(points, positions, *this, true);
    return positions;
}

}  // namespace Orlo::DB
