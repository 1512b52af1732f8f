// The rotation that best carries one point set onto another about their centroids: a coarse-to-fine scan
// of angles minimising the sum of squared distances between paired points.

#include <cfloat>
#include <cmath>
#include <limits>

#include "transform/transform_matrix_2d.h"
#include "utils/core/geometry/position.h"

namespace Orlo::Transform {

namespace {

constexpr double kDegToRad = 0.017453292519943295;

/// Mean of X and Y in metres; NaN in both for an empty range.
template <class It>
Orlo::S2DPoint CentroidOf(It first, It last) {
    double sx = 0, sy = 0, n = 0;
    for (; first != last; ++first) {
        sx += (*first)->X(Orlo::UNIT_TYPE::METER);
        sy += (*first)->Y(Orlo::UNIT_TYPE::METER);
        ++n;
    }
    if (n == 0) {
        const double nan = std::numeric_limits<double>::quiet_NaN();
        return {nan, nan};
    }
    return {sx / n, sy / n};
}

/// Sum over the pairs (up to the end of the shorter set) of the squared distance between the first set's
/// centred point rotated by `angle_deg` and the second set's centred point.
template <class It1, class It2>
double Residual(It1 first1, It1 last1, It2 first2, It2 last2, const Orlo::S2DPoint& c1,
                const Orlo::S2DPoint& c2, double angle_deg) {
    const double c = std::cos(angle_deg * kDegToRad);
    const double s = std::sin(angle_deg * kDegToRad);
    double sum = 0;
    for (; first1 != last1 && first2 != last2; ++first1, ++first2) {
        const double x1 = (*first1)->X(Orlo::UNIT_TYPE::METER) - c1.x;
        const double y1 = (*first1)->Y(Orlo::UNIT_TYPE::METER) - c1.y;
        const double dx = c * x1 - s * y1 - ((*first2)->X(Orlo::UNIT_TYPE::METER) - c2.x);
        const double dy = s * x1 + c * y1 - ((*first2)->Y(Orlo::UNIT_TYPE::METER) - c2.y);
        sum += dx * dx + dy * dy;
    }
    return sum;
}

/// Scans [from, to) by `step`, then again around the best angle with a fifth of the step while the step
/// is above 0.04 degrees. The first of equal minima wins.
template <class F>
double Scan(const F& residual, double from, double to, double step) {
    if (!(step > 0)) return from;  // a scan that never advances would not end
    double best = DBL_MAX;
    double best_angle = from;
    for (double a = from; a < to; a += step) {
        const double r = residual(a);
        if (r < best) {
            best = r;
            best_angle = a;
        }
    }
    if (step > 0.04) {
        const double finer = step / 5;
        return Scan(residual, best_angle - 6 * finer, best_angle + 6 * finer, finer);
    }
    return best_angle;
}

template <class It>
void MinMax(It first, It last, Orlo::S2DPoint& min, Orlo::S2DPoint& max) {
    min = {DBL_MAX, DBL_MAX};
    max = {-DBL_MAX, -DBL_MAX};
    for (; first != last; ++first) {
        const double x = (*first)->X(Orlo::UNIT_TYPE::METER);
        const double y = (*first)->Y(Orlo::UNIT_TYPE::METER);
        min.x = std::min(min.x, x);
        min.y = std::min(min.y, y);
        max.x = std::max(max.x, x);
        max.y = std::max(max.y, y);
    }
}

Orlo::S2DPoint CachedOrNaN(const std::shared_ptr<Orlo::S2DPoint>& centroid) {
    if (centroid) return *centroid;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    return {nan, nan};
}

}  // namespace

CTransformMatrix2D::STransform CTransformMatrix2D::RigidFit(const Orlo::S2DPoint& centroid1,
                                                            const Orlo::S2DPoint& centroid2, double angle) {
    // `angle` is a relationship's orientation angle, the negated fitted rotation; the transform that
    // carries the first set onto the second rotates by the fitted rotation itself, as a relationship's
    // transform does. Rotating by `angle` would turn the first set the wrong way about its centroid.
    STransform out{};
    SolveTransform(out, centroid1, centroid2, -angle);
    return out;
}

// ---- over two ranges -----------------------------------------------------------------------------------

Orlo::S2DPoint CTransformMatrix2D::Centroid(Orlo::PositionIterator first, Orlo::PositionIterator last) {
    return CentroidOf(first, last);
}

double CTransformMatrix2D::RotationDiff(Orlo::PositionIterator first1, Orlo::PositionIterator last1,
                                        Orlo::PositionIterator first2, Orlo::PositionIterator last2,
                                        const double& angle_deg) {
    return Residual(first1, last1, first2, last2, Centroid(first1, last1), Centroid(first2, last2),
                    angle_deg);
}

double CTransformMatrix2D::BestFitRotation(Orlo::PositionIterator first1, Orlo::PositionIterator last1,
                                           Orlo::PositionIterator first2, Orlo::PositionIterator last2,
                                           double from_deg, double to_deg, double step_deg) {
    const auto residual = [&](double a) { return RotationDiff(first1, last1, first2, last2, a); };
    return Scan(residual, from_deg, to_deg, step_deg);
}

void CTransformMatrix2D::Get2DRelationship(Orlo::S2DPoint& centroid1, Orlo::S2DPoint& centroid2,
                                           double& angle, Orlo::PositionIterator first1,
                                           Orlo::PositionIterator last1, Orlo::PositionIterator first2,
                                           Orlo::PositionIterator last2) {
    const double best = BestFitRotation(first1, last1, first2, last2, 0, 360, 5);
    angle = -best * kDegToRad;  // the convention of a relationship's destination orientation angle
    centroid1 = Centroid(first1, last1);
    centroid2 = Centroid(first2, last2);
}

CTransformMatrix2D::STransform CTransformMatrix2D::Get2DRelationship(Orlo::PositionIterator first1,
                                                                     Orlo::PositionIterator last1,
                                                                     Orlo::PositionIterator first2,
                                                                     Orlo::PositionIterator last2) {
    Orlo::S2DPoint c1, c2;
    double angle = 0;
    Get2DRelationship(c1, c2, angle, first1, last1, first2, last2);
    return RigidFit(c1, c2, angle);
}

// ---- over the object's own sets ------------------------------------------------------------------------

void CTransformMatrix2D::AddToDataSet1(Orlo::PositionIterator first, Orlo::PositionIterator last) {
    data_set1_.insert(data_set1_.end(), first, last);
    centroid1_ = std::make_shared<Orlo::S2DPoint>(CentroidOf(data_set1_.begin(), data_set1_.end()));
}

void CTransformMatrix2D::AddToDataSet2(Orlo::PositionIterator first, Orlo::PositionIterator last) {
    data_set2_.insert(data_set2_.end(), first, last);
    centroid2_ = std::make_shared<Orlo::S2DPoint>(CentroidOf(data_set2_.begin(), data_set2_.end()));
}

uint64_t CTransformMatrix2D::DataSet1Size() const {
    return data_set1_.size();
}
uint64_t CTransformMatrix2D::DataSet2Size() const {
    return data_set2_.size();
}
uint64_t CTransformMatrix2D::DataSetSize() const {
    return std::min(data_set1_.size(), data_set2_.size());
}

Orlo::S2DPoint CTransformMatrix2D::CentroidOfDataSet1() {
    return CachedOrNaN(centroid1_);
}
Orlo::S2DPoint CTransformMatrix2D::CentroidOfDataSet2() {
    return CachedOrNaN(centroid2_);
}

void CTransformMatrix2D::MinMaxOfDataSet1(Orlo::S2DPoint& min, Orlo::S2DPoint& max) {
    MinMax(data_set1_.begin(), data_set1_.end(), min, max);
}

void CTransformMatrix2D::MinMaxOfDataSet2(Orlo::S2DPoint& min, Orlo::S2DPoint& max) {
    MinMax(data_set2_.begin(), data_set2_.end(), min, max);
}

double CTransformMatrix2D::RotationDiff(const double& angle_deg) {
    return Residual(data_set1_.begin(), data_set1_.end(), data_set2_.begin(), data_set2_.end(),
                    CachedOrNaN(centroid1_), CachedOrNaN(centroid2_), angle_deg);
}

double CTransformMatrix2D::BestFitRotation(double from_deg, double to_deg, double step_deg) {
    return Scan([this](double a) { return RotationDiff(a); }, from_deg, to_deg, step_deg);
}

void CTransformMatrix2D::Get2DRelationship(Orlo::S2DPoint& centroid1_out, Orlo::S2DPoint& centroid2_out,
                                           double& angle) {
    angle = -BestFitRotation(0, 360, 5) * kDegToRad;
    centroid1_out = CachedOrNaN(centroid1_);
    centroid2_out = CachedOrNaN(centroid2_);
}

CTransformMatrix2D::STransform CTransformMatrix2D::Get2DRelationship() {
    Orlo::S2DPoint c1, c2;
    double angle = 0;
    Get2DRelationship(c1, c2, angle);
    return RigidFit(c1, c2, angle);
}

}  // namespace Orlo::Transform
