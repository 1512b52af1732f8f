#pragma once
// The folder chooser of "Add Lineset...": a folder is taken only when it directly holds a line header.

#include <QString>

#include "dialogs/dialogs/folder_dialog.h"

class QWidget;

namespace Orlo::ProjectManager {

/// A folder dialog (its remembered folder is client key 1 of `remembered`, when given) that accepts only
/// lineset folders. The picker cannot disable its OK button, so a folder without lines chosen with it is
/// refused with a message and the picker shown again.
class CLinesetDialog : public CFolderDialog {
public:
    CLinesetDialog(QWidget* parent, const QString& startFolder, const QString& title,
                   CRememberedFolders* remembered = nullptr);

    /// The selection moved: OK is meant for it exactly when it is a lineset folder.
    void OnSelChanged(const QString& path) override;
    int DoModal() override;

    /// Whether the current path is a lineset folder (what OK would accept).
    bool OkEnabled() const { return okEnabled_; }

private:
    QWidget* parent_;
    QString title_;
    bool okEnabled_ = false;
};

/// Shows a CLinesetDialog; true with the chosen folder in `folder` when the user chose one, else false
/// (folder untouched).
bool BrowseForLinesetFolder(const QString& startFolder, const QString& title, QString& folder,
                            QWidget* parent, CRememberedFolders* remembered = nullptr);

}  // namespace Orlo::ProjectManager
