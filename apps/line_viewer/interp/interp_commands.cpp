/*
 * Turns selector choices, commands, keys and double clicks into changes of the edit mode, the view
 * mode and the active interpretation. The selector's rows and the list's indexes differ, so a row
 * map is rebuilt with the selector and consulted whenever one is turned into the other. Commands
 * enter through OnCommand, while keys either act at once or are passed on to it; most of the work
 * is then done by the handler and the list that the view link supplies. The edit state is shared
 * with the dialog and the handler calls, so the active index is checked against the list before it
 * is used.
 */
#include "apps/line_viewer/interp/interp_commands.h"

#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QMessageBox>

#include "apps/line_viewer/dialogs/edit_interp.h"
#include "apps/line_viewer/dialogs/edit_template.h"
#include "apps/line_viewer/interp/interp_view_link.h"
#include "apps/line_viewer/views/view_window.h"
#include "apps/viewer_common/core/general_helpers.h"
#include "apps/viewer_common/widgets/message_box.h"
#include "database/core/interp_database.h"
#include "database/interp/interpretation.h"
#include "dialogs/modal_run.h"
#include "utils/core/orlo_error.h"

namespace Trevan {

namespace {

using Shape = Orlo::DB::CShapeType;

constexpr int kHintResetTracking = 117;
constexpr int kHintUnselect = 118;
constexpr int kHintRefresh = 119;
// These three are masks within the list's show level, switched by xor and tested by and, so each
// must remain a single bit of its own.
constexpr int kShowAnnotations = 2;
constexpr int kShowInactive = 4;
constexpr int kShowHidden = 16;

/// The mark before a name in the selector, so that names line up whatever their kind.
const char* ShapeMark(Shape::EShapeType shape) {
    switch (shape) {
        case Shape::Box:
            return "[ ]  ";
        case Shape::TextBox:
            return "[A] ";
        case Shape::Point:
            return "*    ";
        case Shape::Polyline:
            return "/\\/ ";
        default:
            // A shape without a mark is still listed, with its bare name.
            return "";
    }
}

}  // namespace

CInterpCommands::CInterpCommands(CInterpViewLink& link, QComboBox& combo, SInterpEditState& state,
                                 SInterpDialogMemory& memory, QWidget* dialogParent)
    : link_(link), combo_(combo), state_(state), memory_(memory), dialogParent_(dialogParent) {}

// Rows 0 and 1 are the fixed entries NONE and <NEW> and give -1, as does a row past the end. Later
// rows go through the map because some interpretations are not listed: with list indexes 0 and 2
// listed and 1 left out, the map is {0, 2} and row 3 gives index 2.
int CInterpCommands::IndexOfRow(int row) const {
    if (row < 2 || row - 2 >= static_cast<int>(rowIndexes_.size())) return -1;
    return rowIndexes_[static_cast<std::size_t>(row - 2)];
}

// The inverse of IndexOfRow. A negative index, or one that is not listed, gives row 0 (NONE), so
// the result can always be handed to FillInterpCombo.
int CInterpCommands::RowOfIndex(int index) const {
    for (std::size_t i = 0; i < rowIndexes_.size(); ++i)
        if (rowIndexes_[i] == index && index >= 0) return static_cast<int>(i) + 2;
    return 0;
}

int CInterpCommands::ComboRow() const {
    return combo_.currentIndex();
}

bool CInterpCommands::IsInterpChosen() const {
    return ComboRow() > 1;
}

// The stored index can outlast a list that has become shorter, so it is checked against the
// present count before the lookup. Callers must expect null.
std::shared_ptr<Orlo::DB::CInterpretation> CInterpCommands::Active() {
    if (state_.activeIndex < 0 || state_.activeIndex >= link_.List().InterpCount()) return nullptr;
    return GetActiveInterpretation(state_, -1, link_.List());
}

bool CInterpCommands::ActiveIs(Shape::EShapeType shape) {
    const auto active = Active();
    return active && active->ShapeType() == shape;
}

// Rebuilds the selector and its row map, then makes `row` current. This also sets the active
// index, to -1 for rows 0 and 1, so a caller that still needs the old index must save it first.
// `row` counts in the new filling; one that no longer exists becomes 0.
void CInterpCommands::FillInterpCombo(int row) {
    if (row < 0) row = 0;
    CInterpretationList& list = link_.List();
    // Clearing and refilling change the current row several times; blocked signals keep these
    // passing values from being taken for a choice by the user.
    const QSignalBlocker quiet(combo_);
    combo_.clear();
    combo_.addItem(QStringLiteral("NONE"));
    combo_.addItem(QStringLiteral("<NEW>"));
    rowIndexes_.clear();
    for (int i = 0; i < list.InterpCount(); ++i) {
        const auto interp = list[i];
        // A skipped entry gets neither a selector row nor a map entry. The two must grow together,
        // or every later row would point at the wrong interpretation.
        if (!interp || !interp->UserEdit() || interp->ShapeType() == Shape::ExtraKind) continue;
        combo_.addItem(QString::fromUtf8(ShapeMark(interp->ShapeType())) +
                       QString::fromUtf8(list.InterpNameAt(i)));
        rowIndexes_.push_back(i);
    }
    if (row >= combo_.count()) row = 0;
    // IndexOfRow reads the map, so this has to wait until the loop has filled it.
    SetActiveInterpIndex(state_, IndexOfRow(row));
    combo_.setCurrentIndex(row);
}

void CInterpCommands::SetEditMode(int mode) {
    link_.Handler().SetToolType(mode, true);
}

// Everything is deactivated and unselected first, whichever row was chosen. Tracking is erased
// only if the active index really changed, which is why the old one is kept before the branches.
void CInterpCommands::OnInterpCombo(int row) {
    CInterpretationList& list = link_.List();
    list.DeActivateAll();
    list.UnSelectAll();
    const int old = state_.activeIndex;
    if (row <= 0) {
        FillInterpCombo(0);
        link_.Handler().ApplyToolType(EDIT_NONE);
        SetViewMode(VIEW_MODE_NONE);
    } else if (row == 1) {
        // The dialog path takes its row from the selector, not from the argument, and does its own
        // refilling and repainting, hence the early return.
        OnInterpProperties();
        return;
    } else {
        const int index = IndexOfRow(row);
        SetActiveInterpIndex(state_, index);
        if (Active()) {
            list.InterpActivate(index, true);
            link_.Handler().ApplyToolType(EDIT_SELECT);
        }
    }
    if (state_.activeIndex != old) link_.Handler().EraseTracking(true);
    link_.InvalidateView();
}

// Runs the dialog on the interpretation of the current row, or with null when the row is NONE or
// <NEW>. Afterwards it works out which list index should be active, refills the selector,
// activates that entry and, for a newly created one, goes on to adding observations.
void CInterpCommands::OnInterpProperties() {
    CInterpretationList& list = link_.List();
    SetViewMode(VIEW_MODE_INTERPRETATION);
    const int row = ComboRow();
    const int oldIndex = IndexOfRow(row);
    std::shared_ptr<Orlo::DB::CInterpretation> interp;
    if (oldIndex >= 0 && oldIndex < list.InterpCount()) interp = list[oldIndex];
    CEditInterp dialog(dialogParent_, memory_.lastTemplate, link_.SharedList(), interp, state_,
                       memory_.autoName);
    const bool ok = Orlo::RunModal(dialog) == Orlo::kDialogOk;
    // Tested after the dialog has closed, because the dialog is given both the list and the edit
    // state and either may differ by now.
    const bool valid = state_.activeIndex >= 0 && state_.activeIndex < list.InterpCount();
    bool created = false;
    int index = -1;
    if (ok) {
        memory_.lastTemplate = dialog.LastTemplate();
        list.DeActivateAll();
        // If the dialog was accepted but leaves no valid active index, `index` stays -1 and the
        // selector ends on NONE.
        if (list.InterpCount() > 0 && valid) {
            created = row == 1;
            index = state_.activeIndex;
            link_.Handler().ApplyToolType(EDIT_SELECT);
            list.SelectionLevel(Orlo::DB::SELECT_INTERPRETATIONS);
            list.DeActivateAll();
        }
    } else if (list.InterpCount() == 0 || row < 2 || state_.activeIndex == -1) {
        // A cancelled dialog keeps whatever is active; an index that cannot be used ends as row 0.
        index = valid ? state_.activeIndex : -1;
    } else {
        index = state_.activeIndex;
    }
    // The list may have changed under the dialog: the rows are counted anew before one is chosen.
    FillInterpCombo(0);
    // The first fill has refreshed the map but also cleared the active index, so the row is looked
    // up from the saved `index` and the second fill sets the active index again. For index 4 with
    // one unlisted entry before it, the map position is 3 and the row is 5.
    const int newRow = RowOfIndex(index);
    FillInterpCombo(newRow);
    if (list.InterpCount() == 0) link_.Handler().ApplyToolType(EDIT_SELECT);
    if (newRow > 1 && Active()) {
        list.InterpActivate(state_.activeIndex, true);
        // Picking is over once an interpretation has been chosen through the dialog.
        if (state_.editMode == EDIT_PICK_INTERP) SetEditMode(EDIT_SELECT);
        list.SelectionLevel(Orlo::DB::SELECT_OBSERVATIONS);
    }
    if (created || newRow != row) {
        link_.Handler().EraseTracking(true);
        // The call is a toggle: made while already in add mode, it would switch adding off.
        if (created && state_.editMode != EDIT_ADD) ToggleAddObservations();
    }
    link_.InvalidateView();
}

// Puts back the show level that picking had widened. -1 means nothing is saved, and resetting to
// it makes a second call harmless to a level set since.
void CInterpCommands::RestoreShowLevel() {
    if (pendingShowLevel_ >= 0) link_.List().ShowLevel(pendingShowLevel_);
    pendingShowLevel_ = -1;
}

// Switches picking of the active interpretation on or off. On entry from the interpretation view
// mode the show level is saved and the inactive ones are added to it, so that they can be picked:
// level 2 becomes 6 and returns to 2 on leaving.
void CInterpCommands::OnPickActive() {
    CInterpretationList& list = link_.List();
    if (ViewMode() == VIEW_MODE_INTERPRETATION && state_.editMode == EDIT_PICK_INTERP) {
        link_.Handler().EraseTracking(true);
        list.SelectionLevel(Orlo::DB::SELECT_OBSERVATIONS);
        // Without an active interpretation there is nothing to select in, so the mode falls back
        // to none.
        state_.editMode = Active() ? EDIT_SELECT : EDIT_NONE;
        RestoreShowLevel();
    } else {
        // This has to be asked before SetViewMode below, which would make it true in every case.
        if (ViewMode() == VIEW_MODE_INTERPRETATION) {
            pendingShowLevel_ = list.ShowLevel();
            list.ShowLevel(pendingShowLevel_ | kShowInactive);
        }
        SetViewMode(VIEW_MODE_INTERPRETATION);
        list.SelectionLevel(Orlo::DB::SELECT_INTERPRETATIONS);
        link_.Handler().EraseTracking(true);
        state_.editMode = EDIT_PICK_INTERP;
    }
    UpdateCursor();
}

void CInterpCommands::ToggleAddObservations() {
    SetViewMode(VIEW_MODE_INTERPRETATION);
    link_.Handler().CancelTracking(false);
    if (state_.editMode == EDIT_ADD) {
        SetEditMode(EDIT_SELECT);
    } else {
        // The hint depends on the mode being left, so it goes out before SetEditMode replaces that
        // mode.
        if (state_.editMode == EDIT_JOIN) Hint(kHintUnselect, false);
        SetEditMode(EDIT_ADD);
        // Adding starts with tracking cancelled and no picks left from the earlier mode.
        StartNewLine();
        Hint(kHintRefresh, true);
    }
    UpdateCursor();
}

void CInterpCommands::ToggleDeleteObservations() {
    link_.Handler().CancelTracking(false);
    if (state_.editMode == EDIT_DELETE) {
        SetEditMode(EDIT_SELECT);
    } else {
        if (state_.editMode == EDIT_JOIN) Hint(kHintUnselect, false);
        SetEditMode(EDIT_DELETE);
    }
    SetViewMode(VIEW_MODE_INTERPRETATION);
    UpdateCursor();
}

// The selection is cleared in both directions. Entering join mode then selects the line ends, so
// LineSelectEnds must come after UnSelectAll. The whole change is guarded because an error in it
// is to be shown, not passed up to the caller.
void CInterpCommands::ToggleJoin() {
    Guarded([this] {
        link_.Handler().CancelTracking(true);
        link_.List().UnSelectAll();
        SetViewMode(VIEW_MODE_INTERPRETATION);
        if (state_.editMode == EDIT_JOIN) {
            link_.Handler().SetToolType(EDIT_SELECT, true);
            UpdateCursor();
        } else {
            link_.List().LineSelectEnds();
            link_.Handler().SetToolType(EDIT_JOIN, true);
        }
        link_.InvalidateView();
    });
}

// Does nothing unless a polyline is active. One without observations cannot enter insert mode and
// takes the leaving branch, even if the mode was not on.
void CInterpCommands::ToggleInsertPoints() {
    const auto active = Active();
    if (!active || active->ShapeType() != Shape::Polyline) return;
    if (state_.editMode != EDIT_INSERT && active->CountObservations() > 0) {
        SetEditMode(EDIT_INSERT);
    } else {
        link_.Handler().CancelMode();
        link_.Handler().EndInsertMode();
    }
    SetViewMode(VIEW_MODE_INTERPRETATION);
    UpdateCursor();
}

void CInterpCommands::StartNewLine() {
    link_.Handler().CancelTracking(true);
    SetViewMode(VIEW_MODE_INTERPRETATION);
    link_.Handler().ClearPicks();
}

void CInterpCommands::ToggleAnchor() {
    const int row = ComboRow();
    if (state_.editMode == EDIT_ANCHOR) {
        // Leaving returns to selecting, unless the selector is on NONE or has no current row.
        SetEditMode(row > 0 ? EDIT_SELECT : EDIT_NONE);
    } else {
        link_.Handler().ApplyToolType(EDIT_ANCHOR);
        if (state_.editMode == EDIT_JOIN) Hint(kHintUnselect, false);
        SetEditMode(EDIT_ANCHOR);
        StartNewLine();
        Hint(kHintRefresh, true);
    }
    UpdateCursor();
}

// `entry` is the list index plus 2 and counts unlisted interpretations too, so it is not yet a
// row. With one of indexes 0 and 1 unlisted, entry 4 means index 2 and shows row 3. The active
// index is not touched and no signal is sent.
void CInterpCommands::ShowInterpretationEntry(int entry) {
    const QSignalBlocker quiet(combo_);
    combo_.setCurrentIndex(entry < 2 ? 0 : RowOfIndex(entry - 2));
}

void CInterpCommands::FillContextMenu(QMenu& menu) {
    const auto active = Active();
    // Shape 0 stands for no active interpretation. `polyline` therefore implies that `active` is
    // not null, which the dereferences below rely on.
    const Shape::EShapeType shape = active ? active->ShapeType() : static_cast<Shape::EShapeType>(0);
    const bool polyline = shape == Shape::Polyline;
    CInterpretationList& list = link_.List();
    const auto add = [&menu](int id, const char* text) {
        QAction* action = menu.addAction(QString::fromUtf8(text));
        // The command number travels with the action, so the chosen action can be turned back into
        // a call of OnCommand.
        action->setData(id);
        return action;
    };
    if (polyline && active->CountObservations() > 0) {
        // Qt shows the text after the tab in the shortcut column; it is only a label, and the key
        // itself is handled in OnKey.
        QAction* insert = add(ID_INTERP_INSERT_POINTS, "Insert points\t[Insert]");
        insert->setCheckable(true);
        insert->setChecked(state_.editMode == EDIT_INSERT);
    }
    if (polyline && state_.editMode == EDIT_ADD) add(ID_INTERP_NEW_LINE, "Insert &New Line");
    // "&Delete" is never offered here: the pointer's vertex goes with the Delete key.
    if (list.CountSelected() > 0) add(ID_INTERP_DELETE_SELECTED, "D&elete Selected");
    if (polyline && list.LineSplitsPossible()) add(ID_INTERP_CUT, "&Cut");
    if (polyline && list.LineJoinsPossible()) add(ID_INTERP_JOIN, "&Join");
    if (shape == Shape::TextBox && link_.Handler().IsPointerDown())
        add(ID_INTERP_EDIT_ANNOTATION, "Edit &Annotation");
}

// Empty when nothing is active or when the mode has no hint, as with selecting.
std::string CInterpCommands::CursorHint() {
    const auto active = Active();
    if (!active || active->ShapeType() == static_cast<Shape::EShapeType>(0)) return {};
    const std::string kind = active->GetShapeType();
    switch (state_.editMode) {
        case EDIT_INSERT:
            return "Insert Point in Polyline";
        case EDIT_DELETE:
            return "Delete " + kind + "(s)";
        case EDIT_JOIN:
            return "Join Polyline";
        case EDIT_PICK_INTERP:
            return "Pick Active Interpretation";
        case EDIT_ADD:
            return "Add " + kind + "(s)";
        default:
            return {};
    }
}

// Acts only from the state without a view mode, with some edit mode set and while not busy;
// otherwise it leaves everything as it is.
void CInterpCommands::EnterInterpretationMode() {
    if (ViewMode() != VIEW_MODE_NONE || state_.editMode == EDIT_NONE || Busy()) return;
    SetViewMode(VIEW_MODE_INTERPRETATION);
    UpdateCursor();
}

// While adding to a polyline, a double click ends the line and marks the next one as new. On a
// text box it edits the annotation, but only with the pointer on an item.
void CInterpCommands::OnLButtonDblClk() {
    const auto active = Active();
    if (!active) return;
    if (state_.editMode == EDIT_ADD && active->ShapeType() == Shape::Polyline) {
        StartNewLine();
        link_.Handler().SetNewPolyline(true);
    } else if (active->ShapeType() == Shape::TextBox && link_.Handler().IsPointerDown()) {
        Guarded([this] { link_.Handler().EditAnnotation(); });
        link_.InvalidateView();
    }
}

// Chooses a cursor number from the edit mode, what is under the pointer and the active shape. It
// is not a pure query: without an item under the pointer, pick and select modes also set the
// list's selection level.
int CInterpCommands::ToolCursor() {
    CInterpHandler& handler = link_.Handler();
    CInterpretationList& list = link_.List();
    const int e = state_.editMode;
    const bool selectsInterpretations = list.SelectionLevel() == Orlo::DB::SELECT_INTERPRETATIONS;
    if (e == EDIT_INSERT) return 22;
    if (handler.IsPointerDown()) {
        // The pointer is on an item: "near" is the item of the selection under it.
        const bool near = handler.Picked() != nullptr;
        if (e == EDIT_JOIN) return 21;
        // At another selection level this does not match, and the general answer for a picked item
        // below applies.
        if (e == EDIT_PICK_INTERP && selectsInterpretations && near) return 7;
        if (e == EDIT_DELETE) {
            // Goes from the most specific target outwards: a vertex gives 19, a picked polyline
            // 18, an active point interpretation 16 and anything else 17.
            if (near && handler.PickVertex() >= 0) return 19;
            if (near && ActiveIs(Shape::Polyline)) return 18;
            if (ActiveIs(Shape::Point)) return 16;
            return 17;
        }
        if (near) return selectsInterpretations ? 8 : 9;
        return 6;
    }
    switch (e) {
        case EDIT_PICK_INTERP:
            // Brings the level back in line with the mode, so that the next pick finds whole
            // interpretations; select mode does the same for observations.
            list.SelectionLevel(Orlo::DB::SELECT_INTERPRETATIONS);
            return 8;
        case EDIT_SELECT:
            list.SelectionLevel(Orlo::DB::SELECT_OBSERVATIONS);
            return 9;
        case EDIT_ADD: {
            const auto active = Active();
            if (!active) return 0;
            switch (active->ShapeType()) {
                case Shape::Polyline:
                    return 13;
                case Shape::Point:
                    return 12;
                case Shape::TextBox:
                    return 14;
                case Shape::Box:
                    return 11;
                default:
                    return 10;
            }
        }
        case EDIT_ANCHOR:
        case EDIT_AUTO_PICK:
            return 12;
        case EDIT_DELETE:
            return 15;
        case EDIT_JOIN:
            return 20;
        case EDIT_NONE:
            return 9;
        default:
            return selectsInterpretations ? 8 : 9;
    }
}

// True means the key is used up, even if it had no effect, as with Insert when no polyline is
// active.
bool CInterpCommands::OnKey(int key) {
    CInterpHandler& handler = link_.Handler();
    CInterpretationList& list = link_.List();
    const auto active = Active();
    const bool observed = active && active->CountObservations() > 0;
    switch (key) {
        case Qt::Key_Escape: {
            handler.CancelMode();
            handler.EndInsertMode();
            // The selection level decides where Escape leads: back to picking an interpretation,
            // or to selecting observations.
            const int level = list.SelectionLevel();
            handler.EraseTracking(true);
            if (level == Orlo::DB::SELECT_INTERPRETATIONS) {
                state_.editMode = EDIT_PICK_INTERP;
            } else {
                list.SelectionLevel(Orlo::DB::SELECT_OBSERVATIONS);
                state_.editMode = EDIT_SELECT;
            }
            handler.ClearPicks();
            // EnterInterpretationMode works only from VIEW_MODE_NONE, so the view mode is dropped
            // first. The edit mode has just been set to picking or selecting, so only being busy
            // can keep it from being entered again.
            SetViewMode(VIEW_MODE_NONE);
            EnterInterpretationMode();
            UpdateCursor();
            if (handler.Tracking()) {
                handler.EraseTracking(true);
                link_.InvalidateView();
            }
            return true;
        }
        case Qt::Key_Insert:
            if (ActiveIs(Shape::Polyline) && observed) OnCommand(ID_INTERP_INSERT_POINTS);
            return true;
        case Qt::Key_Delete:
            switch (state_.editMode) {
                case EDIT_SELECT:
                case EDIT_ADD:
                case EDIT_AUTO_PICK:
                    if (!observed) return true;
                    // If the deletion throws, tracking is left as it was, but the repaint after
                    // the guard still happens.
                    Guarded([&] {
                        handler.DeleteSelected();
                        Orlo::DB::CObservation* picked = nullptr;
                        Orlo::POINT at{};
                        // Asked after the deletion, so it gives the vertex selected now. Tracking
                        // continues from that vertex's screen position; if there is none (a
                        // negative number) or it has no position, tracking is cancelled.
                        const int point = list.LinePointSelected(&picked);
                        if (point >= 0 && picked &&
                            picked->LineCurrentPoint(at, list.GetScale(), static_cast<unsigned>(point)))
                            handler.SetTrackPoint(at.x, at.y);
                        else
                            handler.CancelTracking(true);
                    });
                    link_.InvalidateView();
                    return true;
                case EDIT_INSERT:
                    link_.Beep();
                    return true;
                default:
                    // The remaining modes, such as delete and join, remove only the point under
                    // the pointer.
                    if (observed) OnCommand(ID_INTERP_DELETE);
                    return true;
            }
        default:
            return false;
    }
}

bool CInterpCommands::HasObservations() {
    CInterpretationList& list = link_.List();
    bool any = false;
    // Stops at the first interpretation that has observations; null entries are passed over.
    for (int i = 0; i < list.InterpCount() && !any; ++i) {
        const auto interp = list[i];
        any = interp && interp->CountObservations() > 0;
    }
    return any;
}

// Shows an Orlo::CError to the user and carries on, so code after the call runs in either case.
// Changes made before the throw are not undone, and other exceptions pass through.
void CInterpCommands::Guarded(const std::function<void()>& work) {
    try {
        work();
    } catch (const Orlo::CError& e) {
        link_.ShowError(e.what());
    }
}

// True means the number belongs here, whether or not anything changed; false leaves it to the
// caller.
bool CInterpCommands::OnCommand(int id) {
    CInterpHandler& handler = link_.Handler();
    CInterpretationList& list = link_.List();
    switch (id) {
        case ID_INTERP_PICK_ACTIVE:
            OnPickActive();
            return true;
        case ID_INTERP_CREATE: {
            // The properties dialog takes its row from the selector, so <NEW> is set first. The
            // signal is blocked because OnInterpCombo also opens the dialog for row 1, and it
            // could then appear twice.
            const QSignalBlocker quiet(combo_);
            combo_.setCurrentIndex(1);
            OnInterpProperties();
            return true;
        }
        case ID_INTERP_PROPERTIES:
            OnInterpProperties();
            return true;
        case ID_INTERP_TEMPLATE: {
            CEditTemplate dialog(dialogParent_, link_.SharedList());
            Orlo::RunModal(dialog);
            return true;
        }
        case ID_INTERP_ADD_OBSERVATIONS:
            Hint(kHintResetTracking, false);
            ToggleAddObservations();
            return true;
        case ID_INTERP_DELETE_OBSERVATIONS:
            Hint(kHintResetTracking, false);
            ToggleDeleteObservations();
            return true;
        // The same toggle as above, but without the hint beforehand.
        case ID_INTERP_DELETE_OBSERVATIONS_DIRECT:
            ToggleDeleteObservations();
            return true;
        case ID_INTERP_JOIN_POLYLINES:
            ToggleJoin();
            Hint(kHintUnselect, true);
            return true;
        case ID_INTERP_INSERT_POINTS:
            Hint(kHintResetTracking, false);
            ToggleInsertPoints();
            return true;
        case ID_INTERP_NEW_LINE:
            StartNewLine();
            return true;
        case ID_INTERP_DELETE:
            // DeletePickedPoint is tried only with the pointer on an item, and the view is
            // repainted only if it succeeds.
            if (handler.IsPointerDown() && handler.DeletePickedPoint()) link_.InvalidateView();
            return true;
        case ID_INTERP_DELETE_SELECTED:
            Guarded([&] { handler.DeleteSelected(); });
            link_.InvalidateView();
            return true;
        case ID_INTERP_CUT:
            Guarded([&] {
                if (list.LineSplitSelected()) link_.InvalidateView();
            });
            return true;
        case ID_INTERP_JOIN:
            Guarded([&] {
                if (list.LineJoinSelected()) link_.InvalidateView();
            });
            return true;
        case ID_INTERP_EDIT_ANNOTATION:
            Guarded([&] { handler.EditAnnotation(); });
            link_.InvalidateView();
            return true;
        case ID_INTERP_SHOW_INACTIVE:
            // Forgets the level saved by picking; otherwise leaving pick mode would restore it and
            // undo the user's switch.
            pendingShowLevel_ = -1;
            handler.ToggleShowLevelBit();
            return true;
        case ID_INTERP_SHOW_HIDDEN:
            // Xor flips the one bit and keeps the others: level 2 becomes 18, and 2 again the next
            // time.
            list.ShowLevel(list.ShowLevel() ^ kShowHidden);
            link_.InvalidateView();
            return true;
        case ID_INTERP_SHOW_ANNOTATIONS:
            list.ShowLevel(list.ShowLevel() ^ kShowAnnotations);
            link_.InvalidateView();
            return true;
        case ID_INTERP_ANCHOR:
            ToggleAnchor();
            return true;
        default:
            return false;
    }
}

// Reports whether a command is enabled and checked without running it. A field that a case does
// not set keeps the caller's value, as `enabled` does for the hidden and annotation switches.
bool CInterpCommands::OnUpdateCommand(int id, Orlo::Ui::SCommandState& state) {
    const bool busy = Busy();
    const bool chosen = IsInterpChosen();
    const int mode = state_.editMode;
    switch (id) {
        case ID_INTERP_COMBO:
            state.enabled = !busy;
            return true;
        case ID_INTERP_PICK_ACTIVE:
            state.enabled = !busy && link_.List().InterpCount() > 0;
            // Picking counts as on only while the selection level agrees with the mode.
            state.checked =
                mode == EDIT_PICK_INTERP && link_.List().SelectionLevel() == Orlo::DB::SELECT_INTERPRETATIONS;
            return true;
        case ID_INTERP_CREATE:
        case ID_INTERP_TEMPLATE:
            state.enabled = !busy;
            return true;
        case ID_INTERP_PROPERTIES:
            state.enabled = !busy && chosen;
            return true;
        case ID_INTERP_ADD_OBSERVATIONS:
            state.enabled = !busy && chosen && Active() != nullptr;
            state.checked = ViewMode() == VIEW_MODE_INTERPRETATION && mode == EDIT_ADD;
            return true;
        case ID_INTERP_DELETE_OBSERVATIONS: {
            const auto active = chosen ? Active() : nullptr;
            state.enabled = !busy && active && active->CountObservations() > 0;
            state.checked = mode == EDIT_DELETE;
            return true;
        }
        case ID_INTERP_JOIN_POLYLINES:
            // LineGluePossible is asked last, so the list is searched only when an active polyline
            // is chosen and nothing else is going on.
            state.enabled = !busy && chosen && ActiveIs(Shape::Polyline) && link_.List().LineGluePossible();
            state.checked = mode == EDIT_JOIN && ActiveIs(Shape::Polyline);
            return true;
        case ID_INTERP_INSERT_POINTS: {
            const auto active = chosen ? Active() : nullptr;
            state.enabled =
                !busy && active && active->ShapeType() == Shape::Polyline && active->CountObservations() > 0;
            state.checked = mode == EDIT_INSERT;
            return true;
        }
        case ID_INTERP_NEW_LINE:
            state.enabled = !busy && chosen && ActiveIs(Shape::Polyline);
            return true;
        case ID_INTERP_DELETE:
        case ID_INTERP_DELETE_SELECTED:
        case ID_INTERP_CUT:
        case ID_INTERP_JOIN:
        case ID_INTERP_EDIT_ANNOTATION:
            // FillContextMenu offers deletion of the selection, cut, join and annotation editing
            // only when they apply, so these are not tested again here.
            state.enabled = true;
            return true;
        case ID_INTERP_SHOW_INACTIVE:
            state.enabled = !busy;
            state.checked = !busy && (link_.List().ShowLevel() & kShowInactive) != 0;
            return true;
        case ID_INTERP_SHOW_HIDDEN:
            state.checked = (link_.List().ShowLevel() & kShowHidden) != 0;
            return true;
        case ID_INTERP_SHOW_ANNOTATIONS:
            state.checked = (link_.List().ShowLevel() & kShowAnnotations) != 0;
            return true;
        case ID_INTERP_ANCHOR:
            state.checked = mode == EDIT_ANCHOR;
            return true;
        default:
            return false;
    }
}

}  // namespace Trevan
