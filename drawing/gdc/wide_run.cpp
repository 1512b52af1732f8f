#include "drawing/gdc/wide_run_p.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace Orlo::Gdc::WinDirect2D {

namespace {

constexpr double kMaxCells = 1 << 24;  // a 4K screen is 8.3 million pixels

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

/// The coverage of a run over the device area it may touch, by signed area: every edge of the run's
/// outline adds, in each row it crosses, the area it closes off to its right into the cells it passes,
/// and a running sum along the row then gives each pixel's covered area, up to the whole pixel. The
/// outline is the one the painter fills for a stroke: each segment's sides, the joins' outer edges, the
/// inner halves of the segments' ends where they meet, and the run's two ends; where two segments overlap
/// inside a turn both count, as in the painter's fill, so the edges come out as the painter's. The
/// work is in the outline's edges, not in the pixels they cover.
class CCoverage {
public:
    explicit CCoverage(const QRect& area)
        : area_(area),
          stride_(static_cast<std::size_t>(area.width()) + 2),
          cells_(stride_ * static_cast<std::size_t>(area.height())) {}

    /// Adds one edge of the outline; the outline turns so that its inside is to the edge's right on the
    /// screen (y down), and it closes.
    void Line(const QPointF& p, const QPointF& q) { Edge(p, q); }

    /// Blends the colour over the image at each pixel's coverage times the opacity.
    void Blend(QImage& image, const QColor& color, double opacity) const {
        const auto alpha = static_cast<float>(std::clamp(opacity, 0.0, 1.0) * 255);
        const std::uint32_t channels[4] = {static_cast<std::uint32_t>(color.blue()),
                                           static_cast<std::uint32_t>(color.green()),
                                           static_cast<std::uint32_t>(color.red()), 255};
        const std::uint32_t solid = 0xff000000u | channels[2] << 16 | channels[1] << 8 | channels[0];
        for (int y = area_.top(); y <= area_.bottom(); ++y) {
            const float* cells = cells_.data() + static_cast<std::size_t>(y - area_.top()) * stride_;
            std::uint32_t* pixels = nullptr;
            float sum = 0;
            for (int x = 0; x < area_.width(); ++x) {
                if (sum == 0 && cells[x] == 0) continue;  // most of a row, away from the run
                sum += cells[x];
                const auto a = static_cast<std::uint32_t>(std::min(std::fabs(sum), 1.0f) * alpha + 0.5f);
                if (a == 0) continue;
                if (!pixels) pixels = reinterpret_cast<std::uint32_t*>(image.scanLine(y)) + area_.left();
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
    }

private:
    /// One edge from p to q; going down it adds area, going up it takes it away.
    void Edge(QPointF p, QPointF q) {
        double sign = 1;
        if (p.y() > q.y()) {
            std::swap(p, q);
            sign = -1;
        }
        if (q.y() <= area_.top() || p.y() >= area_.bottom() + 1 || q.y() == p.y()) return;
        const double dxdy = (q.x() - p.x()) / (q.y() - p.y());
        const double top = std::max(p.y(), static_cast<double>(area_.top()));
        const double bottom = std::min(q.y(), static_cast<double>(area_.bottom() + 1));
        for (int y = static_cast<int>(std::floor(top)); y < bottom; ++y) {
            const double y0 = std::max(top, static_cast<double>(y)), y1 = std::min(bottom, y + 1.0);
            if (y1 <= y0) continue;
            const double x = p.x() - area_.left();
            InRow(y, x + (y0 - p.y()) * dxdy, x + (y1 - p.y()) * dxdy, sign * (y1 - y0));
        }
    }

    /// The piece of an edge within row y, from x0 to x1 (counted from the area's left edge), of signed
    /// height h: split at the columns it crosses, each piece adds its area to the right of it to its
    /// cell and the rest to the next.
    void InRow(int y, double x0, double x1, double h) {
        const auto row = static_cast<std::size_t>(y - area_.top());
        float* cells = cells_.data() + row * stride_;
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
    std::vector<float> cells_;
};

/// The sides of one segment, from p to q in the unit direction d, and its ends where the run ends.
void AddSegment(CCoverage& cover, const QPointF& p, const QPointF& q, const QPointF& d, double half,
                bool first, bool last) {
    const QPointF n = Perp(d) * half;
    cover.Line(p - n, q - n);
    cover.Line(q + n, p + n);
    if (first) cover.Line(p + n, p - n);
    if (last) cover.Line(q - n, q + n);
}

/// The outline at an inner point v from direction a into direction b: the outer join on the side s
/// (+1 or -1 times the normals) and the inner halves of the two segments' ends.
void AddJoin(CCoverage& cover, const QPointF& v, const QPointF& a, const QPointF& b, double s,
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
    for (std::size_t i = 0; i < last; ++i) {
        directions[i] = Unit(points[i + 1] - points[i]);
        AddSegment(cover, points[i], points[i + 1], directions[i], half, i == 0, i + 1 == last);
    }
    for (std::size_t i = 1; i < last; ++i) {
        const QPointF a = directions[i - 1], b = directions[i];
        const double cross = a.x() * b.y() - a.y() * b.x();
        if (std::fabs(cross) < 1e-12) {
            if (Dot(a, b) > 0) continue;  // straight on: the two ends cancel
            // A turn straight back: the join closes the end, the same on either side.
            AddJoin(cover, points[i], a, b, 1, pen);
            continue;
        }
        // The outer side is away from the turn.
        const double side = cross > 0 ? -1 : 1;
        AddJoin(cover, points[i], a, b, side, pen);
    }
    cover.Blend(image, pen.color, pen.opacity);
    return true;
}

}  // namespace Orlo::Gdc::WinDirect2D
