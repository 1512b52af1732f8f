// Stolt migration: a hyperbola focuses at its apex, the stage equals a numpy Stolt of whole arrays, the
// time-zero key, one core against all, and a refused work array that leaves the program running.
#include <gtest/gtest.h>
#include <tbb/global_control.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "legacy_chain/process_chain.h"
#include "legacy_chain/process_toolbox.h"
#include "legacy_chain/stages/shift_stages.h"
#include "legacy_chain/tests/memory_source.h"
#include "testing/numpy_compare.h"
#include "testing/scratch_dir.h"
#include "testing/synthetic/point_diffractor.h"
#include "testing/synthetic/synthetic_line.h"
#include "utils/core/file_type.h"

namespace {

// Runs the migration stage over small synthetic lines and holds the result against known geometry
// or a numpy reference. The constructor writes a line into a scratch directory, loads it through
// raw and keeps its samples both in memory and in raw.i16, so Pull and Numpy start from the same
// int16 values. Pull builds a new chain around raw on each call, so no stage setting carries over
// between calls. Sample s of trace t sits at t * count + s in the vectors the tests index.
struct SLine {
    // Declared before raw, so it is built first and destroyed last; the line and raw.i16 both live
    // in it.
    Orlo::Testing::ScratchDir dir{"orlo-corvel3-migrate"};
    CRawGprLine raw;
    std::vector<int16_t> samples;
    uint32_t traces, count;

    SLine(uint32_t t, uint32_t n, int hyperbolas, int layers, double t0) : traces(t), count(n) {
        Orlo::Testing::SyntheticLineOptions o;
        o.traces = t;
        o.samples = n;
        o.timeZeroPt = t0;
        o.timeWindow_ns = 128;
        o.hyperbolas = hyperbolas;
        o.layers = layers;
        o.noise = 20;
        o.stepSize = 0.05;
        o.velocity_m_per_ns = 0.1;
        Orlo::Testing::WriteSyntheticLine(dir / "LINE", o);
        // The checks here are EXPECT because gtest's ASSERT returns from the function, which a
        // constructor does not allow. After a failed load the constructor still runs on.
        EXPECT_EQ(raw.LoadData((dir / "LINE").string(), nullptr), 0);
        ClvrDataPtr all;
        CdpClear(&all);
        EXPECT_EQ(raw.GetDataCdp(all, nullptr, nullptr), 0);
        samples = Samples(all);
        CdpRelease(&all);
        Orlo::Testing::WriteSamples(dir / "raw.i16", samples.data(), samples.size() * 2);
    }

    // A failed pull is not reported as a test failure here: it gives an empty vector and, if asked
    // for, its code. Callers without code have to check the size before they index.
    std::vector<int16_t> Pull(const char* text, bool oneCore = false, int* code = nullptr,
                              SMigrationMemory memory = {}) {
        // Declared outside the if, since a global_control limits TBB only while it exists; inside
        // the branch it would end before the pull.
        std::unique_ptr<tbb::global_control> limit;
        if (oneCore)
            limit = std::make_unique<tbb::global_control>(tbb::global_control::max_allowed_parallelism, 1);
        CProcessChain chain(&raw);
        EXPECT_TRUE(chain.AddProcess(Orlo::Str2UID("MIGRAT"), -1, false));
        EXPECT_EQ(chain.GetProcessPtr(0)->SetParams(text), 0);
        auto* stage = dynamic_cast<CCdpPrcMigration*>(chain.GetProcessPtr(0));
        EXPECT_NE(stage, nullptr);
        // EXPECT_NE does not stop the function, so the pointer is tested again before use.
        if (stage) stage->SetMemory(memory);
        ClvrDataPtr out;
        CdpClear(&out);
        const int r = chain.ResultData()->GetDataCdp(out, nullptr, &chain);
        if (code) *code = r;
        std::vector<int16_t> v = r == 0 ? Samples(out) : std::vector<int16_t>();
        CdpRelease(&out);
        return v;
    }

    // Step and sample interval come from the loaded header, while v and t0 must repeat what Pull's
    // text or the header gave the stage. std::to_string writes six decimals (0.05 becomes
    // 0.050000), so a value with more digits would reach numpy rounded.
    std::vector<int16_t> Numpy(double v, double t0) {
        const auto* h = raw.GprParamPtr();
        const std::string params = "{\"v\": " + std::to_string(v) + ", \"t0\": " + std::to_string(t0) +
                                   ", \"dx\": " + std::to_string(h->step) +
                                   ", \"dt\": " + std::to_string(h->sampleInterval) + "}";
        Orlo::Testing::NumpyStep s{"legacy_stolt", "int16", traces, count, params, 1};
        return Orlo::Testing::ValuesOf<int16_t>(Orlo::Testing::RunNumpyStep(s, dir / "raw.i16", true).bytes);
    }
};

TEST(Corvel3Migration, FocusesAHyperbolaAtItsApex) {
    // 201 traces: the apex lies under trace 100, at 0.2 of the window after time zero (sample 51.2 + 0).
    SLine line(201, 256, 1, 0, 1);
    const std::vector<int16_t> before = line.samples;
    const std::vector<int16_t> after = line.Pull("VELOC@=0.1");
    // Fatal, because the lambdas below index up to 200 * 256 + 255 = 51455 and an empty result
    // would be read out of bounds.
    ASSERT_EQ(after.size(), before.size());
    // Strongest sample below the direct wave, before and after.
    auto peak = [&](const std::vector<int16_t>& v, int& trace, int& sample) {
        // Below any absolute value, so even an all-zero section sets trace and sample. The strict
        // comparison keeps the first of equal peaks.
        int best = -1;
        for (int t = 0; t < 201; ++t)
            for (int s = 30; s < 256; ++s)
                if (std::abs(v[std::size_t(t * 256 + s)]) > best) {
                    best = std::abs(v[std::size_t(t * 256 + s)]);
                    trace = t;
                    sample = s;
                }
        return best;
    };
    int t = 0, s = 0;
    peak(after, t, s);
    EXPECT_NEAR(t, 100, 1);
    EXPECT_NEAR(s, 51, 1);
    // The energy of the flanks collapses: 20 traces off the apex, at the hyperbola's own time, little
    // is left compared with before.
    auto energy = [](const std::vector<int16_t>& v, int trace) {
        // Summed in double: 216 squares of up to 32768 * 32768 would overflow a 32-bit int.
        double e = 0;
        for (int k = 40; k < 256; ++k)
            e += double(v[std::size_t(trace * 256 + k)]) * v[std::size_t(trace * 256 + k)];
        return e;
    };
    // Trace 130 lies 30 traces, or 1.5 m at a step of 0.05, beside the apex.
    EXPECT_LT(energy(after, 130), 0.5 * energy(before, 130));
}

TEST(Corvel3Migration, ADiffractorHalfwayDownFocusesWhateverTheRecordLength) {
    // With the time axis padded only to the power of two above the samples, the operator wraps the lower
    // half of a 500- or 1,000-sample record around to before time zero and the apex gathers a fraction.
    for (const int32_t samples : {500, 512, 1000}) {
        SCOPED_TRACE(samples);
        Orlo::Testing::SPointDiffractor d;
        d.samples = uint32_t(samples);
        // The lambda refers to d, so d is declared first and gets its sample count before the
        // source is built. Adding 0.5 before floor rounds to the nearest whole number for both
        // signs (-2.7 gives -3), where a plain cast would pull towards zero.
        CMemorySource source(int32_t(d.traces), samples, [&](int32_t t, int32_t s) {
            return std::floor(d.Sample(uint32_t(t), uint32_t(s)) + 0.5);
        });
        // No TZ@@@@ key is set below, so the stage takes its time zero from this header; interval
        // and step must be the diffractor's own or the operator would not fit its hyperbola.
        source.Header().timeZero = d.timeZeroPt;
        source.Header().sampleInterval = d.dt_ns;
        source.Header().step = d.dx_m;
        CProcessChain chain(&source);
        ASSERT_TRUE(chain.AddProcess(Orlo::Str2UID("MIGRAT"), -1, false));
        ASSERT_EQ(chain.GetProcessPtr(0)->SetParams("VELOC@=0.1"), 0);
        ClvrDataPtr out;
        CdpClear(&out);
        ASSERT_EQ(chain.ResultData()->GetDataCdp(out, nullptr, &chain), 0);
        const std::vector<int16_t> v = Samples(out);
        CdpRelease(&out);
        ASSERT_EQ(v.size(), std::size_t(d.traces) * std::size_t(samples));
        EXPECT_GE(
            Orlo::Testing::FocusedShare(
                d, [&](uint32_t t, uint32_t s) { return v[std::size_t(t) * std::size_t(samples) + s]; }),
            0.7);
    }
}

TEST(Corvel3Migration, EqualsANumpyStoltOnOneCoreAndOnAll) {
    // 256 traces pad to 512, centred; t0 = 1 leaves sample 0 out and zeroes samples 0 and 1.
    SLine line(256, 200, 3, 3, 1);
    const std::vector<int16_t> all = line.Pull("VELOC@=0.1");
    // Exact equality: splitting the work across cores must not change a single count. Only the
    // comparison with numpy has a tolerance.
    EXPECT_EQ(line.Pull("VELOC@=0.1", true), all);
    const std::vector<int16_t> numpy = line.Numpy(0.1, 1);
    ASSERT_EQ(all.size(), numpy.size());
    std::size_t off = 0;
    for (std::size_t i = 0; i < all.size(); ++i) {
        ASSERT_LE(std::abs(all[i] - numpy[i]), 1) << "trace " << i / 200 << " sample " << i % 200;
        off += all[i] != numpy[i];
    }
    // Single-count differences must stay rare: of 256 * 200 = 51200 samples fewer than 512 may
    // differ, which a steady bias would exceed.
    EXPECT_LT(off, all.size() / 100);
    for (int t = 0; t < 256; ++t) {
        EXPECT_EQ(all[std::size_t(t * 200)], 0);
        EXPECT_EQ(all[std::size_t(t * 200 + 1)], 0);
    }
}

TEST(Corvel3Migration, TimeZeroKeyOverridesTheHeader) {
    SLine line(60, 128, 2, 2, 20.4);
    // One key=value per line. The zeroed part includes the time-zero sample itself, hence s <= 50
    // below.
    const std::vector<int16_t> tz = line.Pull("VELOC@=0.08\nTZ@@@@=50");
    for (int t = 0; t < 60; ++t)
        for (int s = 0; s <= 50; ++s) ASSERT_EQ(tz[std::size_t(t * 128 + s)], 0) << t << " " << s;
    const std::vector<int16_t> numpy = line.Numpy(0.08, 50);
    for (std::size_t i = 0; i < tz.size(); ++i) ASSERT_LE(std::abs(tz[i] - numpy[i]), 1) << i;
    // Without the key the header's time zero (20.4) counts.
    const std::vector<int16_t> header = line.Pull("VELOC@=0.08");
    const std::vector<int16_t> numpyHeader = line.Numpy(0.08, 20.4);
    for (std::size_t i = 0; i < header.size(); ++i) ASSERT_LE(std::abs(header[i] - numpyHeader[i]), 1) << i;
    // Shows that the key really changes the output, so the two comparisons with numpy test
    // different cases.
    EXPECT_NE(header, tz);
}

TEST(Corvel3Migration, RefusedWorkArraySkipsTheStageAndTheProgramGoesOn) {
    SLine line(40, 64, 1, 1, 5);
    int code = 0;
    // The vector is dropped on purpose; the refusal has to come back as a negative code, not as an
    // exception or an abort.
    line.Pull("VELOC@=0.1", false, &code, SMigrationMemory{.refuse = true});
    EXPECT_LT(code, 0);
    // Preset to 1 so that the 0 expected below can only come from the second pull, which runs on
    // the same raw line with default memory settings.
    code = 1;
    EXPECT_FALSE(line.Pull("VELOC@=0.1", false, &code).empty());
    EXPECT_EQ(code, 0);
}

}  // namespace
