/*
 * Gives a cross-section view its interpretation editing and keeps the shared selector in step with
 * it. AttachInterpretations builds a link and the commands on it, wires the commands to the view
 * and hands both over; the later calls reach the commands through that link and do nothing for a
 * view without one. The active choice lives in the application's state, so it carries over from
 * line to line.
 */
#include "apps/line_viewer/frame/interp_combo.h"

#include <QComboBox>
#include <QMessageBox>
#include <memory>
#include <string>

#include "apps/line_viewer/app/vadro_view_app.h"
#include "apps/line_viewer/interp/interp_commands.h"
#include "apps/line_viewer/interp/interp_view_link.h"
#include "apps/line_viewer/views/gpr_trevan.h"
#include "apps/viewer_common/core/general_helpers.h"
#include "apps/viewer_common/widgets/message_box.h"
#include "database/core/interp_database.h"
#include "utils/core/orlo_error.h"

namespace Trevan {

namespace {

// A bit of the list's show level, added with a bitwise or so that the other bits keep their
// values.
constexpr int kShowInactive = 4;

CInterpCommands* CommandsOf(CGprTrevan* view) {
    return view && view->InterpLink() ? view->InterpLink()->Commands() : nullptr;
}

}  // namespace

void ConnectInterpCommands(CInterpCommands& commands, CGprTrevan& view) {
    CGprTrevan* self = &view;
    commands.host.viewMode = [self] { return self->ViewMode(); };
    commands.host.setViewMode = [self](int mode) { self->SetViewMode(mode); };
    // The sender is the view itself for its own hints and null otherwise.
    commands.host.hint = [self](int hint, bool fromThisView) {
        emit self->Hint(fromThisView ? self : nullptr, hint);
    };
    commands.host.updateCursor = [self] { self->UpdateCursor(); };
    commands.host.busy = [self] {
        return self->Setup().Dialog() != nullptr || self->Calibration().mode != 0;
    };
}

// The result tells whether the view holds a link, not whether every step succeeded: an error
// before SetInterpLink gives false, one after it leaves the link in place and gives true.
bool AttachInterpretations(CGprTrevan& view, CVadro_ViewApp& app, QComboBox& combo) {
    Orlo::DB::CInterpDatabase* db = app.GetInterpDatabase();
    if (!db || view.InterpLink()) return view.InterpLink() != nullptr;
    try {
        const std::string name = InterpLineName(app.WorkFolder().string(), view.Document().GetPathName());
        auto link = std::make_unique<CInterpViewLink>(view, *db, name, app.InterpState(), view.logicalDpiX());
        auto commands = std::make_unique<CInterpCommands>(*link, combo, app.InterpState(),
                                                          app.InterpDialogMemory(), &view);
        ConnectInterpCommands(*commands, view);
        // Taken before the moves: the unique pointers change hands, the objects stay where they
        // are.
        CInterpCommands& edit = *commands;
        CInterpretationList& list = link->List();
        link->SetCommands(std::move(commands));
        view.SetInterpLink(std::move(link));
        // The selector keeps its row when another line opens; the new line shows the same choice.
        const int index = app.InterpState().activeIndex;
        // The first fill gives RowOfIndex this line's rows to search, the second selects the row
        // found. Rows below 2 activate no interpretation.
        edit.FillInterpCombo(0);
        const int row = edit.RowOfIndex(index);
        edit.FillInterpCombo(row);
        if (row >= 2) {
            list.InterpActivate(app.InterpState().activeIndex, true);
            list.SelectionLevel(Orlo::DB::SELECT_OBSERVATIONS);
        } else {
            list.SelectionLevel(Orlo::DB::SELECT_INTERPRETATIONS);
        }
        list.ShowLevel(list.ShowLevel() | kShowInactive);
        combo.setEnabled(true);
    } catch (const Orlo::CError& e) {
        AppMessageBox("Error", &view, QString::fromUtf8(e.what()), QMessageBox::Warning);
    }
    return view.InterpLink() != nullptr;
}

void ShowInterpretationsOf(CGprTrevan* view) {
    CInterpCommands* edit = CommandsOf(view);
    if (!edit) return;
    const int index = view->InterpLink()->State().activeIndex;
    edit->FillInterpCombo(0);
    edit->FillInterpCombo(edit->RowOfIndex(index));
}

void OnInterpretationChosen(CGprTrevan* view, int row) {
    if (CInterpCommands* edit = CommandsOf(view)) edit->OnInterpCombo(row);
}

}  // namespace Trevan
