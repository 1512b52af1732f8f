#pragma once
// A two-dimensional real FFT in FFTW's own layout, in place over an array the caller owns: rows x cols
// real values (cols even), each row padded to Pitch() complex values. The forward transform gives, in
// row r, X(r, k) = sum x(a, b) exp(-2 pi i (a r / rows + b k / cols)) for k = 0 .. cols / 2; the
// inverse is not scaled (it returns rows x cols times the values). The work is cut into single rows
// and fixed blocks of columns, so callers may run the pieces on any number of threads and always get
// the same bytes.

#include <cstddef>
#include <memory>

namespace Orlo::Fft {

/// The smallest length of the form 2^a 3^b 5^c that is not below `atLeast` (1 for 0 and 1): FFTs of
/// such lengths run about as fast as those of the power of two above them.
std::size_t FastLength(std::size_t atLeast);

class CRealFft2D {
public:
    /// Plans for rows x cols values over data, which holds Doubles() doubles and is aligned to at least
    /// 16 bytes (heap or mapped memory); planning does not touch it. CError for sizes it cannot plan.
    CRealFft2D(std::size_t rows, std::size_t cols, double* data);
    ~CRealFft2D();
    CRealFft2D(const CRealFft2D&) = delete;
    CRealFft2D& operator=(const CRealFft2D&) = delete;

    /// Complex values per row: cols / 2 + 1, rounded up to an even count so every row starts on the
    /// same alignment.
    static std::size_t PitchOf(std::size_t cols) { return (cols / 2 + 2) / 2 * 2; }
    /// Doubles the array holds.
    static std::size_t DoublesOf(std::size_t rows, std::size_t cols) { return rows * PitchOf(cols) * 2; }

    std::size_t Rows() const { return rows_; }
    std::size_t Cols() const { return cols_; }
    std::size_t Pitch() const { return PitchOf(cols_); }
    /// The blocks of columns of the complex transform along the rows' axis.
    std::size_t ColumnBlocks() const;

    /// Row r (real values at the row's start) into its half spectrum, in place.
    void ForwardRow(std::size_t r) const;
    /// The complex transform along the first axis of one block of columns, forward or back.
    void ColumnBlock(std::size_t block, bool forward) const;
    /// Row r's half spectrum back into cols real values (times cols), in place.
    void InverseRow(std::size_t r) const;

    /// The whole forward or inverse transform on the calling thread.
    void Forward() const;
    void Inverse() const;

private:
    struct Plans;
    std::size_t rows_;
    std::size_t cols_;
    double* data_;
    std::unique_ptr<Plans> plans_;
};

}  // namespace Orlo::Fft
