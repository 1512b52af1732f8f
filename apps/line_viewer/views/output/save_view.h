#pragma once
// Save View: a picture of the view stored as a PNG in the project's root folder and listed as a file of
// the project in the database the program has open, so the project manager shows it with the project's
// attachments.

#include <QImage>
#include <filesystem>
#include <string>

namespace Orlo::DB {
class CInterpDatabase;
}

namespace Trevan {

struct SSaveViewResult {
    enum EStatus { Saved, Renamed, Failed };
    EStatus status = Failed;
    /// The file written into the project (Saved, Renamed).
    std::filesystem::path stored;
    /// What the user is told (Renamed: the warning; Failed: what went wrong).
    std::string message;
};

/// The file name a typed name gives: its last part only (so no folder of it, "..", or separator reaches
/// outside the project root), without characters a file name cannot hold; "View" when nothing is left.
/// ".png" is added after whatever extension it has.
std::string SaveViewFileName(const std::string& typed);

/// Writes `image` as a PNG into `root` under a free name (an existing file keeps its content), flushed
/// to disk, and registers it as a file of the project through `database`. A failed registration removes
/// the file again.
SSaveViewResult SaveViewImage(const QImage& image, const std::string& typed,
                              const std::filesystem::path& root, Orlo::DB::CInterpDatabase* database);

}  // namespace Trevan
