#pragma once
// Conversion along one grid line between the user's distance, the reference distance of the line's
// linear reference points and the odometer distance at which traces were recorded: two piecewise-linear
// tables, extrapolated linearly at both ends.

#include <memory>
#include <vector>

namespace Orlo {

/// One piecewise-linear table searched forwards (first to second) or backwards (second to first).
class CConverter {
public:
    struct hash {
        double first = 0.0;
        double second = 0.0;
    };

    virtual ~CConverter() = default;
    /// Replaces the table by the pairs (a[i], b[i]); a null array or a negative count leaves it alone.
    void Initialize(const double* a, const double* b, int count);
    /// Throws CError -1 (source "reference_converter") on an empty table: a caller's misuse, as an
    /// invalid argument would be.
    double Forward(double x);
    double Backward(double y);

    int prev = 0;
    int cur = 0;
    std::vector<hash> table;

private:
    double Lookup(double x, bool forward);
};

/// User to reference to odometer distances of one line, and distances to trace indexes.
class CReferenceConverter {
public:
    /// How User2Idx makes the index whole; any other value leaves it as computed.
    enum ERounding { Exact = 0, Floor = 1, Ceiling = 2, Nearest = 3 };

    CReferenceConverter();
    ~CReferenceConverter();
    CReferenceConverter(const CReferenceConverter&) = delete;
    /// Copies both tables.
    CReferenceConverter& operator=(const CReferenceConverter& other);

    void InitializeUser2RefTable(const double* user, const double* ref, int count);
    void InitializeRef2OdoTable(const double* ref, const double* odo, int count);
    double User2Odo(double user);
    double Odo2User(double odo);
    /// The trace index of a user distance for the given odometer start and step, made whole by mode;
    /// the distance is moved onto that index's exact position.
    double User2Idx(double& user, double start, double step, int mode);
    double Idx2User(double index, double start, double step);
    /// The largest ratio of reference to odometer distance over the segments, at least 0; 1 for fewer
    /// than two rows.
    double GetLargestRef2OdoRatio() const;

    const CConverter& UserToRef() const { return *userToRef_; }
    const CConverter& RefToOdo() const { return *refToOdo_; }

private:
    std::unique_ptr<CConverter> userToRef_;
    std::unique_ptr<CConverter> refToOdo_;
};

}  // namespace Orlo
