/*
 * Sets up, inverts, prints and multiplies the 3x3 matrices that carry points between coordinate
 * systems. Transform and GetInverseMatrix finish everything that can fail before they write to
 * their target. The inverse comes from an LU factorisation of a local copy, followed by two
 * triangular solves for each column of the identity. Neither the inverse nor Multiply assumes a
 * bottom row of (0, 0, 1).
 */
#include "drawing/gdc/gdc_transform_matrix.h"

#include <cmath>
#include <locale>
#include <sstream>
#include <utility>

#include "transform/coordinate_relationship.h"
#include "transform/transform_matrix_2d.h"

namespace Orlo::Gdc {

CGdcTransformMatrix::CGdcTransformMatrix() : Base(3, 3) {
    for (size_t i = 0; i < 3; ++i)
        for (size_t j = 0; j < 3; ++j) (*this)(i, j) = i == j ? 1.0 : 0.0;
}

CGdcTransformMatrix::~CGdcTransformMatrix() = default;

bool CGdcTransformMatrix::Transform(const Orlo::Transform::CCoordinateRelationship& relationship) {
    Orlo::Transform::CTransformMatrix2D t;
    if (!t.SetTransform(relationship)) return false;
    const auto& m = t.GetMatrix();
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) (*this)(i, j) = m[i][j];
    return true;
}

bool CGdcTransformMatrix::GetInverseMatrix(CGdcTransformMatrix& out) const {
    double a[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) a[i][j] = (*this)(i, j);
    int swaps[3];
    // P A = L U, the pivot of each column being the first row of largest magnitude at or below it.
    for (int k = 0; k < 3; ++k) {
        int pivot = k;
        for (int i = k + 1; i < 3; ++i)
            if (std::fabs(a[i][k]) > std::fabs(a[pivot][k])) pivot = i;
        swaps[k] = pivot;
        // Only a column that is exactly zero from row k down counts as singular; there is no
        // tolerance.
        if (a[pivot][k] == 0.0) return false;
        // Whole rows are exchanged, stored multipliers included, which lets the solve apply all
        // exchanges to b before it starts.
        if (pivot != k)
            for (int j = 0; j < 3; ++j) std::swap(a[k][j], a[pivot][j]);
        for (int i = k + 1; i < 3; ++i) {
            a[i][k] /= a[k][k];
            for (int j = k + 1; j < 3; ++j) a[i][j] -= a[i][k] * a[k][j];
        }
    }
    double b[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int k = 0; k < 3; ++k)
        if (swaps[k] != k)
            for (int j = 0; j < 3; ++j) std::swap(b[k][j], b[swaps[k]][j]);
    for (int c = 0; c < 3; ++c) {
        // L has an implied diagonal of ones, so the forward pass needs no division; its
        // multipliers sit below the diagonal of a.
        for (int i = 1; i < 3; ++i)
            for (int k = 0; k < i; ++k) b[i][c] -= a[i][k] * b[k][c];
        for (int i = 2; i >= 0; --i) {
            for (int k = i + 1; k < 3; ++k) b[i][c] -= a[i][k] * b[k][c];
            b[i][c] /= a[i][i];
        }
    }
    // The elements were copied into a at the start, so out may be the matrix being inverted.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) out(i, j) = b[i][j];
    return true;
}

std::string CGdcTransformMatrix::Dump(const char* title) const {
    std::ostringstream s;
    // The classic locale keeps the decimal separator a full stop and adds no digit grouping,
    // whatever the global locale is.
    s.imbue(std::locale::classic());
    if (title) s << title << '\n';
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) s << '\t' << (*this)(i, j);
        s << '\n';
    }
    s << "[3,3](";
    for (int i = 0; i < 3; ++i) {
        s << (i ? ",(" : "(");
        for (int j = 0; j < 3; ++j) s << (j ? "," : "") << (*this)(i, j);
        s << ')';
    }
    s << ")\n";
    return s.str();
}

CGdcTransformMatrix Multiply(const CGdcTransformMatrix& a, const CGdcTransformMatrix& b) {
    CGdcTransformMatrix r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            double sum = 0;
            for (int k = 0; k < 3; ++k) sum += a(i, k) * b(k, j);
            r(i, j) = sum;
        }
    return r;
}

}  // namespace Orlo::Gdc
