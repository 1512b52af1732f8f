// The views' output without windows: image formats, slice image names, the printed page's decoration,
// the F8 read-out and Save View.

#include "apps/slice_viewer/views/view_output.h"

#include <QDateTime>
#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QRect>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <sstream>
#include <system_error>

#include "apps/viewer_common/paint/gif_writer.h"
#include "database/core/file.h"
#include "database/core/interp_database.h"
#include "utils/core/orlo_error.h"
#include "utils/core/units/number_text.h"
#include "utils/files/orlo_file.h"
#include "utils/files/path_lookup.h"

namespace Orlo::Kordel {

namespace fs = std::filesystem;

namespace {

// Changes only the letters A to Z, so the result doesn't depend on the locale and other bytes stay
// as they are.
std::string Lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return text;
}

// The search goes on behind the inserted text. Otherwise "Dist" would be found again inside its
// own replacement "Distance" and the loop would not end. For the same reason `from` must not be
// empty.
void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

std::string Trim(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t\r\n");
    // Text of nothing but blanks has no first character to cut from, and substr would throw on
    // npos.
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

/// Whether the text names one file: not empty, no folder part, not "." or "..".
bool IsPlainFileName(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return false;
    // The explicit length 3 keeps the NUL character in the set; without it the literal would end
    // before it.
    return name.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

SSaveViewResult Refuse(std::string message) {
    return {SSaveViewResult::Refused, {}, std::move(message)};
}

}  // namespace

// ---- image formats ----

const std::array<SImageFormat, 5>& ImageFormats() {
    // A format's position here is its index in ImageFormatIndex and in CExportFilterOrder, so the
    // entries can't be reordered on their own. Each filter ends in "|" because FilterText joins
    // them without a separator.
    static const std::array<SImageFormat, 5> formats{{
        {"JPG file |*.jpg|", "jpg", "image/jpeg", "JPG"},
        {"BMP file |*.bmp|", "bmp", "image/bmp", "BMP"},
        {"GIF file |*.gif|", "gif", "image/gif", "GIF"},
        {"PNG file |*.png|", "png", "image/png", "PNG"},
        {"TIFF file |*.tif|", "tif", "image/tiff", "TIFF"},
    }};
    return formats;
}

int ImageFormatIndex(const fs::path& file) {
    std::string extension = file.extension().string();
    if (!extension.empty()) extension.erase(0, 1);
    extension = Lower(extension);
    for (size_t i = 0; i < ImageFormats().size(); ++i)
        if (extension == ImageFormats()[i].extension) return int(i);
    // "jpeg" is not in the table either, but ends up at the right format this way.
    return 0;
}

std::string CExportFilterOrder::FilterText() const {
    std::string text;
    for (int index : order_) text += ImageFormats()[size_t(index)].filter;
    return text + "|";
}

void CExportFilterOrder::Use(int index) {
    const auto at = std::find(order_.begin(), order_.end(), index);
    // An index that isn't in the list, or is already first, changes nothing.
    if (at == order_.end() || at == order_.begin()) return;
    // Use(3) on 0 1 2 3 4 gives 3 0 1 2 4.
    std::rotate(order_.begin(), at, at + 1);
}

// ---- "Save all Slices" ----

fs::path SliceImageName(const fs::path& path, int number, const SSliceRange& range, const std::string& unit,
                        bool pcd) {
    std::string tag = "[PCD]";
    if (!pcd) {
        // Slice 3 from 0.5 to 0.75 m turns "scan.jpg" into "scan_3[0_500 to 0_750 m].jpg".
        tag = "_" + NumberText::Integer(number) + "[" + NumberText::Fixed(range.start, 3) + " to " +
              NumberText::Fixed(range.end, 3) + " " + unit + "]";
        ReplaceAll(tag, ".", "_");
    }
    // The tag goes before the extension of the file's own name; a dot in a folder name is no extension.
    std::string name = path.filename().string();
    const size_t dot = name.rfind('.');
    name.insert(dot == std::string::npos ? name.size() : dot, tag);
    return path.parent_path() / name;
}

std::vector<SSliceImage> PlanImagesToSave(const fs::path& path, int extra, int currentSlice,
                                          const std::vector<SSliceRange>& slices, const std::string& unit,
                                          bool pcd) {
    // A slice number outside the list gets the range 0 to 0 instead of reading past the vector.
    const auto rangeOf = [&](int slice) {
        return slice >= 0 && size_t(slice) < slices.size() ? slices[size_t(slice)] : SSliceRange{};
    };
    // Tested before the PCD mode, so the current view keeps its path without a tag there too.
    if (extra == -1) return {{currentSlice, path}};
    // The number in the name is 1 whichever slice is shown. In PCD mode the tag carries no number,
    // so several images would all get the same name.
    if (extra != 1 || pcd) return {{currentSlice, SliceImageName(path, 1, rangeOf(currentSlice), unit, pcd)}};
    std::vector<SSliceImage> images;
    // Slices count from 0, the numbers in the file names from 1.
    for (size_t i = 0; i < slices.size(); ++i)
        images.push_back({int(i), SliceImageName(path, int(i) + 1, slices[i], unit, false)});
    return images;
}

// ---- printing ----

std::vector<QString> WrapTitle(const QString& title, int width,
                               const std::function<int(const QString&)>& extent) {
    // Lines break between characters, not words. With characters 10 wide and a width of 35, a
    // title of seven gives lines of 3, 3 and 1. An empty title gives no lines.
    std::vector<QString> lines;
    QString rest = title;
    while (!rest.isEmpty()) {
        if (extent(rest) < width) {
            lines.push_back(rest);
            break;
        }
        // The longest prefix narrower than the width, but never nothing.
        qsizetype length = rest.size();
        for (qsizetype i = 1; i <= rest.size(); ++i) {
            if (extent(rest.left(i)) >= width) {
                length = i - 1;
                break;
            }
        }
        // If the first character alone is too wide, the search gives 0; taking nothing would leave
        // the rest as long as before and the loop would not end.
        length = std::max<qsizetype>(length, 1);
        lines.push_back(rest.left(length));
        rest.remove(0, length);
    }
    return lines;
}

void PrintPageDecoration(QPainter& painter, const QRect& area, int pageCount, int page, const QString& title,
                         const QDateTime& now) {
    painter.save();
    QFont font = painter.font();
    font.setPointSize(12);
    font.setWeight(QFont::Medium);
    painter.setFont(font);
    // Measured for the painter's own device, since a size in points takes a different number of
    // pixels on a printer than on a screen.
    const QFontMetrics metrics(font, painter.device());
    const int h = metrics.height();
    // drawText places the baseline, so the ascent is added to let callers give the top of the
    // line.
    const auto textAt = [&](int x, int top, const QString& text) {
        painter.drawText(x, top + metrics.ascent(), text);
    };

    const QDate date = now.date();
    const QTime time = now.time();
    char stamp[64];
    // Month and day are padded with a space, the time with zeros: month 3 prints as " 3", minute 3
    // as "03".
    std::snprintf(stamp, sizeof stamp, "%4d/%2d/%2d  %02d:%02d:%02d", date.year(), date.month(), date.day(),
                  time.hour(), time.minute(), time.second());
    textAt(area.left() + 10, area.top(), QString::fromLatin1(stamp));

    const std::vector<QString> lines =
        WrapTitle(title, area.width(), [&](const QString& text) { return metrics.horizontalAdvance(text); });
    // Row 0 holds the date and time, so title line k goes into row k + 1.
    for (size_t k = 0; k < lines.size(); ++k) textAt(area.left() + 10, area.top() + int(k + 1) * h, lines[k]);

    textAt(area.width() / 2, area.bottom(), QStringLiteral("Page %1 of %2").arg(page).arg(pageCount));
    painter.restore();
}

// ---- F8 ----

std::string ReadoutClipboardText(const std::string& position, const std::string& data, bool header) {
    const auto readout = [&] {
        std::string r = position;
        if (!data.empty() && data != "GPS: N/A") r += ", " + data;
        return r;
    };
    std::string text;
    // The data pane only adds to a position: without one there is nothing to copy.
    if (position.empty()) return text;
    if (header) {
        std::string r = readout();
        // Labels are written out in full for the header only; the values below are taken from a
        // fresh read-out with the short labels.
        for (const auto& [from, to] : {std::pair{"Dist", "Distance"}, std::pair{"Amp", "Amplitude"},
                                       std::pair{"Elev", "Elevation"}, std::pair{"Pos", "Position"}})
            ReplaceAll(r, from, to);
        if (r != "GPS: N/A")
            for (const auto& [from, to] :
                 {std::pair{"Lat", "Latitude"}, std::pair{"Long", "Longitude"}, std::pair{"E:", "Easting:"},
                  std::pair{"N:", "Northing:"}, std::pair{"Z:", "UTM Zone:"}})
                ReplaceAll(r, from, to);
        // Takes the text before each colon and goes on behind the next ", ". "Dist: 1.5 m, Amp:
        // 20" gives "Distance", tab, "Amplitude", tab.
        for (size_t colon = r.find(':'); colon != std::string::npos && colon > 0; colon = r.find(':')) {
            text += r.substr(0, colon) + "\t";
            const size_t next = r.find(", ");
            if (next == std::string::npos) break;
            r = Trim(r.substr(next + 2));
        }
        text += "\r\n";
    }
    std::string r = readout();
    // Takes the text between a label's colon and the next ", ". "Dist: 1.5 m, Amp: 20" gives "1.5
    // m", tab, "20", tab.
    for (size_t colon = r.find(':'); colon != std::string::npos && colon > 0; colon = r.find(':')) {
        r = Trim(r.substr(colon + 1));
        const size_t next = r.find(", ");
        text += (next == std::string::npos ? r : r.substr(0, next)) + "\t";
        const size_t space = r.find(' ');
        if (space == std::string::npos || space == 0) break;
        // Drops the value's first word before looking for the next label, so that a colon inside
        // it, as in "12:30", is not taken for the end of a label.
        r = r.substr(space);
    }
    return text + "\r\n";
}

// ---- Save View ----

fs::path DefaultsDatabasePath() {
    // The defaults database is made on first use, which needs its folder.
    const fs::path folder = cfile::app_shared_data_dir() / "Halvex";
    // A folder that can't be made raises nothing here; the path is returned all the same.
    std::error_code ec;
    fs::create_directories(folder, ec);
    return folder / "project_defaults_v3.sqlite";
}

std::string SaveViewDefaultName(const std::string& frameTitle) {
    const size_t open = frameTitle.find('[');
    // Looks for "]" only behind the first "[", so "Grid [north] [2]" gives "north", and a title
    // that lacks either bracket gives an empty name.
    const size_t close = open == std::string::npos ? open : frameTitle.find(']', open + 1);
    return close == std::string::npos ? std::string() : frameTitle.substr(open + 1, close - open - 1);
}

SSaveViewResult SaveViewToProject(const QImage& image, const std::string& name, const fs::path& gridFile,
                                  const fs::path& defaultsDatabase) {
    if (!IsPlainFileName(name))
        return Refuse("\"" + name + "\" is not a file name: give a name without a folder.");
    // For "/p/grids/a.grd" this is "/p".
    const fs::path projectFolder = gridFile.parent_path().parent_path();
    // Only a grid inside a project gets the image: no database is made for a folder that has none.
    const std::optional<fs::path> database = FindExistingPath(projectFolder / "interp.sdb");
    std::error_code ec;
    if (!database || !fs::is_regular_file(*database, ec))
        return Refuse("The grid is not inside a project: \"" + projectFolder.string() +
                      "\" holds no project database \"interp.sdb\".");
    // Only the permission bits are read, so the check leaves the database untouched; if they can't
    // be read, the database counts as read-only.
    const fs::perms perms = fs::status(*database, ec).permissions();
    if (ec || (perms & fs::perms::owner_write) == fs::perms::none)
        return Refuse("The project database \"" + database->string() + "\" is read-only.");

    // The folder and the PNG in it are removed when the function returns, on every path out.
    const QTemporaryDir temporary;
    if (!temporary.isValid()) return {SSaveViewResult::Failed, {}, "No temporary folder for the image."};
    const fs::path png = fs::path(temporary.path().toStdString()) / (name + ".png");
    if (!WriteImage(image, png, "PNG", &ec))
        return {SSaveViewResult::Failed, {}, "Error Saving File " + png.string()};

    // Declared outside the try block so that the handler can tell whether a copy was already made.
    fs::path copy;
    try {
        std::ostringstream log;
        // Opened before the image is copied: if opening fails with a CError, the project folder
        // has no new file to clean up.
        DB::CInterpDatabase db(*database, defaultsDatabase, DB::DB_OPEN_READ | DB::DB_OPEN_WRITE, log);
        copy = cfile::copy_file(png, projectFolder, nullptr, CB_RENAME_NEW, false, false);
        if (copy.empty())
            return {SSaveViewResult::Failed,
                    {},
                    "Error Saving File " + (projectFolder / png.filename()).string()};
        // Registers the name the copy really got, which may differ from the one asked for; the
        // comparison below then reports Renamed.
        DB::CFile row(db, copy.filename(), DB::FILE_OWNER_PROJECT, 1);
        row.Write();
        const std::string stored = row.FileName().string();
        if (stored != png.filename().string())
            return {SSaveViewResult::Renamed, stored,
                    "File name has been changed to \"" + stored + "\" because of naming conflict."};
        return {SSaveViewResult::Saved, stored, {}};
    } catch (const CError& e) {
        // An image the project does not list is no attachment.
        if (!copy.empty()) fs::remove(copy, ec);
        // The message is that of the original error; a failure to remove the copy goes only into
        // `ec`.
        return {SSaveViewResult::Failed, {}, e.what()};
    }
}

}  // namespace Orlo::Kordel
