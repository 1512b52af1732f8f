#pragma once
// The interpretations of the line a view shows, as the view edits them: the database's editing model
// with the interpretation last handed out as the active one kept alive, the active-interpretation
// functions that the handler and the dialogs share, and the watcher that keeps a view's list in step
// with the edits made through other views.

#include <functional>
#include <memory>

#include "database/core/watcher.h"
#include "database/interp/lists/interp_list.h"

namespace Orlo::DB {
class CInterpDatabase;
class CInterpretation;
class CObservation;
}  // namespace Orlo::DB

namespace Trevan {

/// The edit mode and the active interpretation of the line viewer, shared by every view's handler and
/// the interpretation dialogs. The application holds one; tests make their own.
struct SInterpEditState {
    /// 0 no tool, 1 pick an interpretation, 2 select and move, 3 add, 4 delete, 5 insert a vertex,
    /// 6 join, 7 automatic picking, 8 add anchors.
    int editMode = 0;
    /// Index in the database's interpretation list; -1 none.
    int activeIndex = -1;
};

enum EEditMode : int {
    EDIT_NONE = 0,
    EDIT_PICK_INTERP = 1,
    EDIT_SELECT = 2,
    EDIT_ADD = 3,
    EDIT_DELETE = 4,
    EDIT_INSERT = 5,
    EDIT_JOIN = 6,
    EDIT_AUTO_PICK = 7,
    EDIT_ANCHOR = 8,
};

/// A line's interpretation list; keeps the interpretation last returned as active.
class CInterpretationList : public Orlo::DB::CInterpList {
public:
    /// `dpi` is the screen's, `lineName` the line's path as the database keys it.
    CInterpretationList(int dpi, Orlo::DB::IWatcher* watcher, const char* lineName,
                        Orlo::DB::CInterpDatabase& db);
    ~CInterpretationList() override;

    /// The interpretation last handed out by `GetActiveInterpretation`.
    std::shared_ptr<Orlo::DB::CInterpretation> cached;

    /// Whether a local copy still holds that very observation (the address is compared, never read), so
    /// that a pointer kept across an edit can be checked before use.
    bool Holds(const Orlo::DB::CObservation* observation) const;
    /// Places the line on the screen as the view shows it.
    void SetScale(const Orlo::SScaleInfo& scale) { scale_ = scale; }
};

int GetActiveInterpIndex(const SInterpEditState& state);
/// Stores the index when it differs.
void SetActiveInterpIndex(SInterpEditState& state, int index);
/// The interpretation at `index` (-1: the active one), made active and kept in the list's cache; empty
/// when the index is out of range.
std::shared_ptr<Orlo::DB::CInterpretation> GetActiveInterpretation(SInterpEditState& state, int index,
                                                                   CInterpretationList& list);

/// Keeps a view's list in step with the database's notices: each notice is answered by the list's
/// matching member, then `changed` runs (the view lets go of observations that left and repaints).
class CInterpListWatcher : public Orlo::DB::IWatcher {
public:
    CInterpretationList* list = nullptr;
    std::function<void()> changed;

    void Redraw() override;
    void InterpActivate(int index) override;
    void InterpDelete(int index) override;
    void InterpAdd(int index, Orlo::DB::CObservation* observation) override;
    void InterpAdd(int index, int observationIndex) override;
    void ObservationDelete(int index, int observationIndex) override;
    void InterpHide(int index) override;
    void InterpReport(int index) override;
    void InterpSetLineSettings(int index) override;
    void InterpSetInfo(int index, const char* text) override;

private:
    void Changed() const {
        if (changed) changed();
    }
};

}  // namespace Trevan
