// Adding lines, linesets and grids: the file and folder dialogs and the messages of the imports. The
// imports themselves are the document's (doc_add_lines.cpp).

#include <QFileDialog>
#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <string>

#include "apps/project_manager/app/app_message_box.h"
#include "apps/project_manager/app/app_services.h"
#include "apps/project_manager/app/vadro_project_app.h"
#include "apps/project_manager/commands/document_commands.h"
#include "apps/project_manager/dialogs/dialog_folders.h"
#include "apps/project_manager/dialogs/lineset_dialog.h"
#include "apps/project_manager/document/vadro_project_doc.h"
#include "apps/project_manager/frame/main_frame.h"
#include "database/records/collection.h"
#include "dialogs/modal_run.h"
#include "dialogs/win_messenger.h"
#include "platform/ui/wait_cursor.h"
#include "project/project.h"

namespace Orlo::ProjectManager {

namespace {

/// The line headers the user picks, in the dialog's order; none when cancelled.
QStringList ChooseLineHeaders(QWidget* parent, CDialogFolders& folders) {
    QFileDialog dialog(parent, QString(), folders.StartFolder());
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    // Field data come as ".HD": both spellings are offered.
    dialog.setNameFilter(QStringLiteral("GPR Lines (*.hd *.HD)"));
    if (RunModal(dialog) != kDialogOk) return {};
    folders.Remember(dialog.selectedFiles().value(0));
    return dialog.selectedFiles();
}

}  // namespace

void CAddCommands::OnAddLines(const QStringList* headers) {
    // Nothing chosen still goes to the document: the selection ends as after an import that added no line.
    const QStringList chosen =
        headers ? *headers : ChooseLineHeaders(App().MainFrame(), App().Services().dialogFolders);
    CVADRO_ProjectDoc::SAddLinesResult result;
    {
        const Ui::CWaitCursor wait;
        result = doc_.AddLines(chosen);
    }
    if (result.firstLines) doc_.OpenLinePreview();
}

void CAddCommands::OnAddGrid() {
    std::string path;
    // Grid files of the field keep upper-case names as often as not.
    if (!GetFile(path, "Grid (*.jql)|*.jql;*.JQL||", 6, std::string())) return;
    if (!ImportCollection(path)) return;
    doc_.UpdateAllViews(kHintContents);
}

void CAddCommands::OnAddLineset() {
    QString folder;
    CDialogFolders& folders = App().Services().dialogFolders;
    if (!BrowseForLinesetFolder(folders.StartFolder(), QStringLiteral("Select folder to import Lines from"),
                                folder, App().MainFrame(), &App().Services().pickerFolders))
        return;
    folders.Remember(folder);
    const auto collections = ImportCollection(folder.toStdString());
    if (!collections) return;  // the error has been shown
    if (collections->empty()) {
        AppMessageBox(App(), QStringLiteral("The selected folder does not contain any GPR lines."),
                      QMessageBox::Ok);
        return;
    }
    doc_.UpdateAllViews(kHintContents);
}

int CAddCommands::ImportDroppedFiles(const QStringList& paths) {
    if (!Open()) return 0;
    const CVADRO_ProjectDoc::SDroppedFiles dropped = CVADRO_ProjectDoc::SortDroppedFiles(paths);
    int count = 0;
    if (!dropped.headers.isEmpty()) {
        const int before = static_cast<int>(doc_.ProjectPtr().LineCount());
        OnAddLines(&dropped.headers);
        count += static_cast<int>(doc_.ProjectPtr().LineCount()) - before;
    }
    for (const std::string& path : dropped.collections) {
        const auto made = ImportCollection(path);
        if (made) count += static_cast<int>(made->size());
    }
    if (!dropped.collections.empty()) doc_.UpdateAllViews(kHintContents);
    return count;
}

std::shared_ptr<std::list<std::shared_ptr<DB::CDBCollection>>> CAddCommands::ImportCollection(
    const std::string& path) {
    CVADRO_ProjectDoc::SCollectionImport imported;
    {
        const Ui::CWaitCursor wait;
        imported = doc_.ImportCollectionFromPath(path);
    }
    if (imported.firstLines) doc_.OpenLinePreview();
    if (imported.collections)
        for (const auto& collection : *imported.collections) doc_.RefreshTree(collection->Id());
    return imported.collections;
}

}  // namespace Orlo::ProjectManager
