// The interpretation list's picking and deleting: selection by a click or a dragged rectangle, the
// nearest observation or vertex, counting what is selected, deleting it or what lies under the cursor,
// adding observations and anchors, and inserting or deleting single points. Distances are screen pixels
// through the list's scale. Every whole observation that goes is first announced (change 0x08), so that
// each list on the database lets go of its pointer before the object is destroyed.

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "database/core/interp_database.h"
#include "database/interp/interpretation.h"
#include "database/interp/lists/interp_list.h"
#include "database/interp/observation.h"
#include "database/records/lines/gpr_line.h"
#include "utils/core/chelper.h"
#include "utils/core/geometry/geometry.h"
#include "utils/core/orlo_error.h"
#include "utils/core/units/numeric.h"

namespace Orlo::DB {

namespace {

constexpr const char* kSource = "interp_list";
constexpr double kEpsilon = 2.220446049250313e-16;
constexpr double kFar = std::numeric_limits<double>::max();

/// Whether the observation is edited vertex by vertex at this level, given the shape type tested.
bool VertexWise(int level, CShapeType::EShapeType kind) {
    return level == SELECT_VERTICES || (level == SELECT_OBSERVATIONS && kind == CShapeType::Polyline);
}

/// A vertex is hit when its distance to the point, cut to whole pixels, is within the tolerance.
bool VertexHit(const CVertice& vertex, const POINT& point, const SScaleInfo& scale, int tolerance) {
    POINT at;
    vertex.GetScreenPointXandT(at, scale);
    return static_cast<int>(CalcDistance(point, at)) <= tolerance;
}

/// Asks for the observations a few steps ahead, and for the line record of those nearer, while the
/// scan tests the current one: a project's observations lie scattered over the heap, and a scan that
/// waits for each in turn would grow with the lines the view does not show.
template <class List>
void Prefetch(const List& observations, size_t i) {
    constexpr size_t kAhead = 8, kNear = 4;
    if (i + kAhead < observations.size()) __builtin_prefetch(observations[i + kAhead]);
    if (i + kNear < observations.size()) __builtin_prefetch(observations[i + kNear]->Line().get());
}

/// The observation of `interp` on this line nearest to the point, as `CInterpretation::GetNearest`
/// finds it, but with the line told by `onLine` (its row, not its file name): observations of other
/// lines are passed over without measuring them.
template <class OnLine>
CObservation* NearestOnLine(const CInterpretation& interp, const POINT& point, const SScaleInfo& scale,
                            const OnLine& onLine, int& index, int maximum, double* distance = nullptr) {
    double best = kFar;
    CObservation* found = nullptr;
    int foundAt = -1;
    const auto& observations = interp.Observations();
    for (size_t i = 0; i < observations.size(); ++i) {
        Prefetch(observations, i);
        CObservation* o = observations[i];
        if (!onLine(*o) || !o->HasShape()) continue;
        const double d = o->DistanceFromPointXandT(point, scale);
        if (d >= 0 && d < best) {
            best = d;
            found = o;
            foundAt = static_cast<int>(i);
        }
    }
    if (!found) return nullptr;
    if (maximum == 0 ||
        (best < static_cast<double>(std::numeric_limits<int>::max()) && static_cast<int>(best) <= maximum)) {
        index = foundAt;
        if (distance) *distance = best;
        return found;
    }
    index = -1;
    return nullptr;
}

/// Whether an observation lies on the list's line: the same line row. Inline, since picking asks it of
/// every observation of the project and must not grow with the other lines.
struct OnLine {
    int32_t lineId;
    bool operator()(const CObservation& o) const {
        const auto& line = o.Line();
        return lineId != 0 && line && line->Id() == lineId;
    }
};

/// Unmarks every vertex of the observation's shape.
void ClearMarks(const CObservation& observation) {
    if (!observation.HasShape()) return;
    for (const auto& v : observation.GetShape().Vertices()) v->SetSelected(false);
}

/// The local copy that shows each global interpretation on this line, by global index; null where the
/// line has none of its observations. A copy holds only this line's observations, so a search through
/// it never touches those of the other lines, however many the project holds.
std::vector<const CInterpretation*> CopiesByGlobal(
    const std::vector<std::shared_ptr<CInterpretation>>& globals,
    const std::vector<std::shared_ptr<CInterpretation>>& copies) {
    std::vector<const CInterpretation*> out(globals.size(), nullptr);
    // Each global's place, sorted by address: one allocation, where a hash map would make one per entry.
    std::vector<std::pair<const CInterpretation*, size_t>> at;
    at.reserve(globals.size());
    for (size_t g = 0; g < globals.size(); ++g) at.emplace_back(globals[g].get(), g);
    using Place = std::pair<const CInterpretation*, size_t>;
    const auto byAddress = [](const Place& a, const Place& b) { return std::less<>()(a.first, b.first); };
    std::sort(at.begin(), at.end(), byAddress);
    for (const auto& copy : copies) {
        if (copy->Observations().empty()) continue;
        const CInterpretation* owner = copy->Observations().front()->GetInterp().get();
        const auto found = std::lower_bound(at.begin(), at.end(), Place{owner, 0}, byAddress);
        if (found != at.end() && found->first == owner && !out[found->second])
            out[found->second] = copy.get();
    }
    return out;
}

/// The position of that very observation among the interpretation's, -1 when absent.
int PositionIn(const CInterpretation& interp, const CObservation* observation) {
    const auto& list = interp.Observations();
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i] == observation) return static_cast<int>(i);
    return -1;
}

}  // namespace

// --- helpers ---

namespace {

/// Half the diagonal of the interpretation's marker, in pixels of the list's screen.
int Halo(const CInterpList& list, const CInterpretation& interp) {
    const int h = list.PointsToPixelsHalved(static_cast<double>(interp.LineSettings().marker_size));
    return static_cast<int>(std::sqrt(2.0 * h * h) + 0.5);
}

/// Unselects an interpretation before a new selection. Activating at the interpretation level also
/// deactivates it and clears its observations on every line, and says so.
void ClearForSelection(CInterpDatabase& db, CInterpretation& interp, int index, EActiveMode mode, int level) {
    interp.SetSelected(false);
    if (mode != ACTIVE_ACTIVATE || level != SELECT_INTERPRETATIONS) return;
    for (CObservation* o : interp.Observations()) {
        o->SetSelected(false);
        if (interp.ShapeType() == CShapeType::Polyline) ClearMarks(*o);
    }
    interp.SetActive(false);
    db.NotifyAll(INTERP_ACTIVATE, index);
}

}  // namespace

// --- selection ---

int CInterpList::PointSelect(const POINT& point, EActiveMode mode, int tolerance, bool clear) {
    if (mode == ACTIVE_NONE || (show_level_ & 0x01)) return 0;
    const int level = SelectionLevel();
    const OnLine onLine{line_ ? line_->Id() : 0};
    auto& globals = database_->Interpretations();
    const auto copies = CopiesByGlobal(globals, local_interps_);
    int count = 0;
    bool hit = false;
    for (size_t g = 0; g < globals.size(); ++g) {
        const std::shared_ptr<CInterpretation> interp = globals[g];
        if (clear) ClearForSelection(*database_, *interp, static_cast<int>(g), mode, level);
        if (!MeetsShowCriterion(*interp, static_cast<CShapeType::EShapeType>(0))) continue;
        if (!interp->Active() && !(level == SELECT_INTERPRETATIONS && (show_level_ & 0x04))) continue;
        const int t = tolerance + Halo(*this, *interp);
        const bool vertexWise = VertexWise(level, interp->ShapeType());
        // Only this line's observations are tested, and cleared: those its copy holds. The marks on
        // other lines belong to the views of those lines.
        const CInterpretation* copy = copies[g];
        if (!copy) continue;
        for (CObservation* o : copy->Observations()) {
            if (!onLine(*o)) continue;
            if (clear) o->SetSelected(false);
            if (!o->HasShape()) continue;
            if (vertexWise) {
                for (const auto& v : o->GetShape().Vertices()) {
                    if (VertexHit(*v, point, scale_, t)) {
                        v->SetSelected(true);
                        ++count;
                    } else if (clear) {
                        v->SetSelected(false);
                    }
                }
            } else if (o->DistanceFromPointXandT(point, scale_) <= t) {
                if (level == SELECT_OBSERVATIONS) {
                    o->SetSelected(true);
                    ++count;
                    hit = false;
                } else if (level == SELECT_INTERPRETATIONS) {
                    hit = true;
                }
            }
        }
        // Only the first interpretation hit, in global order, is activated.
        if (level == SELECT_INTERPRETATIONS && hit && count == 0) {
            interp->SetActive(true);
            database_->NotifyAll(INTERP_ACTIVATE, static_cast<int>(g));
            ++count;
            hit = false;
        }
    }
    return count;
}

int CInterpList::RectSelect(const RECT& rect, EActiveMode mode, bool clear) {
    if (mode == ACTIVE_NONE || (show_level_ & 0x01)) return 0;
    const int level = SelectionLevel();
    const OnLine onLine{line_ ? line_->Id() : 0};
    auto& globals = database_->Interpretations();
    const auto copies = CopiesByGlobal(globals, local_interps_);
    int count = 0;
    bool hit = false;
    for (size_t g = 0; g < globals.size(); ++g) {
        const std::shared_ptr<CInterpretation> interp = globals[g];
        if (clear) ClearForSelection(*database_, *interp, static_cast<int>(g), mode, level);
        const bool takesPart =
            (MeetsShowCriterion(*interp, static_cast<CShapeType::EShapeType>(0)) && interp->Active()) ||
            (level == SELECT_INTERPRETATIONS && interp->Get().display);
        if (!takesPart || !copies[g]) continue;
        for (CObservation* o : copies[g]->Observations()) {
            if (!onLine(*o)) continue;
            if (clear) o->SetSelected(false);
            if (!o->HasShape()) continue;
            if (VertexWise(level, o->ShapeType())) {
                for (const auto& v : o->GetShape().Vertices()) {
                    POINT at;
                    v->GetScreenPointXandT(at, scale_);
                    if (PointInRect(at, rect)) {
                        v->SetSelected(true);
                        ++count;
                    } else if (clear) {
                        v->SetSelected(false);
                    }
                }
            } else if (o->IntersectedByRect(rect, scale_)) {
                if (level == SELECT_OBSERVATIONS) {
                    o->SetSelected(true);
                    ++count;
                    hit = false;
                } else if (level == SELECT_INTERPRETATIONS) {
                    hit = true;
                }
            }
        }
        if (level == SELECT_INTERPRETATIONS && hit && count == 0) {
            interp->SetActive(true);
            database_->NotifyAll(INTERP_ACTIVATE, static_cast<int>(g));
            ++count;
        }
    }
    return count;
}

void CInterpList::UnSelectAll() {
    auto& globals = database_->Interpretations();
    for (size_t i = 0; i < globals.size(); ++i) {
        globals[i]->SetSelected(false);
        for (CObservation* o : globals[i]->Observations()) {
            o->SetSelected(false);
            ClearMarks(*o);
        }
        database_->NotifyAll(INTERP_ACTIVATE, static_cast<int>(i));
    }
}

int CInterpList::CountSelected() const {
    const int level = SelectionLevel();
    int count = 0;
    for (const auto& copy : local_interps_) {
        if (level == SELECT_INTERPRETATIONS) {
            if (copy->Selected()) ++count;
            continue;
        }
        const bool vertexWise = VertexWise(level, copy->ShapeType());
        for (const CObservation* o : copy->Observations()) {
            if (level == SELECT_OBSERVATIONS && o->Selected()) ++count;
            if (!vertexWise || !o->HasShape()) continue;
            for (const auto& v : o->GetShape().Vertices())
                if (v->Selected()) ++count;
        }
    }
    return count;
}

int CInterpList::LinePointSelected(CObservation** observation) const {
    if (observation && *observation) return (*observation)->FirstSelectedPoint();
    const int active = InterpActiveIdx();
    if (active < 0 || active >= InterpCount()) throw CError(-1, "No active interp", 3, kSource);
    for (CObservation* o : database_->Interpretations()[static_cast<size_t>(active)]->Observations()) {
        if (!o->HasShape()) continue;
        const int first = o->FirstSelectedPoint();
        if (first != -1) {
            if (observation) *observation = o;
            return first;
        }
    }
    return -1;
}

// --- searches ---

CObservation* CInterpList::GetNearestObs(const POINT& point, int* vertex, int tolerance) const {
    const OnLine onLine{line_ ? line_->Id() : 0};
    CObservation* winner = nullptr;
    double best = kFar;
    for (const auto& copy : local_interps_) {
        if (!copy->Active()) continue;
        int sequence = -1;
        double d = kFar;
        CObservation* n = NearestOnLine(*copy, point, scale_, onLine, sequence, tolerance, &d);
        if (n && d < best) {
            best = d;
            winner = n;
        }
    }
    if (winner && vertex) {
        double nearest = static_cast<double>(tolerance);
        const auto& vertices = winner->GetShape().Vertices();
        for (size_t k = 0; k < vertices.size(); ++k) {
            POINT at;
            vertices[k]->GetScreenPointXandT(at, scale_);
            const double d = CalcDistance(point, at);
            if (d < nearest) {
                nearest = d;
                *vertex = static_cast<int>(k);
            }
        }
    }
    return winner;
}

std::shared_ptr<CInterpretation> CInterpList::InterpGetNearest(const POINT& point, int tolerance) {
    const OnLine onLine{line_ ? line_->Id() : 0};
    std::shared_ptr<CInterpretation> winner;
    double best = kFar;
    for (const auto& copy : local_interps_) {
        int sequence = -1;
        double d = kFar;
        if (NearestOnLine(*copy, point, scale_, onLine, sequence, tolerance, &d) && d < best) {
            best = d;
            winner = copy;
        }
    }
    return winner;
}

CObservation* CInterpList::GetObsInRect(const RECT& rect, int* vertex) const {
    CObservation* found = nullptr;
    for (const auto& copy : local_interps_) {
        if (!copy->Active()) continue;
        for (CObservation* o : copy->Observations()) {
            if (o->HasShape() && o->IntersectedByRect(rect, scale_)) {
                found = o;
                break;
            }
        }
    }
    if (found && vertex) {
        const auto& vertices = found->GetShape().Vertices();
        for (size_t k = 0; k < vertices.size(); ++k) {
            POINT at;
            vertices[k]->GetScreenPointXandT(at, scale_);
            if (PointInRect(at, rect)) {
                *vertex = static_cast<int>(k);
                break;
            }
        }
    }
    return found;
}

CObservation* CInterpList::NearestPoint(int& interp, int& observation, int& pointIndex, const POINT& point,
                                        int tolerance, int* second, CShapeType::EShapeType filter) const {
    pointIndex = -1;
    if (show_level_ & 0x01) return nullptr;
    const int level = SelectionLevel();
    const OnLine onLine{line_ ? line_->Id() : 0};
    const auto& globals = database_->Interpretations();
    const auto copies = CopiesByGlobal(globals, local_interps_);
    double best = kFar;
    CObservation* winner = nullptr;
    int winnerHalo = 0;
    for (size_t g = 0; g < globals.size(); ++g) {
        const CInterpretation& candidate = *globals[g];
        // Only this line's observations are measured: those its copy holds.
        if (!copies[g]) continue;
        if (!MeetsShowCriterion(candidate, filter)) continue;
        if (!candidate.Active() && !(level == SELECT_INTERPRETATIONS && (show_level_ & 0x04))) continue;
        const int halo = Halo(*this, candidate);
        int sequence = -1;
        double d = kFar;
        CObservation* n = NearestOnLine(*copies[g], point, scale_, onLine, sequence, tolerance + halo, &d);
        // The position among the global's own observations, which the caller passes back to us.
        const int position = n ? PositionIn(candidate, n) : -1;
        if (position >= 0 && d < best) {
            best = d;
            winner = n;
            winnerHalo = halo;
            interp = static_cast<int>(g);
            observation = position;
        }
    }
    if (!winner) return nullptr;

    int other = -1;
    if (winner->ShapeType() == CShapeType::Point) {
        pointIndex = 0;
    } else {
        const int t = tolerance + winnerHalo;
        LineClosestSegment(point, interp, observation, pointIndex, other, t);
        if (pointIndex != -1 && other != -1) {
            std::vector<POINT> pts;
            winner->GetScreenShapeXandT(pts, scale_);
            double d1 = CalcDistance(point, pts[static_cast<size_t>(pointIndex)]);
            double d2 = CalcDistance(point, pts[static_cast<size_t>(other)]);
            if (DefinitelyGreaterThan(d1, d2, kEpsilon)) {
                std::swap(d1, d2);
                std::swap(pointIndex, other);
            }
            if (t >= 32767 || DefinitelyGreaterThan(d1, t, kEpsilon)) {
                if (winner->ShapeType() == CShapeType::TextBox && best == 0) pointIndex = 1;
                const int last = static_cast<int>(pts.size()) - 1;
                if (pointIndex == 0 || pointIndex == last) {
                    const double span =
                        CalcDistance(pts[static_cast<size_t>(pointIndex)], pts[static_cast<size_t>(other)]);
                    if (std::sqrt(d1 * d1 + span * span) < std::fabs(d2)) other = -1;
                }
            }
            if (DefinitelyGreaterThan(d1, t, kEpsilon)) pointIndex = -1;
            if (DefinitelyGreaterThan(d2, t, kEpsilon)) other = -1;
        }
    }
    if (second) *second = other;
    return winner;
}

double CInterpList::LineClosestSegment(POINT point, int& interp, int& observation, int& first, int& second,
                                       int tolerance) const {
    const CObservation* o = database_->Interpretations()[static_cast<size_t>(interp)]
                                ->Observations()[static_cast<size_t>(observation)];
    std::vector<POINT> pts;
    if (o->HasShape()) o->GetScreenShapeXandT(pts, scale_);
    first = second = -1;
    double best = static_cast<double>(tolerance);
    if (pts.size() == 1) {
        const double d = CalcDistance(point, pts.front());
        if (d < best) {
            first = 0;
            return d;
        }
    }
    for (size_t k = 0; k + 1 < pts.size(); ++k) {
        const double e = DistanceToLine(point, pts[k], pts[k + 1]);
        if (e < best) {
            first = static_cast<int>(k);
            second = static_cast<int>(k + 1);
            best = e;
        }
    }
    return best;
}

int CInterpList::ObservationIndex(int index, CObservation* observation) const {
    const auto& list = database_->Interpretations()[static_cast<size_t>(index)]->Observations();
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i] == observation) return static_cast<int>(i);
    return -1;
}

bool CInterpList::IsPointValid(int index, const POINT& point) const {
    CObservation probe(*database_);
    probe.SetLine(line_->Id());
    probe.SetDataPointXandT(point, scale_, "Point");
    const int local =
        LocalIdxByName(database_->Interpretations()[static_cast<size_t>(index)]->Get().name.get());
    if (local < 0) return true;
    for (const CObservation* o : local_interps_[static_cast<size_t>(local)]->Observations())
        if (o->HasShape() && o->IsPointTooClose(probe)) return false;
    return true;
}

// --- adding ---

CObservation& CInterpList::AddObservation(int index, const POINT& point, const SScaleInfo& scale,
                                          const char* title, const char* comment, bool notify) {
    CObservation& o = database_->Interpretations()[static_cast<size_t>(index)]->AddObservation(
        point, scale, line_->Id(), title, comment, notify);
    database_->NotifyAll(INTERP_ADD_OBSERVATION, index, &o);
    return o;
}

CObservation& CInterpList::AddObservation(int index, const RECT& rect, const SScaleInfo& scale,
                                          const char* title, const char* comment, bool notify) {
    CObservation& o = database_->Interpretations()[static_cast<size_t>(index)]->AddObservation(
        rect, scale, line_->Id(), title, comment, notify);
    database_->NotifyAll(INTERP_ADD_OBSERVATION, index, &o);
    return o;
}

CObservation& CInterpList::AddObservation(int index, const std::vector<POINT>& points,
                                          const SScaleInfo& scale, const char* title, const char* comment,
                                          bool notify) {
    CObservation& o = database_->Interpretations()[static_cast<size_t>(index)]->AddObservation(
        points, scale, line_->Id(), title, comment, notify);
    database_->NotifyAll(INTERP_ADD_OBSERVATION, index, &o);
    return o;
}

CObservation& CInterpList::AddObservation(int index, const POINT& start, const POINT& end,
                                          const SScaleInfo& scale, const char* text, bool notify) {
    CObservation& o = database_->Interpretations()[static_cast<size_t>(index)]->AddObservation(
        start, end, scale, line_->Id(), text, notify);
    database_->NotifyAll(INTERP_ADD_OBSERVATION, index, &o);
    return o;
}

CObservation& CInterpList::AddAnchor(POINT point, SScaleInfo scale, const char* title, const char* comment,
                                     bool notify) {
    const auto anchors = database_->GetAnchor();
    if (!anchors) throw CError(-1, "The project has no anchor interpretation", 5, kSource);
    scale.y_origin = 0;
    CObservation& o = anchors->AddObservation(point, scale, line_->Id(), title, comment, notify);
    // The line's anchors show the project's own object: a second, separate observation in the local
    // copy would belong to nobody, since a copy never deletes what it holds.
    if (local_anchors_) LocalAppend(*local_anchors_, &o);
    return o;
}

bool CInterpList::LineInsertPointXandT(int index, int observation, const POINT& point,
                                       const SScaleInfo& scale, int vertex, bool notify, int minimum) {
    if (!CheckAddLocalInterp(index, false, nullptr))
        throw CError(-1, "Adding a point to a Polyline that does not exist in the line", 5, kSource);
    CObservation* o = database_->Interpretations()[static_cast<size_t>(index)]
                          ->Observations()[static_cast<size_t>(observation)];
    return o->LineInsertPointXandT(point, scale, vertex, notify, minimum);
}

// --- deleting ---

namespace {

/// Where an observation held by a local copy sits among the globals: the global index and its position
/// there, or false when no global interpretation holds it.
bool GlobalPlace(std::vector<std::shared_ptr<CInterpretation>>& globals, const CObservation* observation,
                 int& index, int& position) {
    const auto owner = observation->GetInterp();
    for (size_t g = 0; g < globals.size(); ++g) {
        if (owner && globals[g] != owner) continue;
        const auto& list = globals[g]->Observations();
        for (size_t p = 0; p < list.size(); ++p)
            if (list[p] == observation) {
                index = static_cast<int>(g);
                position = static_cast<int>(p);
                return true;
            }
    }
    return false;
}

}  // namespace

void CInterpList::DeleteByProtocol(int localIndex, int position) {
    auto& globals = database_->Interpretations();
    CObservation* o =
        local_interps_[static_cast<size_t>(localIndex)]->Observations()[static_cast<size_t>(position)];
    int g = localIndex, p = position;
    InterpIdxLocal2Global(g, p);
    const bool found = g >= 0 && static_cast<size_t>(g) < globals.size() && p >= 0 &&
                       static_cast<size_t>(p) < globals[static_cast<size_t>(g)]->Observations().size() &&
                       globals[static_cast<size_t>(g)]->Observations()[static_cast<size_t>(p)] == o;
    if (!found && !GlobalPlace(globals, o, g, p)) {
        // Nobody in the project owns it: this list only lets go.
        for (const auto& copy : local_interps_) LocalRemove(*copy, o);
        return;
    }
    database_->NotifyAll(INTERP_DELETE_OBSERVATION, g, nullptr, p);
    // Also lets go in this list's copies, which a list without a watcher needs.
    DeleteGlobalObs(static_cast<unsigned>(g), static_cast<unsigned>(p));
}

int CInterpList::DeleteSelected() {
    const int n = CountSelected();
    const int level = SelectionLevel();
    if (level == SELECT_INTERPRETATIONS) return 0;
    int deleted = 0;
    for (size_t i = 0; i < local_interps_.size(); ++i) {
        const std::shared_ptr<CInterpretation> copy = local_interps_[i];
        if (VertexWise(level, copy->ShapeType())) {
            for (size_t p = 0; p < copy->Observations().size();) {
                CObservation* o = copy->Observations()[p];
                if (!o->HasShape()) {
                    ++p;
                    continue;
                }
                const auto& vertices = o->GetShape().Vertices();
                bool emptied = false;
                for (size_t k = 0; k < vertices.size();) {
                    if (!vertices[k]->Selected()) {
                        ++k;
                        continue;
                    }
                    o->LineDeletePoint(static_cast<int>(k), false);
                    if (vertices.empty()) {
                        emptied = true;
                        break;
                    }
                    ++deleted;
                    if (n == 1) {
                        // The next Delete takes the vertex before it (the new first one at the start).
                        vertices[k == 0 ? 0 : k - 1]->SetSelected(true);
                        break;
                    }
                }
                if (emptied) {
                    DeleteByProtocol(static_cast<int>(i), static_cast<int>(p));
                    ++deleted;
                    continue;
                }
                ++p;
            }
        } else {
            int deletedHere = 0;
            size_t lastAt = 0;
            for (size_t p = 0; p < copy->Observations().size();) {
                if (!copy->Observations()[p]->Selected()) {
                    ++p;
                    continue;
                }
                DeleteByProtocol(static_cast<int>(i), static_cast<int>(p));
                ++deleted;
                ++deletedHere;
                lastAt = p;
            }
            // The next Delete takes a neighbour: the one before a single deleted observation, else the
            // last one.
            const auto& left = copy->Observations();
            if (deletedHere > 0 && !left.empty()) {
                if (deletedHere == 1 && lastAt > 0)
                    left[lastAt - 1]->SetSelected(true);
                else
                    left.back()->SetSelected(true);
            }
        }
    }
    return deleted;
}

int CInterpList::DeleteNearest(const POINT& point, const SScaleInfo& scale, EActiveMode mode, int tolerance) {
    if (mode == ACTIVE_NONE || (show_level_ & 0x01)) return 0;
    const int level = SelectionLevel();
    for (size_t i = 0; i < local_interps_.size(); ++i) {
        const std::shared_ptr<CInterpretation> copy = local_interps_[i];
        if (!MeetsShowCriterion(*copy, static_cast<CShapeType::EShapeType>(0)) || !copy->Active()) continue;
        const int t = tolerance + Halo(*this, *copy);
        for (size_t p = 0; p < copy->Observations().size();) {
            CObservation* o = copy->Observations()[p];
            if (!o->HasShape()) {
                ++p;
                continue;
            }
            if (VertexWise(level, o->ShapeType())) {
                const auto& vertices = o->GetShape().Vertices();
                for (size_t k = 0; k < vertices.size();) {
                    if (VertexHit(*vertices[k], point, scale, t))
                        o->LineDeletePoint(static_cast<int>(k), false);
                    else
                        ++k;
                }
                if (vertices.empty()) {
                    DeleteByProtocol(static_cast<int>(i), static_cast<int>(p));
                    continue;
                }
            } else if (level == SELECT_OBSERVATIONS && o->DistanceFromPointXandT(point, scale) <= t) {
                DeleteByProtocol(static_cast<int>(i), static_cast<int>(p));
                return 1;
            }
            ++p;
        }
    }
    return 0;
}

void CInterpList::DeleteFromInterp(int index, int observation, int vertex) {
    const auto interp = database_->Interpretations()[static_cast<size_t>(index)];
    CObservation* o = interp->Observations()[static_cast<size_t>(observation)];
    if (vertex != -1) {
        o->LineDeletePoint(vertex, true);
        return;
    }
    database_->NotifyAll(INTERP_DELETE_OBSERVATION, index, nullptr, observation);
    for (const auto& copy : local_interps_) LocalRemove(*copy, o);
    interp->DeleteObservation(static_cast<unsigned>(observation), true);
}

bool CObservation::DeleteFromInterp(CInterpList* list, int point) {
    if (point < 0 && list) {
        const int index = interp_ ? list->GlobalInterpIdx(interp_) : -1;
        const unsigned position = Sequence();
        if (index >= 0 && static_cast<int>(position) < interp_->CountObservations()) {
            list->DB()->NotifyAll(INTERP_DELETE_OBSERVATION, index, nullptr, static_cast<int>(position));
            list->DeleteLocalObs(index, static_cast<int>(position));
        } else if (interp_) {
            list->DeleteLocalObs(interp_, this);
        }
    }
    // A copy of the owner: the observation (and with it `interp_`) may be destroyed on the way.
    const std::shared_ptr<CInterpretation> owner = interp_;
    return DeleteFromInterp(owner, point);
}

void CInterpList::DeleteAllObservationsInInterp(unsigned index, bool markChanged) {
    const auto interp = database_->Interpretations()[index];
    // Every list lets go of the observations before they are destroyed.
    for (size_t p = interp->Observations().size(); p-- > 0;) {
        CObservation* o = interp->Observations()[p];
        database_->NotifyAll(INTERP_DELETE_OBSERVATION, static_cast<int>(index), nullptr,
                             static_cast<int>(p));
        for (const auto& copy : local_interps_) LocalRemove(*copy, o);
    }
    interp->DeleteAllObservations();
    if (markChanged) database_->SetDirty(nullptr);
}

int CInterpList::LineDeleteObs(bool notify) {
    local_interps_.clear();
    const OnLine onLine{line_ ? line_->Id() : 0};
    auto& globals = database_->Interpretations();
    int deleted = 0;
    for (size_t g = 0; g < globals.size(); ++g) {
        const auto interp = globals[g];
        for (size_t p = 0; p < interp->Observations().size();) {
            if (!onLine(*interp->Observations()[p])) {
                ++p;
                continue;
            }
            // Other lists on this line let go before the object goes.
            database_->NotifyAll(INTERP_DELETE_OBSERVATION, static_cast<int>(g), nullptr,
                                 static_cast<int>(p));
            interp->DeleteObservation(static_cast<unsigned>(p), notify);
            ++deleted;
        }
    }
    return deleted;
}

}  // namespace Orlo::DB
