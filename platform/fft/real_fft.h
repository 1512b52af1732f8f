#pragma once
// Real FFTs of one even length, planned once and run any number of times from any thread, in double or in
// single precision (the same code for both; float where the data are float and float rounding serves).
// The spectrum is packed the way the trace processes keep it: element 0 holds F(0), element 1 holds
// F(N/2), and elements 2k and 2k + 1 hold the real and imaginary parts of F(k) for 0 < k < N/2, with
// F(k) = sum_j x(j) exp(+2 pi i j k / N). The inverse of such a spectrum gives N/2 times the samples.

#include <cstddef>
#include <memory>

namespace Orlo::Fft {

/// A block of T (double or float) aligned as the transforms like it best. Not copyable; movable.
template <class T>
class CAlignedBufferOf {
public:
    CAlignedBufferOf() = default;
    /// n values, all 0.
    explicit CAlignedBufferOf(std::size_t n);
    CAlignedBufferOf(CAlignedBufferOf&& other) noexcept;
    CAlignedBufferOf& operator=(CAlignedBufferOf&& other) noexcept;
    CAlignedBufferOf(const CAlignedBufferOf&) = delete;
    CAlignedBufferOf& operator=(const CAlignedBufferOf&) = delete;
    ~CAlignedBufferOf();

    T* data() { return data_; }
    const T* data() const { return data_; }
    std::size_t size() const { return size_; }
    T& operator[](std::size_t i) { return data_[i]; }
    T operator[](std::size_t i) const { return data_[i]; }

private:
    T* data_ = nullptr;
    std::size_t size_ = 0;
};

template <class T>
class CRealFftBatchOf;

/// The plans of one length. Making and destroying plans is serialised inside; running them is not and
/// may happen on many threads at once, each with its own data and work buffers.
template <class T>
class CRealFftPlanOf {
public:
    /// Plans for n values (n even and at least 2; CError otherwise). The plans are chosen by estimate,
    /// not by measuring, so every plan of the same length computes the same bytes.
    explicit CRealFftPlanOf(std::size_t n);
    ~CRealFftPlanOf();
    CRealFftPlanOf(const CRealFftPlanOf&) = delete;
    CRealFftPlanOf& operator=(const CRealFftPlanOf&) = delete;

    std::size_t Size() const { return n_; }

    /// Values a work buffer of Forward and Inverse holds: n + 2.
    std::size_t WorkSize() const { return n_ + 2; }
    /// In place: n samples become their packed spectrum. `work` holds WorkSize() values. Aligned
    /// buffers (CAlignedBufferOf) take the fast path; any other memory works too.
    void Forward(T* data, T* work) const;
    /// In place: a packed spectrum becomes n/2 times the samples it came from.
    void Inverse(T* data, T* work) const;

private:
    friend class CRealFftBatchOf<T>;
    struct Plans;
    std::size_t n_;
    std::unique_ptr<Plans> plans_;
};

/// The transforms of CRealFftPlanOf over a block of rows at once: `count` rows of n values, row i at
/// data + i * n, each given exactly the bytes CRealFftPlanOf gives it, so a line's traces may be cut into
/// blocks anywhere and a block may hold fewer rows. Planned once (a line's traces share it); running
/// it may happen on many threads at once, each with its own rows and work.
template <class T>
class CRealFftBatchOf {
public:
    /// Plans for blocks of up to `count` rows of n values (n as CRealFftPlanOf; count at least 1).
    CRealFftBatchOf(std::size_t n, std::size_t count);
    ~CRealFftBatchOf();
    CRealFftBatchOf(const CRealFftBatchOf&) = delete;
    CRealFftBatchOf& operator=(const CRealFftBatchOf&) = delete;

    std::size_t Size() const { return single_.Size(); }
    std::size_t Count() const { return count_; }
    /// Values a work buffer of Forward and Inverse holds: Count() x (n + 2).
    std::size_t WorkSize() const { return count_ * single_.WorkSize(); }
    /// In place: the first `rows` rows (at most Count()) become their packed spectra.
    void Forward(T* data, std::size_t rows, T* work) const { Forward(data, data, rows, work); }
    /// The first `rows` rows of `in` (left as they are) become their packed spectra in the rows of `out`;
    /// `out` may be `in`.
    void Forward(const T* in, T* out, std::size_t rows, T* work) const;
    /// In place: the first `rows` packed spectra become n/2 times the samples they came from.
    void Inverse(T* data, std::size_t rows, T* work) const;

private:
    bool Whole(const T* in, std::size_t rows, const T* work) const;

    CRealFftPlanOf<T> single_;
    std::size_t count_;
    std::unique_ptr<typename CRealFftPlanOf<T>::Plans> plans_;  // null where a block runs row by row
};

extern template class CAlignedBufferOf<double>;
extern template class CAlignedBufferOf<float>;
extern template class CRealFftPlanOf<double>;
extern template class CRealFftPlanOf<float>;
extern template class CRealFftBatchOf<double>;
extern template class CRealFftBatchOf<float>;

using CAlignedBuffer = CAlignedBufferOf<double>;
using CRealFftPlan = CRealFftPlanOf<double>;
using CRealFftBatch = CRealFftBatchOf<double>;
using CAlignedFloatBuffer = CAlignedBufferOf<float>;
using CRealFloatFftPlan = CRealFftPlanOf<float>;
using CRealFloatFftBatch = CRealFftBatchOf<float>;

}  // namespace Orlo::Fft
