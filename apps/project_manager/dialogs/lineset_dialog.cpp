/*
 * Wraps the general folder picker in a test that the chosen folder holds survey lines.
 * OnSelChanged keeps okEnabled_ in step with the selection, while DoModal makes the binding check
 * after the picker has closed.
 */
#include "apps/project_manager/dialogs/lineset_dialog.h"

#include <QMessageBox>

#include "container/qrb.h"
#include "dialogs/modal_run.h"

namespace Orlo::ProjectManager {

namespace {
constexpr int kLinesetKey = 1;
// Only file-system folders, not below the domain, an edit box, the new style, no new-folder button.
constexpr unsigned kBrowseFlags = 595;

bool IsLinesetFolder(const QString& path) {
    // An empty path is turned away before the file system is asked.
    return !path.isEmpty() && QRB::is_lineset(std::filesystem::path(path.toStdString()));
}
}  // namespace

CLinesetDialog::CLinesetDialog(QWidget* parent, const QString& startFolder, const QString& title,
                               CRememberedFolders* remembered)
    : CFolderDialog(title, startFolder.toUtf8().constData(), kLinesetKey, kBrowseFlags, parent, remembered),
      parent_(parent),
      title_(title) {}

void CLinesetDialog::OnSelChanged(const QString& path) {
    CFolderDialog::OnSelChanged(path);
    // The base class handles the change first, because the test reads the path back through
    // GetPathName() and not from the argument.
    okEnabled_ = IsLinesetFolder(GetPathName());
}

int CLinesetDialog::DoModal() {
    for (;;) {
        if (CFolderDialog::DoModal() != kDialogOk) return kDialogCancel;
        // Worked out anew from the final path, so the outcome does not depend on OnSelChanged
        // having run for it. A refusal goes round the loop again; only a lineset folder or a
        // cancel ends it.
        okEnabled_ = IsLinesetFolder(GetPathName());
        if (okEnabled_) return kDialogOk;
        ShowMessageBox(parent_, QMessageBox::Warning, title_,
                       QStringLiteral("The selected folder does not contain any GPR lines."));
    }
}

bool BrowseForLinesetFolder(const QString& startFolder, const QString& title, QString& folder,
                            QWidget* parent, CRememberedFolders* remembered) {
    CLinesetDialog dialog(parent, startFolder, title, remembered);
    if (dialog.DoModal() != kDialogOk) return false;
    folder = dialog.GetPathName();
    return true;
}

}  // namespace Orlo::ProjectManager
