#pragma once
// Slice images as the slice viewer leaves them beside "bounds.txt": JPEGs named "slice_<index>.jpg" and
// "slice_pcd.jpg", here each of two by two cells of colours that tell the slices and cells apart.

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QString>
#include <filesystem>
#include <string>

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

}  // namespace Orlo::Testing
