/*
 * Keeps a 2D transform as a record of translation, rotation and scale together with the forward
 * and inverse 3x3 matrices derived from it. The setters store a record and rebuild both matrices,
 * and the point mappings then read only the matrices. Records can also be solved from one or two
 * point pairs or from a coordinate relationship; the setters solve into a local record first, so a
 * refusal leaves the object as it was. Composition goes through the same two-pair solver. A
 * separate helper interpolates linearly between points.
 */
#include "transform/transform_matrix_2d.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <ostream>

#include "transform/coordinate_relationship.h"

namespace Orlo::Transform {

namespace {

// The scales are 1, not 0: a record of zeros alone would be singular.
constexpr CTransformMatrix2D::STransform kIdentity{0, 0, 0, 1, 1};

NRmatrix<double> Identity3() {
    NRmatrix<double> m(3, 3, 0.0);
    m[0][0] = m[1][1] = m[2][2] = 1.0;
    return m;
}

}  // namespace

// Both matrices must be allocated before the call in the body, which writes through the pointers.
// A null record gives the identity.
CTransformMatrix2D::CTransformMatrix2D(const STransform* t)
    : forward_matrix_(std::make_unique<NRmatrix<double>>(3, 3)),
      inverse_matrix_(std::make_unique<NRmatrix<double>>(3, 3)),
      parameters_(kIdentity) {
    SetTransform(t);
}

CTransformMatrix2D::CTransformMatrix2D(double translation_x, double translation_y, double rotation,
                                       double scale_x, double scale_y)
    : CTransformMatrix2D() {
    SetTransform(translation_x, translation_y, rotation, scale_x, scale_y);
}

// Delegating first gives the copy matrices of its own; the deep copy then fills them.
CTransformMatrix2D::CTransformMatrix2D(const CTransformMatrix2D& other) : CTransformMatrix2D() {
    DeepCopyFrom(other);
}

CTransformMatrix2D& CTransformMatrix2D::operator=(const CTransformMatrix2D& other) {
    if (this != &other) DeepCopyFrom(other);
    return *this;
}

CTransformMatrix2D::~CTransformMatrix2D() = default;

// The matrices are rebuilt from the copied parameters instead of being copied, so they match the
// record by construction.
void CTransformMatrix2D::DeepCopyFrom(const CTransformMatrix2D& other) {
    centroid1_ = other.centroid1_;
    centroid2_ = other.centroid2_;
    data_set1_ = other.data_set1_;
    data_set2_ = other.data_set2_;
    SetTransform(&other.parameters_);
}

void CTransformMatrix2D::SetTransform(const STransform* t) {
    if (t == nullptr) {
        parameters_ = kIdentity;
        *forward_matrix_ = Identity3();
        *inverse_matrix_ = Identity3();
        return;
    }
    parameters_ = *t;
    CalcMatrix();
}

void CTransformMatrix2D::SetTransform(double translation_x, double translation_y, double rotation,
                                      double scale_x, double scale_y) {
    parameters_ = {translation_x, translation_y, rotation, scale_x, scale_y};
    CalcMatrix();
}

// Returns false and keeps the present transform when the pairs do not determine one.
bool CTransformMatrix2D::SetTransform(const Orlo::S2DPoint& primary_source,
                                      const Orlo::S2DPoint& primary_destination,
                                      const Orlo::S2DPoint& secondary_source,
                                      const Orlo::S2DPoint& secondary_destination) {
    STransform solved{};
    if (!SolveTransform(solved, primary_source, primary_destination, secondary_source, secondary_destination))
        return false;
    SetTransform(&solved);
    return true;
}

// Only a two-point relationship can be refused; the one-pair solution exists for any rotation.
bool CTransformMatrix2D::SetTransform(const CCoordinateRelationship& relationship) {
    STransform solved{};
    if (!SolveTransform(solved, relationship)) return false;
    SetTransform(&solved);
    return true;
}

// Has to run after each change of the parameters, or the mappings would go on using the old
// matrices. The inversion leaves its output alone when it fails, hence the explicit overwrite.
void CTransformMatrix2D::CalcMatrix() {
    Matrix(*forward_matrix_, parameters_);
    if (!Detail::InvertMatrix(*inverse_matrix_, *forward_matrix_)) {
        // A singular transform has no inverse. Keeping the previous one would map points back with a
        // transform that no longer holds; NaN makes every reverse mapping visibly unusable instead.
        inverse_matrix_->assign(3, 3, std::numeric_limits<double>::quiet_NaN());
    }
}

// Builds the matrix that translates, then rotates counter-clockwise (x towards y), then scales
// along the destination axes. The translation is therefore in source units and is itself turned
// and scaled. For {2.5, -2.5, pi/2, 2, 2} the last column is 2 * (0 + 2.5) = 5 and 2 * (2.5 + 0) =
// 5, so the origin maps to (5, 5).
void CTransformMatrix2D::Matrix(NRmatrix<double>& m, const STransform& t) {
    const double c = std::cos(t.rotation);
    const double s = std::sin(t.rotation);
    const double tx = t.translation_x;
    const double ty = t.translation_y;
    const double sx = t.scale_x;
    const double sy = t.scale_y;
    m.resize(3, 3);
    // (S * R) * T written out.
    m[0][0] = sx * c;
    m[0][1] = -sx * s;
    m[0][2] = sx * (c * tx - s * ty);
    m[1][0] = sy * s;
    m[1][1] = sy * c;
    m[1][2] = sy * (s * tx + c * ty);
    m[2][0] = 0;
    m[2][1] = 0;
    m[2][2] = 1;
}

// Expanded along the first row. As the bottom row is 0, 0, 1, this comes to scale_x * scale_y:
// zero means no inverse, a negative value a mirrored axis.
double CTransformMatrix2D::GetDeterminant() const {
    const NRmatrix<double>& m = *forward_matrix_;
    return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
           m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
           m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

// The bottom row of both the forward and the inverse matrix is 0, 0, 1, so no division by a third
// coordinate is needed. With a NaN inverse the result is NaN.
double CTransformMatrix2D::TransformX(const NRmatrix<double>& m, const double& x, const double& y) {
    return m[0][0] * x + m[0][1] * y + m[0][2];
}

double CTransformMatrix2D::TransformY(const NRmatrix<double>& m, const double& x, const double& y) {
    return m[1][0] * x + m[1][1] * y + m[1][2];
}

// Both results need the original x and y, so these are saved before x is overwritten.
void CTransformMatrix2D::Transform(double& x, double& y) {
    const double px = x;
    const double py = y;
    x = TransformX(*forward_matrix_, px, py);
    y = TransformY(*forward_matrix_, px, py);
}

void CTransformMatrix2D::ReverseTransform(double& x, double& y) {
    const double px = x;
    const double py = y;
    x = TransformX(*inverse_matrix_, px, py);
    y = TransformY(*inverse_matrix_, px, py);
}

Orlo::S2DPoint CTransformMatrix2D::operator*(const Orlo::S2DPoint& p) const {
    return {TransformX(*forward_matrix_, p.x, p.y), TransformY(*forward_matrix_, p.x, p.y)};
}

Orlo::S2DPoint CTransformMatrix2D::operator/(const Orlo::S2DPoint& p) const {
    return {TransformX(*inverse_matrix_, p.x, p.y), TransformY(*inverse_matrix_, p.x, p.y)};
}

// Applies b first, then this transform, and solves a record from where (0, 0) and (1, 0) end up.
// The scale is then reset to 1, so the result equals the two steps in turn when both have unit
// scale. If the two images coincide, as with zero scales, the solver refuses and the identity
// remains.
CTransformMatrix2D CTransformMatrix2D::operator*(const CTransformMatrix2D& b) const {
    const Orlo::S2DPoint p0 = *this * (b * Orlo::S2DPoint(0, 0));
    const Orlo::S2DPoint p1 = *this * (b * Orlo::S2DPoint(1, 0));
    STransform composed = kIdentity;
    if (SolveTransform(composed, Orlo::S2DPoint(0, 0), p0, Orlo::S2DPoint(1, 0), p1)) {
        composed.scale_x = 1;
        composed.scale_y = 1;
    }
    return CTransformMatrix2D(&composed);
}

// Fills m with the transform that takes a to the origin and b to (1, 0), and returns the distance
// between them. For (5, 5) and (5, 7) that is a shift by (-5, -5), a turn by -pi/2 and a scale of
// 1/2. Points that practically coincide have no direction: the result is 0 and m is left unfilled.
double CTransformMatrix2D::UnitVectorTransform(NRmatrix<double>& m, const Orlo::S2DPoint& a,
                                               const Orlo::S2DPoint& b) {
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    const double len = std::sqrt(dx * dx + dy * dy);
    if (len < DBL_EPSILON) return 0;
    Matrix(m, STransform{-a.x, -a.y, -std::atan2(dy, dx), 1.0 / len, 1.0 / len});
    return len;
}

// Maps each pair onto the same unit vector and joins the two: source to unit vector, then back out
// to the destination. The record is read off the joined matrix. Scale is uniform, since two pairs
// cannot fix more than that.
bool CTransformMatrix2D::SolveTransform(STransform& out, const Orlo::S2DPoint& primary_source,
                                        const Orlo::S2DPoint& primary_destination,
                                        const Orlo::S2DPoint& secondary_source,
                                        const Orlo::S2DPoint& secondary_destination) {
    NRmatrix<double> a, b, b_inverse, c;
    const double len_s = UnitVectorTransform(a, primary_source, secondary_source);
    if (len_s < DBL_EPSILON) return false;
    const double len_d = UnitVectorTransform(b, primary_destination, secondary_destination);
    // This limit is wider than the one for the source, and it also catches the 0 returned when b
    // was not filled.
    if (len_d < 1e-7) return false;
    if (!Detail::InvertMatrix(b_inverse, b)) return false;
    CrossMult(c, b_inverse, a);  // maps the source pair onto the destination pair

    // The first column of c is the scale times (cos, sin), so atan2 gives the angle whatever the
    // scale.
    STransform solved{0, 0, std::atan2(c[1][0], c[0][0]), len_d / len_s, len_d / len_s};
    NRmatrix<double> d, d_inverse, e;
    // With zero translation, d holds just the rotation and scale. As c is d times a translation,
    // removing d from the left leaves that translation in the last column.
    Matrix(d, solved);
    if (!Detail::InvertMatrix(d_inverse, d)) return false;
    CrossMult(e, d_inverse, c);
    solved.translation_x = e[0][2];
    solved.translation_y = e[1][2];
    // Written only once all steps have succeeded, so a refused call leaves the caller's record
    // untouched.
    out = solved;
    return true;
}

// Turns the destination back by the rotation and subtracts the source, because the translation
// comes before the turn. For (1, 1) to (4, 5) with pi/2 this gives (5 - 1, -4 - 1) = (4, -5);
// forward again, (5, -4) turns into (4, 5).
void CTransformMatrix2D::SolveTransform(STransform& out, const Orlo::S2DPoint& source,
                                        const Orlo::S2DPoint& destination, double rotation) {
    const double c = std::cos(rotation);
    const double s = std::sin(rotation);
    out.rotation = rotation;
    out.scale_x = 1;
    out.scale_y = 1;
    out.translation_x = destination.x * c + destination.y * s - source.x;
    out.translation_y = -destination.x * s + destination.y * c - source.y;
}

bool CTransformMatrix2D::SolveTransform(STransform& out, const CCoordinateRelationship& relationship) {
    const SCoordinateRelationship& r = relationship.Get();
    if (relationship.IsTwoPoint()) {
        return SolveTransform(out, r.primary_source, r.primary_destination, r.secondary_source,
                              r.secondary_destination);
    }
    // The orientation angle counts in the opposite sense to the rotation of the record, hence the
    // minus sign.
    SolveTransform(out, r.primary_source, r.primary_destination, -r.destination_orientation_angle);
    return true;
}

// Piecewise linear function through the points. Without points it returns x itself. With three or
// more, they must already be in ascending order unless sort is set, which reorders the caller's
// vector.
double LinearFncOfX(const double& x, std::vector<Orlo::S2DPoint>& points, bool sort) {
    const size_t n = points.size();
    if (n == 0) return x;
    if (n == 1) return (points[0].y * x) / points[0].x;
    auto along = [x](const Orlo::S2DPoint& lo, const Orlo::S2DPoint& hi) {
        // A vertical segment has no slope; returning the first y avoids a division by zero.
        if (lo.x == hi.x) return lo.y;
        return ((hi.y - lo.y) * (x - lo.x)) / (hi.x - lo.x) + lo.y;
    };
    // Two points give the same line in either order, so they are not sorted.
    if (n == 2) return along(points[0], points[1]);
    if (sort) std::sort(points.begin(), points.end());
    // Finds the upper end of the segment around x. For x = 15 among (0, 0), (10, 100), (20, 400)
    // that is the last point, giving 300*5/10 + 100 = 250. Below the first or above the last point
    // the nearest end segment is extended.
    const auto found = std::upper_bound(points.begin(), points.end(), Orlo::S2DPoint(x, 0));
    if (found == points.begin()) return along(points[0], points[1]);
    if (found == points.end()) return along(points[n - 2], points[n - 1]);
    return along(*(found - 1), *found);
}

std::ostream& operator<<(std::ostream& s, const CTransformMatrix2D::STransform& t) {
    return s << "STransform: Translation(" << t.translation_x << "," << t.translation_y << ") Rotation(rad) "
             << t.rotation << " XYScale(" << t.scale_x << "," << t.scale_y << ")" << std::endl;
}

std::ostream& operator<<(std::ostream& s, const Orlo::S2DPoint& p) {
    return s << "(" << p.x << "," << p.y << ")";
}

}  // namespace Orlo::Transform
