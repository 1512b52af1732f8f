#include "platform/fft/real_fft.h"

#include <fftw3.h>

#include <algorithm>
#include <cstdint>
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

/// The complex half spectrum of FFTW (n + 2 doubles) into the packing, conjugated.
void Pack(const double* work, double* data, std::size_t n) {
    data[0] = work[0];
    data[1] = work[n];  // the real part of F(n/2)
    for (std::size_t k = 1; k < n / 2; ++k) {
        data[2 * k] = work[2 * k];
        data[2 * k + 1] = -work[2 * k + 1];
    }
}

/// The packing into FFTW's complex half spectrum, halved: the complex-to-real inverse gives n times the
/// samples, the packing's inverse n/2 times.
void Unpack(const double* data, double* work, std::size_t n) {
    work[0] = 0.5 * data[0];
    work[1] = 0;
    work[n] = 0.5 * data[1];
    work[n + 1] = 0;
    for (std::size_t k = 1; k < n / 2; ++k) {
        work[2 * k] = 0.5 * data[2 * k];
        work[2 * k + 1] = -0.5 * data[2 * k + 1];
    }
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
    const std::size_t n = n_;
    if (fftw_alignment_of(data) == plans_->alignment && fftw_alignment_of(work) == plans_->alignment) {
        fftw_execute_dft_r2c(plans_->forward, data, reinterpret_cast<fftw_complex*>(work));
    } else {
        CAlignedBuffer in(n), out(n + 2);
        std::memcpy(in.data(), data, n * sizeof(double));
        fftw_execute_dft_r2c(plans_->forward, in.data(), reinterpret_cast<fftw_complex*>(out.data()));
        std::memcpy(work, out.data(), (n + 2) * sizeof(double));
    }
    Pack(work, data, n);
}

void CRealFftPlan::Inverse(double* data, double* work) const {
    const std::size_t n = n_;
    Unpack(data, work, n);
    if (fftw_alignment_of(data) == plans_->alignment && fftw_alignment_of(work) == plans_->alignment) {
        fftw_execute_dft_c2r(plans_->inverse, reinterpret_cast<fftw_complex*>(work), data);
    } else {
        CAlignedBuffer in(n + 2), out(n);
        std::memcpy(in.data(), work, (n + 2) * sizeof(double));
        fftw_execute_dft_c2r(plans_->inverse, reinterpret_cast<fftw_complex*>(in.data()), out.data());
        std::memcpy(data, out.data(), n * sizeof(double));
    }
}

// FFTW runs a batch of contiguous rows as a loop of its one-row plan, which gives every row the bytes the
// single plan gives it. That is what makes blocks interchangeable with rows, so it is checked once here
// on a block of made-up rows; a planner that chose otherwise leaves the batch running row by row.
CRealFftBatch::CRealFftBatch(std::size_t n, std::size_t count) : single_(n), count_(count) {
    if (count < 1 || count > (std::size_t(1) << 30) / n)
        throw CError(-1, "FFT block of " + std::to_string(count) + " rows cannot be planned", 5, "real_fft");
    if (count == 1) return;
    // Everything the check needs is allocated first: nothing may throw while plans are held.
    CAlignedBuffer rows(n * count), spectra(WorkSize()), probe(n * count), work(WorkSize());
    const int size = static_cast<int>(n), howmany = static_cast<int>(count);
    const int real = size, complex = size / 2 + 1;
    auto plans = std::make_unique<CRealFftPlan::Plans>();
    {
        std::lock_guard<std::mutex> lock(PlannerMutex());
        auto* spectrum = reinterpret_cast<fftw_complex*>(spectra.data());
        plans->forward = fftw_plan_many_dft_r2c(1, &size, howmany, rows.data(), nullptr, 1, real, spectrum,
                                                nullptr, 1, complex, FFTW_ESTIMATE);
        plans->inverse = fftw_plan_many_dft_c2r(1, &size, howmany, spectrum, nullptr, 1, complex, rows.data(),
                                                nullptr, 1, real, FFTW_ESTIMATE);
        plans->alignment = fftw_alignment_of(rows.data());
        if (!plans->forward || !plans->inverse) {
            if (plans->forward) fftw_destroy_plan(plans->forward);
            if (plans->inverse) fftw_destroy_plan(plans->inverse);
            return;  // row by row
        }
    }
    plans_ = std::move(plans);

    std::uint32_t state = 12345;
    for (std::size_t i = 0; i < n * count; ++i) {
        state = state * 1664525u + 1013904223u;
        rows[i] = probe[i] = double(state >> 8) / double(1 << 24) - 0.5;
    }
    bool same = true;
    for (const bool forward : {true, false}) {
        if (forward)
            Forward(rows.data(), count, work.data());
        else
            Inverse(rows.data(), count, work.data());
        for (std::size_t r = 0; r < count; ++r) {
            double* row = probe.data() + r * n;
            if (forward)
                single_.Forward(row, work.data());
            else
                single_.Inverse(row, work.data());
        }
        same = same && std::memcmp(rows.data(), probe.data(), n * count * sizeof(double)) == 0;
    }
    if (!same) {
        std::lock_guard<std::mutex> lock(PlannerMutex());
        fftw_destroy_plan(plans_->forward);
        fftw_destroy_plan(plans_->inverse);
        plans_.reset();
    }
}

CRealFftBatch::~CRealFftBatch() {
    if (!plans_) return;
    std::lock_guard<std::mutex> lock(PlannerMutex());
    fftw_destroy_plan(plans_->forward);
    fftw_destroy_plan(plans_->inverse);
}

bool CRealFftBatch::Whole(const double* data, std::size_t rows, const double* work) const {
    return plans_ && rows == count_ && fftw_alignment_of(const_cast<double*>(data)) == plans_->alignment &&
           fftw_alignment_of(const_cast<double*>(work)) == plans_->alignment;
}

void CRealFftBatch::Forward(double* data, std::size_t rows, double* work) const {
    const std::size_t n = Size(), w = single_.WorkSize();
    if (!Whole(data, rows, work)) {
        for (std::size_t r = 0; r < rows; ++r) single_.Forward(data + r * n, work);
        return;
    }
    fftw_execute_dft_r2c(plans_->forward, data, reinterpret_cast<fftw_complex*>(work));
    for (std::size_t r = 0; r < rows; ++r) Pack(work + r * w, data + r * n, n);
}

void CRealFftBatch::Inverse(double* data, std::size_t rows, double* work) const {
    const std::size_t n = Size(), w = single_.WorkSize();
    if (!Whole(data, rows, work)) {
        for (std::size_t r = 0; r < rows; ++r) single_.Inverse(data + r * n, work);
        return;
    }
    for (std::size_t r = 0; r < rows; ++r) Unpack(data + r * n, work + r * w, n);
    fftw_execute_dft_c2r(plans_->inverse, reinterpret_cast<fftw_complex*>(work), data);
}

}  // namespace Orlo::Fft
