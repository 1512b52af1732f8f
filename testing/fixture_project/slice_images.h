#pragma once
// Slice images as the slice viewer leaves them beside "bounds.txt": JPEGs named "slice_<index>.jpg" and
// "slice_pcd.jpg", here each of two by two cells of colours that tell the slices and cells apart; and a
// sliced grid with lines in both directions for the windows that show both.

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QString>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <locale>
#include <memory>
#include <string>

#include "database/records/collections/collection.h"
#include "database/records/lines/gpr_line.h"
#include "project/project.h"
#include "testing/fixture_project/fixture_slices.h"
#include "testing/scratch_dir.h"
#include "testing/synthetic/grid_file.h"
#include "testing/synthetic/synthetic_line.h"
#include "utils/core/geometry/position.h"

namespace Orlo::Testing {

/// The colour of cell (column, row) of slice `slice` (-1: the PCD slice).
inline QColor SliceCellColour(int slice, int column, int row) {
    return QColor::fromHsv((slice * 97 + column * 40 + row * 150 + 400) % 360, 255, 220);
}

/// Writes slices 0 to count - 1 and the PCD slice, `size` pixels square, into `folder`; false when one
/// could not be written.
inline bool WriteSliceImages(const std::filesystem::path& folder, int count, int size) {
    std::filesystem::create_directories(folder);
    for (int slice = -1; slice < count; ++slice) {
        QImage image(size, size, QImage::Format_RGB32);
        QPainter painter(&image);
        const int half = size / 2;
        for (int row = 0; row < 2; ++row)
            for (int column = 0; column < 2; ++column)
                painter.fillRect(column * half, row * half, column ? size - half : half,
                                 row ? size - half : half, SliceCellColour(slice, column, row));
        painter.end();
        const std::string name = slice < 0 ? "slice_pcd.jpg" : "slice_" + std::to_string(slice) + ".jpg";
        if (!image.save(QString::fromStdString((folder / name).string()), "JPG", 95)) return false;
    }
    return true;
}

/// What CrossedSlicedGrid makes.
struct CrossedGridOptions {
    /// Lines along X, and as many along Y.
    int linesPerDirection = 5;
    double lineSpacing = 0.5;
    int traces = 60;
    int samples = 128;
    int slices = 8;
    double sliceStep = 0.25;
    int sliceSize = 240;
};

/// A grid `name` in the work folder of the open project: lines "X1".. along X (at Y = 0, spacing, ..)
/// and "Y1".. along Y (at X = 0, spacing, ..), all as long as the grid is wide, so that they cover a
/// square; every line holds the same synthetic data. It is read into the project, made sliceable and
/// given slices over exactly that square. A grid of that name already there is taken as it is. None
/// when something could not be made.
inline std::shared_ptr<DB::CDBCollection> CrossedSlicedGrid(Project& project, const std::string& name,
                                                            const CrossedGridOptions& options = {}) {
    project.FillCollectionCache();
    if (std::shared_ptr<DB::CDBCollection> there = project.Collection(name)) return there;
    const double length = (options.linesPerDirection - 1) * options.lineSpacing;
    GridFileOptions grid;
    grid.lines = options.linesPerDirection;
    grid.lineSpacing = options.lineSpacing;
    grid.lineLength = length;
    grid.traces = options.traces;
    grid.samples = options.samples;
    grid.alongY = false;
    grid.filePrefix = name + "X";
    GridFileOptions alongY = grid;
    alongY.alongY = true;
    alongY.filePrefix = name + "Y";
    // One grid file holding both sets: the lines along Y put in after those along X.
    const auto renamed = [](std::string text, const std::string& prefix) {
        const std::string from = "<Line name=\"Line", to = "<Line name=\"" + prefix;
        for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
            text.replace(at, from.size(), to);
        return text;
    };
    std::string text = renamed(SyntheticGridText(grid), "X");
    const std::string yText = renamed(SyntheticGridText(alongY), "Y");
    const std::string dataEnd = "  </Data>";
    const size_t firstLine = yText.find("    <Line ");
    const size_t insertAt = text.find(dataEnd);
    if (firstLine == std::string::npos || insertAt == std::string::npos) return {};
    text.insert(insertAt, yText.substr(firstLine, yText.find(dataEnd) - firstLine));

    const std::filesystem::path folder = project.WorkDir() / name;
    std::filesystem::create_directories(folder);
    const std::string jql = name + ".jql";
    WriteFileBytes(folder / jql, text);
    SyntheticLineOptions line;
    line.traces = static_cast<uint32_t>(options.traces);
    line.samples = static_cast<uint32_t>(options.samples);
    line.stepSize = length / (options.traces - 1);
    for (int l = 1; l <= options.linesPerDirection; ++l)
        for (const GridFileOptions* set : {&grid, &alongY})
            WriteSyntheticLine(folder / GridDataFileName(*set, l, 1), line);
    if (project.ReadGrid((name + "\\" + jql).c_str()) <= 0 || !MakeGridSliceCapable(project, name)) return {};
    const std::shared_ptr<DB::CDBCollection> made = project.Collection(name);
    if (!made) return {};
    // The grid file's reader lays every line out from the origin along X: each line goes where it lies.
    const Enum<UNIT_TYPE> metres{UNIT_TYPE::METER};
    for (auto it = made->line_cbegin(), end = made->line_cend(); it != end; ++it) {
        DB::CDBGprLine& line = *it->second;
        const std::string file = line.Name().string();  // <name>X|Y C<line> B<sequence>
        if (file.size() < name.size() + 3) return {};
        const bool alongY = file[name.size()] == 'Y';
        const double across = (std::atoi(file.c_str() + name.size() + 2) - 1) * options.lineSpacing;
        bool first = true;
        for (auto at = line.PositionBegin("Straight"), last = line.PositionEnd(); at != last; ++at) {
            const double along = first ? 0.0 : length;
            at->X(alongY ? across : along, metres);
            at->Y(alongY ? along : across, metres);
            first = false;
        }
        if (const auto twoPoint = line.PositionSetByType("2PT")) twoPoint->path_cache_reset();
        line.Write();
    }
    made->FlushObservationCache();
    const std::filesystem::path slices = project.WorkDir() / made->Folder() / Project::SLICE_FOLDER_NAME;
    if (!WriteSliceImages(slices, options.slices, options.sliceSize)) return {};
    {
        std::ofstream bounds(slices / "bounds.txt");
        bounds.imbue(std::locale::classic());
        bounds << "0\n" << length << "\n" << length << "\n0\n" << options.slices << "\n" << options.sliceStep;
    }
    Project::_SLICE_INFO info;
    std::filesystem::path image;
    if (!project.GetSliceInfo(made, info, image, false) || info.count != options.slices) return {};
    return made;
}

}  // namespace Orlo::Testing
