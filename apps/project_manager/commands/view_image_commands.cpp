#include "apps/project_manager/commands.h"
#include "apps/project_manager/commands/document_commands.h"
#include "apps/project_manager/vadro_project_doc.h"

namespace Orlo::ProjectManager {

bool CViewImageCommands::Runs(int id) {
    return id == kExportView || id == kCopyView || id == kSaveView;
}

bool CViewImageCommands::OnCommand(int id) {
    switch (id) {
        case kExportView:
            if (Open()) doc_.OnExportView();
            return true;
        case kCopyView:
            if (Open()) doc_.OnCopyView();
            return true;
        case kSaveView:
            if (Open()) doc_.OnSaveViewToProject();
            return true;
        default:
            return false;
    }
}

bool CViewImageCommands::OnUpdateCommand(int id, Ui::SCommandState& state) {
    if (!Runs(id)) return false;
    state.enabled = Open() && doc_.ActiveChildShown();
    return true;
}

}  // namespace Orlo::ProjectManager
