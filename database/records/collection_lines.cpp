// A collection's lines and files: importing lines from their headers with the files beside them, copying
// attachments into the folder, recording images and deleting single lines.

#include <algorithm>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "database/core/file.h"
#include "database/core/interp_database.h"
#include "database/records/collection.h"
#include "database/records/coordinate_system.h"
#include "database/records/gpr_line.h"
#include "database/records/image_file.h"
#include "database/records/position_set.h"
#include "utils/core/chelper.h"
#include "utils/core/orlo_error.h"
#include "utils/files/orlo_file.h"
#include "utils/files/orlo_log.h"
#include "utils/files/stored_path.h"
#include "utils/gps/cgps.h"

namespace fs = std::filesystem;

namespace Orlo::DB {

namespace {

constexpr const char* kSource = "collection";

/// The collection's folder below the current folder (the work folder). The folder name is stored, so
/// it may only lead to a folder inside the work folder: files are copied, imported and written there.
fs::path CheckedFolder(const CDBCollection& collection) {
    const std::string stored = collection.Folder().string();
    std::error_code ec;
    const fs::path work = fs::current_path(ec);
    std::optional<fs::path> folder;
    if (!ec) folder = CheckedJoin(work, stored);
    if (!folder)
        throw CError(-1600, "Collection folder is not a folder of the work folder: " + stored, 3, kSource);
    return *folder;
}

}  // namespace

// ------------------------------------------------------------------------------------- files and images

std::shared_ptr<CFile> CDBCollection::AddItem(const fs::path& source, const char* title,
                                              const char* description) {
    fs::path target = CheckedFolder(*this);
    // A grid file is named after its grid.
    const std::string extension = source.extension().string();
    if (EqualsIgnoringAsciiCase(extension, ".jql") || EqualsIgnoringAsciiCase(extension, ".cv2"))
        target /= fs::path(target.filename()).replace_extension(extension);
    const fs::path written = cfile::copy_file(source, target, nullptr, CB_RENAME_NEW, false, true);
    if (written.empty()) throw CError(-1600, "File was not copied: " + source.string(), 3, kSource);

    auto file =
        std::make_shared<CFile>(DB(), written.filename(), FILE_OWNER_COLLECTION, id_, title, description);
    file->Write();
    return file;
}

std::shared_ptr<CFile> CDBCollection::AddImage(const char* image, const SCoordinateSystem& system) {
    auto file = std::make_shared<CDBImageFile>(DB(), fs::path(image ? image : ""), FILE_OWNER_COLLECTION, id_,
                                               system);
    file->Write();
    return file;
}

// ------------------------------------------------------------------------------------------------ range

record_iter<CDBGprLine> CDBCollection::begin() const {
    return record_iter<CDBGprLine>(DB(), id_);
}

record_iter<CDBGprLine> CDBCollection::end() const {
    return record_iter<CDBGprLine>(DB(), 0);
}

}  // namespace Orlo::DB
