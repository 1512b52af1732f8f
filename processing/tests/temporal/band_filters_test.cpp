// Bandpass, Highpass and Lowpass: the Butterworth constants against scipy's design, both filters against
// scipy's filtfilt, the band-pass weights against the script, a two-tone line through the band-pass, the
// refusals with their texts, and the cases of the 16-bit range and the cutoff steps.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <sstream>

#include "processing/temporal/band_pass.h"
#include "processing/temporal/high_pass.h"
#include "processing/temporal/low_pass.h"
#include "processing/tests/filter_run_p.h"

namespace CorvelTest {
namespace {

// Turns filter settings and coefficient rows into forms that can be compared with scripts run
// through Numpy. The tests make a line, run a process by its registered name through RunByName,
// and check the return codes, the error information and the destination samples.
class BandFilterTest : public LineFixture {
protected:
    static FakeDescriptor Cutoff(const std::string& value) {
        return FakeDescriptor().Set("Cutoff Frequency", value, "50.0");
    }
    static FakeDescriptor Band(const std::string& fc1, const std::string& fp1, const std::string& fp2,
                               const std::string& fc2) {
        return FakeDescriptor()
            .Set("Fc1", fc1, "40")
            .Set("Fp1", fp1, "80")
            .Set("Fp2", fp2, "120")
            .Set("Fc2", fc2, "160");
    }
    /// b then a of the recursion for row P, in scipy's normalisation (a[0] = 1).
    static std::vector<double> RowAsBa(int p) {
        // Multiplied through by V, the result reads V*y0 - U*y1 + S*y2 - R*y3 + y4 = (x0 + 4*x1 +
        // 6*x2 + 4*x3 + x4) / G, where the digit is the delay in samples. Entries 0 to 4 are b and
        // 5 to 9 are a. The row pointer is used unchecked, so p must be from 1 to 9.
        const float* c = CLowPass::Coefficients(p);
        const double R = c[0], S = c[1], U = c[2], V = c[3], G = c[4];
        std::vector<double> ba;
        for (double k : {1.0, 4.0, 6.0, 4.0, 1.0}) ba.push_back(k / (G * V));
        for (double k : {V, -U, S, -R, 1.0}) ba.push_back(k / V);
        return ba;
    }
    // Covers the half-open range from..to, which must not be empty because its length is the
    // divisor. Each product is formed in double, so float rounding does not build up in the sum.
    static double Rms(const std::vector<float>& v, std::size_t from, std::size_t to) {
        double s = 0;
        for (std::size_t i = from; i < to; ++i) s += double(v[i]) * v[i];
        return std::sqrt(s / double(to - from));
    }
};

TEST_F(BandFilterTest, ButterworthRowsMatchScipysDesign) {
    const auto rows = Numpy(scratch_.path(), "corvel4_butter", {0.0f}, 1, 1, "{}");
    // Nine rows of ten numbers; stopping here keeps the index below inside the vector. Row 2,
    // entry 3 is at (2 - 1) * 10 + 3 = 13.
    ASSERT_EQ(rows.size(), 90u);
    for (int p = 1; p <= 9; ++p) {
        const auto ba = RowAsBa(p);
        for (int i = 0; i < 10; ++i)
            EXPECT_NEAR(ba[i], rows[(p - 1) * 10 + i], 2e-6) << "P " << p << " " << i;
    }
    // Rows exist for 1 to 9 only, and both neighbours of that range give null instead of reading
    // past the table.
    EXPECT_EQ(CLowPass::Coefficients(0), nullptr);
    EXPECT_EQ(CLowPass::Coefficients(10), nullptr);
}

TEST_F(BandFilterTest, BothFiltersEqualFiltfiltWithoutPadding) {
    const auto line = MakeLine("BW", Line250(8, 256));
    const auto in = SamplesOf(*line);
    const int rows[] = {1, 5, 9};
    std::ostringstream params;
    // Seventeen significant digits carry a double through text unchanged, so the script filters
    // with exactly the coefficients computed here.
    params.precision(17);
    params << "{\"cases\": [";
    for (int p : rows) {
        const auto ba = RowAsBa(p);
        for (bool high : {false, true}) {
            // Only the first case goes without a leading comma. The low and high cases of a row
            // send the same b and a and differ just in the flag.
            params << (p == 1 && !high ? "" : ", ") << "[[";
            for (int i = 0; i < 5; ++i) params << (i ? ", " : "") << ba[i];
            params << "], [";
            for (int i = 5; i < 10; ++i) params << (i > 5 ? ", " : "") << ba[i];
            params << "], " << (high ? "true" : "false") << "]";
        }
    }
    params << "]}";
    const auto want = Numpy(scratch_.path(), "corvel4_filtfilt", in, 8, 256, params.str());
    // Three rows times low and high make six blocks, each as large as the input.
    ASSERT_EQ(want.size(), 6 * in.size());
    std::size_t k = 0;
    for (int p : rows) {
        for (bool high : {false, true}) {
            SCOPED_TRACE(::testing::Message() << "P " << p << (high ? " high" : " low"));
            auto r = RunByName(high ? "Highpass" : "Lowpass", Cutoff(std::to_string(p * 10)), *line);
            ASSERT_EQ(r.result, RESULT_WHOLE) << r.info.Description();
            const auto got = SamplesOf(*r.dst);
            ASSERT_EQ(got.size(), in.size());
            // k moves on one block per run, so these loops must visit rows and directions in the
            // order in which the cases were written above; otherwise a filter is compared with
            // another one's result.
            const double* w = want.data() + k++ * in.size();
            for (std::size_t t = 0; t < 8; ++t) {
                double peak = 0, err = 0;
                for (std::size_t s = 0; s < 256; ++s) {
                    peak = std::max(peak, std::fabs(double(in[t * 256 + s])));
                    err = std::max(err, std::fabs(got[t * 256 + s] - w[t * 256 + s]));
                }
                // The error is measured against the peak of the same input trace, so a weak trace
                // is held to the same relative accuracy as a strong one.
                EXPECT_LE(err, 1e-4 * peak) << "trace " << t;
            }
        }
    }
}

TEST_F(BandFilterTest, ConstantsClippingAndCutoffSteps) {
    auto line = MakeLine("BWC", Line250(3, 100));
    // Trace 0 is a constant for the gain at zero frequency, trace 1 lies above the 16-bit maximum
    // of 32767, and trace 2 varies so that the comparison of cutoffs below has a signal to work
    // on.
    Fill(*line, [](long long t, long long s) {
        return t == 0 ? 7.25 : t == 1 ? 40000.0 : std::sin(0.2 * s);
    });
    auto high = RunByName("Highpass", Cutoff("30"), *line);
    auto low = RunByName("Lowpass", Cutoff("30"), *line);
    ASSERT_EQ(high.result, RESULT_WHOLE);
    ASSERT_EQ(low.result, RESULT_WHOLE);
    for (long long s = 0; s < 100; ++s) {
        // Up to the rounding of the single-precision constants, whose gain at zero frequency is 1 within
        // a few parts in a million.
        EXPECT_NEAR((*high.dst->data())[0][s], 0.0f, 7.25 * 5e-6) << s;
        EXPECT_NEAR((*low.dst->data())[0][s], 7.25f, 7.25 * 5e-6) << s;
        // A low-pass leaves a constant 40000 near 40000, so the exact 32767 can only come from
        // limiting the output to the 16-bit range.
        EXPECT_EQ((*low.dst->data())[1][s], 32767.0f) << s;
    }
    // The cutoff is truncated to its tenth: 55 % filters as 50 %.
    auto at55 = RunByName("Lowpass", Cutoff("55"), *line);
    auto at50 = RunByName("Lowpass", Cutoff("50"), *line);
    EXPECT_EQ(SamplesOf(*at55.dst), SamplesOf(*at50.dst));
    auto def = RunByName("Highpass", Cutoff("50.0"), *line);
    EXPECT_EQ(def.set, 1);
    EXPECT_EQ(std::dynamic_pointer_cast<CHighPass>(def.process)->Cutoff(), 50);
}

TEST_F(BandFilterTest, CutoffsWithoutConstantsAreRefused) {
    const auto line = MakeLine("BWR", Line250(2, 40));
    for (const char* name : {"Highpass", "Lowpass"}) {
        // 95 would truncate to row 9, which has constants, so its refusal shows that the limit
        // applies to the value itself and not to the row. 9.9 is just under the lower limit and
        // would truncate to row 0.
        for (const char* value : {"100", "95", "9.9", "0", "-20"}) {
            SCOPED_TRACE(::testing::Message() << name << " " << value);
            auto r = RunByName(name, Cutoff(value), *line);
            EXPECT_EQ(r.set, -1);
            EXPECT_EQ(r.info.Severity(), Orlo::SEVERITY_ERROR);
            EXPECT_EQ(r.info.Parameter(), "Cutoff Frequency");
            EXPECT_EQ(r.info.Description(), std::string(name) +
                                                ": The cutoff frequency must be from 10 to 90% of the "
                                                "Nyquist frequency, not " +
                                                value + "%.");
        }
        // Both ends of the range are accepted.
        for (const char* value : {"10", "90"})
            EXPECT_EQ(RunByName(name, Cutoff(value), *line).result, RESULT_WHOLE);
    }
    // A refused validation keeps the cutoff in force.
    auto p = ICorvelProcess::CreateCorvelProcess("Lowpass");
    auto d = Cutoff("30");
    ProcessParameterErrorInfo info;
    // The good cutoff has to be accepted first, so that there is a value in force for the failed
    // Validate to leave alone.
    ASSERT_EQ(p->SetRunParameters(*line, *line, d, false, &info), 1);
    auto bad = Cutoff("100");
    EXPECT_EQ(p->Validate(*line, *line, bad, info), -1);
    EXPECT_EQ(std::dynamic_pointer_cast<CLowPass>(p)->Cutoff(), 30);
    EXPECT_TRUE(p->IsValid());
}

TEST_F(BandFilterTest, BandWeightsEqualTheScript) {
    // The second set has a first ramp of no width and a last corner of 600%, beyond the Nyquist
    // frequency at 500%. In the third, the ramp from 10 to 10.5% is 25 to 26.25 MHz; with 1024
    // points the bins are 2.44 MHz apart, at 24.41 and 26.86, so none falls on it.
    const double sets[][4] = {{40, 80, 120, 160}, {0, 0, 50, 600}, {10, 10.5, 300, 300.2}, {1, 2, 3, 4}};
    const int lengths[] = {1024, 256};
    std::ostringstream params;
    params.precision(17);
    params << "{\"f\": 250, \"dt\": 0.4, \"cases\": [";
    bool first = true;
    for (const auto& c : sets)
        for (int length : lengths) {
            params << (first ? "" : ", ") << "[[" << c[0] << ", " << c[1] << ", " << c[2] << ", " << c[3]
                   << "], " << length << "]";
            first = false;
        }
    params << "]}";
    const auto want = Numpy(scratch_.path(), "corvel4_band_weights", {0.0f}, 1, 1, params.str());
    std::size_t k = 0;
    for (const auto& c : sets)
        for (int length : lengths) {
            SCOPED_TRACE(::testing::Message()
                         << c[0] << " " << c[1] << " " << c[2] << " " << c[3] << " N " << length);
            const auto got = CBandPass::BandWeights(c, 250, 0.4, length);
            // One weight for each frequency from zero to Nyquist: 513 for 1024 points and 129 for
            // 256.
            ASSERT_EQ(got.size(), std::size_t(length / 2 + 1));
            ASSERT_LE(k + got.size(), want.size());
            for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[k + i], 1e-12) << i;
            k += got.size();
        }
    // The script must return no more weights than were compared: 4 * (513 + 129) = 2568.
    EXPECT_EQ(k, want.size());
    // Corners without bounds (a recipe run without error information is not checked) still give weights.
    const double wild[4] = {-1e300, -5, NAN, 1e300};
    // A NaN weight fails both comparisons, so this also rules out NaN.
    for (double w : CBandPass::BandWeights(wild, 250, 0.4, 1024)) EXPECT_TRUE(w >= 0 && w <= 1) << w;
}

TEST_F(BandFilterTest, TwoTonesLoseTheLowOneByMoreThanFortyDecibels) {
    auto line = MakeLine("TT", Line250(3, 512));
    // MHz times microseconds gives cycles, hence 0.4 ns written as 0.4e-3. At this step 100 MHz
    // has 25 samples per period and 250 MHz has 10.
    const auto tone = [](double mhz, long long s) {
        return 10 * std::sin(2 * std::numbers::pi * mhz * 0.4e-3 * s);
    };
    Fill(*line, [&](long long t, long long s) {
        return t == 0 ? tone(100, s) : t == 1 ? tone(250, s) : tone(100, s) + tone(250, s);
    });
    const auto in = SamplesOf(*line);
    // As percentages of 250 MHz the corners are 100, 200, 300 and 400 MHz. The low tone sits right
    // on Fc1 and the high one between Fp1 and Fp2.
    auto r = RunByName("Bandpass", Band("40", "80", "120", "160"), *line);
    ASSERT_EQ(r.result, RESULT_WHOLE) << r.info.Description();
    const auto out = SamplesOf(*r.dst);
    // Away from the first and last 32 samples, where the transform's edge transient lives.
    const double low = Rms(out, 32, 480) / Rms(in, 32, 480);
    // Below -40 dB means that less than a hundredth of the amplitude remains.
    EXPECT_LT(20 * std::log10(low), -40);
    EXPECT_NEAR(Rms(out, 512 + 32, 512 + 480) / Rms(in, 512 + 32, 512 + 480), 1.0, 0.02);
    // Together: what is left is the 250 MHz tone.
    double diff = 0;
    // Trace 2 starts at 1024 and trace 1 at 512, so this compares the filtered sum with the
    // filtered 250 MHz tone alone over 480 - 32 = 448 samples.
    for (std::size_t s = 32; s < 480; ++s) diff += std::pow(out[1024 + s] - out[512 + s], 2);
    EXPECT_LT(20 * std::log10(std::sqrt(diff / 448) / Rms(in, 32, 480)), -40);
    // A second run gives the same bytes: the corners stay in percent.
    EXPECT_EQ(r.process->Run(*r.dst, nullptr, nullptr, 0), RESULT_WHOLE);
    // The run above wrote into the same destination, so the comparison relies on out having been
    // copied before it.
    EXPECT_EQ(SamplesOf(*r.dst), out);
}

TEST_F(BandFilterTest, BandpassOverPartOfTheLineFiltersWholeTracesAndWritesThePart) {
    // Fewer samples asked for than the line holds: the transform still spans the whole trace (1,024
    // points), and the weights follow that length, not the 512 that 200 samples would give.
    const auto line = MakeLine("BPX", Line250(12, 512));
    auto whole = RunByName("Bandpass", FakeDescriptor(), *line);
    // Both ends are inclusive: six traces of 200 samples.
    const Orlo::CExtent part(3, 8, 100, 299);
    auto r = RunByName("Bandpass", FakeDescriptor(), *line, &part);
    ASSERT_EQ(r.result, RESULT_WHOLE);
    // 1024 / 2 + 1 = 513; a transform of 512 points would have 257 weights.
    EXPECT_EQ(std::dynamic_pointer_cast<CBandPass>(r.process)->Weights().size(), 513u);
    const auto a = whole.dst->data();
    // The narrowed destination keeps the source's indices, so its first value is at [3][100] and
    // not at [0][0].
    const auto b = r.dst->data();
    for (long long t = 3; t <= 8; ++t)
        for (long long s = 100; s <= 299; ++s) ASSERT_EQ((*b)[t][s], (*a)[t][s]) << t << " " << s;
}

TEST_F(BandFilterTest, CornersOutOfOrderOrAboveNyquistAreRefusedWithTheirTexts) {
    const auto line = MakeLine("BPR", Line250(2, 64));
    // The code tells which neighbouring pair is out of order: -1 for Fc1 and Fp1, -2 for Fp1 and
    // Fp2, -3 for Fp2 and Fc2. Equal corners are refused too, although the text says greater.
    struct Case {
        const char *fc1, *fp1, *fp2, *fc2;
        int result;
        const char* text;
    } cases[] = {
        {"40", "40", "120", "160", -1, "40 is greater than 40"},
        {"40", "80", "70", "160", -2, "80 is greater than 70"},
        {"40", "80", "120", "12.5", -3, "120 is greater than 12.5"},
    };
    for (const auto& c : cases) {
        auto r = RunByName("Bandpass", Band(c.fc1, c.fp1, c.fp2, c.fc2), *line);
        EXPECT_EQ(r.set, c.result);
        EXPECT_EQ(r.info.Severity(), Orlo::SEVERITY_ERROR);
        EXPECT_EQ(r.info.Description(), std::string("Bandpass: Incorrect frequencies. ") + c.text +
                                            ". Each frequency must be larger than the previous one.");
        // Without error information the order is not examined.
        auto p = ICorvelProcess::CreateCorvelProcess("Bandpass");
        auto d = Band(c.fc1, c.fp1, c.fp2, c.fc2);
        EXPECT_EQ(p->SetRunParameters(*line, *line, d, false, nullptr), 4);
    }
    // 1250 MHz is 500 % of 250 MHz.
    auto edge = RunByName("Bandpass", Band("40", "80", "120", "500"), *line);
    EXPECT_EQ(edge.set, 4);
    EXPECT_EQ(edge.result, RESULT_WHOLE);
    auto over = RunByName("Bandpass", Band("40", "80", "120", "500.1"), *line);
    // 500.1% is 1250.25 MHz. The corners are in order here, so the refusal is reported against the
    // data, with its own code, and not as one of the order errors.
    EXPECT_EQ(over.set, ICorvelProcess::BAD_SOURCE_DATA);
    EXPECT_EQ(over.info.Parameter(), "Data");
    EXPECT_EQ(over.info.Severity(), Orlo::SEVERITY_ERROR);
    EXPECT_EQ(over.info.Description(),
              "Bandpass: Invalid input data. Filter frequencies can not be greater than the data Nyquist "
              "frequency (1250 MHz), which is 500% of the GPR frequency.");
}

}  // namespace
}  // namespace CorvelTest
