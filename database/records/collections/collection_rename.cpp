// Renaming and deleting a collection together with its folder, its lines and its rows.

#include <memory>
#include <new>
#include <string>
#include <system_error>
#include <vector>

#include "database/core/database.h"
#include "database/core/file.h"
#include "database/records/collections/collection.h"
#include "database/records/coordinate_system.h"
#include "database/records/file_moves_p.h"
#include "database/records/lines/gpr_line.h"
#include "utils/core/interfaces/i_messenger.h"
#include "utils/core/orlo_error.h"
#include "utils/files/path_lookup.h"
#include "utils/files/stored_path.h"

namespace fs = std::filesystem;

namespace Orlo::DB {

namespace {

const char* const kSource = "collection";

/// The collection folder `stored` inside `work`: it must be one plain component, a direct child, so
/// that nothing above or beside the work folder can be renamed or deleted through a stored row.
fs::path DirectChild(const fs::path& work, const std::string& stored) {
    const auto parts = StoredPathParts(stored);
    if (parts.size() != 1 || parts.front() == "." || !IsStoredNameContained(stored))
        throw CError(-1600, "Refusing a collection folder that is not directly in the work folder: " + stored,
                     3, kSource);
    return FileMoves::RequireInside(work, stored, kSource);
}

}  // namespace

void CDBCollection::Rename(const fs::path& parent, const fs::path& name) {
    const std::string newName = FileMoves::CheckedNewName(name.string(), kSource);
    const std::string oldName = name_.value_or("");
    const fs::path source = DirectChild(parent, oldName);
    const fs::path target = DirectChild(parent, newName);

    std::error_code ec;
    if (!fs::is_directory(source, ec))
        throw CError(-1600,
                     "Collection folder does not exist - internal consistency error: " + source.string(), 3,
                     kSource);
    if (fs::exists(fs::symlink_status(target, ec)))
        throw CError(-1600, "New collection name already eixts: " + newName, 3, kSource);
    // Asked before the move: a collection of no recorded kind is a grid by what its folder holds.
    const bool grid = IsGrid();

    CDatabase& db = DB();
    FileMoves::MoveJournal moves;  // taken back on every way out but success
    if (const std::error_code moved = moves.Move(source, target))
        throw CError(-1600,
                     "Cannot rename the collection folder " + source.string() + " to " + target.string() +
                         ": " + moved.message(),
                     3, kSource);

    const std::string oldFolderPath = folderRow_ ? folderRow_->Get().pathname.value_or("") : std::string();
    try {
        CSavePoint savepoint(db, "collection_rename");
        if (grid) {
            const std::string newGrid = newName + ".jql";
            const fs::path oldGridFile = ResolveExistingPath(target / (oldName + ".jql"));
            if (fs::exists(fs::symlink_status(oldGridFile, ec))) {
                if (const std::error_code e = moves.Move(oldGridFile, target / newGrid))
                    throw CError(-1600,
                                 "Cannot rename the grid file " + oldGridFile.string() + " to " + newGrid +
                                     ": " + e.message(),
                                 3, kSource);
            }
            std::vector<CFile> rows;
            for (record_iter<const CFile> it(db, -id_), end(db, 0); it != end; ++it) rows.push_back(*it);
            for (CFile& row : rows) {
                if (!CFile::IsType(row.FileName(), "jql")) continue;
                row.SetTitle(newName.c_str());
                row.SetPathname(newGrid);
                row.Write();
            }
            // The grid's backup and colour files follow when present; one whose new name is taken keeps
            // its old name (nothing is replaced).
            for (const char* extension : {".jqlraw", ".CV2"}) {
                const fs::path file = ResolveExistingPath(target / (oldName + extension));
                if (fs::exists(fs::symlink_status(file, ec)))
                    moves.Move(file, target / (newName + file.extension().string()));
            }
        }
        if (folderRow_) folderRow_->SetPathname(newName);
        SetName(newName);
        Write();
        savepoint.Release();
    } catch (...) {
        if (folderRow_) folderRow_->SetPathname(oldFolderPath);
        SetName(oldName);
        // Failures of the steps after the folder moved leave as the collection's own error, with the
        // real cause.
        RethrowAsCError(-1600, 3, kSource, false, "Renaming the collection failed: ");
    }
    moves.Keep();
}

void CDBCollection::Delete(MessengerPtr messenger) {
    CDatabase& db = DB();
    const std::string stored = Folder().string();
    // Checked before anything changes: a row naming ".." or an absolute folder deletes nothing.
    const fs::path folder = DirectChild(fs::current_path(), stored);

    const std::uint64_t total = lines_.size();
    lines_.clear();
    const std::string name = name_.value_or("");
    if (messenger) {
        messenger->SetProgress(0, total);
        messenger->SetLine(1, "Collection " + name);
    }
    db.Exec("PRAGMA synchronous = OFF;");

    // The lines are gathered first: each deletion changes the table the walk reads.
    std::vector<std::shared_ptr<CDBGprLine>> lines;
    for (record_iter<const CDBGprLine> it(db, id_), end(db, 0); it != end; ++it)
        lines.push_back(std::make_shared<CDBGprLine>(*it));
    std::uint64_t count = 0;
    for (const auto& line : lines) {
        if (messenger) {
            messenger->SetLine(2, "Deleting line " + line->Name().string());
            messenger->SetProgress(count, total);
        }
        ++count;
        line->Delete(folder);
    }
    observations_.clear();
    observationPositions_.clear();

    // The attachments; the folder row names the folder itself, which goes as a whole below.
    std::vector<CFile> files;
    for (record_iter<const CFile> it(db, -id_), end(db, 0); it != end; ++it) files.push_back(*it);
    const int32_t folderRowId = folderRow_ ? folderRow_->Id() : 0;
    for (CFile& file : files)
        if (file.Id() != folderRowId) file.Delete(folder);

    std::error_code ec;
    if (fs::exists(fs::symlink_status(folder, ec))) cfile::Delete(folder);

    CDBCoordinateRelationship relationship(db, transformationId_);
    if (relationship.Id() != 0) relationship.Delete();
    CRecord::Delete(db, "file", folderRowId);
    CRecord::Delete(db, "collection", id_);
    db.Exec("PRAGMA synchronous = ON;");
    if (system_) system_->InvalidateBoundingRect();
}

}  // namespace Orlo::DB
