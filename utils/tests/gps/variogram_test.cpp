/*
 * Fits curves to small sample maps with CGeoStat::AutoFitModel and compares the three fitted
 * parameters with known values. The samples are computed from chosen parameters, or checked
 * against an independent polynomial fit. The tests also cover empty input, an unknown model, the
 * amplitude names and the iteration output. What p0, p1 and p2 mean depends on the model, so they
 * cannot be compared across models.
 */
#include "utils/gps/variogram.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

using Orlo::CGeoStat;

namespace {

// The start value -7 is no expected result of any fit here, so a parameter that still holds it was
// never written.
struct Fit {
    double p0 = -7.0, p1 = -7.0, p2 = -7.0;
};

Fit RunFit(const std::map<double, double>& samples, CGeoStat::EFittingModel model, bool verbose = false) {
    Fit f;
    CGeoStat::AutoFitModel(samples, f.p0, f.p1, f.p2, model, verbose);
    return f;
}

}  // namespace

TEST(GeoStat, AmplitudeTypeNames) {
    EXPECT_EQ(CGeoStat::AmplitudeTypeName(CGeoStat::ABSOLUTE_AMPLITUDE), "Absolute Amplitude");
    EXPECT_EQ(CGeoStat::AmplitudeTypeName(CGeoStat::ASTM_D6087_08), "ASTM_D6087_08");
}

TEST(GeoStat, EmptySamplesLeaveResultsAndUnknownModelGivesOnes) {
    const Fit empty = RunFit({}, CGeoStat::QUADRATIC);
    EXPECT_EQ(empty.p0, -7.0);
    EXPECT_EQ(empty.p2, -7.0);

    // An unknown model does write its outputs, setting all three to 1, whereas empty samples leave
    // them as the caller had them.
    const Fit unknown = RunFit({{0, 5}, {1, 6}}, static_cast<CGeoStat::EFittingModel>(3));
    EXPECT_EQ(unknown.p0, 1.0);
    EXPECT_EQ(unknown.p1, 1.0);
    EXPECT_EQ(unknown.p2, 1.0);
}

TEST(GeoStat, QuadraticMatchesPolyfit) {
    // Exact start point: y = x^2 + x + 1.
    const Fit exact = RunFit({{0, 1}, {1, 3}, {2, 7}}, CGeoStat::QUADRATIC);
    // Coefficients come highest power first: p0 belongs to x squared, p1 to x, and p2 is the
    // constant.
    EXPECT_NEAR(exact.p0, 1.0, 1e-9);
    EXPECT_NEAR(exact.p1, 1.0, 1e-9);
    EXPECT_NEAR(exact.p2, 1.0, 1e-9);

    // A straight line has no curvature.
    const Fit line = RunFit({{0, 4}, {1, 6.5}, {2, 9}, {3, 11.5}, {7, 21.5}}, CGeoStat::QUADRATIC);
    EXPECT_NEAR(line.p0, 0.0, 1e-9);
    EXPECT_NEAR(line.p1, 2.5, 1e-9);
    EXPECT_NEAR(line.p2, 4.0, 1e-9);

    // Reference values from numpy.polyfit(x, y, 2) on the same noisy points.
    const Fit noisy = RunFit({{0, 2.1},
                              {1, 2.9},
                              {2, 5.2},
                              {3, 9.8},
                              {4, 17.1},
                              {5, 26.0},
                              {6, 37.5},
                              {7, 50.2},
                              {8, 66.1},
                              {9.5, 92.3}},
                             CGeoStat::QUADRATIC);
    EXPECT_NEAR(noisy.p0, 1.04973518715506, 1e-6);
    EXPECT_NEAR(noisy.p1, -0.444352823242373, 1e-6);
    EXPECT_NEAR(noisy.p2, 2.05334746371511, 1e-6);
}

TEST(GeoStat, VariogramModelsRecoverTheirParameters) {
    std::map<double, double> expo, sph;
    // The step 0.5 is exact in binary, so h reaches 12.0 exactly and each curve gets 24 samples.
    for (double h = 0.5; h <= 12.0; h += 0.5) {
        expo[h] = 3.0 * (1.0 - std::exp(-h / 2.5)) + 0.4;
        const double r = h / 6.0;
        // The cubic is not levelled off beyond h = 6: at h = 12, r is 2 and the sample is 2 * (3 -
        // 4) + 0.3 = -1.7. The fit must follow the same uncapped formula to recover the
        // parameters.
        sph[h] = 2.0 * (1.5 * r - 0.5 * r * r * r) + 0.3;
    }
    const Fit e = RunFit(expo, CGeoStat::EXPONENTIAL);
    EXPECT_NEAR(e.p0, 3.0, 1e-3);
    EXPECT_NEAR(e.p1, 2.5, 1e-3);
    EXPECT_NEAR(e.p2, 0.4, 1e-3);
    const Fit s = RunFit(sph, CGeoStat::SPHERICAL);
    // The order differs from the exponential model: here the distance scale comes first and the
    // amplitude second, with the offset last in both.
    EXPECT_NEAR(s.p0, 6.0, 1e-3);
    EXPECT_NEAR(s.p1, 2.0, 1e-3);
    EXPECT_NEAR(s.p2, 0.3, 1e-3);
}

TEST(GeoStat, IterationsPrintedOnlyWhenVerbose) {
    const std::map<double, double> samples{{0, 1}, {1, 2}, {2, 5}, {3, 9}};
    testing::internal::CaptureStdout();
    RunFit(samples, CGeoStat::QUADRATIC);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    // The first capture has to be closed before this one starts, as googletest allows only one
    // stdout capture at a time.
    testing::internal::CaptureStdout();
    RunFit(samples, CGeoStat::QUADRATIC, true);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("iteration: "), std::string::npos);
}
