#pragma once
// The 3x3 affine transform through which every coordinate change of the drawing contexts runs.

#include <boost/numeric/ublas/matrix.hpp>
#include <string>

namespace Orlo::Transform {
class CCoordinateRelationship;
}

namespace Orlo::Gdc {

/// A 2-D affine transform in homogeneous coordinates: a point (x, y) is the column (x, y, 1) and maps to
/// M (x, y, 1). Default-constructed it is the identity. The product A x B (ublas `prod`) applies B first.
class CGdcTransformMatrix : public boost::numeric::ublas::bounded_matrix<double, 3, 3> {
public:
    using Base = boost::numeric::ublas::bounded_matrix<double, 3, 3>;

    CGdcTransformMatrix();
    CGdcTransformMatrix(const CGdcTransformMatrix& other) = default;
    /// Takes the nine elements of any 3x3 ublas expression (a product, for instance).
    template <class E>
    CGdcTransformMatrix(const boost::numeric::ublas::matrix_expression<E>& e) : Base(e) {}
    CGdcTransformMatrix& operator=(const CGdcTransformMatrix& other) = default;
    virtual ~CGdcTransformMatrix();

    double X(const double x, const double y) const {
        const auto& d = data();
        return d[0] * x + d[1] * y + d[2];
    }
    double Y(const double x, const double y) const {
        const auto& d = data();
        return d[3] * x + d[4] * y + d[5];
    }
    void XY(const double x, const double y, double& outX, double& outY) const {
        outX = X(x, y);
        outY = Y(x, y);
    }

    /// Becomes the transform from the relationship's source to its destination coordinates; false, and
    /// nothing changed, when no transform can be set up from it.
    bool Transform(const Orlo::Transform::CCoordinateRelationship& relationship);
    /// The inverse by Gaussian elimination with partial pivoting; false, `out` untouched, when singular.
    bool GetInverseMatrix(CGdcTransformMatrix& out) const;
    /// The title line (when given), the rows tab-separated, then the ublas stream form.
    std::string Dump(const char* title) const;
};

/// a x b: applying the result applies b first, then a.
CGdcTransformMatrix Multiply(const CGdcTransformMatrix& a, const CGdcTransformMatrix& b);

}  // namespace Orlo::Gdc
