// The weighted window and its design.
#include "processing/primitives/filter_fir.h"

#include <cmath>
#include <numbers>

namespace Orlo::Corvel4 {

float CFilterFIR::Add(float x) {
    const std::size_t L = coefficients_.size();
    double y = 0;
    // The output is computed before x is stored, which gives the one-sample delay that RunFilter
    // allows for. Coefficient 0 weighs the newest value held.
    if (held_.size() == L) {
        for (std::size_t k = 0; k < L; ++k) y += coefficients_[k] * held_[k];
    }
    held_.push_front(x);
    if (held_.size() > L) held_.pop_back();
    return static_cast<float>(y);
}

float CFilterFIR::RemoveOldest() {
    const std::size_t L = coefficients_.size(), q = held_.size();
    if (q < 2) return 0;
    double y = 0;
    // Uses the last q coefficients, as if the window had slid past the newest sample: with five
    // coefficients and three values held, these are 2, 3 and 4.
    for (std::size_t k = 0; k < q; ++k) y += coefficients_[L - q + k] * held_[k];
    held_.pop_back();
    return static_cast<float>(y);
}

void CFilterFIR::Reset() {
    held_.clear();
}

void CFilterFIR::Design(unsigned h, EType type) {
    const std::size_t L = 2 * std::size_t(h) + 1;
    coefficients_.assign(L, 0.0);
    // A single coefficient needs its own case, because the cosine angle below would divide by L -
    // 1 = 0.
    if (h == 0) {
        coefficients_[0] = 1;
    } else if (type == TRIANGULAR || type == BLACKMAN_NUTTALL) {
        double sum = 0;
        for (std::size_t i = 0; i < L; ++i) {
            double c;
            if (type == TRIANGULAR) {
                const double d = std::fabs(double(i) - double(h));
                c = (double(h) + 1 - d) / (double(h) + 1);
            } else {
                const double a = 2 * std::numbers::pi * double(i) / double(L - 1);
                c = 0.3635819 - 0.4891775 * std::cos(a) + 0.1365995 * std::cos(2 * a) -
                    0.0106411 * std::cos(3 * a);
            }
            coefficients_[i] = c;
            sum += c;
        }
        // Dividing by the sum lets a constant input pass unchanged. Triangular with h = 2 gives
        // 1/9, 2/9, 3/9, 2/9, 1/9.
        for (double& c : coefficients_) c /= sum;
    } else {
        std::fill(coefficients_.begin(), coefficients_.end(), 1.0 / double(L));
    }
    Reset();
}

void CFilterFIR::Complement() {
    if (coefficients_.empty()) return;
    for (double& c : coefficients_) c = -c;
    // The coefficients now sum to 0, so a constant input gives 0: three of 1/3 become -1/3, 2/3,
    // -1/3.
    coefficients_[HalfWidth()] += 1;
}

}  // namespace Orlo::Corvel4
