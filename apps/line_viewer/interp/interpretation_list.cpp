/*
 * Keeps one line's local interpretations in step with the database and resolves which of them is
 * active. Each notice reaches the watcher, which applies it to the list, if one is attached, and
 * only then reports the change, so whoever repaints sees the updated list. The active index lives
 * in the edit state passed in, not in the list.
 */
#include "apps/line_viewer/interp/interpretation_list.h"

#include <algorithm>

#include "database/interp/interpretation.h"

namespace Trevan {

CInterpretationList::CInterpretationList(int dpi, Orlo::DB::IWatcher* watcher, const char* lineName,
                                         Orlo::DB::CInterpDatabase& db)
    : CInterpList(db, lineName, watcher, dpi) {}

// Gives up the cached interpretation while the base list is still whole.
CInterpretationList::~CInterpretationList() {
    cached.reset();
}

// Compares addresses only and never looks inside the observation asked about. The anchors are kept
// apart from the other interpretations, so they are searched separately.
bool CInterpretationList::Holds(const Orlo::DB::CObservation* observation) const {
    if (!observation) return false;
    const auto in = [observation](const std::shared_ptr<Orlo::DB::CInterpretation>& copy) {
        if (!copy) return false;
        for (const Orlo::DB::CObservation* o : copy->Observations())
            if (o == observation) return true;
        return false;
    };
    return std::any_of(local_interps_.begin(), local_interps_.end(), in) || in(local_anchors_);
}

int GetActiveInterpIndex(const SInterpEditState& state) {
    return state.activeIndex;
}

void SetActiveInterpIndex(SInterpEditState& state, int index) {
    if (state.activeIndex != index) state.activeIndex = index;
}

// An index of -1 means the stored one; another index becomes the active one even when it is out of
// range. With 3 interpretations, index 5 is stored, the result is null and the cached
// interpretation stays as it was.
std::shared_ptr<Orlo::DB::CInterpretation> GetActiveInterpretation(SInterpEditState& state, int index,
                                                                   CInterpretationList& list) {
    if (index == -1) index = GetActiveInterpIndex(state);
    SetActiveInterpIndex(state, index);
    if (index >= 0 && index < list.InterpCount()) {
        list.cached = list[index];
        return list.cached;
    }
    return {};
}

// Nothing in the list changes here, so the notice is only passed on.
void CInterpListWatcher::Redraw() {
    Changed();
}
void CInterpListWatcher::InterpActivate(int index) {
    if (list) list->LocalInterpActivate(index);
    Changed();
}
void CInterpListWatcher::InterpDelete(int index) {
    if (list) list->DeleteLocalInterp(index);
    Changed();
}
void CInterpListWatcher::InterpAdd(int index, Orlo::DB::CObservation* observation) {
    if (list) list->AddLocalInterp(index, observation);
    Changed();
}
void CInterpListWatcher::InterpAdd(int index, int observationIndex) {
    if (list) list->AddLocalInterp(index, observationIndex);
    Changed();
}
void CInterpListWatcher::ObservationDelete(int index, int observationIndex) {
    if (list) list->DeleteLocalObs(index, observationIndex);
    Changed();
}
void CInterpListWatcher::InterpHide(int index) {
    if (list) list->LocalInterpHide(index);
    Changed();
}
void CInterpListWatcher::InterpReport(int index) {
    if (list) list->LocalInterpReport(index);
    Changed();
}
void CInterpListWatcher::InterpSetLineSettings(int index) {
    if (list) list->LocalInterpSetLineSettings(index);
    Changed();
}
void CInterpListWatcher::InterpSetInfo(int index, const char* text) {
    if (list) list->LocalInterpSetInfo(index, text);
    Changed();
}

}  // namespace Trevan
