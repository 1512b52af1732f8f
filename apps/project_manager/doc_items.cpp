// Deleting, renaming, cutting, copying and pasting the project's lines and collections.

#include <QMimeData>

#include "apps/project_manager/commands.h"
#include "apps/project_manager/vadro_project_doc.h"

namespace Orlo::ProjectManager {

void CVADRO_ProjectDoc::ProcessCheckedItems(ItemOperation /*operation*/) {}

bool CVADRO_ProjectDoc::DeleteSelection() {
    return false;
}

void CVADRO_ProjectDoc::DeleteItemRecords(std::shared_ptr<DB::CDBCollection> /*collection*/,
                                          std::shared_ptr<DB::CDBGprLine> /*line*/) {}

bool CVADRO_ProjectDoc::RenameItem(const std::string& /*newName*/) {
    return false;
}

void CVADRO_ProjectDoc::CopySelectionToClipboard(bool /*cut*/) {}

bool CVADRO_ProjectDoc::PutItemOnClipboard(int /*collectionId*/, int /*lineId*/, bool /*cut*/) {
    return false;
}

void CVADRO_ProjectDoc::PasteItems(const QMimeData* /*data*/) {}

bool CVADRO_ProjectDoc::PasteClipboardItem(int /*collectionId*/, int /*lineId*/, bool /*cut*/) {
    return false;
}

bool CVADRO_ProjectDoc::CopyLineToCollection(int /*lineId*/, std::shared_ptr<DB::CDBCollection> /*target*/,
                                             bool /*cut*/) {
    return false;
}

void CVADRO_ProjectDoc::ClearOwnClipboard() {}

bool CVADRO_ProjectDoc::OnItemCommand(int /*id*/) {
    return false;
}

bool CVADRO_ProjectDoc::RunsItemCommand(int /*id*/) {
    return false;
}

}  // namespace Orlo::ProjectManager
