// The line's GPS positions: following traces removed or inserted, the cache of the GPS fixes that fall
// on the line's traces, and the point pairs from which the collection's local-to-GPS relationship is
// fitted.

#include <cstdint>
#include <list>
#include <memory>
#include <optional>
#include <vector>

#include "database/interp/observation.h"
#include "database/records/collections/collection.h"
#include "database/records/coordinate_system.h"
#include "database/records/lines/gpr_line.h"
#include "database/records/position_set.h"
#include "transform/coordinate_relationship.h"
#include "transform/transform_matrix_2d.h"
#include "utils/core/units/numeric.h"
#include "utils/gps/interpolation.h"

namespace Orlo::DB {

namespace {

const Enum<UNIT_TYPE> kMetres = UNIT_TYPE::METER;

/// The interpolated position of a set at `trace` (old numbering), to be stored at `at` (new numbering).
Position<double> Pin(CPositionSet& set, double trace, double at) {
    Position<double> pin;
    set.PositionAlongLine(trace, pin, true);
    pin.Trace(at);
    return pin;
}

}  // namespace

bool CDBGprLine::ResetPositions(double firstIndex, double shift, double traces, bool adjust) {
    // A removal comes only with the adjust option, an insertion only without it.
    if ((adjust && shift > 0) || (!adjust && shift < 0)) return false;
    CDatabase& db = DB();
    const double first = firstIndex + 1;  // the first trace removed or inserted, counted from 1

    // Observations, GPS rows and pins change together or not at all.
    CSavePoint reset(db, "reset_positions");
    std::vector<int32_t> observations;
    if (id_ != 0) {
        for (auto stmt = CObservation::FindByParentId(db, id_); db.Status() == DB_ROW; db.Step(stmt)) {
            int32_t id = 0;
            db.GetColumn(stmt, &id, "observation_id");
            observations.push_back(id);
        }
    }
    for (int32_t id : observations) CObservation(db, id).SetTrace(first, shift, traces);

    const auto gps = PositionSetByType("GPS");
    if (!gps) {
        reset.Release();
        return true;
    }
    std::vector<CLinePosition<double>> rows;
    for (auto stmt = CLinePosition<double>::FindByPositionSetId(db, gps->Id()); db.Status() == DB_ROW;
         db.Step(stmt))
        rows.emplace_back(db, stmt);

    if (adjust) {
        const double end = first - shift;  // the old number of the first trace after the removed block
        // Pins keep the positions true on both sides of the cut and at the line's end, whatever the
        // spacing of the fixes: the last trace kept before the cut (old and new number alike), the first
        // trace after it, and the old last trace, which becomes the new last one.
        std::vector<Position<double>> pins;
        if (!rows.empty()) {
            if (firstIndex > 0) pins.push_back(Pin(*gps, firstIndex, firstIndex));
            pins.push_back(Pin(*gps, end, first));
            pins.push_back(Pin(*gps, traces - shift, traces));
        }
        for (auto& row : rows) {
            const double t = row.Trace();
            if (DefinitelyLessThan(t, first)) continue;
            if (DefinitelyLessThan(t, end) || DefinitelyGreaterThan(t + shift, traces)) {
                row.Delete();
            } else {
                row.Trace(t + shift);
                row.Write();
            }
        }
        for (const auto& pin : pins) gps->AddPosition(pin);
    } else {
        for (auto& row : rows) {
            if (DefinitelyLessThan(row.Trace(), first)) continue;
            row.Trace(row.Trace() + shift);
            row.Write();
        }
    }
    reset.Release();
    fill_gps_cache();
    return true;
}

int CDBGprLine::fill_gps_cache() const {
    gps_cache_.clear();
    const auto gps = PositionSetByType("GPS");
    if (!gps) return 0;
    // The set object is cached with the line; its rows are read afresh.
    gps->gps_cache_reset();
    const double last = TraceCount();
    const PositionIterator begin = gps->utm_begin();
    const PositionIterator end = gps->utm_end();
    PositionIterator it = begin;
    while (it != end && DefinitelyLessThan((*it)->Trace(), 1.0)) ++it;
    if (it == end) it = begin;
    int count = 0;
    for (; it != end && !DefinitelyGreaterThan((*it)->Trace(), last); ++it) {
        gps_cache_.push_back(*it);
        ++count;
    }
    return count;
}

PositionIterator CDBGprLine::gps_cbegin() const {
    if (gps_cache_.empty()) fill_gps_cache();
    return PositionIterator(gps_cache_.cbegin());
}

PositionIterator CDBGprLine::gps_cend() const {
    return PositionIterator(gps_cache_.cend());
}

bool CDBGprLine::LocalToGPSRelationship(Transform::CTransformMatrix2D& matrix, bool toProject) {
    CDatabase& db = DB();
    std::shared_ptr<CPositionSet> gps, straight;
    // The last set of each type counts.
    for (auto stmt = CPositionSet::FindByParentId(db, id_); id_ != 0 && db.Status() == DB_ROW;
         db.Step(stmt)) {
        auto set = std::make_shared<CPositionSet>(db, stmt);
        if (set->Type() == "GPS") gps = set;
        if (set->Type() == "2PT") straight = set;
    }
    if (!gps || !straight || !GetGprParam()) return false;

    std::optional<Transform::CTransformMatrix2D> projectOf;
    if (toProject) {
        const CDBCollection collection(db, collection_id_);
        const auto system = collection.CoordinateSystem();
        // Without its collection the line has no project coordinates to give.
        if (collection.Id() == 0 || !system) return false;
        const Transform::CCoordinateRelationship relationship(system->GetTransformation(kMetres));
        projectOf.emplace();
        projectOf->SetTransform(relationship);
    }

    const PositionIterator first = gps->utm_begin();
    const PositionIterator last = gps->utm_end();
    Interpolator path(straight->path_begin(), straight->path_end());
    std::list<std::shared_ptr<IPosition>> local;
    for (auto it = first; it != last; ++it) {
        auto position = std::make_shared<Position<double>>();
        path.PositionAlongLine((*it)->Trace(), *position);
        if (projectOf) {
            double x = position->X(kMetres), y = position->Y(kMetres);
            projectOf->Transform(x, y);
            position->X(x, kMetres);
            position->Y(y, kMetres);
        }
        local.push_back(std::move(position));
    }
    matrix.AddToDataSet1(first, last);
    matrix.AddToDataSet2(PositionIterator(local.cbegin()), PositionIterator(local.cend()));
    return true;
}

}  // namespace Orlo::DB
