#include <QMessageBox>
#include <string>

#include "apps/project_manager/commands.h"
#include "apps/project_manager/commands/document_commands.h"
#include "apps/project_manager/vadro_project_app.h"
#include "apps/project_manager/vadro_project_doc.h"
#include "apps/project_manager/views/preview_frames.h"
#include "utils/core/orlo_error.h"

namespace Orlo::ProjectManager {

bool CViewerCommands::OnCommand(int id) {
    if (!Runs(id)) return false;
    if (!Open()) return true;
    try {
        switch (id) {
            case kTrevan:
                doc_.OnTrevan();
                break;
            case kOpenTrevan:
                doc_.OnOpenTrevan();
                break;
            case kKordel:
                doc_.OnKordel();
                break;
            default:
                doc_.OnOpenLinePreview();
                break;
        }
    } catch (const CError& e) {
        // A viewer refused before it started (a path leaving the work folder, say).
        App().AppMessageBox(QString::fromStdString(e.what()), QMessageBox::Ok, QMessageBox::Warning);
    }
    return true;
}

bool CViewerCommands::OnUpdateCommand(int id, Ui::SCommandState& state) {
    const bool open = Open();
    switch (id) {
        case kTrevan:
            state.enabled =
                open && (doc_.CurrentLine() || !doc_.Selection({.refusePartlyCheckedGrids = true}).Empty());
            return true;
        case kOpenTrevan:
            state.enabled = open && doc_.CurrentLine() != nullptr;
            return true;
        case kKordel:
            state.enabled = open && doc_.CurrentCollection() && !doc_.CurrentLine() && doc_.CurrentIsGrid();
            return true;
        case kOpenLinePreview:
            // Nothing to open while the program has no line preview window.
            state.enabled = open && doc_.App().HasLinePreviewFactory();
            return true;
        default:
            return false;
    }
}

bool CViewerCommands::Runs(int id) {
    return id == kTrevan || id == kOpenTrevan || id == kKordel || id == kOpenLinePreview;
}

}  // namespace Orlo::ProjectManager
