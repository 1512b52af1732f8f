// The filter bank: band design, weight normalisation, the set-up's length and Nyquist rules, and a
// section's balancing (linear in the input, zero sections kept, the same bytes on one core or many).
#include "processing/specbal/specbal.h"

#include <gtest/gtest.h>
#include <tbb/global_control.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "testing/scratch_dir.h"

namespace {

// Checks the filter bank through its public functions, with Bank supplying a six-band design and
// Section a repeatable synthetic input. Building a Bank only computes centres and widths; its
// SetUp loads them into the module-wide state that the process calls use. That state outlives the
// Bank, so tests release it at the end. The last test compares a whole section with the same
// calculation done by a Python script.
struct Bank {
    std::vector<float> centres = std::vector<float>(6), halfWidths = std::vector<float>(6),
                       weights = {0, 0, 0, 1, 8, 64};
    Bank() { def_bands(6, 2, 2.5f, centres.data(), halfWidths.data()); }
    /// 500 samples of 0.4 ns at 250 MHz in blocks of 5.
    int SetUp(int nsamples = 500, float dt_ps = 400, float fCentre = 250) {
        return hi_lo_preprocess(nsamples, dt_ps, fCentre, 6, centres.data(), halfWidths.data(),
                                weights.data(), 5);
    }
};

// No random numbers, so runs can be compared byte for byte. The decaying wave shifts phase from
// trace to trace, the slow wave changes frequency in a cycle of three traces, and the remainder
// term adds irregular steps.
std::vector<float> Section(int traces, int samples) {
    std::vector<float> x(std::size_t(traces) * std::size_t(samples));
    for (int t = 0; t < traces; ++t)
        for (int i = 0; i < samples; ++i)
            x[std::size_t(t * samples + i)] =
                float(1000 * std::exp(-0.01 * i) * std::sin(0.6 * i + 0.1 * t) +
                      300 * std::sin(0.05 * i * (1 + t % 3)) + (i * 7 + t * 13) % 23);
    return x;
}

TEST(Specbal, BandsAndWeights) {
    std::vector<float> c(7), h(7);
    EXPECT_EQ(def_bands(6, 2, 2.5f, c.data(), h.data()), 5);
    const float centres[] = {0.5429f, 0.7368f, 1.0f, 1.357f, 1.842f, 2.5f};
    for (int i = 0; i < 6; ++i) {
        EXPECT_NEAR(c[std::size_t(i)], centres[i], 5e-4f) << i;  // given to four digits
        EXPECT_EQ(h[std::size_t(i)], i == 5 ? 0.75f : 1.0f);
    }
    // Seven bands put four steps between ref and the last band, so the step is 2.5^(1/4): band 3
    // equals it and band 0 is its inverse square, 0.6325.
    def_bands(7, 2, 2.5f, c.data(), h.data());
    EXPECT_NEAR(c[0], 0.6325f, 1e-4f);
    EXPECT_NEAR(c[3], std::pow(2.5f, 0.25f), 1e-6f);
    EXPECT_NEAR(c[6], 2.5f, 1e-5f);

    Bank bank;
    ASSERT_EQ(bank.SetUp(), 0) << hi_lo_messages();
    // The whole weights 1, 8 and 64 add up to 73.
    const float expected[] = {0, 0, 0, 1.0f / 73, 8.0f / 73, 64.0f / 73};
    for (int i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(bank.weights[std::size_t(i)], expected[i]);
    EXPECT_STREQ(hi_lo_messages(), "");
    hi_lo_split_cleanup();
}

// 500 / 5 + 1 = 101 blocks make 505 samples, doubled to 1010. A trace of exactly that length
// passes and one sample more is refused.
TEST(Specbal, FiveHundredSamplesInBlocksOfFiveGiveALengthOf1010) {
    Bank bank;
    ASSERT_EQ(bank.SetUp(), 0);
    std::vector<float> x = Section(2, 1011);
    EXPECT_EQ(hi_lo_process1(x.data(), 1010, 1), 0);
    // Taken after the accepted call, which has already changed the first trace, so the comparison
    // shows only what the refused call does.
    const std::vector<float> before = x;
    EXPECT_NE(hi_lo_process1(x.data(), 1011, 2), 0);
    EXPECT_NE(std::string(hi_lo_messages()).find("exceeds setup allocation"), std::string::npos);
    EXPECT_EQ(std::memcmp(x.data(), before.data(), x.size() * sizeof(float)), 0);
    EXPECT_EQ(hi_lo_process(x.data(), 1011, 2), -1);
    hi_lo_split_cleanup();
    EXPECT_NE(hi_lo_process1(x.data(), 10, 1), 0);  // not set up
}

TEST(Specbal, BandsAreFittedBelowTheNyquistFrequency) {
    // 0.4 ns: Nyquist 1250 MHz. At 500 MHz the last band is centred on it: no width is left.
    Bank bank;
    EXPECT_NE(bank.SetUp(500, 400, 500), 0);
    EXPECT_NE(std::string(hi_lo_messages()).find("Processing aborted"), std::string::npos);
    std::vector<float> x = Section(1, 500);
    // The failed set-up must leave no usable bank.
    EXPECT_NE(hi_lo_process1(x.data(), 500, 1), 0);

    Bank fitted;
    ASSERT_EQ(fitted.SetUp(500, 400, 400), 0);
    const float centre = 400 * fitted.centres[5];  // 1000 MHz
    // Works out at about 2 * 250 / 1000 = 0.5, down from 0.75.
    EXPECT_NEAR(fitted.halfWidths[5], 2 * (1250 - centre) / centre, 1e-6f);
    EXPECT_NE(std::string(hi_lo_messages()).find("adjusted to fit Nyquist limit"), std::string::npos);
    EXPECT_NE(
        std::string(hi_lo_messages()).find("filter i= 5 \nbandwidth= 0.500000 \nnyquist=   1250.000000"),
        std::string::npos)
        << hi_lo_messages();
    hi_lo_split_cleanup();

    // The upper edge exactly on the Nyquist frequency: nothing changes, nothing is said.
    Bank exact;
    // The computed centre is a rounded power of a rounded step and may miss 2.5 slightly; the
    // smallest excess would trigger the adjustment that this case must not see.
    exact.centres[5] = 2.5f;  // exactly: 1000 MHz
    exact.halfWidths[5] = 0.5f;
    ASSERT_EQ(exact.SetUp(500, 400, 400), 0);  // 1000 x 1.25 = 1250
    EXPECT_EQ(exact.halfWidths[5], 0.5f);
    EXPECT_STREQ(hi_lo_messages(), "");
    hi_lo_split_cleanup();
}

// The balancing factor is a ratio of two amplitude sums that both double with the input, so it
// stays the same and the output doubles.
TEST(Specbal, SectionsScaleWithTheirInputAndZeroSectionsStayZero) {
    Bank bank;
    ASSERT_EQ(bank.SetUp(), 0);
    const int traces = 40, samples = 500;
    std::vector<float> once = Section(traces, samples), twice = once;
    for (auto& v : twice) v *= 2;
    ASSERT_EQ(hi_lo_process1(once.data(), samples, traces), 0);
    ASSERT_EQ(hi_lo_process1(twice.data(), samples, traces), 0);
    double peak = 0;
    for (float v : once) peak = std::max(peak, double(std::fabs(v)));
    // Guards against an empty pass: an all-zero output would satisfy the comparison below.
    ASSERT_GT(peak, 1.0);
    for (std::size_t i = 0; i < once.size(); ++i) ASSERT_NEAR(twice[i], 2 * once[i], 1e-4 * peak) << i;

    std::vector<float> zero(std::size_t(traces) * samples, 0.0f);
    // With no spectrum the factor falls back to 1; a division of 0 by 0 would fill the section
    // with NaN.
    ASSERT_EQ(hi_lo_process1(zero.data(), samples, traces), 0);
    for (float v : zero) ASSERT_EQ(v, 0.0f);
    hi_lo_split_cleanup();
}

TEST(Specbal, OneCoreAndAllCoresGiveTheSameBytes) {
    Bank bank;
    ASSERT_EQ(bank.SetUp(), 0);
    const int traces = 64, samples = 500;
    std::vector<float> all = Section(traces, samples), one = all;
    ASSERT_EQ(hi_lo_process1(all.data(), samples, traces), 0);
    {
        // Limits TBB to one thread until the end of this block. The library sizes its chunks by
        // the hardware thread count, so the split stays the same and only the scheduling differs.
        tbb::global_control single(tbb::global_control::max_allowed_parallelism, 1);
        ASSERT_EQ(hi_lo_process1(one.data(), samples, traces), 0);
    }
    EXPECT_EQ(std::memcmp(all.data(), one.data(), all.size() * sizeof(float)), 0);
    hi_lo_split_cleanup();
}

// The library against an independent numpy reading of the bank (double precision throughout), on a
// section with a band that must be fitted below the Nyquist frequency.
TEST(Specbal, SectionEqualsAnIndependentNumpyReading) {
    const int traces = 12, samples = 200;
    const float dt = 400, fc = 400;  // the top band (1000 MHz, half width 0.75) reaches past 1250 MHz
    Bank bank;
    // No weight is zero, so every band contributes to the combined filter, including the one that
    // gets fitted.
    bank.weights = {1, 5, 3, 2, 1, 4};
    std::vector<float> x = Section(traces, samples);
    Orlo::Testing::ScratchDir dir;
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // script reads it.
    std::ofstream(dir / "x.f32", std::ios::binary)
        .write(reinterpret_cast<const char*>(x.data()), std::streamsize(x.size() * sizeof(float)));
    std::string bands;
    for (int i = 0; i < 6; ++i) {
        char text[32];
        // to_chars without a precision writes the shortest digits that read back as the same
        // float, so the script starts from practically the same centres.
        bands.append(text, std::to_chars(text, text + sizeof text, bank.centres[std::size_t(i)]).ptr) += ' ';
    }
    std::ofstream(dir / "bank.py") << R"(import numpy as np, sys
T, n, dt, fc, block = 12, 200, 400.0, 400.0, 5
c = np.array([float(v) for v in sys.argv[3].split()])
h = np.array([1, 1, 1, 1, 1, 0.75])
w = np.abs(np.trunc(np.array([1, 5, 3, 2, 1, 4], dtype=float)))
w /= w.sum()
x = np.fromfile(sys.argv[1], dtype=np.float32).astype(float).reshape(T, n)
N = 2 * block * (n // block + 1)
nyq = 0.5 / dt * 1e6
df = nyq / (N // 2)
for i in range(6):
    if fc * c[i] * (1 + h[i] / 2) > nyq:
        h[i] = 2 * (nyq - fc * c[i]) / (fc * c[i])
rows = np.zeros((6, N))
for j in range(6):
    H = fc * c[j] * h[j] / 2
    m = int(fc * c[j] * h[j] / df)
    s = int(2 * (1 - h[j] / 2) * c[j] * fc / df)
    for k in range(m):
        v = (np.cos(np.pi * (k * df - H) / H) + 1) / 2
        for at in (s + 2 * k, s + 2 * k + 1):
            if 0 <= at < N:
                rows[j, at] = v
rows[:, 0::2] *= (2 / (c * h))[:, None]
rows[:, 1::2] = rows[:, 0::2]
comb = (w[:, None] * rows).sum(axis=0)
gain = np.empty(N // 2 + 1)
gain[0] = comb[0]
gain[N // 2] = comb[1]
gain[1:N // 2] = comb[2:N:2]
E = 0.0
S = 0.0
out = np.empty_like(x)
for t in range(T):
    buf = np.full(N, x[t, -1])
    buf[:n] = x[t]
    F = np.fft.rfft(buf)
    mag = np.abs(F[1:N // 2])
    E += sum((mag * rows[j, 2:N:2]).sum() for j in range(6))
    G = F * gain
    S += np.abs(G[1:N // 2]).sum()
    out[t] = np.fft.irfft(G, N)[:n]
(out * (E / S)).tofile(sys.argv[2])
)";
    // The quotes keep the six centres together as one argument, which the script splits itself.
    const std::string command = "/usr/bin/python3 '" + (dir / "bank.py").string() + "' '" +
                                (dir / "x.f32").string() + "' '" + (dir / "y.f64").string() + "' '" + bands +
                                "'";
    // A missing interpreter or numpy fails the test here instead of skipping it.
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::vector<double> expected(x.size());
    std::ifstream(dir / "y.f64", std::ios::binary)
        .read(reinterpret_cast<char*>(expected.data()), std::streamsize(expected.size() * sizeof(double)));

    ASSERT_EQ(bank.SetUp(samples, dt, fc), 0) << hi_lo_messages();
    // Confirms that the run really went through the fitting step.
    EXPECT_NE(std::string(hi_lo_messages()).find("filter i= 5"), std::string::npos);
    ASSERT_EQ(hi_lo_process1(x.data(), samples, traces), 0);
    hi_lo_split_cleanup();
    double peak = 0;
    for (double v : expected) peak = std::max(peak, std::fabs(v));
    ASSERT_GT(peak, 1.0);
    // The library works largely in floats and the script in doubles, so the match is judged
    // against the section's peak, not sample by sample in relative terms.
    for (std::size_t i = 0; i < x.size(); ++i) ASSERT_NEAR(x[i], expected[i], 2e-4 * peak) << i;
}

}  // namespace
