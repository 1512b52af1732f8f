// The geometry of a collection: its placement relative to GPS (from a known relationship or a best fit of
// the lines' GPS positions), its UTM zone, bounding rectangle and swapped axes, and for grids the line
// nearest to a point and the next line in a direction.

#include <cfloat>
#include <cmath>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "database/core/database.h"
#include "database/records/collections/collection.h"
#include "database/records/coordinate_system.h"
#include "database/records/lines/gpr_line.h"
#include "database/records/position_set.h"
#include "transform/coordinate_relationship.h"
#include "transform/transform_matrix_2d.h"
#include "utils/core/units/numeric.h"
#include "utils/gps/cgps.h"

namespace Orlo::DB {

namespace {

using Transform::CCoordinateRelationship;
using Transform::SCoordinateRelationship;
using Rel = Orlo::ICoordinateRelationship;

const Enum<UNIT_TYPE> kMetres = UNIT_TYPE::METER;
constexpr double kFar = std::numeric_limits<double>::max();

/// The first two positions of a line, in metres.
struct SFirstTwo {
    S2DPoint first;
    S2DPoint second;
    /// Equal Y (relative to the double epsilon): the line runs along X.
    bool AlongX() const { return ApproximatelyEqual(first.y, second.y, DBL_EPSILON); }
};

/// The first two positions of the line's set of that name; false when it has fewer.
bool FirstTwoOfSet(const CDBGprLine& line, const char* name, SFirstTwo& out) {
    int found = 0;
    for (auto it = line.PositionBegin(name), end = line.PositionEnd(); it != end && found < 2; ++it) {
        const S2DPoint point(it->X(kMetres), it->Y(kMetres));
        (found == 0 ? out.first : out.second) = point;
        ++found;
    }
    return found == 2;
}

/// The first two positions of the path of the line's "2PT" set (cached with the line); false when the
/// set is missing or holds fewer.
bool FirstTwoOfPath(const CDBGprLine& line, SFirstTwo& out) {
    const auto set = line.PositionSetByType("2PT");
    if (!set) return false;
    PositionIterator it = set->path_begin();
    const PositionIterator end = set->path_end();
    int found = 0;
    for (; it != end && found < 2; ++it, ++found)
        (found == 0 ? out.first : out.second) = S2DPoint((*it)->X(kMetres), (*it)->Y(kMetres));
    return found == 2;
}

/// The relationship that changes nothing: (0,0) and (10,10) onto themselves, the secondary destination
/// derived.
CCoordinateRelationship Identity() {
    return CCoordinateRelationship(S2DPoint(0, 0), S2DPoint(0, 0), S2DPoint(10, 10), S2DPoint(10, 10), 0,
                                   Rel::eSecondaryDestination);
}

}  // namespace

bool CDBCollection::BoundRect(SRectMeasure& rect, Enum<UNIT_TYPE> units, const char* setName) const {
    if (!setName) return false;
    double minX = 2147483647.0, minY = 2147483647.0;
    double maxX = -2147483648.0, maxY = -2147483648.0;
    bool found = false;
    CDatabase& db = DB();
    for (record_iter<const CDBGprLine> line(db, id_), lines(db, 0); line != lines; ++line) {
        for (auto set = line->PositionSetBegin(), sets = line->PositionSetEnd(); set != sets; ++set) {
            if (set->Name() != setName) continue;
            for (record_iter<const CLinePosition<double>> it(db, set->Id()), end(db, 0); it != end; ++it) {
                const Position<float> single(*it);
                const double x = Convert(single.X(kMetres), kMetres, units);
                const double y = Convert(single.Y(kMetres), kMetres, units);
                if (x < minX) minX = x;
                if (x > maxX) maxX = x;
                if (y < minY) minY = y;
                if (y > maxY) maxY = y;
                found = true;
            }
        }
    }
    if (!found) return false;
    rect.left = minX;
    rect.right = maxX;
    rect.bottom = minY;
    rect.top = maxY;
    return true;
}

void CDBCollection::SetRelationshipToProject(const SCoordinateRelationship& relationship,
                                             Enum<UNIT_TYPE> units) {
    if (system_) system_->SetTransformation(relationship, units);
}

CDBCollection::ESetRelationShip CDBCollection::SetRelationshipUsingGps(
    const std::shared_ptr<CDBGlobalCoordinateSystem>& global, const SCoordinateRelationship& relationship,
    Enum<UNIT_TYPE>) {
    if (!global) return RELATIONSHIP_NOT_SET;
    // A relationship whose points coincide cannot be derived; taking it would silently place the
    // collection (or define the global system) by the identity instead.
    if (CCoordinateRelationship::ValidateError(relationship) != 0) return RELATIONSHIP_NOT_SET;
    const CCoordinateRelationship localToGlobal(relationship);

    if (global->TransformDefined()) {
        CCoordinateRelationship projectToGlobal(global->GetTransformation(kMetres));
        projectToGlobal.SwitchSrcDst();
        CCoordinateRelationship localToProject = Identity();
        Transform::SolveForPartialRelationship(localToProject, projectToGlobal, localToGlobal);
        SetRelationshipToProject(localToProject.Get(), kMetres);
        return RELATIONSHIP_FROM_GLOBAL;
    }

    // No placement yet: the collection's own frame becomes the project frame.
    SetRelationshipToProject(SCoordinateRelationship(S2DPoint(0, 0), S2DPoint(0, 0), S2DPoint(0, 10),
                                                     S2DPoint(0, 10), 0, Rel::eSecondaryDestination),
                             kMetres);
    CCoordinateRelationship globalToProject(localToGlobal);
    globalToProject.SwitchSrcDst();
    global->SetTransformation(globalToProject.Get(), kMetres);
    return RELATIONSHIP_SET_GLOBAL;
}

CDBCollection::ESetRelationShip CDBCollection::SetRelationshipUsingGpsAutoFit(
    const std::shared_ptr<CDBGlobalCoordinateSystem>& global, const std::shared_ptr<IMessenger>& messenger) {
    if (!global || !HasGps()) return RELATIONSHIP_NOT_SET;
    if (messenger) {
        messenger->ResetTimer();
        messenger->SetProgress(0, 10);
        messenger->SetLine(1, "Autofitting GPS");
        messenger->SetLine(2, "This may take a few minutes...");
        messenger->SetLine(3, "");
    }
    CCoordinateRelationship fit = Identity();
    if (!CalculateBestFitGpsToDataRelationship(fit)) return RELATIONSHIP_NOT_SET;
    fit.SwitchSrcDst();
    return SetRelationshipUsingGps(global, fit.Get(), kMetres);
}

bool CDBCollection::CalculateBestFitGpsToDataRelationship(CCoordinateRelationship& relationship) const {
    if (!HasGps()) return false;
    Transform::CTransformMatrix2D pairs;
    for (auto it = line_cbegin(), end = line_cend(); it != end; ++it)
        it->second->LocalToGPSRelationship(pairs, false);

    const S2DPoint origin(0, 0);
    if (pairs.DataSetSize() >= 2 && IsGrid()) {
        S2DPoint global, local;
        double angle = 0;
        pairs.Get2DRelationship(global, local, angle);
        if (relationship.Set(global, local, origin, origin, angle, Rel::eSecondarySource)) return true;
        // Local data centred on the origin leaves the secondary destination on the primary one; any
        // other point gives the same similarity.
        return relationship.Set(global, local, origin, local + S2DPoint(10, 10), angle,
                                Rel::eSecondarySource);
    }
    if (pairs.DataSet1Size() == 0) return false;
    // A pure translation that puts the lower-left corner of the GPS data at the local origin.
    S2DPoint low, high;
    pairs.MinMaxOfDataSet1(low, high);
    if (relationship.Set(low, origin, high, origin, 0, Rel::eSecondaryDestination)) return true;
    // One GPS position (or all on one spot) has no extent to span: the same translation through a point
    // beside the corner.
    return relationship.Set(low, origin, low + S2DPoint(10, 10), origin, 0, Rel::eSecondaryDestination);
}

bool CDBCollection::Zone(std::pair<int, char>* zone) const {
    CDatabase& db = DB();
    for (record_iter<const CDBGprLine> line(db, id_), lines(db, 0); line != lines; ++line) {
        const auto gps = line->PositionSetByType("GPS");
        if (!gps) continue;
        record_iter<const CLinePosition<double>> first(db, gps->Id()), last(db, 0);
        if (first == last) continue;
        const CGps fix(*first, GPS_FORMAT_DD);
        if (zone) *zone = {fix.ZoneNumber(kWgs84Ellipsoid), fix.ZoneLetter(kWgs84Ellipsoid)};
        return true;
    }
    return false;
}

bool CDBCollection::HasSetRelationship() const {
    return system_ && system_->TransformDefined() && HasGps();
}

void CDBCollection::SwapXY() {
    CDatabase& db = DB();
    // Every line swaps or none does: a half-swapped grid would mix up its directions.
    CSavePoint swap(db, "swap_xy");
    for (auto entry = line_cbegin(), lines = line_cend(); entry != lines; ++entry) {
        CDBGprLine& line = *entry->second;
        const auto twoPoint = line.PositionSetByType("2PT");
        for (auto it = line.PositionBegin("Straight"), end = line.PositionEnd(); it != end; ++it) {
            const double x = it->X(kMetres);
            const double y = it->Y(kMetres);
            it->X(y, kMetres);
            it->Y(x, kMetres);
        }
        if (twoPoint) twoPoint->path_cache_reset();
        line.Write();
    }
    swap.Release();
    FlushObservationCache();
}

void CDBCollection::FindNearestXY(double& x, double& y,
                                  std::vector<std::shared_ptr<CDBGprLine>>& lines) const {
    lines.clear();
    lines.resize(2);
    if (!IsGrid()) return;
    double bestAlongY = kFar, bestAlongX = kFar;
    std::shared_ptr<CDBGprLine> nearestAlongX, nearestAlongY;
    double foundX = 0, foundY = 0;
    for (auto it = line_cbegin(), end = line_cend(); it != end; ++it) {
        SFirstTwo ends;
        if (!FirstTwoOfPath(*it->second, ends)) continue;
        if (ends.AlongX()) {
            const double d = std::fabs(y - ends.first.y);
            if (d < bestAlongY) {
                bestAlongY = d;
                nearestAlongX = it->second;
                foundY = ends.first.y;
            }
        } else {
            const double d = std::fabs(x - ends.first.x);
            if (d < bestAlongX) {
                bestAlongX = d;
                nearestAlongY = it->second;
                foundX = ends.first.x;
            }
        }
    }
    lines[0] = nearestAlongX;
    lines[1] = nearestAlongY;
    if (nearestAlongY) x = foundX;
    if (nearestAlongX) y = foundY;
}

std::shared_ptr<CDBGprLine> CDBCollection::FindNeighborLine(const std::shared_ptr<CDBGprLine>& reference,
                                                            ELineDirection direction,
                                                            double& coordinate) const {
    if (!reference || !IsGrid()) return nullptr;
    SFirstTwo ref;
    if (!FirstTwoOfSet(*reference, "Straight", ref)) return nullptr;
    const bool alongX = ref.AlongX();
    switch (direction) {
        case LINE_LEFT:
        case LINE_RIGHT:
            if (alongX) return nullptr;
            break;
        case LINE_UP:
        case LINE_DOWN:
            if (!alongX) return nullptr;
            break;
        default:
            return nullptr;
    }

    double bestAhead = kFar, bestBehind = 0, coordinateBehind = 0;
    std::shared_ptr<CDBGprLine> ahead, behind;
    for (auto it = line_cbegin(), end = line_cend(); it != end; ++it) {
        SFirstTwo ends;
        if (!FirstTwoOfSet(*it->second, "Straight", ends) || ends.AlongX() != alongX) continue;
        double d = 0;
        switch (direction) {
            case LINE_UP:
                d = ends.first.y - ref.first.y;
                break;
            case LINE_DOWN:
                d = ref.first.y - ends.first.y;
                break;
            case LINE_RIGHT:
                d = ends.first.x - ref.first.x;
                break;
            default:
                d = ref.first.x - ends.first.x;
                break;
        }
        const double across = alongX ? ends.first.y : ends.first.x;
        if (d > 0 && d < bestAhead) {
            bestAhead = d;
            ahead = it->second;
            coordinate = across;
        } else if (d < 0 && d < bestBehind) {
            bestBehind = d;
            behind = it->second;
            coordinateBehind = across;
        }
    }
    if (ahead) return ahead;
    // Past the last line: wrap round to the farthest one the other way.
    coordinate = coordinateBehind;
    return behind;
}

}  // namespace Orlo::DB
