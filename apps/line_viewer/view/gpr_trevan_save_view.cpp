// The line view's Save View command.

#include <QMessageBox>
#include <filesystem>

#include "apps/line_viewer/document/vadro_view_doc.h"
#include "apps/line_viewer/view/gpr_trevan.h"
#include "apps/line_viewer/view/save_view.h"
#include "apps/viewer_common/general_helpers.h"
#include "dialogs/dialogs/input_dlg.h"

namespace Trevan {

// Asks for a file name, offering the line file's own name without its folder, then renders the
// view and hands image and name to SaveViewImage. An empty answer ends the command before anything
// is rendered or the database is opened. Renamed brings a warning and Failed an error; other
// results end without a message.
void CGprTrevan::OnSaveView() {
    const std::string defaultName =
        std::filesystem::path(document_.RawLine().GetPathName()).filename().string();
    const QString typed = Orlo::ShowInputDlg(QString::fromStdString(defaultName), {}, {}, this);
    if (typed.isEmpty()) return;
    IDocumentHost& host = document_.Host();
    const std::optional<std::string> root = host.ProjectRoot();
    // Without a project root an empty path is passed on.
    const SSaveViewResult result =
        SaveViewImage(RenderArea(), typed.toStdString(),
                      root ? std::filesystem::path(*root) : std::filesystem::path(), host.OpenDatabase());
    if (result.status == SSaveViewResult::Renamed)
        AppMessageBox("Warning", this, QString::fromStdString(result.message), QMessageBox::Warning);
    else if (result.status == SSaveViewResult::Failed)
        AppMessageBox("Save View", this, QString::fromStdString(result.message), QMessageBox::Critical);
}

}  // namespace Trevan
