// Joining and splitting the polyline pieces of a line: which commands make sense, the join of two
// pieces end to end, the cut of a piece at a vertex or at every marked segment, and marking the ends
// that a join looks at.
//
// Pieces are added and destroyed only through the database's notices, so that every list on the
// database adds or drops its pointer before anything else happens to the piece.

#include <algorithm>
#include <limits>
#include <memory>
#include <vector>

#include "database/core/interp_database.h"
#include "database/interp/interpretation.h"
#include "database/interp/lists/interp_list.h"
#include "database/interp/observation.h"
#include "database/interp/savepoint_guard.h"
#include "database/interp/shapes/shape.h"
#include "database/interp/shapes/vertice.h"
#include "utils/core/chelper.h"
#include "utils/core/geometry/geometry.h"

namespace Orlo::DB {

namespace {

bool IsPolyline(const CInterpretation& interp) {
    return interp.ShapeType() == CShapeType::Polyline;
}

bool IsActivePolyline(const CInterpretation& interp) {
    return interp.Active() && IsPolyline(interp);
}

size_t VertexCount(const CObservation& observation) {
    return observation.HasShape() ? observation.GetShape().Vertices().size() : 0;
}

bool FirstMarked(const CObservation& observation) {
    return VertexCount(observation) > 0 && observation.GetShape().Vertices().front()->Selected();
}

bool LastMarked(const CObservation& observation) {
    return VertexCount(observation) > 0 && observation.GetShape().Vertices().back()->Selected();
}

/// A piece that takes part in a join: selected as a whole, or with a marked end.
bool IsJoinCandidate(const CObservation& observation) {
    return observation.Selected() || FirstMarked(observation) || LastMarked(observation);
}

/// Copies B's vertices into A so that the joined line runs through the two meeting ends.
void CopyVertices(CShape::VertexList& to, EJoinDirection atA, const CObservation& b, EJoinDirection atB) {
    if (!b.HasShape()) return;
    const CShape::VertexList& from = b.GetShape().Vertices();
    CShape::VertexList taken;
    taken.reserve(from.size());
    if (atB == JOIN_AT_FIRST)
        for (const auto& v : from) taken.push_back(std::make_shared<CVertice>(*v));
    else
        for (auto v = from.rbegin(); v != from.rend(); ++v) taken.push_back(std::make_shared<CVertice>(**v));

    if (atA == JOIN_AT_FIRST)
        // Each taken vertex goes before A's current first one: the taken run ends up reversed.
        to.insert(to.begin(), taken.rbegin(), taken.rend());
    else
        to.insert(to.end(), taken.begin(), taken.end());
}

/// Where the project holds the piece: the first global interpretation named like the copy that owns
/// that very object, and the object's place in it. False when no global interpretation holds it.
bool FindGlobal(CInterpDatabase& db, const CInterpretation& copy, const CObservation* piece, int& global,
                int& position) {
    const auto& globals = db.Interpretations();
    for (size_t g = 0; g < globals.size(); ++g) {
        if (!globals[g] || sq_stricmp(globals[g]->Get().name.get(), copy.Get().name.get()) != 0) continue;
        const auto& held = globals[g]->Observations();
        const auto it = std::find(held.begin(), held.end(), piece);
        if (it == held.end()) continue;
        global = static_cast<int>(g);
        position = static_cast<int>(it - held.begin());
        return true;
    }
    return false;
}

bool Holds(const CInterpretation& copy, const CObservation* piece) {
    const auto& held = copy.Observations();
    return std::find(held.begin(), held.end(), piece) != held.end();
}

/// Destroys a piece absorbed by a join. Every list drops its pointer (the deletion notice) before the
/// piece is destroyed through the project interpretation that owns it.
void DropAbsorbedPiece(CInterpList& list, const std::shared_ptr<CInterpretation>& copy, CObservation* piece) {
    CInterpDatabase& db = *list.InterpDatabase();
    int global = -1, position = -1;
    if (!FindGlobal(db, *copy, piece, global, position)) {
        // No project interpretation owns it: there is nothing to destroy, only the pointer to forget.
        list.DeleteLocalObs(copy, piece);
        return;
    }
    db.NotifyAll(INTERP_DELETE_OBSERVATION, global, nullptr, position);
    // This list lets go of it there too, whether or not a watcher answered for it.
    list.DeleteGlobalObs(static_cast<unsigned>(global), static_cast<unsigned>(position));
}

/// Tells every list of a piece just added to a project interpretation, so that each list on the
/// piece's line takes it into its copy.
void AnnounceNewPiece(CInterpList& list, const std::vector<std::shared_ptr<CInterpretation>>& locals,
                      int global, CObservation* piece) {
    list.InterpDatabase()->NotifyAll(INTERP_ADD_OBSERVATION, global, piece);
    // A list without a watcher heard nothing: it takes the piece itself (when it lies on its line).
    for (const auto& copy : locals)
        if (Holds(*copy, piece)) return;
    list.AddLocalInterp(global, piece);
}

/// A new polyline piece on the source's very line (not a line found by its bare file name) holding
/// copies of the source's vertices from `from` on.
std::unique_ptr<CObservation> CutOffPiece(CDatabase& db, const CObservation& source, size_t from) {
    auto piece = std::make_unique<CObservation>(db, 0);
    piece->SetLine(source.LineId());
    CShape shape(db, "Polyline");
    const CShape::VertexList& vertices = source.GetShape().Vertices();
    for (size_t k = from; k < vertices.size(); ++k)
        shape.Vertices().push_back(std::make_shared<CVertice>(*vertices[k]));
    piece->SetShape(shape);
    return piece;
}

}  // namespace

// A join or a cut keeps the shape object (and so its row) and changes only which vertices it holds; a
// copy of the shape would leave the stored one behind.
CShape::VertexList& CInterpList::EditableVertices(CObservation& observation) {
    observation.GetShape();  // raises for an observation without a shape
    return observation.shape_->Vertices();
}

// --- queries ---

int CInterpList::LineSplitsPossible() const {
    int count = 0;
    for (const auto& copy : local_interps_) {
        if (!IsActivePolyline(*copy)) continue;
        for (const CObservation* observation : copy->Observations()) {
            if (!observation->HasShape()) continue;
            const auto& vertices = observation->GetShape().Vertices();
            for (size_t k = 1; k < vertices.size(); ++k)
                if (vertices[k]->Selected() && vertices[k - 1]->Selected()) ++count;
        }
    }
    return count;
}

int CInterpList::LineJoinsPossible() const {
    int count = 0;
    for (const auto& copy : local_interps_) {
        if (!IsActivePolyline(*copy)) continue;
        const auto& held = copy->Observations();
        const auto candidates = std::count_if(held.begin(), held.end(),
                                              [](const CObservation* o) { return IsJoinCandidate(*o); });
        if (candidates > 1) count += static_cast<int>(candidates - 1);
    }
    return count;
}

int CInterpList::LineGluePossible() const {
    int pieces = 0;
    for (const auto& copy : local_interps_) {
        if (!IsActivePolyline(*copy)) continue;
        for (const CObservation* observation : copy->Observations())
            if (VertexCount(*observation) > 0) ++pieces;
    }
    return pieces > 0 ? pieces - 1 : 0;
}

bool CInterpList::LinePointIsJoinCandidate(const POINT& point, int tolerance) const {
    for (const auto& copy : local_interps_) {
        if (!IsPolyline(*copy)) continue;
        for (const CObservation* observation : copy->Observations()) {
            const size_t count = VertexCount(*observation);
            if (count == 0) continue;
            POINT end;
            if (FirstMarked(*observation) && observation->GetScreenPointXandT(end, scale_, 0u) &&
                CalcDistance(end, point) < tolerance)
                return true;
            if (LastMarked(*observation) &&
                observation->GetScreenPointXandT(end, scale_, static_cast<unsigned>(count - 1)) &&
                CalcDistance(end, point) < tolerance)
                return true;
        }
    }
    return false;
}

CObservation* CInterpList::LineClosestTwoPointsIn(const POINT& point, int& interp, int& observation,
                                                  int& first, int& second) {
    return NearestPoint(interp, observation, first, point, 32767, &second, CShapeType::Polyline);
}

void CInterpList::JoinDirections(EJoinDirection& directionA, EJoinDirection& directionB,
                                 const CObservation& a, const CObservation& b) const {
    constexpr double kFar = std::numeric_limits<double>::max();
    double firstFirst = kFar, lastFirst = kFar, firstLast = kFar, lastLast = kFar;
    const size_t countA = VertexCount(a), countB = VertexCount(b);
    if (countA > 0 && countB > 0) {
        POINT aFirst, aLast, bFirst, bLast;
        a.GetScreenPointXandT(aFirst, scale_, 0u);
        a.GetScreenPointXandT(aLast, scale_, static_cast<unsigned>(countA - 1));
        b.GetScreenPointXandT(bFirst, scale_, 0u);
        b.GetScreenPointXandT(bLast, scale_, static_cast<unsigned>(countB - 1));
        // Only ends the user pointed at are measured: a piece selected as a whole offers both of its
        // ends, otherwise an end must be marked.
        const bool aFirstOffered = a.Selected() || FirstMarked(a);
        const bool aLastOffered = a.Selected() || LastMarked(a);
        if (FirstMarked(b)) {
            if (aFirstOffered) firstFirst = CalcDistance(aFirst, bFirst);
            if (aLastOffered) lastFirst = CalcDistance(aLast, bFirst);
        }
        if (LastMarked(b)) {
            if (aFirstOffered) firstLast = CalcDistance(aFirst, bLast);
            if (aLastOffered) lastLast = CalcDistance(aLast, bLast);
        }
    }
    const auto nearest = [](double d, double o1, double o2, double o3) { return d < o1 && d < o2 && d < o3; };
    if (nearest(firstFirst, lastFirst, firstLast, lastLast)) {
        directionA = JOIN_AT_FIRST;
        directionB = JOIN_AT_FIRST;
    } else if (nearest(lastFirst, firstFirst, firstLast, lastLast)) {
        directionA = JOIN_AT_LAST;
        directionB = JOIN_AT_FIRST;
    } else if (nearest(firstLast, firstFirst, lastFirst, lastLast)) {
        directionA = JOIN_AT_FIRST;
        directionB = JOIN_AT_LAST;
    } else {
        // Ties, and pieces of which no end was measured, join last to last.
        directionA = JOIN_AT_LAST;
        directionB = JOIN_AT_LAST;
    }
}

// --- editing ---

int CInterpList::LineSelectEnds() {
    int count = 0;
    for (const auto& copy : local_interps_) {
        if (!IsActivePolyline(*copy)) continue;
        for (const CObservation* observation : copy->Observations()) {
            if (VertexCount(*observation) == 0) continue;
            const auto& vertices = observation->GetShape().Vertices();
            vertices.front()->SetSelected(true);
            vertices.back()->SetSelected(true);
            count += 2;
        }
    }
    if (count != 2) return count;
    // A single piece has nothing to join to.
    UnSelectAll();
    return 0;
}

bool CInterpList::LineClickForJoin(const POINT& point, POINT& end, int& localIndex, int& observationIndex,
                                   int& vertex, int tolerance) {
    for (size_t l = 0; l < local_interps_.size(); ++l) {
        const auto& copy = local_interps_[l];
        if (!IsPolyline(*copy)) continue;
        const auto& held = copy->Observations();
        for (size_t o = 0; o < held.size(); ++o) {
            const CObservation& observation = *held[o];
            const size_t count = VertexCount(observation);
            if (count == 0) continue;
            const auto& vertices = observation.GetShape().Vertices();
            POINT first, last;
            observation.GetScreenPointXandT(first, scale_, 0u);
            observation.GetScreenPointXandT(last, scale_, static_cast<unsigned>(count - 1));
            const bool atFirst = vertices.front()->Selected() && CalcDistance(first, point) < tolerance;
            const bool atLast =
                !atFirst && vertices.back()->Selected() && CalcDistance(last, point) < tolerance;
            if (!atFirst && !atLast) continue;
            localIndex = static_cast<int>(l);
            observationIndex = static_cast<int>(o);
            vertex = atFirst ? 0 : static_cast<int>(count - 1);
            // Both ends lose their mark, so the piece is not offered again by a second click.
            vertices.front()->SetSelected(false);
            vertices.back()->SetSelected(false);
            end = atFirst ? first : last;
            return true;
        }
    }
    return false;
}

void CInterpList::LineJoin(int localIndex, int observationA, int atEndOfA, int observationB, int fromEndOfB) {
    const std::shared_ptr<CInterpretation> copy = local_interps_[static_cast<size_t>(localIndex)];
    CObservation* a = copy->Observations()[static_cast<size_t>(observationA)];
    CObservation* b = copy->Observations()[static_cast<size_t>(observationB)];
    // A piece joined to itself would copy its own vertices and then be destroyed.
    if (a == b || !a->HasShape()) return;
    CopyVertices(EditableVertices(*a), atEndOfA ? JOIN_AT_LAST : JOIN_AT_FIRST, *b,
                 fromEndOfB ? JOIN_AT_LAST : JOIN_AT_FIRST);
    DropAbsorbedPiece(*this, copy, b);
}

int CInterpList::LineJoinSelected() {
    int total = 0;
    for (size_t l = 0; l < local_interps_.size(); ++l) {
        // Held here: the notices of the joins must not take the copy away under the walk.
        const std::shared_ptr<CInterpretation> copy = local_interps_[l];
        if (!IsActivePolyline(*copy)) continue;
        size_t examined = 0;
        size_t joins = 0;
        for (size_t p = 0; p < copy->Observations().size(); ++p, ++examined) {
            CObservation* a = copy->Observations()[p];
            // A piece without a shape has nothing to receive vertices into.
            if (!a->HasShape() || !IsJoinCandidate(*a)) continue;
            CObservation* b = nullptr;
            for (CObservation* other : copy->Observations())
                if (other != a && IsJoinCandidate(*other)) {
                    b = other;
                    break;
                }
            if (!b) continue;
            EJoinDirection atA = JOIN_AT_LAST, atB = JOIN_AT_LAST;
            JoinDirections(atA, atB, *a, *b);
            CopyVertices(EditableVertices(*a), atA, *b, atB);
            DropAbsorbedPiece(*this, copy, b);
            // Back to where the scan stands in the shortened vector; the joined piece stays a candidate
            // while it is selected or has a marked end, so the next candidates join it too.
            p = examined - joins;
            ++joins;
        }
        total += static_cast<int>(joins);
    }
    return total;
}

void CInterpList::LineSplit(int global, int observationIndex, int vertex) {
    const std::shared_ptr<CInterpretation> interp = (*this)[global];
    CObservation& source = *interp->Observations()[static_cast<size_t>(observationIndex)];
    // Everything after `vertex` moves (all of it for -1); with nothing after it, nothing changes.
    if (vertex < -1 || static_cast<size_t>(vertex + 1) >= VertexCount(source)) return;
    const size_t from = static_cast<size_t>(vertex + 1);

    // The piece belongs to the interpretation before anything of it is written.
    CObservation* piece = &interp->AddObservation(CutOffPiece(*database_, source, from), true);
    CShape::VertexList& kept = EditableVertices(source);
    kept.erase(kept.begin() + static_cast<std::ptrdiff_t>(from), kept.end());
    AnnounceNewPiece(*this, local_interps_, global, piece);

    // The piece's rows and the source's shortened shape, together. An interpretation without a row yet
    // stores both with its own write.
    if (interp->Id() == 0) return;
    SavePointGuard guard("line_split", *database_);
    piece->Write(false);
    source.GetShape().Write();
    guard.Release();
}

int CInterpList::LineSplitSelected() {
    int splits = 0;
    for (size_t l = 0; l < local_interps_.size(); ++l) {
        const std::shared_ptr<CInterpretation> copy = local_interps_[l];
        if (!IsActivePolyline(*copy)) continue;
        // Read afresh at each step: the pieces cut off are appended and walked in their turn.
        for (size_t o = 0; o < copy->Observations().size(); ++o) {
            CObservation& source = *copy->Observations()[o];
            const size_t count = VertexCount(source);
            if (count < 2) continue;
            const CShape::VertexList& vertices = source.GetShape().Vertices();
            size_t at = 0;
            for (size_t k = 1; k < count && at == 0; ++k)
                if (vertices[k]->Selected() && vertices[k - 1]->Selected()) at = k;
            if (at == 0) continue;
            int global = -1, position = -1;
            if (!FindGlobal(*database_, *copy, &source, global, position)) continue;

            // The segment between the two marked vertices goes: the source keeps the first of them as
            // its last vertex, the new piece starts at the second.
            CObservation* piece = &(*this)[global]->AddObservation(CutOffPiece(*database_, source, at), true);
            CShape::VertexList& kept = EditableVertices(source);
            kept.erase(kept.begin() + static_cast<std::ptrdiff_t>(at), kept.end());
            AnnounceNewPiece(*this, local_interps_, global, piece);
            ++splits;
        }
    }
    return splits;
}

bool CInterpList::LineInsertPoint(const POINT& point, int global, int observationIndex, int index,
                                  int minimumDistance) {
    return (*this)[global]->Observations()[static_cast<size_t>(observationIndex)]->LineInsertPointXandT(
        point, scale_, index, true, minimumDistance);
}

}  // namespace Orlo::DB
