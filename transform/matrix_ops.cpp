/*
 * Builds, combines, applies and inverts the small matrices behind the plane transforms. Scale
 * factors and offsets are worked out first, written into a 3 x 3 matrix, and that matrix is then
 * multiplied with others or applied to points. Results go into matrices passed in by the caller,
 * and a matrix that already has the right size keeps its storage. The two functions that can
 * refuse their input report it before they write any result.
 */
#include "transform/matrix_ops_p.h"

#include <cmath>
#include <utility>
#include <vector>

namespace Orlo::Transform {

bool CrossMult(NRmatrix<double>& out, const NRmatrix<double>& a, const NRmatrix<double>& b) {
    // With column vectors the product applies b first and a second, so swapping the operands
    // changes the transform.
    if (a.ncols() != b.nrows()) return false;
    // `out` may be one of the operands: compute into a fresh matrix first.
    NRmatrix<double> product(a.nrows(), b.ncols(), 0.0);
    for (int32_t i = 0; i < a.nrows(); ++i) {
        for (int32_t j = 0; j < b.ncols(); ++j) {
            double sum = 0;
            for (int32_t k = 0; k < a.ncols(); ++k) sum += a[i][k] * b[k][j];
            product[i][j] = sum;
        }
    }
    out = product;
    return true;
}

void PointTransform(double& x_out, double& y_out, const NRmatrix<double>& m, const double& x,
                    const double& y) {
    // Both results from the inputs as given: x_out may alias x.
    const double px = x;
    // y needs its own copy too: x_out is written first and may refer to y.
    const double py = y;
    x_out = m[0][0] * px + m[0][1] * py + m[0][2];
    y_out = m[1][0] * px + m[1][1] * py + m[1][2];
}

void SlopeAndShift(NRmatrix<double>& m, const double& kx, const double& dx, const double& ky,
                   const double& dy) {
    // Clears m before the factors are read through their references, so they must not be elements
    // of m.
    m.assign(3, 3, 0.0);
    m[0][0] = kx;
    m[0][2] = dx;
    m[1][1] = ky;
    m[1][2] = dy;
    m[2][2] = 1.0;
}

void SrcToDestRect(NRmatrix<double>& m, const double& src_x0, const double& src_y0, const double& src_x1,
                   const double& src_y1, const double& dst_x0, const double& dst_y0, const double& dst_x1,
                   const double& dst_y1) {
    const double kx = (dst_x1 - dst_x0) / (src_x1 - src_x0);
    const double ky = (dst_y1 - dst_y0) / (src_y1 - src_y0);
    // The offset makes the first source corner land on the first destination corner. Source 10..20
    // onto 100..120 gives kx = 2 and dx = 100 - 10 * 2 = 80, so 15 maps to 110.
    SlopeAndShift(m, kx, dst_x0 - src_x0 * kx, ky, dst_y0 - src_y0 * ky);
}

namespace Detail {

bool InvertMatrix(NRmatrix<double>& inverse, const NRmatrix<double>& m) {
    const int32_t n = m.nrows();
    if (n == 0 || m.ncols() != n) return false;
    NRmatrix<double> lu(m);

    // Implicit scaling: each row is judged relative to its largest element.
    std::vector<double> row_scale(n);
    for (int32_t i = 0; i < n; ++i) {
        double largest = 0;
        // A comparison with NaN is false, so std::max keeps the old value and a row of nothing but
        // NaN ends at 0.
        for (int32_t j = 0; j < n; ++j) largest = std::max(largest, std::fabs(lu[i][j]));
        if (!(largest > 0)) return false;  // a row of zeros or of NaN
        row_scale[i] = 1.0 / largest;
    }

    std::vector<int32_t> swapped_with(n);
    for (int32_t k = 0; k < n; ++k) {
        int32_t pivot = k;
        double best = 0;
        for (int32_t i = k; i < n; ++i) {
            const double candidate = row_scale[i] * std::fabs(lu[i][k]);
            if (candidate > best) {  // strictly greater: the first of equal candidates wins
                best = candidate;
                pivot = i;
            }
        }
        if (pivot != k) {
            // Whole rows are exchanged, including the factors already stored left of column k, so
            // that the recorded swaps can later be applied to a right-hand side in one go.
            for (int32_t j = 0; j < n; ++j) std::swap(lu[k][j], lu[pivot][j]);
            std::swap(row_scale[k], row_scale[pivot]);
        }
        swapped_with[k] = pivot;
        // A singular matrix therefore still returns true, with huge elements: {{1, 2}, {2, 4}}
        // leaves 0 as its second pivot, and the first element of the inverse becomes about 4e40.
        if (lu[k][k] == 0.0) lu[k][k] = 1e-40;  // keep going on an exactly singular column
        for (int32_t i = k + 1; i < n; ++i) {
            // The factor takes the place of the element it eliminates: lu ends with the upper
            // triangle on and above the diagonal and the factors below it.
            const double factor = lu[i][k] /= lu[k][k];
            for (int32_t j = k + 1; j < n; ++j) lu[i][j] -= factor * lu[k][j];
        }
    }

    NRmatrix<double> result(n, n, 0.0);
    std::vector<double> column(n);
    for (int32_t c = 0; c < n; ++c) {
        std::fill(column.begin(), column.end(), 0.0);
        column[c] = 1.0;
        // Replays the row swaps in the order they were made; another order would give a different
        // permutation.
        for (int32_t k = 0; k < n; ++k) std::swap(column[k], column[swapped_with[k]]);
        // Forward substitution needs no division, since the lower triangle has an implied diagonal
        // of ones.
        for (int32_t i = 1; i < n; ++i) {
            for (int32_t j = 0; j < i; ++j) column[i] -= lu[i][j] * column[j];
        }
        for (int32_t i = n - 1; i >= 0; --i) {
            for (int32_t j = i + 1; j < n; ++j) column[i] -= lu[i][j] * column[j];
            column[i] /= lu[i][i];
        }
        for (int32_t i = 0; i < n; ++i) result[i][c] = column[i];
    }
    inverse = result;  // keeps the caller's storage when the size matches
    return true;
}

}  // namespace Detail

}  // namespace Orlo::Transform
