#pragma once
// Building and applying the 3 x 3 homogeneous matrices of the plane transforms. A matrix maps the column
// vector (x, y, 1); its third row is never applied.

#include "transform/nrmatrix.h"

namespace Orlo::Transform {

/// out = a * b, resized to a's rows x b's columns. False, `out` untouched, when the inner sizes differ.
bool CrossMult(NRmatrix<double>& out, const NRmatrix<double>& a, const NRmatrix<double>& b);

/// (x_out, y_out) = the first two rows of `m` applied to (x, y, 1).
void PointTransform(double& x_out, double& y_out, const NRmatrix<double>& m, const double& x,
                    const double& y);

/// m becomes the 3 x 3 matrix of x' = kx * x + dx, y' = ky * y + dy.
void SlopeAndShift(NRmatrix<double>& m, const double& kx, const double& dx, const double& ky,
                   const double& dy);

/// m becomes the axis-aligned mapping of the source rectangle onto the destination rectangle. A zero source
/// extent is not guarded against (infinite or NaN factors).
void SrcToDestRect(NRmatrix<double>& m, const double& src_x0, const double& src_y0, const double& src_x1,
                   const double& src_y1, const double& dst_x0, const double& dst_y0, const double& dst_x1,
                   const double& dst_y1);

namespace Detail {
/// Inverts a square matrix by LU decomposition with scaled partial pivoting. False, `inverse` untouched,
/// when the matrix is not square or has a row of zeros (or NaN); nothing is printed.
bool InvertMatrix(NRmatrix<double>& inverse, const NRmatrix<double>& m);
}  // namespace Detail

}  // namespace Orlo::Transform
