#include "platform/fft/real_fft.h"

#include <fftw3.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <new>
#include <string>

#include "platform/fft/planner_p.h"
#include "utils/core/orlo_error.h"

namespace Orlo::Fft {

std::mutex& PlannerMutex() {
    static std::mutex m;
    return m;
}

namespace {

/// FFTW's calls of one precision: the double library (fftw_) or the single one (fftwf_).
template <class T>
struct Fftw;

template <>
struct Fftw<double> {
    using Plan = fftw_plan;
    using Complex = fftw_complex;
    static constexpr auto Malloc = fftw_malloc;
    static constexpr auto Free = fftw_free;
    static constexpr auto AlignmentOf = fftw_alignment_of;
    static constexpr auto PlanR2c = fftw_plan_dft_r2c_1d;
    static constexpr auto PlanC2r = fftw_plan_dft_c2r_1d;
    static constexpr auto PlanManyR2c = fftw_plan_many_dft_r2c;
    static constexpr auto PlanManyC2r = fftw_plan_many_dft_c2r;
    static constexpr auto ExecuteR2c = fftw_execute_dft_r2c;
    static constexpr auto ExecuteC2r = fftw_execute_dft_c2r;
    static constexpr auto Destroy = fftw_destroy_plan;
};

template <>
struct Fftw<float> {
    using Plan = fftwf_plan;
    using Complex = fftwf_complex;
    static constexpr auto Malloc = fftwf_malloc;
    static constexpr auto Free = fftwf_free;
    static constexpr auto AlignmentOf = fftwf_alignment_of;
    static constexpr auto PlanR2c = fftwf_plan_dft_r2c_1d;
    static constexpr auto PlanC2r = fftwf_plan_dft_c2r_1d;
    static constexpr auto PlanManyR2c = fftwf_plan_many_dft_r2c;
    static constexpr auto PlanManyC2r = fftwf_plan_many_dft_c2r;
    static constexpr auto ExecuteR2c = fftwf_execute_dft_r2c;
    static constexpr auto ExecuteC2r = fftwf_execute_dft_c2r;
    static constexpr auto Destroy = fftwf_destroy_plan;
};

template <class T>
auto* AsComplex(T* p) {
    return reinterpret_cast<typename Fftw<T>::Complex*>(p);
}

template <class T>
int AlignmentOf(const T* p) {
    return Fftw<T>::AlignmentOf(const_cast<T*>(p));
}

template <class T>
T* Allocate(std::size_t n) {
    const std::size_t bytes = std::max<std::size_t>(n, 1) * sizeof(T);
    auto* p = static_cast<T*>(Fftw<T>::Malloc(bytes));
    if (!p) throw std::bad_alloc();
    std::memset(p, 0, bytes);
    return p;
}

/// The complex half spectrum of FFTW (n + 2 values) into the packing, conjugated.
template <class T>
void Pack(const T* work, T* data, std::size_t n) {
    data[0] = work[0];
    data[1] = work[n];  // the real part of F(n/2)
    for (std::size_t k = 1; k < n / 2; ++k) {
        data[2 * k] = work[2 * k];
        data[2 * k + 1] = -work[2 * k + 1];
    }
}

/// The packing into FFTW's complex half spectrum, halved: the complex-to-real inverse gives n times the
/// samples, the packing's inverse n/2 times.
template <class T>
void Unpack(const T* data, T* work, std::size_t n) {
    const T half = T(0.5);
    work[0] = half * data[0];
    work[1] = 0;
    work[n] = half * data[1];
    work[n + 1] = 0;
    for (std::size_t k = 1; k < n / 2; ++k) {
        work[2 * k] = half * data[2 * k];
        work[2 * k + 1] = -half * data[2 * k + 1];
    }
}

}  // namespace

template <class T>
CAlignedBufferOf<T>::CAlignedBufferOf(std::size_t n) : data_(Allocate<T>(n)), size_(n) {}

template <class T>
CAlignedBufferOf<T>::CAlignedBufferOf(CAlignedBufferOf&& other) noexcept
    : data_(other.data_), size_(other.size_) {
    other.data_ = nullptr;
    other.size_ = 0;
}

template <class T>
CAlignedBufferOf<T>& CAlignedBufferOf<T>::operator=(CAlignedBufferOf&& other) noexcept {
    if (this != &other) {
        Fftw<T>::Free(data_);
        data_ = other.data_;
        size_ = other.size_;
        other.data_ = nullptr;
        other.size_ = 0;
    }
    return *this;
}

template <class T>
CAlignedBufferOf<T>::~CAlignedBufferOf() {
    Fftw<T>::Free(data_);
}

template <class T>
struct CRealFftPlanOf<T>::Plans {
    typename Fftw<T>::Plan forward = nullptr;
    typename Fftw<T>::Plan inverse = nullptr;
    int alignment = 0;  // of the arrays the plans were made on

    /// Destroys what was planned (under the planner's lock).
    void Destroy() {
        if (forward) Fftw<T>::Destroy(forward);
        if (inverse) Fftw<T>::Destroy(inverse);
        forward = inverse = nullptr;
    }
};

// Real-to-complex plans: FFTW's half-complex (r2r) kernels are markedly slower. The complex half
// spectrum F'(k) = sum x(j) exp(-2 pi i j k / n), k = 0 .. n/2, lives in the work buffer (n + 2 values)
// and is conjugated into the packing on the way out.
template <class T>
CRealFftPlanOf<T>::CRealFftPlanOf(std::size_t n) : n_(n), plans_(std::make_unique<Plans>()) {
    if (n < 2 || n % 2 != 0 || n > std::size_t(1) << 30)
        throw CError(-1, "FFT length " + std::to_string(n) + " is not an even number of samples", 5,
                     "real_fft");
    CAlignedBufferOf<T> real(n), complex(n + 2);
    const int size = static_cast<int>(n);
    std::lock_guard<std::mutex> lock(PlannerMutex());
    plans_->forward = Fftw<T>::PlanR2c(size, real.data(), AsComplex(complex.data()), FFTW_ESTIMATE);
    plans_->inverse = Fftw<T>::PlanC2r(size, AsComplex(complex.data()), real.data(), FFTW_ESTIMATE);
    plans_->alignment = AlignmentOf(real.data());
    if (!plans_->forward || !plans_->inverse) {
        plans_->Destroy();
        throw CError(-1, "FFT of " + std::to_string(n) + " samples cannot be planned", 5, "real_fft");
    }
}

template <class T>
CRealFftPlanOf<T>::~CRealFftPlanOf() {
    std::lock_guard<std::mutex> lock(PlannerMutex());
    plans_->Destroy();
}

template <class T>
void CRealFftPlanOf<T>::Forward(T* data, T* work) const {
    const std::size_t n = n_;
    if (AlignmentOf(data) == plans_->alignment && AlignmentOf(work) == plans_->alignment) {
        Fftw<T>::ExecuteR2c(plans_->forward, data, AsComplex(work));
    } else {
        CAlignedBufferOf<T> in(n), out(n + 2);
        std::memcpy(in.data(), data, n * sizeof(T));
        Fftw<T>::ExecuteR2c(plans_->forward, in.data(), AsComplex(out.data()));
        std::memcpy(work, out.data(), (n + 2) * sizeof(T));
    }
    Pack(work, data, n);
}

template <class T>
void CRealFftPlanOf<T>::Inverse(T* data, T* work) const {
    const std::size_t n = n_;
    Unpack(data, work, n);
    if (AlignmentOf(data) == plans_->alignment && AlignmentOf(work) == plans_->alignment) {
        Fftw<T>::ExecuteC2r(plans_->inverse, AsComplex(work), data);
    } else {
        CAlignedBufferOf<T> in(n + 2), out(n);
        std::memcpy(in.data(), work, (n + 2) * sizeof(T));
        Fftw<T>::ExecuteC2r(plans_->inverse, AsComplex(in.data()), out.data());
        std::memcpy(data, out.data(), n * sizeof(T));
    }
}

// FFTW runs a batch of contiguous rows as a loop of its one-row plan, which gives every row the bytes the
// single plan gives it. That is what makes blocks interchangeable with rows, so it is checked once here
// on a block of made-up rows; a planner that chose otherwise leaves the batch running row by row.
template <class T>
CRealFftBatchOf<T>::CRealFftBatchOf(std::size_t n, std::size_t count) : single_(n), count_(count) {
    if (count < 1 || count > (std::size_t(1) << 30) / n)
        throw CError(-1, "FFT block of " + std::to_string(count) + " rows cannot be planned", 5, "real_fft");
    if (count == 1) return;
    // Everything the check needs is allocated first: nothing may throw while plans are held.
    CAlignedBufferOf<T> rows(n * count), spectra(WorkSize()), probe(n * count), work(WorkSize());
    const int size = static_cast<int>(n), howmany = static_cast<int>(count);
    const int real = size, complex = size / 2 + 1;
    auto plans = std::make_unique<typename CRealFftPlanOf<T>::Plans>();
    {
        std::lock_guard<std::mutex> lock(PlannerMutex());
        auto* spectrum = AsComplex(spectra.data());
        plans->forward = Fftw<T>::PlanManyR2c(1, &size, howmany, rows.data(), nullptr, 1, real, spectrum,
                                              nullptr, 1, complex, FFTW_ESTIMATE);
        plans->inverse = Fftw<T>::PlanManyC2r(1, &size, howmany, spectrum, nullptr, 1, complex, rows.data(),
                                              nullptr, 1, real, FFTW_ESTIMATE);
        plans->alignment = AlignmentOf(rows.data());
        if (!plans->forward || !plans->inverse) {
            plans->Destroy();
            return;  // row by row
        }
    }
    plans_ = std::move(plans);

    std::uint32_t state = 12345;
    for (std::size_t i = 0; i < n * count; ++i) {
        state = state * 1664525u + 1013904223u;
        rows[i] = probe[i] = T(double(state >> 8) / double(1 << 24) - 0.5);
    }
    bool same = true;
    for (const bool forward : {true, false}) {
        if (forward)
            Forward(rows.data(), count, work.data());
        else
            Inverse(rows.data(), count, work.data());
        for (std::size_t r = 0; r < count; ++r) {
            T* row = probe.data() + r * n;
            if (forward)
                single_.Forward(row, work.data());
            else
                single_.Inverse(row, work.data());
        }
        same = same && std::memcmp(rows.data(), probe.data(), n * count * sizeof(T)) == 0;
    }
    if (!same) {
        std::lock_guard<std::mutex> lock(PlannerMutex());
        plans_->Destroy();
        plans_.reset();
    }
}

template <class T>
CRealFftBatchOf<T>::~CRealFftBatchOf() {
    if (!plans_) return;
    std::lock_guard<std::mutex> lock(PlannerMutex());
    plans_->Destroy();
}

template <class T>
bool CRealFftBatchOf<T>::Whole(const T* in, std::size_t rows, const T* work) const {
    // Only the arrays FFTW reads and writes need the plans' alignment: the output receives the packing.
    return plans_ && rows == count_ && AlignmentOf(in) == plans_->alignment &&
           AlignmentOf(work) == plans_->alignment;
}

template <class T>
void CRealFftBatchOf<T>::Forward(const T* in, T* out, std::size_t rows, T* work) const {
    const std::size_t n = Size(), w = single_.WorkSize();
    if (!Whole(in, rows, work)) {
        for (std::size_t r = 0; r < rows; ++r) {
            if (in != out) std::memcpy(out + r * n, in + r * n, n * sizeof(T));
            single_.Forward(out + r * n, work);
        }
        return;
    }
    // An out-of-place real-to-complex plan leaves its input as it was.
    Fftw<T>::ExecuteR2c(plans_->forward, const_cast<T*>(in), AsComplex(work));
    for (std::size_t r = 0; r < rows; ++r) Pack(work + r * w, out + r * n, n);
}

template <class T>
void CRealFftBatchOf<T>::Inverse(T* data, std::size_t rows, T* work) const {
    const std::size_t n = Size(), w = single_.WorkSize();
    if (!Whole(data, rows, work)) {
        for (std::size_t r = 0; r < rows; ++r) single_.Inverse(data + r * n, work);
        return;
    }
    for (std::size_t r = 0; r < rows; ++r) Unpack(data + r * n, work + r * w, n);
    Fftw<T>::ExecuteC2r(plans_->inverse, AsComplex(work), data);
}

template class CAlignedBufferOf<double>;
template class CAlignedBufferOf<float>;
template class CRealFftPlanOf<double>;
template class CRealFftPlanOf<float>;
template class CRealFftBatchOf<double>;
template class CRealFftBatchOf<float>;

}  // namespace Orlo::Fft
