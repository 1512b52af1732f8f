#pragma once
// Plane similarity transforms: a translation, a rotation and a scale per axis, kept as five parameters
// and as the forward and inverse 3 x 3 homogeneous matrices, solved from point pairs and composed.

#include <cstdint>
#include <iosfwd>
#include <list>
#include <memory>
#include <vector>

#include "transform/matrix_ops_p.h"
#include "transform/nrmatrix.h"
#include "utils/core/geometry/geometry.h"
#include "utils/gps/interpolation.h"

namespace Orlo {
class IPosition;
}

namespace Orlo::Transform {

class CCoordinateRelationship;

/// A 2-D similarity transform: a source point is translated, then rotated counter-clockwise about the
/// origin, then scaled per axis. Both matrices are recomputed on every change of the parameters.
class CTransformMatrix2D {
public:
    /// The five parameters; the identity is {0, 0, 0, 1, 1}.
    struct STransform {
        double translation_x;  ///< added to a source x before rotation and scaling
        double translation_y;  ///< added to a source y before rotation and scaling
        double rotation;       ///< radians, counter-clockwise
        double scale_x;        ///< applied to x last
        double scale_y;        ///< applied to y last
    };

    /// A null record gives the identity.
    explicit CTransformMatrix2D(const STransform* t = nullptr);
    CTransformMatrix2D(double translation_x, double translation_y, double rotation, double scale_x,
                       double scale_y);
    CTransformMatrix2D(const CTransformMatrix2D& other);
    CTransformMatrix2D& operator=(const CTransformMatrix2D& other);
    virtual ~CTransformMatrix2D();

    /// A null record resets to the identity.
    void SetTransform(const STransform* t);
    void SetTransform(double translation_x, double translation_y, double rotation, double scale_x,
                      double scale_y);
    /// Adopts the exact similarity through both pairs; false, nothing changed, when it cannot be solved.
    bool SetTransform(const Orlo::S2DPoint& primary_source, const Orlo::S2DPoint& primary_destination,
                      const Orlo::S2DPoint& secondary_source, const Orlo::S2DPoint& secondary_destination);
    /// Adopts the transform of a relationship; false only when a two-point relationship cannot be solved.
    bool SetTransform(const CCoordinateRelationship& relationship);

    const STransform* GetTransform() const { return &parameters_; }
    const NRmatrix<double>& GetMatrix() const { return *forward_matrix_; }
    void GetMatrix(NRmatrix<double>& out) const { out = *forward_matrix_; }
    /// The inverse matrix. A transform whose forward matrix is singular has no inverse: every element is
    /// NaN, so reverse mappings give NaN rather than the image under an earlier transform.
    const NRmatrix<double>& GetInvMatrix() const { return *inverse_matrix_; }
    void GetInvMatrix(NRmatrix<double>& out) const { out = *inverse_matrix_; }
    /// Determinant of the forward matrix (scale_x * scale_y for the matrices built here).
    double GetDeterminant() const;

    /// Maps a point in place with the forward matrix.
    void Transform(double& x, double& y);
    /// Maps a point in place with the inverse matrix.
    void ReverseTransform(double& x, double& y);
    Orlo::S2DPoint operator*(const Orlo::S2DPoint& p) const;
    Orlo::S2DPoint operator/(const Orlo::S2DPoint& p) const;
    /// Composition: maps as b, then a, but with the scale set to 1 (the images of (0, 0) and (1, 0) fix the
    /// translation and rotation). A zero scale in either operand gives the identity.
    CTransformMatrix2D operator*(const CTransformMatrix2D& b) const;

    /// The exact similarity through two pairs, one scale for both axes. False, `out` unwritten, when the
    /// source points are closer than DBL_EPSILON or the destination points closer than 1e-7.
    static bool SolveTransform(STransform& out, const Orlo::S2DPoint& primary_source,
                               const Orlo::S2DPoint& primary_destination,
                               const Orlo::S2DPoint& secondary_source,
                               const Orlo::S2DPoint& secondary_destination);
    /// The rigid transform rotating by `rotation` that maps `source` onto `destination`.
    static void SolveTransform(STransform& out, const Orlo::S2DPoint& source,
                               const Orlo::S2DPoint& destination, double rotation);
    /// Two-pair form for a two-point relationship, else the one-pair form with the negated orientation.
    static bool SolveTransform(STransform& out, const CCoordinateRelationship& relationship);

    // Best-fit rotation between two point sets. Positions are read in metres; the n-th position of the
    // first set pairs with the n-th of the second, up to the end of the shorter set, while each centroid is
    // taken over its whole set. Angles of the scans are degrees.

    /// Mean of X and of Y over the range; NaN for an empty range.
    static Orlo::S2DPoint Centroid(Orlo::PositionIterator first, Orlo::PositionIterator last);
    /// The angle in [from, to) by `step` (refined by fifths down to 0.04 degrees) that best rotates the
    /// first set onto the second about their centroids.
    static double BestFitRotation(Orlo::PositionIterator first1, Orlo::PositionIterator last1,
                                  Orlo::PositionIterator first2, Orlo::PositionIterator last2,
                                  double from_deg, double to_deg, double step_deg);
    /// Both centroids and the negated best rotation in radians (a relationship's orientation angle).
    static void Get2DRelationship(Orlo::S2DPoint& centroid1, Orlo::S2DPoint& centroid2, double& angle,
                                  Orlo::PositionIterator first1, Orlo::PositionIterator last1,
                                  Orlo::PositionIterator first2, Orlo::PositionIterator last2);
    /// The rigid transform that rotates the first set onto the second (by the best-fit rotation, the negated
    /// orientation angle) and maps centroid onto centroid.
    static STransform Get2DRelationship(Orlo::PositionIterator first1, Orlo::PositionIterator last1,
                                        Orlo::PositionIterator first2, Orlo::PositionIterator last2);

    /// Appends the range to the first set and recomputes its cached centroid.
    void AddToDataSet1(Orlo::PositionIterator first, Orlo::PositionIterator last);
    void AddToDataSet2(Orlo::PositionIterator first, Orlo::PositionIterator last);
    uint64_t DataSet1Size() const;
    uint64_t DataSet2Size() const;
    /// The number of pairs: the smaller of the two sizes.
    uint64_t DataSetSize() const;
    /// The cached centroid; NaN before any position was added.
    Orlo::S2DPoint CentroidOfDataSet1();
    Orlo::S2DPoint CentroidOfDataSet2();
    /// Per-axis extremes; an empty set gives min (DBL_MAX, DBL_MAX) and max (-DBL_MAX, -DBL_MAX).
    void MinMaxOfDataSet1(Orlo::S2DPoint& min, Orlo::S2DPoint& max);
    void MinMaxOfDataSet2(Orlo::S2DPoint& min, Orlo::S2DPoint& max);
    /// As the static forms, on the object's sets with their cached centroids.
    void Get2DRelationship(Orlo::S2DPoint& centroid1, Orlo::S2DPoint& centroid2, double& angle);
    STransform Get2DRelationship();

private:
    static double RotationDiff(Orlo::PositionIterator first1, Orlo::PositionIterator last1,
                               Orlo::PositionIterator first2, Orlo::PositionIterator last2,
                               const double& angle_deg);
    double RotationDiff(const double& angle_deg);
    double BestFitRotation(double from_deg, double to_deg, double step_deg);
    /// The rigid transform carrying centroid 1 onto centroid 2, rotating by the fit of orientation `angle`.
    static STransform RigidFit(const Orlo::S2DPoint& centroid1, const Orlo::S2DPoint& centroid2,
                               double angle);

    void DeepCopyFrom(const CTransformMatrix2D& other);
    void CalcMatrix();
    static void Matrix(NRmatrix<double>& m, const STransform& t);
    static double UnitVectorTransform(NRmatrix<double>& m, const Orlo::S2DPoint& a, const Orlo::S2DPoint& b);
    static double TransformX(const NRmatrix<double>& m, const double& x, const double& y);
    static double TransformY(const NRmatrix<double>& m, const double& x, const double& y);

    std::unique_ptr<NRmatrix<double>> forward_matrix_;
    std::unique_ptr<NRmatrix<double>> inverse_matrix_;
    STransform parameters_;
    std::list<std::shared_ptr<Orlo::IPosition>> data_set1_;
    std::list<std::shared_ptr<Orlo::IPosition>> data_set2_;
    std::shared_ptr<Orlo::S2DPoint> centroid1_;
    std::shared_ptr<Orlo::S2DPoint> centroid2_;
};

/// y at x on the polyline through `points` (ordered by x, then y), extrapolating beyond its ends. With
/// `sort` the caller's vector is sorted first. No points: x; one point: the line through the origin.
double LinearFncOfX(const double& x, std::vector<Orlo::S2DPoint>& points, bool sort);

/// "STransform: Translation(tx,ty) Rotation(rad) r XYScale(sx,sy)" and an end of line.
std::ostream& operator<<(std::ostream& s, const CTransformMatrix2D::STransform& t);
/// "(x,y)" without an end of line.
std::ostream& operator<<(std::ostream& s, const Orlo::S2DPoint& p);

}  // namespace Orlo::Transform
