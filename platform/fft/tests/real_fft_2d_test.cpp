// The two-dimensional real FFT: its spectrum against a direct sum, and the unscaled round trip.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

#include "platform/fft/real_fft_2d.h"
#include "utils/core/orlo_error.h"

namespace {

TEST(RealFft2D, SpectrumIsFftwsSignAndTheInverseIsUnscaled) {
    // 40 columns give 21 complex columns: one block of 16 and a narrower last one.
    constexpr std::size_t kRows = 6, kCols = 40;
    // 40 columns need 21 complex values, padded to 22, so rows start 44 doubles apart in data but
    // 40 apart in x.
    const std::size_t pitch = Orlo::Fft::CRealFft2D::PitchOf(kCols);
    std::vector<double> data(Orlo::Fft::CRealFft2D::DoublesOf(kRows, kCols), 0.0);
    std::vector<double> x(kRows * kCols);
    // x keeps the samples apart, since the transform overwrites data and both the direct sum and
    // the round trip need them.
    for (std::size_t r = 0; r < kRows; ++r)
        for (std::size_t c = 0; c < kCols; ++c)
            x[r * kCols + c] = std::sin(0.3 * double(r * 7 + c * c)) * 100;
    for (std::size_t r = 0; r < kRows; ++r)
        for (std::size_t c = 0; c < kCols; ++c) data[r * pitch * 2 + c] = x[r * kCols + c];
    const Orlo::Fft::CRealFft2D fft(kRows, kCols, data.data());
    fft.Forward();
    const auto* spectrum = reinterpret_cast<const std::complex<double>*>(data.data());
    const double pi = std::acos(-1.0);
    // Columns 0 and 3 lie in the full block, 17 and 20 in the narrow one, so both column plans are
    // checked; 20 is also the last bin, cols / 2.
    for (std::size_t kr : {std::size_t(0), std::size_t(1), std::size_t(5)})
        for (std::size_t kc : {std::size_t(0), std::size_t(3), std::size_t(17), std::size_t(20)}) {
            std::complex<double> sum = 0;
            for (std::size_t r = 0; r < kRows; ++r)
                for (std::size_t c = 0; c < kCols; ++c)
                    sum += x[r * kCols + c] *
                           std::polar(1.0, -2 * pi * (double(r * kr) / kRows + double(c * kc) / kCols));
            EXPECT_NEAR(std::abs(spectrum[kr * pitch + kc] - sum), 0.0, 1e-8) << kr << " " << kc;
        }
    // The round trip returns each sample times 6 x 40 = 240.
    fft.Inverse();
    for (std::size_t r = 0; r < kRows; ++r)
        for (std::size_t c = 0; c < kCols; ++c)
            EXPECT_NEAR(data[r * pitch * 2 + c], x[r * kCols + c] * kRows * kCols, 1e-7);
}

TEST(RealFft2D, FastLengthIsTheSmallestLengthOfFactorsTwoThreeFiveNotBelow) {
    // Needs n of at least 1: zero divides evenly forever and the loop would not end. The search
    // below therefore starts from max(x, 1).
    auto smooth = [](std::size_t n) {
        for (std::size_t p : {2, 3, 5})
            while (n % p == 0) n /= p;
        return n == 1;
    };
    // Counting up one by one finds the answer without sharing any logic with FastLength.
    for (std::size_t x = 0; x <= 5000; ++x) {
        std::size_t expected = std::max<std::size_t>(x, 1);
        while (!smooth(expected)) ++expected;
        ASSERT_EQ(Orlo::Fft::FastLength(x), expected) << x;
    }
    // Just above a power of two the answer lies far below the next one: 2^5 x 3^8 x 5.
    EXPECT_EQ(Orlo::Fft::FastLength((std::size_t(1) << 20) + 1), 1049760u);
    // A length that already qualifies comes back unchanged.
    EXPECT_EQ(Orlo::Fft::FastLength(std::size_t(1) << 26), std::size_t(1) << 26);
}

TEST(RealFft2D, OddColumnCountsAreRefused) {
    std::vector<double> data(64);
    EXPECT_THROW(Orlo::Fft::CRealFft2D(2, 7, data.data()), Orlo::CError);
    // The size is valid here, so only the null array can cause the refusal.
    EXPECT_THROW(Orlo::Fft::CRealFft2D(2, 8, nullptr), Orlo::CError);
}

}  // namespace
