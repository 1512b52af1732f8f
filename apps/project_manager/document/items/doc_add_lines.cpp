// Adding lines, linesets and grids to the project. The file dialogs and the messages are the
// controller's (commands/add_commands.cpp); this is the work, which tells what the user is to be told.

#include <QFile>
#include <QString>
#include <QStringList>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "apps/project_manager/document/doc_progress_p.h"
#include "apps/project_manager/document/line_damage.h"
#include "apps/project_manager/document/vadro_project_doc.h"
#include "container/qrb.h"
#include "database/records/collections/collection.h"
#include "database/records/lines/gpr_line.h"
#include "project/project.h"
#include "utils/core/data_kinds.h"
#include "utils/core/orlo_error.h"
#include "utils/files/orlo_file.h"
#include "utils/files/path_lookup.h"

namespace Orlo::ProjectManager {

namespace {

namespace fs = std::filesystem;

constexpr const char* kNewLinesetName = "New Lineset";
constexpr const char* kImportCancelled = "The import was cancelled: nothing was added.";

/// "<collection>/<line>: <why>" of a line imported with damaged files, else empty.
std::string DamagedLine(const DB::CDBCollection& collection, const DB::CDBGprLine& line) {
    if (line.ValidStatus()) return {};
    return collection.Name().string() + "/" + line.Name().string() + ": " + LineDamage(line) + "\n";
}

/// Names the lines just added whose files are damaged ("<collection>/<line>: <why>" a line), if any.
void ReportDamagedImports(IDocumentHost& host, const std::string& damaged) {
    if (damaged.empty()) return;
    host.ShowMessage(
        "The following line(s) were added, but their files are damaged: "
        "they cannot be shown or processed until they are replaced.\n" +
            damaged,
        Ui::EBoxIcon::kWarning);
}

/// The header of the line whose header or trace file `path` is: the file itself for a header, else the
/// header beside it with the same stem (any spelling of its case); empty when there is none.
fs::path LineHeaderOf(const fs::path& path) {
    if (QRB::is_hd(path)) return path;
    fs::path header = path;
    header.replace_extension(".HD");
    const std::optional<fs::path> found = FindExistingPath(header);
    return found && QRB::is_hd(*found) ? *found : fs::path();
}

}  // namespace

CVADRO_ProjectDoc::SAddLinesResult CVADRO_ProjectDoc::AddLines(const QStringList& headers) {
    SAddLinesResult result;
    Project& project = ProjectPtr();
    // A grid takes no lines, and the project node is no lineset: the lines go to a lineset made for them.
    std::string created;
    if (!currentCollection_ || currentIsGrid_) {
        const int id = project.NewCollection(COLLECTION_LINESET, kNewLinesetName, CB_RENAME_NEW);
        const std::shared_ptr<DB::CDBCollection> collection = id != 0 ? project.Collection(id) : nullptr;
        if (!collection) return result;
        currentCollection_ = collection;
        currentLine_.reset();
        currentIsGrid_ = false;
        created = collection->Name().string();
    }

    result = AddLinesToCollection(currentCollection_, headers);
    if (result.count != 0) {
        const int collectionId = currentCollection_->Id();
        RefreshTree(collectionId);
        SelectCollectionOrLine(collectionId, currentLine_ ? currentLine_->Id() : 0);
        RefreshPanes(false);
        UpdateAllViews(kHintContents);
        SetModifiedFlag(true);
        return result;
    }
    if (created.empty()) return result;
    // The lineset made for the lines received none: it goes again.
    {
        const CProgress progress(host_, "Undoing add data");
        project.DeleteCollection(created.c_str());
    }
    currentCollection_.reset();
    return result;
}

void CVADRO_ProjectDoc::OnNewLineset() {
    const int id = ProjectPtr().NewCollection(COLLECTION_LINESET, kNewLinesetName, CB_RENAME_NEW);
    if (id == 0) return;
    RefreshPanes(false);
    SetModifiedFlag(true);
    RefreshTree(id);
}

CVADRO_ProjectDoc::SAddLinesResult CVADRO_ProjectDoc::AddLinesToCollection(
    std::shared_ptr<DB::CDBCollection> collection, const QStringList& headers) {
    SAddLinesResult result;
    if (!collection || headers.isEmpty()) return result;
    Project& project = ProjectPtr();
    const bool projectHadNoLines = project.LineCount() == 0;

    int count = 0;
    std::string damaged;
    std::vector<std::string> added;  // the names of the lines this run added
    bool cancelled = false;
    {
        CProgress progress(host_, "VADRO_Project - Importing lines.");
        try {
            progress.SetProgress(0, static_cast<std::uint64_t>(headers.size()));
            const bool placed = collection->HasSetRelationship();
            // The first line found in another zone than the project's: the one zone check after the loop.
            std::optional<std::pair<int, char>> otherZone;
            for (const QString& header : headers) {
                const std::string path = header.toStdString();
                progress.SetLine(1, path);
                std::pair<int, char> zone(0, 0);
                const int id =
                    project.ImportLine(collection->Id(), path, zone, CB_RENAME_NEW, true, false, true);
                if (id == -1) {  // cancelled before the line was copied
                    cancelled = true;
                    break;
                }
                if (const auto line = id > 0 ? collection->Line(id) : nullptr) {
                    added.push_back(line->Name().string());
                    damaged += DamagedLine(*collection, *line);
                }
                // A line without GPS has no zone to compare.
                if (!otherZone && zone.first > 0) {
                    const auto projectZone = project.UTMZone();
                    if (!projectZone || *projectZone != zone) otherZone = zone;
                }
                SetModifiedFlag(true);
                ++count;
                if (progress.Cancelled()) {
                    cancelled = true;
                    break;
                }
            }
            if (cancelled) {
                // A cancel takes back the lines this run added.
                progress.Stop();
                const CProgress undoing(host_, "Undoing add data");
                for (const std::string& name : added) project.DeleteLine(collection->Name().string(), name);
                count = 0;
                damaged.clear();
                otherZone.reset();
            }
            if (otherZone) project.CheckUTMZone(*otherZone, projectHadNoLines, nullptr);
            if (!placed && !cancelled) project.SetCoordRelationshipUsingGps(collection);
            progress.Stop();
        } catch (const CError& error) {
            progress.Stop();
            host_.ShowError(error);
        }
    }
    if (cancelled) host_.ShowMessage(kImportCancelled, Ui::EBoxIcon::kNone);
    ReportDamagedImports(host_, damaged);
    result.count = count;
    result.firstLines = projectHadNoLines && count > 0;
    return result;
}

CVADRO_ProjectDoc::SCollectionImport CVADRO_ProjectDoc::ImportCollectionFromPath(const std::string& path) {
    SCollectionImport result;
    Project& project = ProjectPtr();
    const bool projectHadNoLines = project.LineCount() == 0;
    std::shared_ptr<Project::CollectionList> collections;
    bool cancelled = false;
    {
        CProgress progress(host_, "VADRO_Project - Adding lines.");
        try {
            collections = project.ImportCollection(path, CB_RENAME_NEW, true);
            cancelled = progress.Cancelled();
            progress.SetLine(2, "Cleaning up...");
        } catch (const CError& error) {
            progress.Stop();
            host_.ShowError(error);
            collections.reset();
        }
    }
    if (cancelled && collections) {
        // A cancel takes back what the import added: every collection it made goes with its lines.
        try {
            const CProgress progress(host_, "Undoing add data");
            for (const auto& collection : *collections)
                project.DeleteCollection(collection->Name().string().c_str());
        } catch (const CError& error) {
            host_.ShowError(error);
        }
        UpdateAllViews(kHintContents);
        host_.ShowMessage(kImportCancelled, Ui::EBoxIcon::kNone);
        return result;
    }
    // A folder whose name a collection has already (imported before, say) comes in as a copy under a
    // new name, which the user is told.
    std::error_code ec;
    if (collections && collections->size() == 1 && fs::is_directory(path, ec)) {
        const fs::path given = fs::path(path).has_filename() ? fs::path(path) : fs::path(path).parent_path();
        const fs::path made = collections->front()->Name();
        if (made != given.filename())
            host_.ShowMessage(
                std::string("A lineset named \"" + given.filename().string() +
                            "\" is in the project already: the lines were added again as a copy, the "
                            "lineset \"" +
                            made.string() + "\"."),
                Ui::EBoxIcon::kNone);
    }
    if (collections && !collections->empty()) {
        SetModifiedFlag(true);
        std::string damaged;
        for (const auto& collection : *collections) {
            collection->fill_line_cache();
            for (auto it = collection->line_cbegin(); it != collection->line_cend(); ++it)
                if (it->second) damaged += DamagedLine(*collection, *it->second);
        }
        ReportDamagedImports(host_, damaged);
        result.firstLines = projectHadNoLines;
    }
    result.collections = std::move(collections);
    return result;
}

SDroppedFiles SortDroppedFiles(const QStringList& paths) {
    SDroppedFiles sorted;
    for (const QString& dropped : paths) {
        const fs::path path(QFile::encodeName(dropped).toStdString());
        std::error_code error;
        if (QRB::is_hd(path) || QRB::is_dt(path)) {
            const fs::path header = LineHeaderOf(path);
            const QString text = QFile::decodeName(header.string().c_str());
            if (!header.empty() && !sorted.headers.contains(text)) sorted.headers.push_back(text);
        } else if (QRB::is_jql(path) || (fs::is_directory(path, error) && QRB::is_lineset(path))) {
            sorted.collections.push_back(path.string());
        }
    }
    return sorted;
}

}  // namespace Orlo::ProjectManager
