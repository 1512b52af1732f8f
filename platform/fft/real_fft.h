#pragma once
// Real FFTs of one even length, planned once and run any number of times from any thread. The spectrum
// is packed the way the trace processes keep it: element 0 holds F(0), element 1 holds F(N/2), and
// elements 2k and 2k + 1 hold the real and imaginary parts of F(k) for 0 < k < N/2, with
// F(k) = sum_j x(j) exp(+2 pi i j k / N). The inverse of such a spectrum gives N/2 times the samples.

#include <cstddef>
#include <memory>

namespace Orlo::Fft {

/// A block of doubles aligned as the transforms like it best. Not copyable; movable.
class CAlignedBuffer {
public:
    CAlignedBuffer() = default;
    /// n doubles, all 0.
    explicit CAlignedBuffer(std::size_t n);
    CAlignedBuffer(CAlignedBuffer&& other) noexcept;
    CAlignedBuffer& operator=(CAlignedBuffer&& other) noexcept;
    CAlignedBuffer(const CAlignedBuffer&) = delete;
    CAlignedBuffer& operator=(const CAlignedBuffer&) = delete;
    ~CAlignedBuffer();

    double* data() { return data_; }
    const double* data() const { return data_; }
    std::size_t size() const { return size_; }
    double& operator[](std::size_t i) { return data_[i]; }
    double operator[](std::size_t i) const { return data_[i]; }

private:
    double* data_ = nullptr;
    std::size_t size_ = 0;
};

/// The plans of one length. Making and destroying plans is serialised inside; running them is not and
/// may happen on many threads at once, each with its own data and work buffers.
class CRealFftPlan {
public:
    /// Plans for n values (n even and at least 2; CError otherwise). The plans are chosen by estimate,
    /// not by measuring, so every plan of the same length computes the same bytes.
    explicit CRealFftPlan(std::size_t n);
    ~CRealFftPlan();
    CRealFftPlan(const CRealFftPlan&) = delete;
    CRealFftPlan& operator=(const CRealFftPlan&) = delete;

    std::size_t Size() const { return n_; }

    /// Doubles a work buffer of Forward and Inverse holds: n + 2.
    std::size_t WorkSize() const { return n_ + 2; }
    /// In place: n samples become their packed spectrum. `work` holds WorkSize() doubles. Aligned
    /// buffers (CAlignedBuffer) take the fast path; any other memory works too.
    void Forward(double* data, double* work) const;
    /// In place: a packed spectrum becomes n/2 times the samples it came from.
    void Inverse(double* data, double* work) const;

private:
    friend class CRealFftBatch;
    struct Plans;
    std::size_t n_;
    std::unique_ptr<Plans> plans_;
};

/// The transforms of CRealFftPlan over a block of rows at once: `count` rows of n doubles, row i at
/// data + i * n, each given exactly the bytes CRealFftPlan gives it, so a line's traces may be cut into
/// blocks anywhere and a block may hold fewer rows. Planned once (a line's traces share it); running
/// it may happen on many threads at once, each with its own rows and work.
class CRealFftBatch {
public:
    /// Plans for blocks of up to `count` rows of n values (n as CRealFftPlan; count at least 1).
    CRealFftBatch(std::size_t n, std::size_t count);
    ~CRealFftBatch();
    CRealFftBatch(const CRealFftBatch&) = delete;
    CRealFftBatch& operator=(const CRealFftBatch&) = delete;

    std::size_t Size() const { return single_.Size(); }
    std::size_t Count() const { return count_; }
    /// Doubles a work buffer of Forward and Inverse holds: Count() x (n + 2).
    std::size_t WorkSize() const { return count_ * single_.WorkSize(); }
    /// In place: the first `rows` rows (at most Count()) become their packed spectra.
    void Forward(double* data, std::size_t rows, double* work) const;
    /// In place: the first `rows` packed spectra become n/2 times the samples they came from.
    void Inverse(double* data, std::size_t rows, double* work) const;

private:
    bool Whole(const double* data, std::size_t rows, const double* work) const;

    CRealFftPlan single_;
    std::size_t count_;
    std::unique_ptr<CRealFftPlan::Plans> plans_;  // null where a block runs row by row
};

}  // namespace Orlo::Fft
