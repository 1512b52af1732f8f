// Adding lines, linesets and grids: the file and folder dialogs and the messages of the imports. The
// imports themselves are the document's (doc_add_lines.cpp).

#include <QString>
#include <QStringList>
#include <optional>
#include <string>

#include "apps/project_manager/document/commands/command_windows.h"
#include "apps/project_manager/document/commands/document_commands.h"
#include "apps/project_manager/document/document_host.h"
#include "apps/project_manager/document/vadro_project_doc.h"
#include "database/records/collections/collection.h"
#include "project/project.h"

namespace Orlo::ProjectManager {

// Takes the headers from the caller when given, as for dropped files, and otherwise asks the user.
void CAddCommands::OnAddLines(const QStringList* headers) {
    // Nothing chosen still goes to the document: the selection ends as after an import that added no line.
    const QStringList chosen = headers ? *headers : windows_.add->ChooseLineHeaders();
    CVADRO_ProjectDoc::SAddLinesResult result;
    {
        // The inner block ends the busy display before the line preview opens.
        const Ui::CBusy busy = doc_.Host().ShowBusy();
        result = doc_.AddLines(chosen);
    }
    if (result.firstLines) doc_.OpenLinePreview();
}

void CAddCommands::OnAddGrid() {
    const std::string path = windows_.add->ChooseGridFile();
    if (path.empty()) return;
    // Null means that the import failed; the views are then left as they are.
    if (!ImportCollection(path)) return;
    doc_.UpdateAllViews(kHintContents);
}

void CAddCommands::OnAddLineset() {
    // No value means that no folder was chosen, which ends the command silently.
    const std::optional<std::string> folder = windows_.add->ChooseLinesetFolder();
    if (!folder) return;
    const auto collections = ImportCollection(*folder);
    if (!collections) return;  // the error has been shown
    if (collections->empty()) {
        Tell("The selected folder does not contain any GPR lines.");
        return;
    }
    doc_.UpdateAllViews(kHintContents);
}

// Returns lines plus collections: three lines added from headers and two imported collections give
// 5. A collection counts as one, however many lines it holds.
int CAddCommands::ImportDroppedFiles(const QStringList& paths) {
    if (!Open()) return 0;
    const SDroppedFiles dropped = SortDroppedFiles(paths);
    int count = 0;
    if (!dropped.headers.isEmpty()) {
        // OnAddLines returns nothing, so the number added is the difference in the project's line
        // count: 10 before and 13 after gives 3.
        const int before = static_cast<int>(doc_.ProjectPtr().LineCount());
        OnAddLines(&dropped.headers);
        count += static_cast<int>(doc_.ProjectPtr().LineCount()) - before;
    }
    for (const std::string& path : dropped.collections) {
        // A path that fails adds nothing, and the loop goes on with the next.
        const auto made = ImportCollection(path);
        if (made) count += static_cast<int>(made->size());
    }
    // One update after the loop serves all the collections.
    if (!dropped.collections.empty()) doc_.UpdateAllViews(kHintContents);
    return count;
}

// Returns null when the import failed and an empty list when it found nothing; OnAddLineset tells
// the two apart.
std::shared_ptr<std::list<std::shared_ptr<DB::CDBCollection>>> CAddCommands::ImportCollection(
    const std::string& path) {
    CVADRO_ProjectDoc::SCollectionImport imported;
    {
        const Ui::CBusy busy = doc_.Host().ShowBusy();
        imported = doc_.ImportCollectionFromPath(path);
    }
    if (imported.firstLines) doc_.OpenLinePreview();
    if (imported.collections)
        for (const auto& collection : *imported.collections) doc_.RefreshTree(collection->Id());
    return imported.collections;
}

}  // namespace Orlo::ProjectManager
