// The viewer's raw line: loading with its folder and settings-file probes, the codes of each failure,
// serving samples to the chain, and the one-trace test source.
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "apps/viewer_common/linefiles/raw_gpr_line.h"
#include "apps/viewer_common/linefiles/test_icd.h"
#include "testing/scratch_dir.h"
#include "testing/synthetic/synthetic_line.h"

namespace fs = std::filesystem;

namespace {

class TrevanRawLine : public ::testing::Test {
protected:
    void SetUp() override {
        options_.traces = 12;
        options_.samples = 64;
        options_.stepSize = 0.5;
        options_.positionUnits = "ft";
        Orlo::Testing::WriteSyntheticLine(dir_ / "LINE07", options_);  // LINE07.HD, LINE07.DT1
    }
    void TearDown() override { fs::permissions(dir_.path(), fs::perms::owner_all); }

    std::string Name(const char* stem = "LINE07") const { return (dir_ / stem).string(); }

    Orlo::Testing::ScratchDir dir_{"trevan-raw"};
    Orlo::Testing::SyntheticLineOptions options_;
    Trevan::CRawGprLine line_;
};

// Loading creates nothing in the line's folder, not even for a moment: a probe file made under the
// settings file's name and killed before it went would stand there as an empty settings file.
TEST_F(TrevanRawLine, UpperCaseFilesLoadAndNoSettingsFileIsEverMade) {
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, dir_.path().c_str(), IN_CREATE | IN_DELETE | IN_MOVED_TO), 0);
    for (const char* stem : {"LINE07", "line07"}) {
        ASSERT_EQ(line_.Load(Name(stem)), 0) << stem;
        EXPECT_EQ(line_.GetPathName(), Name(stem));
        EXPECT_FALSE(fs::exists(dir_ / "LINE07.ini"));
        EXPECT_FALSE(fs::exists(dir_ / "line07.ini"));
    }
    char events[4096];
    EXPECT_LT(::read(watch, events, sizeof events), 0) << "an entry was made or removed in the folder";
    ::close(watch);
    const ICdpDataSource::SGprParam* p = line_.GprParamPtr();
    ASSERT_NE(p, nullptr);
    EXPECT_DOUBLE_EQ(p->step, 0.5 * 0.3048);  // feet in the header, metres for the chain
    EXPECT_DOUBLE_EQ(p->timeZero, options_.timeZeroPt);
    EXPECT_DOUBLE_EQ(p->sampleInterval, options_.timeWindow_ns / 64);
    EXPECT_DOUBLE_EQ(p->frequency, options_.frequency_MHz);
    EXPECT_EQ(p->separation, 0);
    EXPECT_FALSE(line_.SourceChanged(nullptr));
    // An existing settings file stays as it is.
    { std::ofstream(dir_ / "LINE07.ini") << "[View]\n"; }
    ASSERT_EQ(line_.Load(Name()), 0);
    EXPECT_EQ(fs::file_size(dir_ / "LINE07.ini"), 7u);
}

TEST_F(TrevanRawLine, SetTimeZeroMovesTheHeaderAndTheSourceTogetherAndWritesNothing) {
    ASSERT_EQ(line_.Load(Name()), 0);
    const std::string before = Orlo::Testing::ReadFileBytes(dir_ / "LINE07.HD");
    ASSERT_NE(options_.timeZeroPt, 17.5);
    line_.SetTimeZero(17.5);
    EXPECT_DOUBLE_EQ(line_.GetHDFile().GetHeader()->timeZeroPoint, 17.5);
    EXPECT_DOUBLE_EQ(line_.GprParamPtr()->timeZero, 17.5);
    // The rest of the source parameters stay as loaded, and the header file is untouched.
    EXPECT_DOUBLE_EQ(line_.GprParamPtr()->step, 0.5 * 0.3048);
    EXPECT_EQ(Orlo::Testing::ReadFileBytes(dir_ / "LINE07.HD"), before);
    // A fresh load reads the file's point again.
    ASSERT_EQ(line_.Load(Name()), 0);
    EXPECT_DOUBLE_EQ(line_.GprParamPtr()->timeZero, options_.timeZeroPt);
}

TEST_F(TrevanRawLine, FailureCodesAndNoLineAfterAFailure) {
    ASSERT_EQ(line_.Load(Name()), 0);
    EXPECT_EQ(line_.Load(Name("NOPE")), -1);
    EXPECT_EQ(line_.GprParamPtr(), nullptr);
    ClvrDataPtr out;
    CdpClear(&out);
    EXPECT_EQ(line_.GetDataCdp(out, nullptr, nullptr), -1);
    EXPECT_TRUE(line_.SourceChanged(nullptr));
    EXPECT_EQ(line_.GetPathName(), "");

    // A header of 15 lines.
    { std::ofstream(dir_ / "SHORT.HD") << "1\n2\nNUMBER OF TRACES = 1\n"; }
    EXPECT_EQ(line_.Load(Name("SHORT")), -2);
    // A header without its trace file; one whose trace file is short.
    fs::copy_file(dir_ / "LINE07.HD", dir_ / "NODT1.HD");
    EXPECT_EQ(line_.Load(Name("NODT1")), -1);
    fs::copy_file(dir_ / "LINE07.HD", dir_ / "CUT.HD");
    fs::copy_file(dir_ / "LINE07.DT1", dir_ / "CUT.DT1");
    fs::resize_file(dir_ / "CUT.DT1", fs::file_size(dir_ / "CUT.DT1") - 2);
    EXPECT_EQ(line_.Load(Name("CUT")), -3);

    // A read-only settings file (the mode bits count, also for root).
    { std::ofstream(dir_ / "LINE07.ini") << ""; }
    fs::permissions(dir_ / "LINE07.ini", fs::perms::owner_read | fs::perms::group_read);
    EXPECT_EQ(line_.Load(Name()), -5);
    fs::remove(dir_ / "LINE07.ini");
    // A read-only folder fails before the settings file is probed.
    fs::permissions(dir_.path(), fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_EQ(line_.Load(Name()), -4);
    EXPECT_FALSE(fs::exists(dir_ / "LINE07.ini"));
    fs::permissions(dir_.path(), fs::perms::owner_all);
    EXPECT_EQ(line_.Load(Name()), 0);
}

TEST_F(TrevanRawLine, ServesRangesOfTheSamples) {
    ASSERT_EQ(line_.Load(Name()), 0);
    Clvr3DDataAxis all[3] = {{9, 9, 9}, {9, 9, 9}, {9, 9, 9}};
    ASSERT_TRUE(line_.GetAvailableRange(all, -1));
    EXPECT_EQ(all[0].first, -64);
    EXPECT_EQ(all[0].last, 63);
    EXPECT_EQ(all[1].last, 11);
    Clvr3DDataAxis untouched[3] = {{9, 9, 9}, {9, 9, 9}, {9, 9, 9}};
    EXPECT_FALSE(line_.GetAvailableRange(untouched, 3));
    EXPECT_EQ(untouched[0].first, 9);

    struct Case {
        int32_t s0, s1, t0, t1;
        int code;
        int32_t vs0, vs1, vt0, vt1;
    };
    const Case cases[] = {
        {4, 20, 2, 5, 0, 4, 20, 2, 5},     // inside
        {-5, 70, 0, 30, 2, 0, 63, 0, 11},  // around all the data: the request reached beyond it
        {4, 20, 8, 30, 3, 4, 20, 8, 11},   // past the last trace, and less than the data
        {4, 20, 40, 50, -1, 0, 0, 0, 0},   // wholly outside
    };
    for (const Case& c : cases) {
        const Clvr3DDataAxis want[3] = {{0, c.s0, c.s1}, {0, c.t0, c.t1}, {0, 0, 0}};
        ClvrDataPtr out;
        CdpClear(&out);
        EXPECT_EQ(line_.GetDataCdp(out, want, nullptr), c.code) << c.s0 << " " << c.t0;
        if (c.code >= 0) {
            EXPECT_EQ(out.view.axes[0].first, c.vs0);
            EXPECT_EQ(out.view.axes[0].last, c.vs1);
            EXPECT_EQ(out.view.axes[1].first, c.vt0);
            EXPECT_EQ(out.view.axes[1].last, c.vt1);
            const auto* first = static_cast<const int16_t*>(out.view.data);
            EXPECT_EQ(*first, Orlo::Testing::SyntheticSample(options_, uint32_t(c.vt0), uint32_t(c.vs0)));
        }
        CdpRelease(&out);
    }
}

// The line holds its samples once: the first pull takes the samples read at the load whole, in a buffer
// nothing else holds (so the display processing can work in it); later pulls read them again from the
// trace file as it was opened, also after a save put another file in its place, and the trace headers
// stay in memory for the marks and the positions.
TEST_F(TrevanRawLine, TheFirstPullTakesTheLoadedSamplesAndLaterOnesReadTheOpenedFile) {
    // More traces than one read of the system's pieces takes.
    options_.traces = 600;
    options_.fiducials = {{3, "F1"}, {9, "F2"}};
    const auto last = int32_t(options_.traces) - 1;
    Orlo::Testing::WriteSyntheticLine(dir_ / "LINE07", options_);
    ASSERT_EQ(line_.Load(Name()), 0);
    const auto expectLine = [&](const ClvrDataPtr& out) {
        ASSERT_NE(out.block, nullptr);
        EXPECT_EQ(out.block->references, 1);
        EXPECT_EQ(out.view.axes[0].last, 63);
        EXPECT_EQ(out.view.axes[1].last, last);
        for (int32_t t = 0; t <= last; t += 7)
            for (int32_t s = 0; s < 64; s += 9) {
                const auto* at = static_cast<const char*>(out.view.data) + t * out.view.axes[1].stride +
                                 s * out.view.axes[0].stride;
                EXPECT_EQ(*reinterpret_cast<const int16_t*>(at),
                          Orlo::Testing::SyntheticSample(options_, uint32_t(t), uint32_t(s)));
            }
    };
    ClvrDataPtr first, second;
    CdpClear(&first);
    CdpClear(&second);
    ASSERT_EQ(line_.GetDataCdp(first, nullptr, nullptr), 0);
    expectLine(first);
    // A save of the pair replaces the trace file by a rename: the open line still reads its own.
    Orlo::Testing::SyntheticLineOptions other = options_;
    other.seed = options_.seed + 1;
    Orlo::Testing::WriteSyntheticLine(dir_ / "NEW", other);
    fs::rename(dir_ / "NEW.DT1", dir_ / "LINE07.DT1");
    ASSERT_EQ(line_.GetDataCdp(second, nullptr, nullptr), 0);
    EXPECT_NE(second.view.data, first.view.data);
    expectLine(second);
    int16_t raw = 0;
    ASSERT_TRUE(line_.RawSample(raw, last, 63));
    EXPECT_EQ(raw, Orlo::Testing::SyntheticSample(options_, uint32_t(last), 63));
    EXPECT_FALSE(line_.RawSample(raw, last + 1, 0));
    EXPECT_FALSE(line_.RawSample(raw, 0, 64));
    EXPECT_FALSE(line_.RawSample(raw, 0, -1));
    ASSERT_EQ(line_.GetDT1File().GetFiducialCount(), 2);
    EXPECT_EQ(line_.GetDT1File().GetFiducial(1).trace, 9);
    const SDT1TraceHeader* header = line_.GetDT1File().GetTraceHdrPtr(int32_t(7));
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->TraceNumber, 8.0f);
    CdpRelease(&first);
    CdpRelease(&second);
    // A file cut short under the open line fails the pull rather than serving what is not there.
    ASSERT_EQ(line_.Load(Name()), 0);
    ASSERT_EQ(line_.GetDataCdp(first, nullptr, nullptr), 0);
    fs::resize_file(dir_ / "LINE07.DT1", 100);
    EXPECT_EQ(line_.GetDataCdp(second, nullptr, nullptr), -2);
    EXPECT_EQ(second.block, nullptr);
    EXPECT_FALSE(line_.RawSample(raw, last, 63));
    CdpRelease(&first);
}

TEST_F(TrevanRawLine, TestSourceIsOneConstantTraceWithTheLinesHeader) {
    ASSERT_EQ(line_.Load(Name()), 0);
    Trevan::TestICD test(line_, 1);
    EXPECT_EQ(test.GprParamPtr()->step, line_.GprParamPtr()->step);
    EXPECT_EQ(test.GprParamPtr()->timeZero, line_.GprParamPtr()->timeZero);
    Clvr3DDataAxis axes[3];
    EXPECT_FALSE(test.GetAvailableRange(axes, -1));
    ClvrDataPtr out;
    CdpClear(&out);
    ASSERT_EQ(test.GetDataCdp(out, nullptr, nullptr), 0);
    EXPECT_EQ(out.view.axes[0].last, 63);
    EXPECT_EQ(out.view.axes[1].last, 0);
    const auto* s = static_cast<const int16_t*>(out.view.data);
    EXPECT_EQ(std::vector<int16_t>(s, s + 64), std::vector<int16_t>(64, 1));
    // A copy: refilling the source leaves what was handed out.
    test.FillConstant(-5);
    EXPECT_EQ(s[10], 1);
    CdpRelease(&out);
    ASSERT_EQ(test.GetDataCdp(out, nullptr, nullptr), 0);
    EXPECT_EQ(static_cast<const int16_t*>(out.view.data)[63], -5);
    CdpRelease(&out);
    EXPECT_FALSE(test.SourceChanged(nullptr));
    EXPECT_EQ(test.EdgeEffect(true), 0u);
}

}  // namespace

// A pipe in place of one of the line's files (nobody writes it) never holds the program: the header,
// the trace file and the settings file are each refused as files that cannot be read, and the line
// loads again once the pipe is gone.
TEST_F(TrevanRawLine, APipeInPlaceOfALineFileIsRefusedWithoutWaiting) {
    const struct {
        const char* file;
        int code;
    } cases[] = {{"LINE07.HD", -1}, {"LINE07.DT1", -1}, {"LINE07.ini", -5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const fs::path file = dir_ / c.file;
        const fs::path kept = dir_ / "kept";
        if (fs::exists(file)) fs::rename(file, kept);
        ASSERT_EQ(::mkfifo(file.c_str(), 0644), 0);
        EXPECT_EQ(line_.Load(Name()), c.code);
        fs::remove(file);
        if (fs::exists(kept)) fs::rename(kept, file);
        EXPECT_EQ(line_.Load(Name()), 0);
    }
}
