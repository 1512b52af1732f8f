// Exporting the project's attachments and its collections into an ordinary folder outside the work
// folder.

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "database/core/file.h"
#include "database/core/interp_database.h"
#include "database/core/record.h"
#include "database/records/collections/collection.h"
#include "project/project.h"
#include "utils/core/orlo_error.h"
#include "utils/files/orlo_file.h"
#include "utils/files/stored_path.h"

namespace fs = std::filesystem;

namespace Orlo {

void Project::ExportProject(const std::string& folder, bool withCollections, CopyBehaviour behaviour) {
    if (!db_) throw CError(-1600, "No project database is open", 3, "project");
    std::error_code ec;
    const fs::path destination = fs::absolute(folder, ec);
    if (ec || folder.empty()) throw CError(-1600, "Destination does not exist: " + folder, 3, "project");
    change_directory here(WorkDir());
    if (!fs::is_directory(destination, ec)) {
        fs::create_directories(destination, ec);
        if (ec)
            throw CError(-1600, "Cannot create the folder " + destination.string() + ": " + ec.message(), 3,
                         "project");
    }

    // The rows are read first: the copies below must not run under an open statement of the table.
    std::vector<std::string> attachments;
    {
        DB::StmtPtr stmt = AttachmentQuery();
        for (; db_->Status() == DB::DB_ROW; db_->Step(stmt))
            attachments.push_back(DB::CFile(*db_, stmt).Get().pathname.value_or(""));
    }
    for (const std::string& stored : attachments) {
        const std::optional<fs::path> file = CheckedJoin(WorkDir(), stored);
        if (!file) {
            LogLine("ExportProject: the attachment " + stored +
                    " is not a file of the project; not exported");
            continue;
        }
        cfile::copy_file(*file, destination, nullptr, behaviour, false, false);
    }

    if (!withCollections) return;
    std::vector<std::string> names;
    for (DB::record_iter<const DB::CDBCollection> it(*db_, 1), end(*db_, 0); it != end; ++it)
        names.push_back(it->Name().string());
    for (const std::string& name : names) ExportCollection(name, destination, true, behaviour);
}

bool Project::ExportCollection(const fs::path& collection, const fs::path& folder, bool lines,
                               CopyBehaviour behaviour) {
    change_directory here(WorkDir());
    collection_begin();  // fills an empty cache
    // The grid file leaves with what the database knows of the grid's lines.
    if (const std::shared_ptr<DB::CDBCollection> found = Collection(collection.filename().string()))
        UpdateCollectionJQL(found);
    return QRB::ExportCollection(collection, folder, lines, behaviour);
}

}  // namespace Orlo
