#pragma once
// The interpretation commands of one line view: the active-interpretation selector (a shared combo
// box whose rows are "NONE", "<NEW>" and the user-editable interpretations of the line), the properties
// and template dialogs, and the edit modes. The selector lists only some of the line's interpretations,
// so each of its rows keeps the list index it stands for: a row is never taken as an index.

#include <functional>
#include <string>
#include <vector>

#include "apps/line_viewer/document/commands/interp_command_ids.h"
#include "apps/line_viewer/interp/interpretation_list.h"
#include "platform/ui/command_router.h"

class QComboBox;
class QMenu;
class QWidget;

namespace Trevan {

class CInterpViewLink;

/// What the application keeps between properties dialogs.
struct SInterpDialogMemory {
    std::string lastTemplate;
    bool autoName = false;
};

/// What the commands need of the view and the frame around it.
struct SInterpCommandHost {
    std::function<int()> viewMode;
    std::function<void(int mode)> setViewMode;
    /// Sends a hint to every view; `fromThisView` names this view as its sender.
    std::function<void(int hint, bool fromThisView)> hint;
    /// A settings dialog is open or the hyperbola is being calibrated: the commands rest.
    std::function<bool()> busy;
    std::function<void()> updateCursor;
};

class CInterpCommands : public Orlo::Ui::ICommandTarget {
public:
    CInterpCommands(CInterpViewLink& link, QComboBox& combo, SInterpEditState& state,
                    SInterpDialogMemory& memory, QWidget* dialogParent);

    SInterpCommandHost host;

    /// Refills the selector and selects `row` (negative: "NONE"); the active index follows the row.
    void FillInterpCombo(int row);
    /// The user chose `row` of the selector.
    void OnInterpCombo(int row);
    void OnInterpProperties();
    void OnPickActive();
    void ToggleAddObservations();
    void ToggleDeleteObservations();
    void ToggleJoin();
    void ToggleInsertPoints();
    void StartNewLine();
    void ToggleAnchor();
    void RestoreShowLevel();
    /// The selector shows an interpretation.
    bool IsInterpChosen() const;
    /// The selector shows the row of list index `entry` - 2 (below 2: "NONE"), without choosing it anew.
    void ShowInterpretationEntry(int entry);
    /// The editing commands of the context menu that fit the active interpretation and the pointer.
    void FillContextMenu(QMenu& menu);
    /// A double click in interpretation mode: ends the polyline being added, or edits the annotation
    /// under the pointer.
    void OnLButtonDblClk();
    /// The status hint of the edit mode for the active interpretation ("Add Point(s)", ...); empty
    /// without one or for a mode that has none.
    std::string CursorHint();
    /// Back to interpretation mode while an edit mode is on and the view has left its tools (zooming
    /// ends them); the pointer's next move calls it.
    void EnterInterpretationMode();
    int ViewMode() const { return host.viewMode ? host.viewMode() : 0; }
    /// A settings dialog is open or the hyperbola is being calibrated.
    bool Busy() const { return host.busy && host.busy(); }
    void UpdateCursor() {
        if (host.updateCursor) host.updateCursor();
    }
    /// Whether any interpretation of the line has an observation.
    bool HasObservations();
    /// The tool cursor of the edit mode (6 to 22, as the application's cursor table counts them): by the
    /// mode, whether the pointer is on an item of the selection or its vertex, and the active
    /// interpretation's shape. 0 when the cursor is left as it is.
    int ToolCursor();
    /// The editing keys: Esc ends the mode and its tracking, Insert inserts points into the active
    /// polyline, Delete removes the selection or the picked point (a beep while inserting). True when
    /// the key was one of them.
    bool OnKey(int key);

    /// The list index a selector row stands for (-1 for "NONE", "<NEW>" and rows out of range) and the
    /// row that shows a list index (0 when none does).
    int IndexOfRow(int row) const;
    int RowOfIndex(int index) const;

    /// Erases the marks, selects by observation and sets the edit mode.
    void SetEditMode(int mode);

    bool OnCommand(int id) override;
    bool OnUpdateCommand(int id, Orlo::Ui::SCommandState& state) override;

private:
    void SetViewMode(int mode) {
        if (host.setViewMode) host.setViewMode(mode);
    }
    void Hint(int hint, bool fromThisView) {
        if (host.hint) host.hint(hint, fromThisView);
    }
    std::shared_ptr<Orlo::DB::CInterpretation> Active();
    bool ActiveIs(Orlo::DB::CShapeType::EShapeType shape);
    int ComboRow() const;
    void Guarded(const std::function<void()>& work);

    CInterpViewLink& link_;
    QComboBox& combo_;
    SInterpEditState& state_;
    SInterpDialogMemory& memory_;
    QWidget* dialogParent_;
    /// The list index of each selector row from row 2 on.
    std::vector<int> rowIndexes_;
    int pendingShowLevel_ = -1;
};

}  // namespace Trevan
