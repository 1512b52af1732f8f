#pragma once
// The arithmetic of the line view's picture, apart from the view so that each rule can be checked on its
// own: which traces a window renders, when an image already rendered serves again, how far the image is
// stretched and which of its rows the time limits keep. Every division is guarded: a line of one trace, a
// window of no width or a zero time span give a usable answer, never an infinity that becomes a pixel.

#include <QImage>
#include <string>

namespace Trevan {

/// Lines up to this many traces are rendered whole; longer ones the window and this many on each side.
inline constexpr int kRenderMargin = 4000;
/// The stretched image stays within this many pixels each way.
inline constexpr int kMaxStretchedPixels = 16384;
inline constexpr int kMaxStretch = 20;

struct STraceRange {
    int first = 0;
    int last = 0;
    /// A window inside one trace was widened to two: the image must be rendered anew.
    bool widened = false;
};

/// The traces a window covers: its fractional start and end indices (any order), the start rounded down,
/// the end up, kept within the line's `traces`; a range of one trace is widened to two.
STraceRange WindowTraces(double startIndex, double endIndex, int traces);

/// Whether the image of traces `renderedFirst`..`renderedLast` serves for the window's `range`.
bool CanReuseImage(const STraceRange& range, int renderedFirst, int renderedLast);

/// The traces rendered for the window's range: the whole line up to kRenderMargin traces, else the window
/// widened by kRenderMargin on each side within the line.
STraceRange RenderedTraces(const STraceRange& window, int traces);

/// The integer factor the rendered image (width x height) is stretched by for a data area `areaWidth`
/// pixels wide: towards 1,200 pixels (or the area's width between 120 and 1,200), within 16,384 pixels
/// each way and at most 20.
int StretchFactor(int areaWidth, int width, int height);

/// The rows [top, bottom) of an image `height` rows high, spanning the times t0..tN, that the time
/// limits keep: limits beyond the samples cut at the first and the last row.
struct SRowCut {
    int top = 0;
    int bottom = 0;
};
SRowCut CutRows(int height, double timeStart, double timeLimit, double t0, double tN);

/// The rendered image stretched by `factor` (smoothly with `interpolate`, else by repeating pixels) and cut
/// to the rows of `cut` (in stretched rows).
QImage StretchAndCut(const QImage& image, int factor, bool interpolate, double timeStart, double timeLimit,
                     double t0, double tN);

/// The pixel of `value` on a span mapped onto [pixel0, pixel0 + pixels]; the start of the span when
/// it has no length.
double MapToPixel(double value, double start, double end, double pixel0, double pixels);

/// The image format a file name asks for by its extension, whatever its case: "JPG", "BMP", "GIF",
/// "PNG" or "TIFF" for .jpg, .bmp, .gif, .png and .tif; JPEG for any other.
const char* ExportFormatFor(const std::string& fileName);

}  // namespace Trevan
