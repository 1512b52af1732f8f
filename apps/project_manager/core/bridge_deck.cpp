// The bridge-deck report's arithmetic: see bridge_deck.h.

#include "apps/project_manager/core/bridge_deck.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <stdexcept>

#include "database/interp/report.h"
#include "transform/transform_matrix_2d.h"
#include "utils/core/units/measure.h"
#include "utils/gps/cgps.h"
#include "utils/gps/variogram.h"

namespace Orlo::ProjectManager::BridgeDeck {

namespace {

const Enum<UNIT_TYPE> kMetres{UNIT_TYPE::METER};
/// The ellipsoid of the corners' latitudes and longitudes (WGS-84).
constexpr int kWgs84 = 23;

struct SBox {
    double minX = 0, maxX = 0, minY = 0, maxY = 0;
};

/// Coordinates (metres) and values of the points, and their bounding box.
struct SPointArrays {
    // Index i means the same point in x, y and v; CNearIndex and CKriging rely on it.
    explicit SPointArrays(const PointList& points) {
        x.reserve(points.size());
        y.reserve(points.size());
        v.reserve(points.size());
        for (const auto& p : points) {
            x.push_back(p->x);
            y.push_back(p->y);
            v.push_back(p->amplitude);
        }
        // min_element on an empty range gives the end, which must not be read; the box then stays
        // all zero.
        if (x.empty()) return;
        box.minX = *std::min_element(x.begin(), x.end());
        box.maxX = *std::max_element(x.begin(), x.end());
        box.minY = *std::min_element(y.begin(), y.end());
        box.maxY = *std::max_element(y.begin(), y.end());
    }
    std::size_t size() const { return x.size(); }

    std::vector<double> x, y, v;
    SBox box;
};

double Distance(double ax, double ay, double bx, double by) {
    const double dx = bx - ax, dy = by - ay;
    return std::sqrt(dx * dx + dy * dy);
}

struct SHullPoint {
    double x, y;
};

/// > 0 when c lies left of the line a to b.
double IsLeft(const SHullPoint& a, const SHullPoint& b, double cx, double cy) {
    // Twice the signed area of the triangle a, b, c: for a (0, 0), b (2, 0) and c (1, 1) it is 2 *
    // 1 - 1 * 0 = 2, so c is on the left. Zero means that all three are on one line.
    return (b.x - a.x) * (cy - a.y) - (cx - a.x) * (b.y - a.y);
}

/// The convex hull, counter-clockwise, by the monotone chain; collinear points on its edges left out.
std::vector<SHullPoint> ConvexHull(const SPointArrays& points) {
    std::vector<SHullPoint> sorted(points.size());
    for (std::size_t i = 0; i < points.size(); ++i) sorted[i] = {points.x[i], points.y[i]};
    std::sort(sorted.begin(), sorted.end(), [](const SHullPoint& a, const SHullPoint& b) {
        return a.x < b.x || (a.x == b.x && a.y < b.y);
    });
    // Equal points are neighbours after the sort, as unique needs. Fewer than three points enclose
    // no area, and WindingNumber gives 0 everywhere for them.
    sorted.erase(
        std::unique(sorted.begin(), sorted.end(),
                    [](const SHullPoint& a, const SHullPoint& b) { return a.x == b.x && a.y == b.y; }),
        sorted.end());
    if (sorted.size() < 3) return sorted;
    std::vector<SHullPoint> hull(2 * sorted.size());
    std::size_t k = 0;
    // The lower chain, left to right: a last point that would not make a left turn towards p is
    // taken off again.
    for (const SHullPoint& p : sorted) {
        while (k >= 2 && IsLeft(hull[k - 2], hull[k - 1], p.x, p.y) <= 0) --k;
        hull[k++] = p;
    }
    // The upper chain goes back from the rightmost point, which is already in the hull; this bound
    // keeps it from taking lower points off.
    const std::size_t lower = k + 1;
    for (auto it = sorted.rbegin() + 1; it != sorted.rend(); ++it) {
        while (k >= lower && IsLeft(hull[k - 2], hull[k - 1], it->x, it->y) <= 0) --k;
        hull[k++] = *it;
    }
    // The upper chain ends at the first point again, so the repeat is dropped. Points all on one
    // line leave just the two ends.
    hull.resize(k - 1);
    return hull;
}

/// The winding number of the closed polygon around (x, y).
int WindingNumber(const std::vector<SHullPoint>& polygon, double x, double y) {
    int winding = 0;
    const std::size_t n = polygon.size();
    // An upward edge counts its start height but not its end height, and a downward edge the
    // reverse, so a vertex level with the point is not counted twice. For the square (0, 0), (2,
    // 0), (2, 2), (0, 2) and the point (1, 1), only the right edge counts and the result is 1.
    for (std::size_t i = 0; i < n; ++i) {
        const SHullPoint& a = polygon[i];
        const SHullPoint& b = polygon[(i + 1) % n];
        if (a.y <= y) {
            if (b.y > y && IsLeft(a, b, x, y) > 0) ++winding;
        } else if (b.y <= y && IsLeft(a, b, x, y) < 0) {
            --winding;
        }
    }
    return winding;
}

/// Whether any point lies within a distance: the points sorted into square cells of that size, so a
/// query looks at the nine cells around it only.
class CNearIndex {
public:
    CNearIndex(const SPointArrays& points, double limit) : points_(points), limit_(limit) {
        cols_ = CellCount(points.box.maxX - points.box.minX);
        rows_ = CellCount(points.box.maxY - points.box.minY);
        // A counting sort by cell: counts are kept one slot up, so the running sums make start_[c]
        // to start_[c + 1] the range of cell c in order_. Points in cells 0, 2, 0 of three cells
        // give start_ 0, 2, 2, 3 and order_ 0, 2, 1.
        start_.assign(cols_ * rows_ + 1, 0);
        for (std::size_t i = 0; i < points.size(); ++i) ++start_[Cell(points.x[i], points.y[i]) + 1];
        for (std::size_t c = 1; c < start_.size(); ++c) start_[c] += start_[c - 1];
        order_.resize(points.size());
        std::vector<std::size_t> next(start_.begin(), start_.end() - 1);
        for (std::size_t i = 0; i < points.size(); ++i) order_[next[Cell(points.x[i], points.y[i])]++] = i;
    }

    // Cells are no smaller than the limit, so a point within it cannot lie beyond the next cell. A
    // distance equal to the limit counts.
    bool AnyWithin(double x, double y) const {
        const long cx = Index(x, points_.box.minX, cols_), cy = Index(y, points_.box.minY, rows_);
        for (long j = std::max(cy - 1, 0L); j <= std::min<long>(cy + 1, static_cast<long>(rows_) - 1); ++j)
            for (long i = std::max(cx - 1, 0L); i <= std::min<long>(cx + 1, static_cast<long>(cols_) - 1);
                 ++i) {
                const std::size_t cell = static_cast<std::size_t>(j) * cols_ + static_cast<std::size_t>(i);
                for (std::size_t k = start_[cell]; k < start_[cell + 1]; ++k) {
                    const std::size_t p = order_[k];
                    if (Distance(x, y, points_.x[p], points_.y[p]) <= limit_) return true;
                }
            }
        return false;
    }

private:
    /// Cells of at least the limit's size; at most a few million of them.
    std::size_t CellCount(double extent) const {
        // The added cell takes in the point at the far edge: an extent of 8 with cells of 4 gives
        // 3 cells, the point at 8 having index 2. The cap of 2048 a side bounds start_ at about
        // 4.2 million entries.
        const double cells = std::floor(extent / CellSize()) + 1;
        return static_cast<std::size_t>(std::clamp(cells, 1.0, 2048.0));
    }
    double CellSize() const { return std::max(limit_, 1e-9); }
    long Index(double value, double origin, std::size_t count) const {
        const double cell = std::floor((value - origin) / Span(count == cols_));
        return static_cast<long>(std::clamp(cell, -1.0, static_cast<double>(count)));
    }
    /// The cell size along x or y: the limit, or more when the cell count was capped.
    double Span(bool alongX) const {
        const double extent =
            alongX ? points_.box.maxX - points_.box.minX : points_.box.maxY - points_.box.minY;
        const std::size_t count = alongX ? cols_ : rows_;
        // Uncapped, the extent over the count is below the limit, so the limit wins. An extent of
        // 10000 with a limit of 1 is capped to 2048 cells, each about 4.88 wide.
        return std::max(CellSize(), extent / static_cast<double>(count));
    }
    std::size_t Cell(double x, double y) const {
        // With a capped count the point at the far edge can fall on index 2048, one past the end,
        // and is put into the last cell.
        const auto clampIndex = [](long i, std::size_t count) {
            return static_cast<std::size_t>(std::clamp<long>(i, 0, static_cast<long>(count) - 1));
        };
        return clampIndex(Index(y, points_.box.minY, rows_), rows_) * cols_ +
               clampIndex(Index(x, points_.box.minX, cols_), cols_);
    }

    // Held by reference: the arrays must outlive the index.
    const SPointArrays& points_;
    double limit_;
    std::size_t cols_ = 1, rows_ = 1;
    std::vector<std::size_t> start_;
    std::vector<std::size_t> order_;
};

/// Solves the n x n row-major system in place by LU with partial pivoting; `rhs` becomes the solution.
/// Throws std::runtime_error for a singular system. The factorisation goes by panels of columns, so
/// that the bulk of the work (the update of the rows below a panel) reuses the panel's rows from cache.
void SolveLu(std::vector<double>& a, std::vector<double>& rhs, std::size_t n) {
    constexpr std::size_t kPanel = 64;
    // pivot[k] is the row exchanged with row k, kept so that the right-hand side can take the same
    // swaps. For rows (0, 1) and (1, 0) with rhs (3, 5), pivot[0] is 1 and the solution is (5, 3).
    std::vector<std::size_t> pivot(n);
    for (std::size_t first = 0; first < n; first += kPanel) {
        const std::size_t last = std::min(n, first + kPanel);
        // The panel's columns, with the row swaps over whole rows.
        for (std::size_t k = first; k < last; ++k) {
            std::size_t best = k;
            double largest = std::fabs(a[k * n + k]);
            for (std::size_t i = k + 1; i < n; ++i)
                if (std::fabs(a[i * n + k]) > largest) {
                    largest = std::fabs(a[i * n + k]);
                    best = i;
                }
            // Written as a negation so that a NaN on the diagonal is refused as well.
            if (!(largest > 0)) throw std::runtime_error("The kriging system is singular");
            pivot[k] = best;
            if (best != k) std::swap_ranges(a.begin() + k * n, a.begin() + (k + 1) * n, a.begin() + best * n);
            const double* row = &a[k * n];
            for (std::size_t i = k + 1; i < n; ++i) {
                double* target = &a[i * n];
                const double factor = target[k] / row[k];
                // The multiplier takes the place of the entry it eliminates, so one array holds
                // both factors. The loop below stops at the panel's edge; columns further right
                // are updated after the panel.
                target[k] = factor;
                for (std::size_t j = k + 1; j < last; ++j) target[j] -= factor * row[j];
            }
        }
        // The panel's rows right of it, then every row below takes the panel's update.
        for (std::size_t k = first; k < last; ++k)
            for (std::size_t i = k + 1; i < last; ++i) {
                // With k going up, row k has taken all the panel's earlier updates before it is
                // used on the rows under it.
                const double factor = a[i * n + k];
                const double* row = &a[k * n];
                double* target = &a[i * n];
                for (std::size_t j = last; j < n; ++j) target[j] -= factor * row[j];
            }
        for (std::size_t i = last; i < n; ++i) {
            double* target = &a[i * n];
            for (std::size_t k = first; k < last; ++k) {
                const double factor = target[k];
                if (factor == 0) continue;
                const double* row = &a[k * n];
                for (std::size_t j = last; j < n; ++j) target[j] -= factor * row[j];
            }
        }
    }
    // The rows were swapped whole, multipliers included: the right-hand side takes every swap first.
    for (std::size_t k = 0; k < n; ++k) std::swap(rhs[k], rhs[pivot[k]]);
    // Forward substitution: the lower factor's diagonal is all ones and is not stored, so nothing
    // is divided here.
    for (std::size_t i = 1; i < n; ++i) {
        double sum = rhs[i];
        for (std::size_t j = 0; j < i; ++j) sum -= a[i * n + j] * rhs[j];
        rhs[i] = sum;
    }
    for (std::size_t k = n; k-- > 0;) {
        double sum = rhs[k];
        for (std::size_t j = k + 1; j < n; ++j) sum -= a[k * n + j] * rhs[j];
        rhs[k] = sum / a[k * n + k];
    }
}

/// Ordinary kriging with the exponential variogram (1 - exp(-r / length)) * scale + nugget.
class CKriging {
public:
    CKriging(const SPointArrays& points, double length, double scale, double nugget)
        : points_(points), length_(length), scale_(scale), nugget_(nugget) {
        const std::size_t n = points.size();
        const std::size_t size = n + 1;
        // One row and column more than points: they stay 1 with 0 in the corner, which makes the
        // point weights add up to 0. Memory grows with the square of the count: 5000 points take
        // about 200 MB.
        std::vector<double> a(size * size, 1.0);
        for (std::size_t i = 0; i < n; ++i)
            for (std::size_t j = 0; j < n; ++j)
                a[i * size + j] = Gamma(Distance(points.x[i], points.y[i], points.x[j], points.y[j]));
        a[n * size + n] = 0.0;
        weights_ = points.v;
        weights_.push_back(0.0);
        // The measured values go in as the right-hand side and come out as weights, so one solve
        // serves every node. Two points in the same place give equal rows, and the throw leaves
        // through the constructor.
        SolveLu(a, weights_, size);
    }

    // The last weight is the constant term. At a measured point the sum is that point's own row of
    // the system, so its value comes back up to rounding.
    double Estimate(double x, double y) const {
        const std::size_t n = points_.size();
        double sum = 0;
        for (std::size_t i = 0; i < n; ++i)
            sum += weights_[i] * Gamma(Distance(x, y, points_.x[i], points_.y[i]));
        return sum + weights_[n];
    }

private:
    double Gamma(double r) const { return (1.0 - std::exp(-r / length_)) * scale_ + nugget_; }

    const SPointArrays& points_;
    double length_, scale_, nugget_;
    std::vector<double> weights_;
};

constexpr const char* kVariogramStep = "Producing Variogram...";
constexpr const char* kGridStep = "Generating...";

// An empty callback never cancels; a callback stops the work by returning false.
bool Cancelled(const ProgressCallback& progress, const char* step, std::uint64_t done, std::uint64_t total) {
    return progress && !progress(step, done, total);
}

}  // namespace

// The variogram comes first, as the kriging uses the length, scale and nugget from its fit. On
// false, data may already hold the measurement points and part of the grid.
bool FromPoints(const PointList& points, BridgeDeckReportData& data, double length, double scale, int lags,
                int unit, const ProgressCallback& progress) {
    const Enum<UNIT_TYPE> display(unit);
    const auto toDisplay = [display](double metres) { return Convert(metres, kMetres, display); };
    for (const auto& p : points)
        data.measurementPoints.push_back({toDisplay(p->x), toDisplay(p->y), p->amplitude});

    // The dialog's starting values stand when the variogram has no lag to fit.
    std::map<double, double> variogram;
    double nugget = 0;
    if (!ProduceVariogram(variogram, &lags, points, &scale, &length, &nugget, progress)) return false;
    if (scale < 0) return false;

    // A limit of 0 asks for the default. An average spacing of 0.6 m gives a limit of 2.4 m and a
    // step of 0.15 m; an average of 0 gives a step of 0, which KrigeGrid refuses.
    if (data.interpolationLimit == 0) data.interpolationLimit = data.spacingAvg * 4.0;
    double step = data.spacingAvg * 0.25;
    if (!KrigeGrid(points, &data.gridRows, data.gridPoints, &step, &data.interpolationLimit,
                   &data.gridColumns, length, scale, nugget, toDisplay(1.0), progress))
        return false;
    // Left to the end because the step and the default limit are taken from spacingAvg in metres.
    for (double* value : {&data.depthMin, &data.depthMax, &data.depthAvg, &data.spacingMin, &data.spacingMax,
                          &data.spacingAvg})
        *value = toDisplay(*value);
    return true;
}

bool ProduceVariogram(std::map<double, double>& variogram, int* lags, const PointList& points, double* scale,
                      double* length, double* nugget, const ProgressCallback& progress) {
    if (points.size() < 2 || !lags) return false;
    const SPointArrays p(points);
    // A third of the box's diagonal: a box of 9 by 12 m gives 15 / 3 = 5 m, and 10 lags then lie
    // 0.5 m apart.
    const double largest = std::sqrt((p.box.maxX - p.box.minX) * (p.box.maxX - p.box.minX) +
                                     (p.box.maxY - p.box.minY) * (p.box.maxY - p.box.minY)) /
                           3.0;
    const double lagStep = largest / *lags;

    // Each pair's distance once, in the order the lags walk the pairs.
    const std::size_t n = p.size();
    std::vector<double> distances;
    distances.reserve(n * (n - 1) / 2);
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = i + 1; j < n; ++j) distances.push_back(Distance(p.x[i], p.y[i], p.x[j], p.y[j]));

    for (double h = 0; h <= largest; h += lagStep) {
        if (Cancelled(progress, kVariogramStep, static_cast<std::uint64_t>(h),
                      static_cast<std::uint64_t>(largest)))
            return false;
        // A pair counts when its distance is within one step either way, so the windows overlap:
        // with a step of 0.5, a distance of 0.7 counts at lags 0.5 and 1.0.
        double sum = 0;
        std::size_t count = 0;
        // d moves on with every pair, counted or not, so these loops must keep the order in which
        // distances was filled.
        const double* d = distances.data();
        for (std::size_t i = 0; i < n; ++i)
            for (std::size_t j = i + 1; j < n; ++j, ++d)
                if (h - lagStep <= *d && *d <= h + lagStep) {
                    ++count;
                    const double difference = p.v[i] - p.v[j];
                    sum += difference * difference;
                }
        // Half the mean squared difference: differences of 2 and 4 give (4 + 16) / 4 = 5. A lag
        // without pairs is left out, not entered as 0.
        if (count > 0) variogram[h] = sum / (2.0 * static_cast<double>(count));
        // A zero step (all points in one place) would never reach the largest lag.
        if (!(lagStep > 0)) break;
    }
    CGeoStat::AutoFitModel(variogram, *scale, *length, *nugget, CGeoStat::EXPONENTIAL);
    return true;
}

bool KrigeGrid(const PointList& points, int* rows, std::vector<SReportPoint>& grid, double* step,
               double* limit, int* columns, double length, double scale, double nugget, double toDisplay,
               const ProgressCallback& progress) {
    if (!step || !limit || *step == 0 || *limit == 0) return false;
    bool result = true;
    // A singular system, or too little memory for the matrix, becomes a plain false.
    try {
        const SPointArrays p(points);
        const std::vector<SHullPoint> hull = ConvexHull(p);
        const CKriging kriging(p, length, scale, nugget);
        const CNearIndex near(p, *limit);
        const double d = *step;
        // For the progress only: a box of 10 by 5 with a step of 0.5 gives 200, while the nodes,
        // kept one step inside the box, are 19 * 9 = 171.
        const auto total = static_cast<std::uint64_t>(
            std::trunc(std::fabs(p.box.maxX - p.box.minX) / d * std::fabs(p.box.maxY - p.box.minY) / d));
        *columns = 0;
        *rows = 0;
        std::uint64_t node = 0;
        for (double x = p.box.minX + d; x <= p.box.maxX - d && result; x += d) {
            ++*columns;
            for (double y = p.box.minY + d; y <= p.box.maxY - d; y += d) {
                if (*columns == 1) ++*rows;
                if (Cancelled(progress, kGridStep, ++node, total)) {
                    // The break leaves only the y loop; the cleared result ends the x loop.
                    result = false;
                    break;
                }
                // Either sign counts as inside. Nodes outside the hull or too far from a
                // measurement are skipped, so grid can hold fewer than rows * columns points.
                const int winding = WindingNumber(hull, x, y);
                if ((winding != 1 && winding != -1) || !near.AnyWithin(x, y)) continue;
                const double value = kriging.Estimate(x, y);
                if (!std::isnan(value)) grid.push_back({x * toDisplay, y * toDisplay, value});
            }
            if (result && Cancelled(progress, kGridStep, node, total)) result = false;
        }
    } catch (const std::exception&) {
        result = false;
    }
    return result && !grid.empty();
}

// Reorders the caller's list, largest amplitude first, and overwrites the amplitudes, so a second
// call would convert decibels.
void ConvertToRelativeAttenuation(PointList& points) {
    if (points.empty()) return;
    points.sort([](const auto& a, const auto& b) { return a->amplitude > b->amplitude; });
    std::vector<double> sorted;
    for (const auto& p : points) sorted.push_back(p->amplitude);
    const std::size_t n = sorted.size();
    // A tenth of the points, at least 1: 45 points give k 4 and m 2, so the mean of sorted[2] and
    // sorted[3]; 35 give k 3 and m 1, so sorted[1].
    const std::size_t k = n < 10 ? 1 : n / 10;
    const std::size_t m = k / 2;
    // The reference as the report standard's table gives it: for an even count the mean of the two
    // amplitudes at m and m + 1 (the largest itself not among them).
    const double reference = k % 2 == 0 ? (sorted[m] + sorted[m + 1]) / 2.0 : sorted[m];
    // The reference itself becomes 0 dB, a tenth of it 20 dB, and a stronger amplitude a negative
    // value.
    for (const auto& p : points) p->amplitude = -20.0 * std::log10(p->amplitude / reference);
}

void AddGeographicFrame(const PointList& points, std::pair<int, char> zone,
                        Transform::CTransformMatrix2D& toGlobal, BridgeDeckReportData& data) {
    if (points.empty()) return;
    const SBox box = SPointArrays(points).box;
    const double corners[4][2] = {
        {box.minX, box.minY}, {box.maxX, box.minY}, {box.maxX, box.maxY}, {box.minX, box.maxY}};
    for (std::size_t k = 0; k < 4; ++k) {
        const auto& corner = corners[k];
        double easting = corner[0], northing = corner[1];
        // Works in place: local coordinates go in, easting and northing come out.
        toGlobal.ReverseTransform(easting, northing);
        SLatLong position{};
        CGps(northing, easting, zone.first, zone.second).Get(position, kWgs84);
        data.overlayCorners[k] = {position.latitude, position.longitude};
    }
    double centreX = box.minX + (box.maxX - box.minX) * 0.5, centreY = box.minY + (box.maxY - box.minY) * 0.5;
    toGlobal.ReverseTransform(centreX, centreY);
    data.centreEasting = centreX;
    data.centreNorthing = centreY;
    char text[32];
    std::snprintf(text, sizeof text, "%d%c", zone.first, zone.second);
    data.zone = QString::fromLatin1(text);
}

// Writes seven cells, each followed by a comma, and no line end; WriteCsvRows puts the line end
// before each row, so the header must come first.
void WriteCsvHeader(std::ostream& out, int amplitudeType, int unit,
                    const std::optional<std::pair<int, char>>& zone) {
    const std::string unitName = CMeasure::UnitToString(Enum<UNIT_TYPE>(unit));
    const auto cell = [&out](const std::string& text) {
        out << DB::WrapString(text.c_str(), DB::CSV) << ',';
    };
    cell("X(" + unitName + ")");
    cell("Y(" + unitName + ")");
    cell(amplitudeType == 0 ? "Amplitude(mV)" : "Relative Attenuation(dB)");
    cell("GPS Latitude");
    cell("GPS Longitude");
    std::string zoneText;
    if (zone) {
        char text[32];
        std::snprintf(text, sizeof text, " (%d%c)", zone->first, zone->second);
        zoneText = text;
    }
    cell("UTM Easting" + zoneText);
    cell("UTM Northing" + zoneText);
}

void WriteCsvRows(std::ostream& out, const PointList& points, int unit, bool withGps) {
    const Enum<UNIT_TYPE> display(unit);
    const auto real = [&out](double value, int decimals) {
        out << DB::WrapReal(value, DB::CSV, decimals) << ',';
    };
    for (const auto& p : points) {
        out << '\n';
        real(Convert(p->x, kMetres, display), 3);
        real(Convert(p->y, kMetres, display), 3);
        real(p->amplitude, 3);
        if (withGps) {
            // Seven decimals of a degree are about a centimetre on the ground; three would be
            // about a hundred metres.
            real(p->latitude, 7);
            real(p->longitude, 7);
            real(p->easting, 3);
            real(p->northing, 3);
        } else {
            // One filler for each GPS and UTM column keeps the row as wide as the header.
            for (int i = 0; i < 4; ++i) out << DB::WrapString("N/A", DB::CSV) << ',';
        }
    }
}

}  // namespace Orlo::ProjectManager::BridgeDeck
