#pragma once
// What the slice viewer's views do with their pictures, without windows: the five image formats and the
// order the file dialog offers them in, the names "Save all Slices" writes, the printed page's
// decoration, the read-out copied with F8, and "Save View", which attaches a PNG of the view to the
// project that holds the grid.

#include <QImage>
#include <QString>
#include <array>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

class QDateTime;
class QPainter;
class QRect;

namespace Orlo::Kordel {

// ---- image formats ----

/// One image format of the export dialog.
struct SImageFormat {
    const char* filter;     ///< "JPG file |*.jpg|"
    const char* extension;  ///< "jpg"
    const char* mimeType;   ///< "image/jpeg"
    const char* writer;     ///< the format name `WriteImage` takes
};
/// JPG, BMP, GIF, PNG, TIFF, in their index order.
const std::array<SImageFormat, 5>& ImageFormats();
/// The index of a file's extension (any case); 0 (JPEG) for any other.
int ImageFormatIndex(const std::filesystem::path& file);

/// The order the file dialog lists the formats in: the one last used first.
class CExportFilterOrder {
public:
    const std::array<int, 5>& Order() const { return order_; }
    /// The five filter texts in this order, followed by "|".
    std::string FilterText() const;
    /// Puts the format first, the others keeping their order.
    void Use(int index);

private:
    std::array<int, 5> order_{0, 1, 2, 3, 4};
};

// ---- "Save all Slices" ----

/// One image a plan view saves: the slice to show and the file to write.
struct SSliceImage {
    int slice = 0;
    std::filesystem::path file;
};
/// The depth or time range of a slice in the unit shown.
struct SSliceRange {
    double start = 0;
    double end = 0;
};

/// `path` with the slice's tag before the extension of its file name: "_<number>[<start> to <end>
/// <unit>]" with three decimals and every "." of the tag as "_", or "[PCD]" in PCD mode.
std::filesystem::path SliceImageName(const std::filesystem::path& path, int number, const SSliceRange& range,
                                     const std::string& unit, bool pcd);
/// The images a plan view writes: `extra` 0 the current slice (numbered 1), 1 every slice, -1 the current
/// view under `path` as it stands. In PCD mode every slice looks the same, so one image is written.
std::vector<SSliceImage> PlanImagesToSave(const std::filesystem::path& path, int extra, int currentSlice,
                                          const std::vector<SSliceRange>& slices, const std::string& unit,
                                          bool pcd);

// ---- printing ----

/// The title in lines no wider than `width` as `extent` measures them, at least one character a line so
/// that a character wider than the page cannot stop the wrapping.
std::vector<QString> WrapTitle(const QString& title, int width,
                               const std::function<int(const QString&)>& extent);
/// A printed page's decoration inside `area`: the date and time, the title wrapped below it, and
/// "Page <page> of <pageCount>" at the bottom.
void PrintPageDecoration(QPainter& painter, const QRect& area, int pageCount, int page, const QString& title,
                         const QDateTime& now);

// ---- F8 ----

/// The text F8 copies: the values of the read-out (position pane, then the data pane unless it is empty
/// or "GPS: N/A"), each followed by a tab, then CR LF; with `header` (Shift+F8) a line of their labels
/// first. Empty without a position read-out.
std::string ReadoutClipboardText(const std::string& position, const std::string& data, bool header);

// ---- Save View ----

/// How an attempt to attach the view to the project ended.
struct SSaveViewResult {
    enum EStatus { Saved, Renamed, Refused, Failed };
    EStatus status = Refused;
    /// The stored file's name (Saved, Renamed).
    std::string storedName;
    /// What the user is told (Renamed, Refused, Failed); captioned "Warning" for Renamed.
    std::string message;
};

/// Attaches `image` as "<name>.png" to the project two folders above the grid file: the name must be a
/// plain file name (no folder, not "." or ".."), the project folder must hold its database "interp.sdb"
/// (found in any case) and the database must be writable; nothing is created otherwise. The PNG is
/// written in a private temporary folder, copied into the project folder under a free name (an existing
/// file keeps its content) and registered as a file of the project; no file's mode changes.
/// `defaultsDatabase` is the defaults database the project database opens with.
SSaveViewResult SaveViewToProject(const QImage& image, const std::string& name,
                                  const std::filesystem::path& gridFile,
                                  const std::filesystem::path& defaultsDatabase);
/// "<roaming application data>/Halvex/project_defaults_v3.sqlite", the defaults the suite's programs share
/// (its folder made when missing).
std::filesystem::path DefaultsDatabasePath();
/// The name Save View proposes: the text between "[" and "]" of the frame's title, empty without.
std::string SaveViewDefaultName(const std::string& frameTitle);

}  // namespace Orlo::Kordel
