// The trimmed-mean filters: the worked examples, scipy's median filter with the matching end rules, the
// trimmed means against a sort of every window, the width limits, narrowed and shifted extents, and the
// same bytes on one core as on all.
#include <gtest/gtest.h>

#include <tbb/global_control.h>

#include <algorithm>
#include <cstring>
#include <random>

#include "processing/temporal/median_filter.h"
#include "processing/temporal/time_median.h"
#include "processing/tests/fakes.h"

namespace CorvelTest {
namespace {

class MedianTest : public LineFixture {
protected:
    static FakeDescriptor Params(long width, long mean) {
        FakeDescriptor d;
        d.Set("Filter Width", std::to_string(width), "3").Set("Mean", std::to_string(mean), "1");
        return d;
    }
    /// Runs the filter of that name over `line` (or `extent` of it); the destination.
    static std::shared_ptr<Orlo::GprLineData> Run(const std::string& name, long width, long mean,
                                                  const Orlo::GprLineData& line,
                                                  const Orlo::IExtent<long long>* extent = nullptr) {
        const auto p = ICorvelProcess::CreateCorvelProcess(name);
        EXPECT_TRUE(p);
        FakeDescriptor d = Params(width, mean);
        ProcessParameterErrorInfo info;
        EXPECT_GE(p->SetRunParameters(line, extent ? *extent : line, d, false, &info), 0)
            << info.Description();
        auto dst = std::make_shared<Orlo::GprLineData>(nullptr);
        EXPECT_EQ(p->Run(*dst, nullptr, nullptr, 0), RESULT_WHOLE) << p->GetNoDataExplain();
        return dst;
    }
    static std::vector<std::vector<float>> Random(std::size_t traces, std::size_t samples, unsigned seed) {
        std::mt19937 random(seed);
        std::uniform_real_distribution<float> value(-500, 500);
        std::vector<std::vector<float>> rows(traces, std::vector<float>(samples));
        for (auto& row : rows)
            for (auto& v : row) v = value(random);
        // Repeated values, as clipped or quantised data has.
        for (std::size_t t = 0; t < traces; t += 3)
            std::fill(rows[t].begin() + 5, rows[t].begin() + 12, 7.0f);
        return rows;
    }
    static std::vector<float> Flat(const std::vector<std::vector<float>>& rows) {
        std::vector<float> flat;
        for (const auto& row : rows) flat.insert(flat.end(), row.begin(), row.end());
        return flat;
    }
    /// The trimmed mean of every window, each window sorted whole: along samples (edges repeated) or
    /// across traces (zeros beyond), summed from the centre out in pairs, in float or double.
    static std::vector<float> Reference(const std::vector<std::vector<float>>& rows, bool acrossTraces,
                                        long width, long mean) {
        const long long T = static_cast<long long>(rows.size()), S = static_cast<long long>(rows[0].size());
        const long long h = width / 2;
        std::vector<float> out;
        for (long long t = 0; t < T; ++t) {
            for (long long s = 0; s < S; ++s) {
                std::vector<float> w;
                for (long long e = -h; e <= h; ++e) {
                    if (acrossTraces)
                        w.push_back(t + e < 0 || t + e >= T ? 0.0f
                                                            : rows[std::size_t(t + e)][std::size_t(s)]);
                    else
                        w.push_back(rows[std::size_t(t)][std::size_t(std::clamp(s + e, 0LL, S - 1))]);
                }
                std::sort(w.begin(), w.end());
                if (acrossTraces) {
                    double sum = w[std::size_t(h)];
                    for (long k = 1; k <= mean / 2; ++k)
                        sum += double(w[std::size_t(h + k)]) + w[std::size_t(h - k)];
                    out.push_back(static_cast<float>(sum / double(mean)));
                } else {
                    float sum = w[std::size_t(h)];
                    for (long k = 1; k <= mean / 2; ++k) sum += w[std::size_t(h + k)] + w[std::size_t(h - k)];
                    out.push_back(sum / static_cast<float>(mean));
                }
            }
        }
        return out;
    }
};

TEST_F(MedianTest, WorkedExamples) {
    // Even values are raised to the next odd one.
    {
        const auto p = ICorvelProcess::CreateCorvelProcess("Time Median");
        FakeDescriptor d = Params(4, 2);
        ProcessParameterErrorInfo info;
        const auto line = Plain({{1, 2, 3, 4, 5, 6, 7}});
        EXPECT_EQ(p->SetRunParameters(*line, *line, d, false, &info), 0);
        const auto* m = dynamic_cast<CMedianFilter*>(p.get());
        ASSERT_TRUE(m);
        EXPECT_EQ(m->FilterWidth(), 5);
        EXPECT_EQ(m->Mean(), 3);
    }
    // The first window of the time median is 5, 5, 0.
    EXPECT_EQ(SamplesOf(*Run("Time Median", 3, 1, *Plain({{5, 0, 0, 9, 0}}))),
              (std::vector<float>{5, 0, 0, 0, 0}));
    // A single bad trace goes; a first trace between a zero and its equal stays.
    // (The width is limited by the sample count, so these traces have five samples.)
    EXPECT_EQ(
        SamplesOf(*Run(
            "Spatial Median", 3, 1,
            *Plain({{1, 7, 0, 0, 0}, {1, 7, 0, 0, 0}, {100, 0, 0, 0, 0}, {1, 0, 0, 0, 0}, {1, 0, 0, 0, 0}}))),
        (std::vector<float>{1, 7, 0, 0, 0, 1, 7, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0}));
    // Width 5 with mean 5 is a running mean of five, zeros beyond the ends across traces.
    EXPECT_EQ(SamplesOf(*Run("Spatial Median", 5, 5, *Plain({{5, 0, 0, 0, 0, 0}, {10, 0, 0, 0, 0, 0}}))),
              (std::vector<float>{3, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0}));
    EXPECT_EQ(SamplesOf(*Run("Time Median", 5, 5, *Plain({{10, 0, 0, 0, 0, 20}}))),
              (std::vector<float>{6, 4, 2, 4, 8, 12}));
}

TEST_F(MedianTest, MediansMatchScipyWithTheEndRulesOfEachDirection) {
    const std::size_t traces = 40, samples = 51;
    const auto rows = Random(traces, samples, 11);
    const auto flat = Flat(rows);
    // Based away from 0, as after a pad.
    const auto line = Plain(rows, -6, -13);
    // (width asked, width used): 99 on 51 samples runs with 49.
    const std::pair<long, long> widths[] = {{3, 3}, {15, 15}, {50, 51 - 2}, {99, 49}};
    std::string used = "[";
    for (auto [asked, w] : widths) used += (used.size() > 1 ? ", " : "") + std::to_string(w);
    used += "]";
    const auto time = Numpy(scratch_.path(), "attributes_median", flat, traces, samples,
                            "{\"widths\": " + used + ", \"axis\": 1, \"mode\": \"nearest\"}");
    const auto across = Numpy(scratch_.path(), "attributes_median", flat, traces, samples,
                              "{\"widths\": " + used + ", \"axis\": 0, \"mode\": \"constant\"}");
    const std::size_t size = traces * samples;
    ASSERT_EQ(time.size(), 4 * size);
    ASSERT_EQ(across.size(), 4 * size);
    for (std::size_t f = 0; f < 4; ++f) {
        SCOPED_TRACE(widths[f].first);
        const auto t = SamplesOf(*Run("Time Median", widths[f].first, 1, *line));
        const auto s = SamplesOf(*Run("Spatial Median", widths[f].first, 1, *line));
        ASSERT_EQ(t.size(), size);
        ASSERT_EQ(s.size(), size);
        for (std::size_t i = 0; i < size; ++i) {
            ASSERT_EQ(t[i], static_cast<float>(time[f * size + i])) << i;
            ASSERT_EQ(s[i], static_cast<float>(across[f * size + i])) << i;
        }
    }
}

TEST_F(MedianTest, TrimmedMeansAreTheMeansOfTheMiddleOfEachSortedWindow) {
    const auto rows = Random(30, 41, 5);
    const auto line = Plain(rows, 3, -2);
    // (width, mean); the mean is cut to the width, the width to the samples (41 -> 39).
    const std::pair<long, long> cases[] = {{3, 3}, {7, 3}, {15, 9}, {21, 21}, {9, 99}, {41, 41}};
    for (auto [width, mean] : cases) {
        SCOPED_TRACE(::testing::Message() << width << " " << mean);
        const long w = std::min(width, 39L);
        const long m = std::min(mean, w);
        EXPECT_EQ(SamplesOf(*Run("Time Median", width, mean, *line)), Reference(rows, false, w, m));
        EXPECT_EQ(SamplesOf(*Run("Spatial Median", width, mean, *line)), Reference(rows, true, w, m));
    }
}

TEST_F(MedianTest, WidthLimitsKeepTheWindowOddAndWithinTheTrace) {
    CTimeMedian filter;
    FakeDescriptor d = Params(99, 99);
    const auto line = Plain({{1, 2, 3}});
    ProcessParameterErrorInfo info;
    ASSERT_EQ(filter.SetRunParameters(*line, *line, d, false, &info), 0);
    // (samples, width, mean)
    const long long cases[][3] = {{51, 49, 49}, {50, 49, 49}, {100, 99, 99}, {101, 99, 99},
                                  {3, 1, 1},    {2, 1, 1},    {1, 1, 1}};
    for (const auto& c : cases) {
        long width = 0, mean = 0;
        filter.Limits(c[0], width, mean);
        EXPECT_EQ(width, c[1]) << c[0];
        EXPECT_EQ(mean, c[2]) << c[0];
    }
    // Traces of one and two samples come through unchanged.
    for (const char* name : {"Time Median", "Spatial Median"}) {
        EXPECT_EQ(SamplesOf(*Run(name, 99, 99, *Plain({{4}, {8}}))), (std::vector<float>{4, 8})) << name;
        EXPECT_EQ(SamplesOf(*Run(name, 5, 1, *Plain({{4, -1}, {8, 2}}))), (std::vector<float>{4, -1, 8, 2}))
            << name;
    }
}

TEST_F(MedianTest, ANarrowedExtentReadsItsNeighboursFromTheSource) {
    const auto rows = Random(25, 60, 9);
    const auto line = Plain(rows, -10, 4);
    const Orlo::CExtent part(-4, 8, 20, 45);
    for (const char* name : {"Time Median", "Spatial Median"}) {
        SCOPED_TRACE(name);
        const auto whole = Run(name, 7, 3, *line);
        const auto narrowed = Run(name, 7, 3, *line, &part);
        ASSERT_EQ(narrowed->TraceIdxBegin(), -4);
        ASSERT_EQ(narrowed->SampleIdxLast(), 45);
        for (long long t = -4; t <= 8; ++t)
            for (long long s = 20; s <= 45; ++s)
                ASSERT_EQ((*narrowed->data())[t][s], (*whole->data())[t][s]) << t << " " << s;
    }
}

TEST_F(MedianTest, AWindowOfNoPointsIsRefused) {
    const auto line = Plain({{1, 2, 3}});
    for (const char* name : {"Time Median", "Spatial Median"}) {
        for (auto [width, mean, parameter] :
             {std::tuple{-3L, 1L, "Filter Width"}, std::tuple{5L, -1L, "Mean"}}) {
            const auto p = ICorvelProcess::CreateCorvelProcess(name);
            FakeDescriptor d = Params(width, mean);
            ProcessParameterErrorInfo info;
            EXPECT_LT(p->SetRunParameters(*line, *line, d, false, &info), 0) << name;
            EXPECT_EQ(info.Parameter(), parameter);
            EXPECT_EQ(info.Severity(), Orlo::SEVERITY_ERROR);
            EXPECT_NE(info.Description().find(name), std::string::npos) << info.Description();
        }
        // 0 is even: raised to a window of one point, which leaves the line as it is.
        EXPECT_EQ(SamplesOf(*Run(name, 0, 0, *Plain({{1, 9, 2}}))), (std::vector<float>{1, 9, 2}));
    }
}

TEST_F(MedianTest, OneCoreWritesTheSameBytesAsAll) {
    const auto line = Plain(Random(300, 200, 2), -5, -7);
    for (const char* name : {"Time Median", "Spatial Median"}) {
        for (auto [width, mean] : {std::pair{15L, 1L}, std::pair{31L, 11L}}) {
            std::vector<float> one, all;
            {
                tbb::global_control single(tbb::global_control::max_allowed_parallelism, 1);
                one = SamplesOf(*Run(name, width, mean, *line));
            }
            all = SamplesOf(*Run(name, width, mean, *line));
            ASSERT_EQ(one.size(), all.size());
            EXPECT_EQ(std::memcmp(one.data(), all.data(), one.size() * sizeof(float)), 0) << name;
        }
    }
}

}  // namespace
}  // namespace CorvelTest
