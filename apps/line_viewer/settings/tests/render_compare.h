#pragma once
// Offscreen renders compared with stored pictures: the number of pixels whose colour differs in some
// channel by more than a fuzz, as an image tool counts the absolute error. A render whose reference is
// missing fails; with TREVAN_RENDER_REFERENCES naming a folder, the renders are written there instead,
// to be looked at and copied into tests/data.

#include <QImage>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "testing/test_paths.h"

namespace Trevan::Testing {

/// Pixels of `a` and `b` differing by more than `fuzz` (0..255) in a channel; -1 for different sizes.
inline long long AbsoluteError(const QImage& a, const QImage& b, int fuzz) {
    if (a.size() != b.size()) return -1;
    const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
    long long n = 0;
    for (int r = 0; r < x.height(); ++r) {
        const auto* p = reinterpret_cast<const QRgb*>(x.constScanLine(r));
        const auto* q = reinterpret_cast<const QRgb*>(y.constScanLine(r));
        for (int c = 0; c < x.width(); ++c)
            if (std::abs(qRed(p[c]) - qRed(q[c])) > fuzz || std::abs(qGreen(p[c]) - qGreen(q[c])) > fuzz ||
                std::abs(qBlue(p[c]) - qBlue(q[c])) > fuzz)
                ++n;
    }
    return n;
}

/// The error of `render` against the stored picture `name` (in the test data), -2 when there is none;
/// 0 once it was written as a new reference.
inline long long CompareWithReference(const QImage& render, const std::string& name, int fuzz) {
    if (const char* out = std::getenv("TREVAN_RENDER_REFERENCES")) {
        render.save(QString::fromStdString((std::filesystem::path(out) / name).string()), "PNG", 0);
        return 0;
    }
    const QImage stored(QString::fromStdString((Orlo::Testing::TestData() / name).string()));
    if (stored.isNull()) return -2;
    return AbsoluteError(render, stored, fuzz);
}

}  // namespace Trevan::Testing
