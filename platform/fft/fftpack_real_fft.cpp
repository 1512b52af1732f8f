#include "platform/fft/fftpack_real_fft.h"

#include <fftw3.h>

#include <mutex>
#include <string>
#include <vector>

#include "platform/fft/planner_p.h"
#include "utils/core/orlo_error.h"

namespace Orlo::Fft {

struct CFftpackRealFft::Plans {
    fftwf_plan forward = nullptr;
    fftwf_plan backward = nullptr;
};

// Out-of-place half-complex plans: FFTW's half-complex order (F(0), re F(1) ... re F(n/2), im F(n/2 - 1)
// ... im F(1)) is turned into FFTPACK's interleaved one on the way in or out of the scratch buffer.
// Planned unaligned, so that the callers' arrays need no particular alignment.
CFftpackRealFft::CFftpackRealFft(std::size_t n) : n_(n), plans_(std::make_unique<Plans>()) {
    if (n < 2 || n % 2 != 0 || n > std::size_t(1) << 30)
        throw CError(-1, "FFT length " + std::to_string(n) + " is not an even number of samples", 5,
                     "fftpack_real_fft");
    std::vector<float> a(n), b(n);
    const int size = static_cast<int>(n);
    const unsigned flags = FFTW_ESTIMATE | FFTW_UNALIGNED;
    std::lock_guard<std::mutex> lock(PlannerMutex());
    plans_->forward = fftwf_plan_r2r_1d(size, a.data(), b.data(), FFTW_R2HC, flags);
    plans_->backward = fftwf_plan_r2r_1d(size, b.data(), a.data(), FFTW_HC2R, flags);
    if (!plans_->forward || !plans_->backward) {
        if (plans_->forward) fftwf_destroy_plan(plans_->forward);
        if (plans_->backward) fftwf_destroy_plan(plans_->backward);
        throw CError(-1, "FFT of " + std::to_string(n) + " samples cannot be planned", 5, "fftpack_real_fft");
    }
}

CFftpackRealFft::~CFftpackRealFft() {
    std::lock_guard<std::mutex> lock(PlannerMutex());
    fftwf_destroy_plan(plans_->forward);
    fftwf_destroy_plan(plans_->backward);
}

void CFftpackRealFft::Forward(float* data, float* scratch) const {
    fftwf_execute_r2r(plans_->forward, data, scratch);
    const std::size_t half = n_ / 2;
    data[0] = scratch[0];
    for (std::size_t k = 1; k < half; ++k) {
        data[2 * k - 1] = scratch[k];
        data[2 * k] = scratch[n_ - k];
    }
    data[n_ - 1] = scratch[half];
}

void CFftpackRealFft::Backward(float* data, float* scratch) const {
    const std::size_t half = n_ / 2;
    scratch[0] = data[0];
    for (std::size_t k = 1; k < half; ++k) {
        scratch[k] = data[2 * k - 1];
        scratch[n_ - k] = data[2 * k];
    }
    scratch[half] = data[n_ - 1];
    fftwf_execute_r2r(plans_->backward, scratch, data);
}

}  // namespace Orlo::Fft
