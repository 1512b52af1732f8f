#include "platform/fft/real_fft.h"

#include <fftw3.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>
#include <string>

#include "utils/core/orlo_error.h"

namespace Orlo::Fft {

namespace {

// FFTW's planner is not re-entrant; executing a plan is.
std::mutex& PlannerMutex() {
    static std::mutex m;
    return m;
}

double* Allocate(std::size_t n) {
    auto* p = static_cast<double*>(fftw_malloc(std::max<std::size_t>(n, 1) * sizeof(double)));
    if (!p) throw std::bad_alloc();
    std::memset(p, 0, std::max<std::size_t>(n, 1) * sizeof(double));
    return p;
}

}  // namespace

CAlignedBuffer::CAlignedBuffer(std::size_t n) : data_(Allocate(n)), size_(n) {}

CAlignedBuffer::CAlignedBuffer(CAlignedBuffer&& other) noexcept : data_(other.data_), size_(other.size_) {
    other.data_ = nullptr;
    other.size_ = 0;
}

CAlignedBuffer& CAlignedBuffer::operator=(CAlignedBuffer&& other) noexcept {
    if (this != &other) {
        fftw_free(data_);
        data_ = other.data_;
        size_ = other.size_;
        other.data_ = nullptr;
        other.size_ = 0;
    }
    return *this;
}

CAlignedBuffer::~CAlignedBuffer() {
    fftw_free(data_);
}

struct CRealFftPlan::Plans {
    fftw_plan forward = nullptr;
    fftw_plan inverse = nullptr;
    int alignment = 0;  // of the arrays the plans were made on
};

CRealFftPlan::CRealFftPlan(std::size_t n) : n_(n), plans_(std::make_unique<Plans>()) {
    if (n < 2 || n % 2 != 0 || n > std::size_t(1) << 30)
        throw CError(-1, "FFT length " + std::to_string(n) + " is not an even number of samples", 5,
                     "real_fft");
    CAlignedBuffer in(n), out(n);
    const int size = static_cast<int>(n);
    std::lock_guard<std::mutex> lock(PlannerMutex());
    plans_->forward = fftw_plan_r2r_1d(size, in.data(), out.data(), FFTW_R2HC, FFTW_ESTIMATE);
    plans_->inverse = fftw_plan_r2r_1d(size, out.data(), in.data(), FFTW_HC2R, FFTW_ESTIMATE);
    plans_->alignment = fftw_alignment_of(in.data());
    if (!plans_->forward || !plans_->inverse) {
        if (plans_->forward) fftw_destroy_plan(plans_->forward);
        if (plans_->inverse) fftw_destroy_plan(plans_->inverse);
        throw CError(-1, "FFT of " + std::to_string(n) + " samples cannot be planned", 5, "real_fft");
    }
}

CRealFftPlan::~CRealFftPlan() {
    std::lock_guard<std::mutex> lock(PlannerMutex());
    fftw_destroy_plan(plans_->forward);
    fftw_destroy_plan(plans_->inverse);
}

void CRealFftPlan::Forward(double* data, double* work) const {
    const std::size_t n = n_, h = n / 2;
    if (fftw_alignment_of(data) == plans_->alignment && fftw_alignment_of(work) == plans_->alignment) {
        fftw_execute_r2r(plans_->forward, data, work);
    } else {
        CAlignedBuffer in(n), out(n);
        std::memcpy(in.data(), data, n * sizeof(double));
        fftw_execute_r2r(plans_->forward, in.data(), out.data());
        std::memcpy(work, out.data(), n * sizeof(double));
    }
    // Half-complex order r0 r1 .. r(n/2) i(n/2-1) .. i1, for the kernel exp(-...): the imaginary
    // parts change sign for the kernel exp(+...).
    data[0] = work[0];
    data[1] = work[h];
    for (std::size_t k = 1; k < h; ++k) {
        data[2 * k] = work[k];
        data[2 * k + 1] = -work[n - k];
    }
}

void CRealFftPlan::Inverse(double* data, double* work) const {
    const std::size_t n = n_, h = n / 2;
    // The half-complex inverse gives n times the samples; the packing's inverse gives n/2 times.
    work[0] = 0.5 * data[0];
    work[h] = 0.5 * data[1];
    for (std::size_t k = 1; k < h; ++k) {
        work[k] = 0.5 * data[2 * k];
        work[n - k] = -0.5 * data[2 * k + 1];
    }
    if (fftw_alignment_of(data) == plans_->alignment && fftw_alignment_of(work) == plans_->alignment) {
        fftw_execute_r2r(plans_->inverse, work, data);
    } else {
        CAlignedBuffer in(n), out(n);
        std::memcpy(in.data(), work, n * sizeof(double));
        fftw_execute_r2r(plans_->inverse, in.data(), out.data());
        std::memcpy(data, out.data(), n * sizeof(double));
    }
}

}  // namespace Orlo::Fft
