#include "apps/line_viewer/views/output/save_view.h"

#include <QBuffer>
#include <QByteArray>
#include <algorithm>
#include <string_view>
#include <system_error>

#include "database/core/file.h"
#include "database/core/interp_database.h"
#include "utils/core/orlo_error.h"
#include "utils/files/orlo_file.h"
#include "utils/files/saves/atomic_file.h"

namespace Trevan {

namespace fs = std::filesystem;

std::string SaveViewFileName(const std::string& typed) {
    std::string text = typed;
    std::replace(text.begin(), text.end(), '\\', '/');
    std::string name = fs::path(text).filename().string();
    if (name == "." || name == ".." || !Orlo::cfile::SanitizeName(name, false) || name.empty()) name = "View";
    return name + ".png";
}

SSaveViewResult SaveViewImage(const QImage& image, const std::string& typed, const fs::path& root,
                              Orlo::DB::CInterpDatabase* database) {
    if (image.isNull()) return {SSaveViewResult::Failed, {}, "The view has no picture to save."};
    std::error_code ec;
    if (root.empty() || !fs::is_directory(root, ec))
        return {SSaveViewResult::Failed, {}, "No project is open to save the view into."};
    if (!database) return {SSaveViewResult::Failed, {}, "The project database is not open."};
    const fs::path png = root / SaveViewFileName(typed);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        return {SSaveViewResult::Failed, {}, "Error Saving File " + png.string()};
    // Written under a free name through a private temporary file beside it, flushed with its folder before
    // the row lists it: the project never lists a picture a crash has left empty, and an existing file of
    // that name keeps its content.
    fs::path copy = png;
    if (!Orlo::cfile::FixName(copy, nullptr, Orlo::CB_RENAME_NEW) ||
        !Orlo::WriteFileAtomically(copy, std::string_view(bytes.constData(), std::size_t(bytes.size())), &ec,
                                   false))
        return {SSaveViewResult::Failed, {}, "Error Saving File " + copy.string()};
    try {
        Orlo::DB::CFile row(*database, copy.filename(), Orlo::DB::FILE_OWNER_PROJECT, 1);
        row.Write();
    } catch (const Orlo::CError& e) {
        // A picture the project does not list is no attachment.
        fs::remove(copy, ec);
        return {SSaveViewResult::Failed, {}, e.what()};
    }
    if (copy.filename() != png.filename())
        return {SSaveViewResult::Renamed, copy,
                "File name has been changed to \"" + copy.stem().string() + "\" because of naming conflict."};
    return {SSaveViewResult::Saved, copy, {}};
}

}  // namespace Trevan
