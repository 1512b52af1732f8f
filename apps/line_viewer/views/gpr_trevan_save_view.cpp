// The line view's Save View command.

#include <QMessageBox>
#include <filesystem>

#include "apps/line_viewer/document/vadro_view_doc.h"
#include "apps/line_viewer/views/gpr_trevan.h"
#include "apps/line_viewer/views/gpr_trevan_port.h"
#include "apps/line_viewer/views/save_view.h"
#include "apps/viewer_common/core/general_helpers.h"
#include "apps/viewer_common/widgets/message_box.h"
#include "dialogs/dialogs/input_dlg.h"

namespace Trevan {

// Asks for a name, offering the raw line's own file name, and leaves the checks and the writing to
// SaveViewImage. A renamed or failed save is reported; a plain success ends without a message.
void CGprTrevan::CPort::SaveView() {
    const std::string defaultName =
        std::filesystem::path(v_.document_.RawLine().GetPathName()).filename().string();
    const QString typed = Orlo::ShowInputDlg(QString::fromStdString(defaultName), {}, {}, &v_);
    // An empty answer stops here, before the picture is rendered or the host is asked for its
    // database.
    if (typed.isEmpty()) return;
    IDocumentHost& host = v_.document_.Host();
    const std::optional<std::string> root = host.ProjectRoot();
    // Without a project root an empty path goes in, which SaveViewImage answers with Failed and a
    // text, so the user learns why nothing was saved.
    const SSaveViewResult result =
        SaveViewImage(v_.RenderArea(), typed.toStdString(),
                      root ? std::filesystem::path(*root) : std::filesystem::path(), host.OpenDatabase());
    if (result.status == SSaveViewResult::Renamed)
        AppMessageBox("Warning", &v_, QString::fromStdString(result.message), QMessageBox::Warning);
    else if (result.status == SSaveViewResult::Failed)
        AppMessageBox("Save View", &v_, QString::fromStdString(result.message), QMessageBox::Critical);
}

}  // namespace Trevan
