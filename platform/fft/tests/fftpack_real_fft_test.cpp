// The FFTPACK-order adapter: numpy's DFT in FFTPACK's packing, unnormalised round trips, and lengths
// that are refused.
#include "platform/fft/fftpack_real_fft.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <random>
#include <vector>

#include "testing/scratch_dir.h"
#include "utils/core/orlo_error.h"

namespace {

using Orlo::Fft::CFftpackRealFft;

// A fixed seed makes a failing run repeatable with the same samples.
std::vector<float> Noise(std::size_t n, unsigned seed) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<float> d(-100.0f, 100.0f);
    std::vector<float> x(n);
    for (auto& v : x) v = d(gen);
    return x;
}

TEST(FftpackRealFft, ForwardEqualsNumpysDftInFftpackPacking) {
    const std::size_t n = 1010;  // 500 samples in blocks of 5, doubled: no power of two
    std::vector<float> x = Noise(n, 7);
    Orlo::Testing::ScratchDir dir;
    {
        // Each temporary stream closes at the end of its statement, so both files are complete on
        // disk before Python starts.
        std::ofstream(dir / "x.f32", std::ios::binary)
            .write(reinterpret_cast<const char*>(x.data()), std::streamsize(n * sizeof(float)));
        // Bin k goes to elements 2k - 1 and 2k, between F(0) at the front and F(n/2) at the end.
        // For 1010 values that is 504 pairs in elements 1 to 1008. The samples are widened to
        // double first, so the reference carries no float rounding of its own.
        std::ofstream(dir / "dft.py") << R"(import numpy as np, sys
x = np.fromfile(sys.argv[1], dtype=np.float32).astype(np.float64)
f = np.fft.rfft(x)
n = len(x)
out = np.empty(n)
out[0] = f[0].real
out[1:n - 1:2] = f[1:n // 2].real
out[2:n - 1:2] = f[1:n // 2].imag
out[n - 1] = f[n // 2].real
out.tofile(sys.argv[2])
)";
    }
    // The quotes keep a scratch path with spaces as one argument. The test needs this Python to
    // have numpy; without it the script fails and the next check stops the test.
    const std::string command = "/usr/bin/python3 '" + (dir / "dft.py").string() + "' '" +
                                (dir / "x.f32").string() + "' '" + (dir / "dft.f64").string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::vector<double> expected(n);
    std::ifstream(dir / "dft.f64", std::ios::binary)
        .read(reinterpret_cast<char*>(expected.data()), std::streamsize(n * sizeof(double)));

    CFftpackRealFft fft(n);
    std::vector<float> data = x, scratch(n);
    fft.Forward(data.data(), scratch.data());
    double peak = 0;
    for (double v : expected) peak = std::max(peak, std::fabs(v));
    // The bound scales with the largest bin because float rounding does too; a small bin could not
    // meet a relative bound of its own.
    for (std::size_t i = 0; i < n; ++i) ASSERT_NEAR(data[i], expected[i], 2e-6 * peak) << i;
}

TEST(FftpackRealFft, BackwardOfForwardGivesLengthTimesTheSamples) {
    for (std::size_t n : {2u, 4u, 6u, 10u, 1010u, 1024u}) {
        SCOPED_TRACE(n);
        const std::vector<float> x = Noise(n, unsigned(n));
        CFftpackRealFft fft(n);
        std::vector<float> data = x, scratch(n);
        fft.Forward(data.data(), scratch.data());
        // Length 2 has no complex pairs, only F(0) and F(1), which are the sum and the difference.
        if (n == 2) {
            EXPECT_FLOAT_EQ(data[0], x[0] + x[1]);
            EXPECT_FLOAT_EQ(data[1], x[0] - x[1]);
        }
        fft.Backward(data.data(), scratch.data());
        // The samples stay within 100, so this allows 1e-4 of the largest possible result, n times
        // 100.
        for (std::size_t i = 0; i < n; ++i) ASSERT_NEAR(data[i], float(n) * x[i], 1e-4 * float(n) * 100) << i;
    }
    // A constant gives only its zero-frequency term; a cosine of bin 3 only bin 3's real part.
    const std::size_t n = 16;
    CFftpackRealFft fft(n);
    std::vector<float> c(n), scratch(n);
    for (std::size_t j = 0; j < n; ++j) c[j] = float(std::cos(2 * M_PI * 3.0 * double(j) / double(n)));
    fft.Forward(c.data(), scratch.data());
    // Bin 3's real part sits at element 2 x 3 - 1 = 5, and a unit cosine gives n / 2 = 8 there.
    for (std::size_t i = 0; i < n; ++i) EXPECT_NEAR(c[i], i == 5 ? 8.0f : 0.0f, 1e-5f) << i;
}

TEST(FftpackRealFft, OddOrEmptyLengthsAreRefused) {
    // Zero is even, so a parity check alone would let it through.
    for (std::size_t n : {0u, 1u, 3u, 1011u}) EXPECT_THROW(CFftpackRealFft{n}, Orlo::CError) << n;
}

}  // namespace
