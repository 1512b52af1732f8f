#include "platform/fft/real_fft.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

#include "utils/core/orlo_error.h"

namespace {

using Orlo::Fft::CAlignedBuffer;
using Orlo::Fft::CRealFftPlan;

// The packed spectrum by the definition, F(k) = sum x(j) exp(+2 pi i j k / n).
std::vector<double> PackedDft(const std::vector<double>& x) {
    const std::size_t n = x.size();
    std::vector<double> out(n);
    for (std::size_t k = 0; k <= n / 2; ++k) {
        std::complex<double> f = 0;
        for (std::size_t j = 0; j < n; ++j)
            f += x[j] * std::polar(1.0, 2 * std::numbers::pi * double(j * k % n) / double(n));
        if (k == 0) {
            out[0] = f.real();
        } else if (k == n / 2) {
            out[1] = f.real();
        } else {
            out[2 * k] = f.real();
            out[2 * k + 1] = f.imag();
        }
    }
    return out;
}

TEST(RealFft, ForwardMatchesTheDefinitionAndInverseGivesHalfLengthTimesTheInput) {
    for (std::size_t n : {2u, 6u, 8u, 64u, 1000u}) {
        SCOPED_TRACE(n);
        std::vector<double> x(n);
        for (std::size_t j = 0; j < n; ++j) x[j] = std::sin(0.37 * double(j)) + 0.01 * double(j % 7) - 0.2;
        const auto expected = PackedDft(x);
        CRealFftPlan plan(n);
        // Aligned buffers, and plain vectors offset by one double (the slow path).
        CAlignedBuffer data(n), work(plan.WorkSize());
        std::vector<double> plain(n + 1), plainWork(plan.WorkSize());
        for (std::size_t j = 0; j < n; ++j) data[j] = plain[j + 1] = x[j];
        plan.Forward(data.data(), work.data());
        plan.Forward(plain.data() + 1, plainWork.data());
        double largest = 0;
        for (double v : expected) largest = std::max(largest, std::fabs(v));
        for (std::size_t j = 0; j < n; ++j) {
            EXPECT_NEAR(data[j], expected[j], 1e-12 * largest * double(n)) << j;
            EXPECT_EQ(data[j], plain[j + 1]) << j;
        }
        plan.Inverse(data.data(), work.data());
        for (std::size_t j = 0; j < n; ++j)
            EXPECT_NEAR(data[j], x[j] * double(n) / 2, 1e-10 * double(n)) << j;
    }
}

TEST(RealFft, OddOrTooShortLengthsAreRefused) {
    for (std::size_t n : {0u, 1u, 7u}) {
        EXPECT_THROW(CRealFftPlan plan(n), Orlo::CError) << n;
    }
}

}  // namespace
