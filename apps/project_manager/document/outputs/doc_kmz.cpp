// The project written as a KMZ file (a ZIP archive of "doc.kml" and the images it names) for a KMZ
// viewer; the KMZ commands ask for the file and open it in the program associated with ".kmz" files.
//
// The archive is put together in a private temporary folder made for the one export: the KML text, and
// the program folder's "kml" tree of icons and logo. Only that folder is packed, so nothing left in the
// work folder by an earlier export can reach the archive or stop this one. A step that fails comes back
// with its reason, and then nothing is written.

#include <QTemporaryDir>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "apps/project_manager/document/doc_progress_p.h"
#include "apps/project_manager/document/document_host.h"
#include "apps/project_manager/document/document_services.h"
#include "apps/project_manager/document/outputs/doc_exports.h"
#include "apps/project_manager/document/vadro_project_doc.h"
#include "drawing/gdc/d2d_resource.h"
#include "project/kml/kml_dom.h"
#include "project/project.h"
#include "utils/core/orlo_error.h"
#include "utils/files/text/text_mode.h"
#include "utils/files/zip/orlo_zip.h"

namespace Orlo::ProjectManager {

namespace {

namespace fs = std::filesystem;

/// The program folder's tree of images, copied under the same name into every archive.
constexpr const char* kKmlTree = "kml";
/// What the KML names its icons by: entries of the same archive.
constexpr const char* kImagePrefix = "kml/images/";
/// Copies the program folder's "kml" tree, sub-folders included, into `staging`; only folders and
/// regular files are taken. What went wrong, or nothing.
std::optional<std::string> CopyKmlTree(const fs::path& programFolder, const fs::path& staging) {
    const fs::path source = programFolder / kKmlTree;
    std::error_code ec;
    if (!fs::is_directory(source, ec))
        return "The images of the KMZ file were not found in " + source.string() + ".";
    fs::create_directory(staging / kKmlTree, ec);
    for (fs::recursive_directory_iterator it(source, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path destination = staging / kKmlTree / it->path().lexically_relative(source);
        const fs::file_status status = it->symlink_status(ec);
        if (ec) break;
        if (fs::is_directory(status))
            fs::create_directories(destination, ec);
        else if (fs::is_regular_file(status))
            fs::copy_file(it->path(), destination, ec);
        if (ec) return "Cannot copy " + it->path().string() + ": " + ec.message();
    }
    if (ec) return "Cannot read " + source.string() + ": " + ec.message();
    return std::nullopt;
}

/// Writes the KML text as "doc.kml" into `staging` (text mode); what went wrong, or nothing.
std::optional<std::string> WriteKml(const fs::path& staging, const std::string& kml) {
    const fs::path file = staging / "doc.kml";
    TextModeOfstream out(file);
    out << kml;
    if (!out.close()) return "Cannot write " + file.string() + ".";
    return std::nullopt;
}

/// Packs the whole of `staging` into `archive`; what went wrong, or nothing. The archive is replaced
/// only when the packing succeeded.
std::optional<std::string> Pack(const fs::path& staging, const fs::path& archive) {
    try {
        Zip zip;
        if (zip.ZipAll(archive.c_str(), ".", nullptr, staging.c_str()) != ZR_OK)
            return "Cannot write " + archive.string() + ": " + zip.ErrorMessage();
    } catch (const CError& error) {
        return "Cannot write " + archive.string() + ": " + error.what();
    }
    return std::nullopt;
}

}  // namespace

CDocExports::SKmzOutcome CDocExports::WriteKmz(const fs::path& archive) {
    Project& project = doc_.ProjectPtr();
    SKmzOutcome outcome;
    CProgress progress(doc_.Host(), "Exporting to Google Earth");
    CKmlDom dom(kImagePrefix);
    if (const auto d2d = doc_.Services().direct2D)
        outcome.exported = project.KmzExport(dom, d2d->CreateGdc());
    const std::string kml = dom.Str();

    progress.SetLine(1, "Preparing temporary kml folder");
    progress.SetProgress(1, 4);
    const QTemporaryDir temporary;
    const fs::path staging = temporary.path().toStdString();
    std::optional<std::string> failure;
    if (!temporary.isValid())
        failure = "Cannot make a temporary folder: " + temporary.errorString().toStdString();
    if (!failure) failure = CopyKmlTree(doc_.Host().ProgramFolder(), staging);
    if (!failure) {
        progress.SetLine(1, "Writing kml data");
        progress.SetProgress(2, 4);
        failure = WriteKml(staging, kml);
    }
    if (!failure) {
        progress.SetLine(1, "Compressing to kmz");
        progress.SetProgress(3, 4);
        failure = Pack(staging, archive);
    }
    if (failure) outcome.failure = *failure;
    return outcome;
}

}  // namespace Orlo::ProjectManager
