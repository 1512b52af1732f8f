// The project's own attachments: the loose files at the top of the work folder, and the queries over
// the project's file rows and its images.

#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "database/core/file.h"
#include "database/core/interp_database.h"
#include "database/records/collections/collection.h"
#include "database/records/lines/gpr_line.h"
#include "project/project.h"
#include "utils/core/orlo_error.h"
#include "utils/files/orlo_file.h"
#include "utils/files/stored_path.h"
#include "utils/files/work_folder.h"

namespace fs = std::filesystem;

namespace Orlo {

void Project::ImportAttachments() {
    if (!db_) return;
    change_directory here(WorkDir());
    // The names are listed before any row is written. The settings, the logs, the database files and
    // the work folder's own lock are never attachments.
    std::vector<fs::path> names;
    std::error_code ec;
    for (fs::directory_iterator it(".", ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code kind;
        if (!it->is_regular_file(kind) || kind) continue;
        const fs::path name = it->path().filename();
        const std::string extension = name.extension().string();
        if (extension == ".json" || extension == ".log" || name.string().rfind("interp", 0) == 0 ||
            name == CWorkFolder::kLockFile)
            continue;
        names.push_back(name);
    }
    if (ec) throw CError(-1600, "Cannot read the project's folder: " + ec.message(), 3, "project");
    for (const fs::path& name : names) DB::CFile(*db_, name, DB::FILE_OWNER_PROJECT, 1).Write();
}

bool Project::HasAttachment() const {
    return db_ && db_->HasAttachment(DB::FILE_OWNER_PROJECT, 1);
}

std::shared_ptr<DB::SQL_Stmt> Project::AttachmentQuery() {
    if (!db_) throw CError(-1600, "No project database is open", 3, "project");
    return DB::CFile::FindByType(*db_, 1, DB::FILE_OWNER_PROJECT);
}

void Project::AttachmentQuery(std::vector<std::string>& names) const {
    if (!db_) return;
    // The rows are read first: the look-ups of owners below run their own statements.
    std::vector<DB::CFile> images;
    {
        DB::StmtPtr stmt = DB::CFile::FindImages(*db_);
        for (; db_->Status() == DB::DB_ROW; db_->Step(stmt)) images.emplace_back(*db_, stmt);
    }
    for (const DB::CFile& image : images) {
        DB::EFileOwnerType type = DB::FILE_OWNER_PROJECT;
        int32_t owner = 0;
        image.GetOwner(type, owner);
        const fs::path name = image.FileName();
        int32_t collectionId = 0;
        if (type == DB::FILE_OWNER_COLLECTION)
            collectionId = owner;
        else if (type == DB::FILE_OWNER_GPR_LINE)
            collectionId = DB::CDBGprLine(*db_, owner).CollectionID();
        const std::shared_ptr<DB::CDBCollection> collection =
            collectionId != 0 ? Collection(collectionId) : nullptr;
        names.push_back(collection ? (collection->Name() / StoredToNative(name.string())).string()
                                   : name.string());
    }
}

}  // namespace Orlo
