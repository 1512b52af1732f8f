#include "platform/fft/real_fft.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <numbers>
#include <vector>

#include "utils/core/orlo_error.h"

namespace {

using Orlo::Fft::CAlignedBuffer;
using Orlo::Fft::CRealFftBatch;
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

// A line's traces cut into blocks of the batch: every row, the last block's short one included, must have
// the bytes of the one-row plan, forward and back, so results never depend on where the blocks fall.
// Forward also runs from the rows into another array, which must leave the rows as they were.
template <class T>
void CheckBatchesAgainstTheSingleRowPlan() {
    using Buffer = Orlo::Fft::CAlignedBufferOf<T>;
    struct Case {
        std::size_t n, count, traces;
    } cases[] = {
        {512, 16, 37},              // two whole blocks and a short one of 5, an odd count of traces
        {1024, 8, 8},               // one whole block
        {1000, 4, 3},               // only a block smaller than the batch
        {8, 16, 33},                // a length FFTW runs through one small kernel
        {2, 3, 7},     {64, 1, 5},  // a batch of one
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "n " << c.n << ", batch " << c.count << ", traces " << c.traces);
        std::vector<T> x(c.n * c.traces);
        for (std::size_t i = 0; i < x.size(); ++i)
            x[i] = T(std::sin(0.731 * double(i)) * double(i % 13) - 3.1);
        const Orlo::Fft::CRealFftPlanOf<T> plan(c.n);
        const Orlo::Fft::CRealFftBatchOf<T> batch(c.n, c.count);
        ASSERT_EQ(batch.WorkSize(), c.count * plan.WorkSize());
        Buffer blocks(x.size()), rows(x.size()), source(x.size()), copied(x.size()), work(batch.WorkSize());
        std::vector<T> shifted(x.size() + 1);  // rows one value off FFTW's alignment
        for (std::size_t i = 0; i < x.size(); ++i) blocks[i] = rows[i] = source[i] = shifted[i + 1] = x[i];
        for (const bool forward : {true, false}) {
            SCOPED_TRACE(forward ? "forward" : "inverse");
            for (std::size_t t = 0; t < c.traces; t += c.count) {
                const std::size_t m = std::min(c.count, c.traces - t);
                if (forward) {
                    batch.Forward(blocks.data() + t * c.n, m, work.data());
                    batch.Forward(shifted.data() + 1 + t * c.n, m, work.data());
                    batch.Forward(source.data() + t * c.n, copied.data() + t * c.n, m, work.data());
                } else {
                    batch.Inverse(blocks.data() + t * c.n, m, work.data());
                    batch.Inverse(shifted.data() + 1 + t * c.n, m, work.data());
                }
            }
            for (std::size_t t = 0; t < c.traces; ++t) {
                if (forward)
                    plan.Forward(rows.data() + t * c.n, work.data());
                else
                    plan.Inverse(rows.data() + t * c.n, work.data());
            }
            for (std::size_t i = 0; i < x.size(); ++i) {
                ASSERT_EQ(std::memcmp(&blocks[i], &rows[i], sizeof(T)), 0) << "row " << i / c.n;
                ASSERT_EQ(std::memcmp(&shifted[i + 1], &rows[i], sizeof(T)), 0) << "row " << i / c.n;
                if (forward) {
                    ASSERT_EQ(std::memcmp(&copied[i], &rows[i], sizeof(T)), 0) << "row " << i / c.n;
                    ASSERT_EQ(source[i], x[i]) << "row " << i / c.n;
                }
            }
        }
    }
}

TEST(RealFft, BatchesGiveEveryRowTheBytesOfTheSingleRowPlan) {
    CheckBatchesAgainstTheSingleRowPlan<double>();
}

TEST(RealFft, FloatBatchesGiveEveryRowTheBytesOfTheSingleRowPlan) {
    CheckBatchesAgainstTheSingleRowPlan<float>();
}

// Single precision: the same packing and scaling as double, within float rounding of the spectrum's
// largest value.
TEST(RealFft, FloatForwardMatchesTheDefinitionAndInverseGivesHalfLengthTimesTheInput) {
    for (std::size_t n : {2u, 6u, 8u, 64u, 1000u, 2048u}) {
        SCOPED_TRACE(n);
        std::vector<double> x(n);
        for (std::size_t j = 0; j < n; ++j) x[j] = std::sin(0.37 * double(j)) + 0.01 * double(j % 7) - 0.2;
        for (double& v : x) v = double(float(v));
        const auto expected = PackedDft(x);
        const Orlo::Fft::CRealFloatFftPlan plan(n);
        Orlo::Fft::CAlignedFloatBuffer data(n), work(plan.WorkSize());
        for (std::size_t j = 0; j < n; ++j) data[j] = float(x[j]);
        plan.Forward(data.data(), work.data());
        double largest = 0;
        for (double v : expected) largest = std::max(largest, std::fabs(v));
        for (std::size_t j = 0; j < n; ++j) EXPECT_NEAR(data[j], expected[j], 1e-6 * largest) << j;
        plan.Inverse(data.data(), work.data());
        for (std::size_t j = 0; j < n; ++j) EXPECT_NEAR(data[j], x[j] * double(n) / 2, 1e-6 * double(n)) << j;
    }
}

TEST(RealFft, BatchesOfNoRowsAreRefused) {
    EXPECT_THROW(CRealFftBatch batch(8, 0), Orlo::CError);
    EXPECT_THROW(CRealFftBatch batch(7, 4), Orlo::CError);
    EXPECT_THROW(Orlo::Fft::CRealFloatFftBatch batch(8, 0), Orlo::CError);
    EXPECT_THROW(Orlo::Fft::CRealFloatFftPlan plan(7), Orlo::CError);
}

}  // namespace
