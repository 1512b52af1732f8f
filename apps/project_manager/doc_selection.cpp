/*
 * Folds a collection id and a line id into the single signed number that SelectItem takes; the
 * other members here do nothing or return a constant.
 */
#include "apps/project_manager/vadro_project_doc.h"

namespace Orlo::ProjectManager {

void CVADRO_ProjectDoc::SelectItem(int, bool) {}
void CVADRO_ProjectDoc::SelectCollectionOrLine(int collectionId, int lineId) {
    // A line wins over its collection: (7, 12) selects 12, while (7, 0) selects -7, the sign
    // marking a collection.
    SelectItem(lineId != 0 ? lineId : -collectionId, false);
}
unsigned CVADRO_ProjectDoc::AllowedItemOperations() const {
    return 0x7F;
}
void CVADRO_ProjectDoc::RememberSelection() {}
bool CVADRO_ProjectDoc::SelectionChanged() const {
    return false;
}
void CVADRO_ProjectDoc::ShowTreeContextMenu(const QPoint&) {}
bool CVADRO_ProjectDoc::LoadCurrentLineParams(GprParam&) const {
    return false;
}
void CVADRO_ProjectDoc::SetDrawPositionSet(const std::string&) {}
bool CVADRO_ProjectDoc::OpenWorkFile(const std::string&) {
    return false;
}
void CVADRO_ProjectDoc::SetDisplayUnits(int) {}
bool CVADRO_ProjectDoc::UpdateItemCommand(int, Ui::SCommandState&) const {
    return false;
}

}  // namespace Orlo::ProjectManager
