// The filter stages against a numpy evaluation of the same steps, on one core and on all; the static
// forms' edge cases as tables; the sample reductions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "legacy_chain/cdp_process.h"
#include "legacy_chain/process_toolbox.h"
#include "legacy_chain/tests/buffer_util.h"
#include "legacy_chain/tests/memory_source.h"
#include "legacy_chain/tests/raw_line_fixture.h"

namespace {

class Corvel3FilterLine : public RawLineFixture {};

TEST_F(Corvel3FilterLine, EachFilterEqualsNumpyOnOneCoreAndOnAll) {
    struct Case {
        const char* code;
        const char* text;
        const char* step;
        const char* params;
    };
    const Case cases[] = {
        {"DEWOW@", "WINDOW=1.33", "legacy_dewow", "\"window\": 1.33"},
        {"DEWOW@", "WINDOW=40", "legacy_dewow", "\"window\": 40"},
        {"BGSUB@", "WINDOW=10", "legacy_bgsub", "\"window\": 10"},
        {"BGSUB@", "WINDOW=1000", "legacy_bgsub", "\"window\": 1000"},
        {"ENVLP@", "FILWID=1", "legacy_envelope", "\"width\": 1"},
        {"ENVLP@", "FILWID=23", "legacy_envelope", "\"width\": 23"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.code) + " " + c.params);
        const std::vector<int16_t> all = Pull({{c.code, c.text}});
        EXPECT_EQ(Pull({{c.code, c.text}}, true), all);
        EXPECT_NE(all, raw_);
        EXPECT_EQ(all, Numpy(c.step, c.params));
    }
}

TEST(Corvel3Filters, DewowOfAConstantIsZeroAndTheMeanTraceNeedsRoom) {
    for (int16_t c : {int16_t(0), int16_t(1), int16_t(-7), int16_t(32767), int16_t(-32768)}) {
        for (double window : {1.33, 500.0}) {  // a window wider than the trace takes the whole trace
            SCOPED_TRACE(std::to_string(c) + " window " + std::to_string(window));
            COwnedBuffer in, out, mean;
            MakeBuffer(in, 3, 40, {}, c);
            MakeBuffer(out, 3, 40, {}, 99);
            MakeBuffer(mean, 1, 40, {}, 99);
            EXPECT_EQ(CCdpProcessToolbox::CdpDewow(out.p, in.p, &mean.p, window, 250, 0.2), 0);
            EXPECT_EQ(Values(out.p), std::vector<int16_t>(120, 0));
            EXPECT_EQ(Values(mean.p), std::vector<int16_t>(40, 0));
        }
    }
    // A mean trace of 39 samples for a trace of 40: refused before anything is written.
    COwnedBuffer in, out, small;
    MakeBuffer(in, 2, 40, {}, 5);
    MakeBuffer(out, 2, 40, {}, 99);
    MakeBuffer(small, 1, 39, {}, 99);
    EXPECT_EQ(CCdpProcessToolbox::CdpDewow(out.p, in.p, &small.p, 1.33, 250, 0.2), -3);
    EXPECT_EQ(Values(small.p), std::vector<int16_t>(39, 99));
    EXPECT_EQ(CCdpProcessToolbox::CdpDewow(out.p, in.p, nullptr, 1.33, 0, 0.2), -201);
}

TEST(Corvel3Filters, DewowRemovesTheTruncatedWindowMeanFromShortAndLongTraces) {
    // Each sample less the whole-number mean (truncated) of the samples within h of it, clipped to 16
    // bits, worked out plainly. Traces of up to 65,535 samples take a path of their own; a window wider
    // than the trace covers all of it; the values reach both ends of the 16-bit range.
    struct Case {
        int32_t samples;
        double window;  // h = (floor(1500 x window / (250 x 0.2)) rounded up to odd - 1) / 2
    };
    for (const Case c :
         {Case{300, 1.33}, Case{300, 500}, Case{65535, 1.33}, Case{70000, 1.33}, Case{70000, 3}}) {
        SCOPED_TRACE(std::to_string(c.samples) + " samples, window " + std::to_string(c.window));
        const int32_t traces = 3;
        std::vector<int16_t> rows(std::size_t(traces) * std::size_t(c.samples));
        uint32_t seed = 12345;
        for (int16_t& v : rows) {
            seed = seed * 1103515245u + 12345u;
            v = int16_t(seed >> 16);
        }
        for (int32_t t = 0; t < traces; ++t) {
            rows[std::size_t(t) * std::size_t(c.samples)] = -32768;
            rows[std::size_t(t) * std::size_t(c.samples) + 1] = 32767;
        }
        COwnedBuffer in, out;
        MakeBuffer(in, traces, c.samples, rows);
        MakeBuffer(out, traces, c.samples, {}, 0);
        ASSERT_EQ(CCdpProcessToolbox::CdpDewow(out.p, in.p, nullptr, c.window, 250, 0.2), 0);
        int64_t w = int64_t(std::floor(1500.0 * c.window / (250 * 0.2)));
        if (w % 2 == 0) ++w;
        const int64_t h = (w - 1) / 2, n = c.samples;
        std::vector<int16_t> expected(rows.size());
        for (int64_t t = 0; t < traces; ++t) {
            const int16_t* x = rows.data() + t * n;
            std::vector<int64_t> sums(std::size_t(n) + 1, 0);
            for (int64_t k = 0; k < n; ++k) sums[std::size_t(k) + 1] = sums[std::size_t(k)] + x[k];
            for (int64_t k = 0; k < n; ++k) {
                const int64_t lo = std::max<int64_t>(k - h, 0), hi = std::min<int64_t>(k + h, n - 1);
                const int64_t mean = (sums[std::size_t(hi) + 1] - sums[std::size_t(lo)]) / (hi - lo + 1);
                const int64_t d = x[k] - mean;
                expected[std::size_t(t * n + k)] = int16_t(d > 32767 ? 32767 : d < -32768 ? -32767 : d);
            }
        }
        EXPECT_EQ(Values(out.p), expected);
    }
}

TEST(Corvel3Filters, DewowMeanTraceIsTheTruncatedMeanOfTheOutput) {
    // Window of one sample (n = floor(1500 x 0.01 / 250 x 0.2) = 0 -> 1): the output is in - in = 0...
    // so use a wide window over two traces of a ramp: means differ per trace.
    std::vector<int16_t> rows;
    for (int t = 0; t < 2; ++t)
        for (int s = 0; s < 6; ++s) rows.push_back(int16_t(s * (t ? 3 : -5)));
    COwnedBuffer in, out, mean;
    MakeBuffer(in, 2, 6, rows);
    MakeBuffer(out, 2, 6, {}, 0);
    MakeBuffer(mean, 1, 6, {}, 0);
    ASSERT_EQ(CCdpProcessToolbox::CdpDewow(out.p, in.p, &mean.p, 500, 250, 0.2), 0);
    const std::vector<int16_t> o = Values(out.p), m = Values(mean.p);
    // Whole-trace means: -12.5 -> -12 and 7.5 -> 7 (truncated).
    for (int s = 0; s < 6; ++s) {
        EXPECT_EQ(o[std::size_t(s)], -5 * s + 12);
        EXPECT_EQ(o[std::size_t(6 + s)], 3 * s - 7);
        EXPECT_EQ(m[std::size_t(s)], int16_t((-5 * s + 12 + 3 * s - 7) / 2));
    }
}

TEST(Corvel3Filters, BackgroundSubtraction) {
    // Ten traces, sample s of trace t = 100 t + s.
    std::vector<int16_t> rows;
    for (int t = 0; t < 10; ++t)
        for (int s = 0; s < 4; ++s) rows.push_back(int16_t(100 * t + s));
    auto run = [&](int window) {
        COwnedBuffer in, out;
        MakeBuffer(in, 10, 4, rows);
        MakeBuffer(out, 10, 4, {}, 0);
        EXPECT_EQ(CCdpProcessToolbox::CdpBackgroundSubtract(out.p, in.p, nullptr, window), 0);
        return Values(out.p);
    };
    // A window of 1000 on 10 traces uses 9: every trace's window is the whole line (mean 450 + s).
    const std::vector<int16_t> wide = run(1000);
    EXPECT_EQ(wide, run(9));
    EXPECT_NE(wide, run(8));
    for (int t = 0; t < 10; ++t) EXPECT_EQ(wide[std::size_t(4 * t)], int16_t(100 * t - 450)) << t;
    // Below 1 nothing is written.
    EXPECT_EQ(run(0), std::vector<int16_t>(40, 0));
    // Equal traces give zeros; one trace alone gives zeros.
    for (int traces : {1, 5}) {
        COwnedBuffer in, out;
        MakeBuffer(in, traces, 4, {}, -321);
        MakeBuffer(out, traces, 4, {}, 7);
        EXPECT_EQ(CCdpProcessToolbox::CdpBackgroundSubtract(out.p, in.p, nullptr, 3), 0);
        EXPECT_EQ(Values(out.p), std::vector<int16_t>(std::size_t(4 * traces), 0));
    }
}

TEST(Corvel3Filters, GivenBackgroundSaturatesIn16Bits) {
    struct Case {
        int16_t in, background, out;
    };
    const Case cases[] = {{32767, -5, 32767}, {-32768, 5, -32767}, {-32768, 0, -32768},
                          {100, 30, 70},      {-32767, 1, -32768}, {32000, -32000, 32767}};
    for (const Case& c : cases) {
        COwnedBuffer in, out, bg;
        MakeBuffer(in, 2, 1, {c.in, c.in});
        MakeBuffer(out, 2, 1, {}, 0);
        MakeBuffer(bg, 1, 1, {c.background});
        EXPECT_EQ(CCdpProcessToolbox::CdpBackgroundSubtract(out.p, in.p, &bg.p, 0), 0);
        EXPECT_EQ(Values(out.p), std::vector<int16_t>(2, c.out)) << c.in << " - " << c.background;
    }
    // A background shorter than the traces is refused instead of read past its end.
    COwnedBuffer in, out, bg;
    MakeBuffer(in, 2, 3, {}, 1);
    MakeBuffer(out, 2, 3, {}, 0);
    MakeBuffer(bg, 1, 2, {}, 1);
    EXPECT_EQ(CCdpProcessToolbox::CdpBackgroundSubtract(out.p, in.p, &bg.p, 0), -1);
}

TEST(Corvel3Filters, EnvelopeOfAConstantAndWidthsBeyondTheTrace) {
    for (int16_t c : {int16_t(0), int16_t(1), int16_t(-1000), int16_t(32767), int16_t(-32768)}) {
        for (int width : {1, 7, 2000}) {  // 2000: lags far beyond the 9 samples stay inside the trace
            COwnedBuffer in, out;
            MakeBuffer(in, 2, 9, {}, c);
            MakeBuffer(out, 2, 9, {}, 0);
            SCDPPrc_DataStatsMode stats;
            SCDPPrc_InitStats(&stats);
            EXPECT_EQ(CCdpProcessToolbox::CdpEnvelope(out.p, in.p, stats, width), 0);
            const auto expected = int16_t(std::trunc(std::abs(double(c)) / std::sqrt(2.0) + 0.5));
            EXPECT_EQ(Values(out.p), std::vector<int16_t>(18, expected)) << c << " width " << width;
        }
    }
    // One-sample traces have no lag at all.
    COwnedBuffer in, out;
    MakeBuffer(in, 1, 1, {-200});
    MakeBuffer(out, 1, 1, {}, 0);
    SCDPPrc_DataStatsMode stats;
    SCDPPrc_InitStats(&stats);
    EXPECT_EQ(CCdpProcessToolbox::CdpEnvelope(out.p, in.p, stats, 50), 0);
    EXPECT_EQ(Values(out.p), std::vector<int16_t>{141});
}

TEST(Corvel3Filters, EnvelopeGathersItsOutputPerSample) {
    COwnedBuffer in, out, records;
    MakeBuffer(in, 3, 4, {10, 0, 0, 0, 20, 0, 0, 0, 40, 0, 0, 0});
    MakeBuffer(out, 3, 4, {}, 0);
    SCDPPrc_DataStatsMode stats;
    SCDPPrc_InitStats(&stats);
    stats.flags = 1 | 4;
    stats.target = &records.p;
    ASSERT_EQ(CCdpProcessToolbox::CdpEnvelope(out.p, in.p, stats, 1), 0);
    const std::vector<int16_t> o = Values(out.p);
    EXPECT_EQ(stats.count, 12);
    double sum = 0;
    for (int16_t v : o) sum += v;
    EXPECT_EQ(stats.sum, sum);
    ASSERT_EQ(records.p.view.axes[0].last, 3);
    const auto* r = static_cast<const SCDPPrc_DataStatsMode*>(records.p.view.data);
    EXPECT_EQ(r[0].count, 3);
    EXPECT_EQ(r[0].maximum, o[8]);
    EXPECT_EQ(r[0].minimum, o[0]);
}

std::vector<int16_t> Reduce(const std::vector<int16_t>& in, int32_t outCount, int kind, int* code = nullptr) {
    COwnedBuffer i, o;
    MakeBuffer(i, 1, int32_t(in.size()), in);
    MakeBuffer(o, 1, outCount, {}, -999);
    CCdpProcessToolbox box;
    const int r = kind == 0   ? CCdpProcessToolbox::CdpMinMaxReduction(o.p, i.p)
                  : kind == 1 ? CCdpProcessToolbox::CdpAverageReduction(o.p, i.p, 0)
                              : box.CdpDecimation(o.p, i.p);
    if (code) *code = r;
    return Values(o.p);
}

TEST(Corvel3Reductions, Table) {
    struct Case {
        int kind;  // 0 min/max, 1 average, 2 decimation
        std::vector<int16_t> in;
        int32_t outCount;
        std::vector<int16_t> out;
    };
    const Case cases[] = {
        {0, {1, 9, 2, 8, 3, 7, 4, 6}, 4, {1, 9, 3, 7}},
        {0, {9, 1, 8, 2}, 2, {9, 1}},
        {0, {1, 9, 2, 8, 3, -7}, 3, {1, 9, -7}},  // the last group gives its larger magnitude
        {1, {-3, -4}, 1, {-4}},
        {1, {3, 4}, 1, {4}},
        {1, {2, 4, 10, 20, 30, 6, 8, 100, 200, 300}, 4, {3, 20, 7, 200}},  // r = 2.5: groups 2, 3, 2, 3
        {1, {10, 10, 10, 10, 10, 9, 9}, 3, {10, 10, 9}},                   // r = 7/3: groups 2, 3, 2
        {2, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 5, {0, 2, 4, 6, 8}},
        {2, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 4, {0, 3, 5, 8}},
        {2, {0, 1, 2, 3, 4, 5, 6}, 3, {0, 3, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("kind " + std::to_string(c.kind) + " into " + std::to_string(c.outCount));
        int code = 99;
        EXPECT_EQ(Reduce(c.in, c.outCount, c.kind, &code), c.out);
        EXPECT_EQ(code, 0);
    }
    // A ratio not above 1 is refused by the min/max reduction and the decimation.
    int code = 0;
    Reduce({1, 2, 3}, 3, 0, &code);
    EXPECT_EQ(code, -1);
    Reduce({1, 2, 3}, 3, 2, &code);
    EXPECT_EQ(code, -1);
}

TEST(Corvel3Reductions, OtherAxesAreAgreedFirst) {
    // Output over traces 0..1 from an input of traces 0..3: the input is narrowed, not the output.
    COwnedBuffer in, out;
    MakeBuffer(in, 4, 4, {1, 3, 5, 7, 2, 4, 6, 8, 0, 0, 0, 0, 0, 0, 0, 0});
    MakeBuffer(out, 2, 2, {}, 0);
    EXPECT_EQ(CCdpProcessToolbox::CdpAverageReduction(out.p, in.p, 0), 0);
    EXPECT_EQ(Values(out.p), (std::vector<int16_t>{2, 6, 3, 7}));
    // Output over more traces than the input: narrowed to the input's, result 1.
    COwnedBuffer in2, out2;
    MakeBuffer(in2, 1, 4, {1, 3, 5, 7});
    MakeBuffer(out2, 3, 2, {}, 0);
    EXPECT_EQ(CCdpProcessToolbox::CdpAverageReduction(out2.p, in2.p, 0), 1);
    EXPECT_EQ(Values(out2.p), (std::vector<int16_t>{2, 6}));
    // Traces reduced along axis 1: four traces averaged in pairs.
    COwnedBuffer in3, out3;
    MakeBuffer(in3, 4, 2, {1, 10, 3, 20, -5, 0, -6, 0});
    MakeBuffer(out3, 2, 2, {}, 0);
    EXPECT_EQ(CCdpProcessToolbox::CdpAverageReduction(out3.p, in3.p, 1), 0);
    EXPECT_EQ(Values(out3.p), (std::vector<int16_t>{2, 15, -6, 0}));
    // Different element sizes.
    COwnedBuffer wide;
    CdpAllocate(&wide.p, 4, 0, 1, 0, 0, 0, 0, 1);
    EXPECT_EQ(CCdpProcessToolbox::CdpMinMaxReduction(wide.p, in2.p), -3);
}

}  // namespace
