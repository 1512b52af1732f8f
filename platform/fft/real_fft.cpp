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

// Real-to-complex plans: FFTW's half-complex (r2r) kernels are markedly slower. The complex half
// spectrum F'(k) = sum x(j) exp(-2 pi i j k / n), k = 0 .. n/2, lives in the work buffer (n + 2 doubles)
// and is conjugated into the packing on the way out.
CRealFftPlan::CRealFftPlan(std::size_t n) : n_(n), plans_(std::make_unique<Plans>()) {
    if (n < 2 || n % 2 != 0 || n > std::size_t(1) << 30)
        throw CError(-1, "FFT length " + std::to_string(n) + " is not an even number of samples", 5,
                     "real_fft");
    CAlignedBuffer real(n), complex(n + 2);
    const int size = static_cast<int>(n);
    auto* spectrum = reinterpret_cast<fftw_complex*>(complex.data());
    std::lock_guard<std::mutex> lock(PlannerMutex());
    plans_->forward = fftw_plan_dft_r2c_1d(size, real.data(), spectrum, FFTW_ESTIMATE);
    plans_->inverse = fftw_plan_dft_c2r_1d(size, spectrum, real.data(), FFTW_ESTIMATE);
    plans_->alignment = fftw_alignment_of(real.data());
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
        fftw_execute_dft_r2c(plans_->forward, data, reinterpret_cast<fftw_complex*>(work));
    } else {
        CAlignedBuffer in(n), out(n + 2);
        std::memcpy(in.data(), data, n * sizeof(double));
        fftw_execute_dft_r2c(plans_->forward, in.data(), reinterpret_cast<fftw_complex*>(out.data()));
        std::memcpy(work, out.data(), (n + 2) * sizeof(double));
    }
    data[0] = work[0];
    data[1] = work[n];  // the real part of F(n/2)
    for (std::size_t k = 1; k < h; ++k) {
        data[2 * k] = work[2 * k];
        data[2 * k + 1] = -work[2 * k + 1];
    }
}

void CRealFftPlan::Inverse(double* data, double* work) const {
    const std::size_t n = n_, h = n / 2;
    // The complex-to-real inverse gives n times the samples; the packing's inverse gives n/2 times.
    work[0] = 0.5 * data[0];
    work[1] = 0;
    work[n] = 0.5 * data[1];
    work[n + 1] = 0;
    for (std::size_t k = 1; k < h; ++k) {
        work[2 * k] = 0.5 * data[2 * k];
        work[2 * k + 1] = -0.5 * data[2 * k + 1];
    }
    if (fftw_alignment_of(data) == plans_->alignment && fftw_alignment_of(work) == plans_->alignment) {
        fftw_execute_dft_c2r(plans_->inverse, reinterpret_cast<fftw_complex*>(work), data);
    } else {
        CAlignedBuffer in(n + 2), out(n);
        std::memcpy(in.data(), work, (n + 2) * sizeof(double));
        fftw_execute_dft_c2r(plans_->inverse, reinterpret_cast<fftw_complex*>(in.data()), out.data());
        std::memcpy(data, out.data(), n * sizeof(double));
    }
}

}  // namespace Orlo::Fft
