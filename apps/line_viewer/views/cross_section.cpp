/*
 * Turns the view's window into traces, rows and pixels, holding no state of its own.
 * CreateCrossSection goes through WindowTraces, CanReuseImage and, when a new image is needed,
 * RenderedTraces. ChopImage then takes a factor from StretchFactor and passes it to StretchAndCut,
 * which cuts by CutRows. Draw places the result with MapToPixel.
 */
#include "apps/line_viewer/views/cross_section.h"

#include <QPainter>
#include <algorithm>
#include <cctype>
#include <cmath>

namespace Trevan {

namespace {

int ClampToInt(double value, int low, int high) {
    // NaN compares false and so gives `low`; casting it, or a value beyond int, would be
    // undefined.
    if (!std::isfinite(value)) return value > 0 ? high : low;
    return static_cast<int>(std::clamp(value, double(low), double(high)));
}

}  // namespace

STraceRange WindowTraces(double startIndex, double endIndex, int traces) {
    if (endIndex < startIndex) std::swap(startIndex, endIndex);
    const int lastTrace = std::max(traces - 1, 0);
    int first = ClampToInt(std::floor(startIndex), -1, lastTrace + 1);
    int last = ClampToInt(std::ceil(endIndex), -1, lastTrace + 1);
    if (first > last) std::swap(first, last);
    first = std::max(first, 0);
    // With 100 traces, a window from -0.5 to 99.5 arrives here as 0..100 and becomes 0..99, the
    // whole line.
    if (last - first > lastTrace) last = lastTrace;
    STraceRange range{first, last, false};
    if (range.first >= range.last) {
        range.last = range.first + 1;
        range.widened = true;
    }
    return range;
}

bool CanReuseImage(const STraceRange& range, int renderedFirst, int renderedLast) {
    if (range.widened) return false;
    // The last trace must match exactly. With 0..9000 rendered, 2000..9000 is served again, but
    // 6000..9000 spans under kRenderMargin and is rendered anew.
    return range.last == renderedLast && range.first >= renderedFirst &&
           (range.first == renderedFirst || range.last - range.first >= kRenderMargin);
}

STraceRange RenderedTraces(const STraceRange& window, int traces) {
    if (traces <= kRenderMargin) return {0, std::max(traces - 1, 0), false};
    STraceRange rendered{window.first - kRenderMargin, window.last + kRenderMargin, false};
    if (rendered.first < 1) rendered.first = 0;
    if (rendered.last >= traces) rendered.last = traces - 1;
    return rendered;
}

int StretchFactor(int areaWidth, int width, int height) {
    if (width <= 0 || height <= 0) return 1;
    const int target = areaWidth > 120 && areaWidth < 1200 ? areaWidth : 1200;
    int factor = 1;
    while (factor * width < target && factor < kMaxStretch) {
        ++factor;
        // An area of 800 and an image 300 wide give 3; at a height of 6000 the third step would
        // reach 18000 rows, so 2 is kept.
        if (static_cast<long long>(factor) * width > kMaxStretchedPixels ||
            static_cast<long long>(factor) * height > kMaxStretchedPixels) {
            factor = std::max(factor - 1, 1);
            break;
        }
    }
    return std::min(factor, kMaxStretch);
}

SRowCut CutRows(int height, double timeStart, double timeLimit, double t0, double tN) {
    const double span = tN - t0;
    // No time span (or none that is a number): the whole image is kept.
    if (!(std::abs(span) > 0) || !std::isfinite(span)) return {0, height};
    // 1000 rows over 0..200 ns with limits of 50 and 150 keep rows 250 to 750.
    const double top = height * (std::max(timeStart, t0) - t0) / span;
    const double bottom = height * (std::min(timeLimit, tN) - t0) / span;
    SRowCut cut{ClampToInt(top, 0, height), ClampToInt(bottom, 0, height)};
    // Limits that cross leave an empty cut, never a negative height.
    if (cut.bottom < cut.top) cut.bottom = cut.top;
    return cut;
}

QImage StretchAndCut(const QImage& image, int factor, bool interpolate, double timeStart, double timeLimit,
                     double t0, double tN) {
    if (image.isNull()) return {};
    factor = std::clamp(factor, 1, kMaxStretch);
    QImage stretched;
    if (factor == 1) {
        stretched = image;
    } else {
        // The source loses its last row and column, so that a stretched pixel does not spill half a pixel
        // beyond its neighbour's place; the picture's edges repeat instead.
        const QRect source(0, 0, std::max(image.width() - 1, 1), std::max(image.height() - 1, 1));
        stretched =
            image.copy(source).scaled(image.width() * factor, image.height() * factor, Qt::IgnoreAspectRatio,
                                      interpolate ? Qt::SmoothTransformation : Qt::FastTransformation);
    }
    // The cut is reckoned in stretched rows, so it can fall inside a source row.
    const SRowCut cut = CutRows(stretched.height(), timeStart, timeLimit, t0, tN);
    if (cut.top == 0 && cut.bottom == stretched.height()) return stretched;
    return stretched.copy(0, cut.top, stretched.width(), cut.bottom - cut.top);
}

double MapToPixel(double value, double start, double end, double pixel0, double pixels) {
    const double span = end - start;
    if (!(std::abs(span) > 0) || !std::isfinite(span)) return pixel0;
    // Start may exceed end: 7.5 on 10..0 over 200 pixels from 40 gives 90. Values outside the span
    // are not clamped, so Draw can place an image that reaches beyond the window.
    return pixel0 + pixels * (value - start) / span;
}

const char* ExportFormatFor(const std::string& fileName) {
    const std::size_t dot = fileName.find_last_of('.');
    const std::size_t slash = fileName.find_last_of('/');
    // A dot before the last slash belongs to a folder: "v1.2/plan" has no extension.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "JPG";
    std::string extension = fileName.substr(dot);
    for (char& c : extension) c = char(std::tolower(static_cast<unsigned char>(c)));
    if (extension == ".bmp") return "BMP";
    if (extension == ".gif") return "GIF";
    if (extension == ".png") return "PNG";
    if (extension == ".tif") return "TIFF";
    return "JPG";
}

}  // namespace Trevan
