#include "drawing/gdc/wide_run_p.h"

#include <tbb/blocked_range.h>
#include <tbb/enumerable_thread_specific.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace Orlo::Gdc::WinDirect2D {

namespace {

constexpr double kMaxCells = 1 << 24;  // a 4K screen is 8.3 million pixels
// Points whose edges are made together, a block: a short stretch of the run keeps to a few rows, so a
// band passes over the blocks that do not reach it and makes again the edges of the few that do. Small
// blocks reach few bands, so few edges are made twice.
constexpr std::size_t kBlockPoints = 8;
// Rows one core sums and blends at once, in sums of its own that stay in its cache; no two cores write
// one pixel.
constexpr int kBandRows = 32;

double Dot(const QPointF& a, const QPointF& b) {
    return a.x() * b.x() + a.y() * b.y();
}

QPointF Perp(const QPointF& d) {
    return QPointF(-d.y(), d.x());
}

double Length(const QPointF& v) {
    return std::sqrt(v.x() * v.x() + v.y() * v.y());
}

QPointF Unit(const QPointF& v) {
    return v / Length(v);
}

QRectF BoxOf(const QPointF* points, int count) {
    double x0 = points[0].x(), x1 = x0, y0 = points[0].y(), y1 = y0;
    for (int i = 1; i < count; ++i) {
        x0 = std::min(x0, points[i].x());
        x1 = std::max(x1, points[i].x());
        y0 = std::min(y0, points[i].y());
        y1 = std::max(y1, points[i].y());
    }
    return QRectF(QPointF(x0 - 1, y0 - 1), QPointF(x1 + 1, y1 + 1));
}

/// One edge of a run's outline within the area's rows, from its upper end down. Going down the screen it
/// adds, in each row it crosses, the area it closes off to its right; going up it takes it away.
struct SEdge {
    double x;  // the upper end, from the area's left edge
    double y;
    double dxdy;
    double top, bottom;  // the span of rows it covers, inside the area
    double sign;
};

/// The rows a block of the run reaches with its edges; none when top is not above bottom.
struct SBlock {
    int top = 0;
    double bottom = 0;
};

/// Takes the edges of the outline, in the order they come, and hands each that crosses a row of the area
/// to `use`.
template <class Use>
class CEdgeSink {
public:
    CEdgeSink(const QRect& area, const Use& use)
        : left_(area.left()), top_(area.top()), end_(area.bottom() + 1), use_(use) {}

    /// Adds one edge of the outline; the outline turns so that its inside is to the edge's right on the
    /// screen (y down), and it closes. An edge that crosses no row of the area adds nothing.
    void Line(QPointF p, QPointF q) const {
        double sign = 1;
        if (p.y() > q.y()) {
            std::swap(p, q);
            sign = -1;
        }
        if (q.y() <= top_ || p.y() >= end_ || q.y() == p.y()) return;
        SEdge e;
        e.x = p.x() - left_;
        e.y = p.y();
        e.dxdy = (q.x() - p.x()) / (q.y() - p.y());
        e.top = std::max(p.y(), static_cast<double>(top_));
        e.bottom = std::min(q.y(), static_cast<double>(end_));
        e.sign = sign;
        use_(e);
    }

private:
    int left_, top_, end_;
    const Use& use_;
};

/// The coverage of a run over the device area it may touch, by signed area: every edge of the run's
/// outline adds, in each row it crosses, the area it closes off to its right into the cells it passes,
/// and a running sum along the row then gives each pixel's covered area, up to the whole pixel. The
/// outline is the one the painter fills for a stroke: each segment's sides, the joins' outer edges, the
/// inner halves of the segments' ends where they meet, and the run's two ends; where two segments overlap
/// inside a turn both count, as in the painter's fill, so the edges come out as the painter's. The
/// work is in the outline's edges, not in the pixels they cover.
///
/// The cores share the work in a way that leaves every cell's sum as one core makes it: first the rows
/// each block of points reaches are found on all cores; then the area's rows are split into bands, and
/// each band, on one core, makes again the edges of every block that reaches it, in the order of the
/// run, sums them into cells of its own and blends its rows. So each cell gets its pieces in the same
/// order whatever the number of cores. Making an edge twice costs less than keeping it: the edges of a
/// long run and the sums over the whole area took tens of megabytes, and fresh memory, touched afresh at
/// every run, cost more than the rest of the work. And the cores meet a few times however long the run
/// is, rather than twice for every few thousand points.
class CCoverage {
public:
    explicit CCoverage(const QRect& area)
        : area_(area),
          stride_(static_cast<std::size_t>(area.width()) + 2),
          bands_((area.height() + kBandRows - 1) / kBandRows) {}

    /// Adds a pass of the outline: the edges that make(sink, i) gives for each i from begin to end, in
    /// that order, drawn after the passes added before it. Here only the rows each block reaches are
    /// found.
    template <class Make>
    void Add(std::size_t begin, std::size_t end, const Make& make) {
        if (begin >= end) return;
        const std::size_t count = (end - begin + kBlockPoints - 1) / kBlockPoints;
        auto pass = std::make_unique<CPass<Make>>(make, begin, end, count);
        tbb::parallel_for(tbb::blocked_range<std::size_t>(0, count), [&](const auto& range) {
            for (std::size_t b = range.begin(); b != range.end(); ++b) {
                SBlock block;
                block.top = area_.bottom() + 1;
                block.bottom = area_.top();
                const auto reach = [&block](const SEdge& e) {
                    block.top = std::min(block.top, static_cast<int>(std::floor(e.top)));
                    block.bottom = std::max(block.bottom, e.bottom);
                };
                const CEdgeSink<decltype(reach)> sink(area_, reach);
                pass->Make(sink, b);
                pass->blocks[b] = block;
            }
        });
        passes_.push_back(std::move(pass));
    }

    /// Sums every pass's edges band by band and blends the colour over the image at each pixel's coverage
    /// times the opacity.
    void Draw(QImage& image, const QColor& color, double opacity) const {
        const auto alpha = static_cast<float>(std::clamp(opacity, 0.0, 1.0) * 255);
        const std::uint32_t channels[4] = {static_cast<std::uint32_t>(color.blue()),
                                           static_cast<std::uint32_t>(color.green()),
                                           static_cast<std::uint32_t>(color.red()), 255};
        const std::uint32_t solid = 0xff000000u | channels[2] << 16 | channels[1] << 8 | channels[0];
        // Taken once here: the image's own row accessor counts its callers, which the cores must not do at
        // once.
        uchar* const bits = image.bits();
        const auto perLine = static_cast<std::size_t>(image.bytesPerLine());
        // Each core's sums for one band, kept for the bands it takes next and gone with the call.
        tbb::enumerable_thread_specific<std::vector<float>> sums;
        tbb::parallel_for(tbb::blocked_range<int>(0, bands_, 1), [&](const auto& range) {
            std::vector<float>& cells = sums.local();
            for (int band = range.begin(); band != range.end(); ++band) {
                const int top = area_.top() + band * kBandRows;
                const int end = std::min(top + kBandRows, area_.bottom() + 1);
                cells.assign(stride_ * static_cast<std::size_t>(end - top), 0.0f);
                for (const auto& pass : passes_) pass->Sum(*this, cells.data(), top, end);
                for (int y = top; y < end; ++y) {
                    const float* row = cells.data() + static_cast<std::size_t>(y - top) * stride_;
                    auto* const pixels =
                        reinterpret_cast<std::uint32_t*>(bits + static_cast<std::size_t>(y) * perLine) +
                        area_.left();
                    BlendRow(row, pixels, alpha, channels, solid);
                }
            }
        });
    }

private:
    /// The edges of one pass over the run (the sides, or the joins) and the rows each block reaches.
    class IPass {
    public:
        virtual ~IPass() = default;
        /// Adds to the band's cells (rows top to end) every edge of the pass that reaches it, in order.
        virtual void Sum(const CCoverage& cover, float* cells, int top, int end) const = 0;
        std::vector<SBlock> blocks;
    };

    template <class Maker>
    class CPass final : public IPass {
    public:
        CPass(const Maker& make, std::size_t begin, std::size_t end, std::size_t count)
            : make_(make), begin_(begin), end_(end) {
            blocks.resize(count);
        }

        template <class Sink>
        void Make(const Sink& sink, std::size_t b) const {
            const std::size_t first = begin_ + b * kBlockPoints;
            const std::size_t last = std::min(end_, first + kBlockPoints);
            for (std::size_t i = first; i < last; ++i) make_(sink, i);
        }

        void Sum(const CCoverage& cover, float* cells, int top, int end) const override {
            const auto rows = [&](const SEdge& e) {
                if (e.top < end && e.bottom > top) cover.Rows(e, cells, top, end);
            };
            const CEdgeSink<decltype(rows)> sink(cover.area_, rows);
            for (std::size_t b = 0; b < blocks.size(); ++b) {
                const SBlock& block = blocks[b];
                if (block.top >= end || block.bottom <= top) continue;
                Make(sink, b);
            }
        }

    private:
        Maker make_;
        std::size_t begin_, end_;
    };

    /// Blends one row of the area at the running sum of its cells.
    void BlendRow(const float* cells, std::uint32_t* pixels, float alpha, const std::uint32_t (&channels)[4],
                  std::uint32_t solid) const {
        float sum = 0;
        for (int x = 0; x < area_.width(); ++x) {
            if (sum == 0 && cells[x] == 0) continue;  // most of a row, away from the run
            sum += cells[x];
            const auto a = static_cast<std::uint32_t>(std::min(std::fabs(sum), 1.0f) * alpha + 0.5f);
            if (a == 0) continue;
            if (a == 255) {
                pixels[x] = solid;
                continue;
            }
            const std::uint32_t old = pixels[x];
            std::uint32_t out = 0;
            for (int c = 0; c < 4; ++c) {
                const std::uint32_t d = (old >> (8 * c)) & 0xff;
                out |= ((channels[c] * a + d * (255 - a) + 127) / 255) << (8 * c);
            }
            pixels[x] = out;
        }
    }

    /// The rows from top to end that one edge crosses, into the band's cells that start at row top.
    void Rows(const SEdge& e, float* cells, int top, int end) const {
        for (int y = std::max(static_cast<int>(std::floor(e.top)), top); y < e.bottom && y < end; ++y) {
            const double y0 = std::max(e.top, static_cast<double>(y)), y1 = std::min(e.bottom, y + 1.0);
            if (y1 <= y0) continue;
            InRow(cells + static_cast<std::size_t>(y - top) * stride_, e.x + (y0 - e.y) * e.dxdy,
                  e.x + (y1 - e.y) * e.dxdy, e.sign * (y1 - y0));
        }
    }

    /// The piece of an edge within one row of cells, from x0 to x1 (counted from the area's left edge),
    /// of signed height h: split at the columns it crosses, each piece adds its area to the right of it
    /// to its cell and the rest to the next.
    void InRow(float* cells, double x0, double x1, double h) const {
        if (x1 < x0) std::swap(x0, x1);
        const double right = area_.width();
        if (x0 >= right) return;
        const auto add = [cells](double x, double piece) {
            const int c = static_cast<int>(x);
            const double f = x - c;
            cells[c] += static_cast<float>(piece * (1 - f));
            cells[c + 1] += static_cast<float>(piece * f);
        };
        if (x0 >= 0 && x1 < right && static_cast<int>(x0) == static_cast<int>(x1)) {
            // Most pieces stay in one column.
            add((x0 + x1) / 2, h);
        } else if (x1 - x0 < 1e-9) {
            add(std::max(0.0, (x0 + x1) / 2), h);
        } else {
            const double per = h / (x1 - x0);
            // Whatever lies left of the area covers all of the row's cells: one piece at its edge.
            if (x0 < 0) {
                const double to = std::min(x1, 0.0);
                add(0, per * (to - x0));
                x0 = to;
            }
            x1 = std::min(x1, right);
            for (double x = x0; x < x1;) {
                const double next = std::min(x1, std::floor(x) + 1);
                add((x + next) / 2, per * (next - x));
                x = next;
            }
        }
    }

    QRect area_;
    std::size_t stride_;
    int bands_;
    std::vector<std::unique_ptr<IPass>> passes_;
};

/// The sides of one segment, from p to q in the unit direction d, and its ends where the run ends.
template <class Sink>
void AddSegment(const Sink& cover, const QPointF& p, const QPointF& q, const QPointF& d, double half,
                bool first, bool last) {
    const QPointF n = Perp(d) * half;
    cover.Line(p - n, q - n);
    cover.Line(q + n, p + n);
    if (first) cover.Line(p + n, p - n);
    if (last) cover.Line(q - n, q + n);
}

/// The outline at an inner point v from direction a into direction b: the outer join on the side s
/// (+1 or -1 times the normals) and the inner halves of the two segments' ends.
template <class Sink>
void AddJoin(const Sink& cover, const QPointF& v, const QPointF& a, const QPointF& b, double s,
             const SWidePen& pen) {
    const double half = pen.width / 2;
    const QPointF nA = Perp(a) * half, nB = Perp(b) * half;
    const double cross = std::fabs(a.x() * b.y() - a.y() * b.x());
    const double dot = Dot(a, b);
    const double miter = 1 + dot > 1e-12 ? half * cross / (1 + dot) : INFINITY;
    const QPointF cornerA = v + nA * s, cornerB = v + nB * s, innerA = v - nA * s, innerB = v - nB * s;
    QPointF chain[4];
    int count = 0;
    chain[count++] = cornerA;
    bool bevel = pen.join == Qt::BevelJoin;
    if (pen.join == Qt::SvgMiterJoin && std::hypot(half, miter) > pen.width * pen.miterLimit / 2)
        bevel = true;
    const double limit = pen.width * pen.miterLimit;
    if (!bevel && miter <= limit) {
        chain[count++] = cornerA + a * miter;
    } else if (!bevel) {
        chain[count++] = cornerA + a * limit;
        chain[count++] = cornerB - b * limit;
    }
    chain[count++] = cornerB;
    if (s > 0) {
        for (int i = count - 1; i > 0; --i) cover.Line(chain[i], chain[i - 1]);
        cover.Line(innerA, v);
        cover.Line(v, innerB);
    } else {
        for (int i = 0; i + 1 < count; ++i) cover.Line(chain[i], chain[i + 1]);
        cover.Line(innerB, v);
        cover.Line(v, innerA);
    }
}

}  // namespace

bool WideRunDrawable(const SWidePen& pen) {
    const bool cap = pen.cap == Qt::FlatCap || pen.cap == Qt::SquareCap;
    const bool join = pen.join == Qt::MiterJoin || pen.join == Qt::SvgMiterJoin || pen.join == Qt::BevelJoin;
    return cap && join && pen.width > 0 && std::isfinite(pen.width) && pen.miterLimit >= 0;
}

bool StrokeWideRun(QImage& image, const QRectF& clip, std::vector<QPointF> points, const SWidePen& pen) {
    if (!WideRunDrawable(pen)) return false;
    if (image.format() != QImage::Format_ARGB32_Premultiplied && image.format() != QImage::Format_RGB32)
        return false;
    // Repeated points have no direction: the painter's stroker skips them too.
    points.erase(std::unique(points.begin(), points.end()), points.end());
    for (const QPointF& p : points)
        if (!std::isfinite(p.x()) || !std::isfinite(p.y())) return false;
    if (points.size() < 2) return false;
    const double half = pen.width / 2;
    if (pen.cap == Qt::SquareCap) {
        points.front() -= Unit(points[1] - points[0]) * half;
        points.back() += Unit(points.back() - points[points.size() - 2]) * half;
    }
    // The area the run can reach: its points, widened by the longest miter, on the device.
    const double reach =
        half + 1 + (pen.join == Qt::MiterJoin ? pen.width * pen.miterLimit : pen.width * pen.miterLimit / 2);
    const QRectF box =
        BoxOf(points.data(), static_cast<int>(points.size())).adjusted(-reach, -reach, reach, reach);
    // Pixels whose centres lie in the clip.
    const QRectF centres = clip.intersected(QRectF(image.rect()));
    const QRect area = QRect(QPoint(static_cast<int>(std::ceil(centres.left() - 0.5)),
                                    static_cast<int>(std::ceil(centres.top() - 0.5))),
                             QPoint(static_cast<int>(std::ceil(centres.right() - 0.5)) - 1,
                                    static_cast<int>(std::ceil(centres.bottom() - 0.5)) - 1)) &
                       box.toAlignedRect();
    if (area.isEmpty()) return true;
    // The sums take four bytes a pixel of the area: a run over a huge image (a print at a high
    // resolution) is left to the painter rather than take hundreds of megabytes.
    if (static_cast<double>(area.width()) * area.height() > kMaxCells) return false;

    CCoverage cover(area);
    const auto last = points.size() - 1;
    std::vector<QPointF> directions(last);
    tbb::parallel_for(tbb::blocked_range<std::size_t>(0, last), [&](const auto& range) {
        for (std::size_t i = range.begin(); i != range.end(); ++i)
            directions[i] = Unit(points[i + 1] - points[i]);
    });
    // Every side first, then every join, as one stroke's outline runs.
    cover.Add(0, last, [&](const auto& sink, std::size_t i) {
        AddSegment(sink, points[i], points[i + 1], directions[i], half, i == 0, i + 1 == last);
    });
    cover.Add(1, last, [&](const auto& sink, std::size_t i) {
        const QPointF a = directions[i - 1], b = directions[i];
        const double cross = a.x() * b.y() - a.y() * b.x();
        if (std::fabs(cross) < 1e-12) {
            if (Dot(a, b) > 0) return;  // straight on: the two ends cancel
            // A turn straight back: the join closes the end, the same on either side.
            AddJoin(sink, points[i], a, b, 1, pen);
            return;
        }
        // The outer side is away from the turn.
        const double side = cross > 0 ? -1 : 1;
        AddJoin(sink, points[i], a, b, side, pen);
    });
    cover.Draw(image, pen.color, pen.opacity);
    return true;
}

}  // namespace Orlo::Gdc::WinDirect2D
