// The display processing of a line view over a synthetic line: the chain it keeps for the settings, its
// result against the command-line runner of the same chain, reruns only on change, a failing stage left
// out with one message, the time-zero shift, the minimum-velocity search, and the same chain under a
// decimal-comma locale.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "apps/line_viewer/settings/display_processing.h"
#include "apps/viewer_common/linefiles/raw_gpr_line.h"
#include "legacy_chain/cdp_process.h"
#include "legacy_chain/process_chain.h"
#include "legacy_chain/stages/shift_stages.h"
#include "testing/child_process.h"
#include "testing/global_locale.h"
#include "testing/scratch_dir.h"
#include "testing/synthetic/synthetic_line.h"
#include "testing/test_paths.h"
#include "utils/core/file_type.h"

namespace {

using Orlo::UNIT_TYPE;
using Trevan::CViewParam;
using Trevan::SDisplayProcessing;

/// The codes of the chain's stages in order.
std::vector<std::string> Codes(SDisplayProcessing& p) {
    std::vector<std::string> codes;
    CProcessChain* chain = p.Chain();
    for (unsigned i = 0; chain && i < chain->Size(); ++i) {
        char text[7] = {};
        Orlo::UID2Str(chain->GetProcessPtr(i)->GetTypeUID(), text);
        codes.emplace_back(text);
    }
    return codes;
}

std::string Params(SDisplayProcessing& p, unsigned index) {
    return p.Chain()->GetProcessPtr(index)->GetParams();
}

/// The buffer's samples trace after trace (traces on axis 0, samples on axis 1).
std::vector<int16_t> TraceAfterTrace(const ClvrDataPtr& data) {
    std::vector<int16_t> out;
    const ClvrDataView& v = data.view;
    for (int32_t t = v.axes[0].first; t <= v.axes[0].last; ++t)
        for (int32_t s = v.axes[1].first; s <= v.axes[1].last; ++s)
            out.push_back(*reinterpret_cast<const int16_t*>(
                static_cast<const char*>(v.data) + intptr_t(t - v.axes[0].first) * v.axes[0].stride +
                intptr_t(s - v.axes[1].first) * v.axes[1].stride));
    return out;
}

class DisplayProcessingTest : public ::testing::Test {
protected:
    /// A line of 60 traces of 256 points, 0.05 m apart, time zero at point 25.
    void Open(Orlo::Testing::SyntheticLineOptions o = {}) {
        o.traces = 60;
        o.samples = 256;
        Orlo::Testing::WriteSyntheticLine(dir_ / "LINE", o);
        ASSERT_EQ(line_.Load((dir_ / "LINE").string()), 0);
        proc_.SetDataSource(&line_);
        proc_.SetBoxes([this](const Trevan::SBox& box) {
            messages_.push_back(box.text);
            return Trevan::kBoxOk;
        });
    }

    /// Dewow, background removal over 0.52 m, migration at 0.1 m/ns, envelope and AGC.
    static CViewParam AllStages() {
        CViewParam p;
        p.settings.currentVelocity.Set(0.1, UNIT_TYPE::METER);
        p.settings.minVelocity = 0.01;
        p.settings.maxVelocity = 0.3;
        auto& s = p.processing;
        s.dewow = 1;
        s.backgroundSubtraction = s.migration = s.envelope = true;
        s.entries = {{"BGSUB@", {"0.520000"}, 0},
                     {"AGC@@@", {"WINDOW=2.0\nMAXGN@=300", "WINDOW=1.5\nMAXGN@=500"}, 0},
                     {"SECCGN", {"ATTENU=1.00\nSTRTGN=2.00\nMAXGN@=200", "", ""}, 0}};
        s.processEntry = "AGC@@@";
        return p;
    }

    std::string Runner(const std::vector<std::string>& stages) {
        std::vector<std::string> argv{(Orlo::Testing::ProgramDir() / "corvel3_run").string(),
                                      (dir_ / "LINE").string(), (dir_ / "out.i16").string()};
        argv.insert(argv.end(), stages.begin(), stages.end());
        const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
        const int status = Orlo::Testing::WaitForExit(Orlo::Testing::SpawnProgram(argv, -1, null, null));
        if (null >= 0) close(null);
        EXPECT_EQ(status, 0);
        return Orlo::Testing::ReadFileBytes(dir_ / "out.i16");
    }

    Orlo::Testing::ScratchDir dir_{"trevan-display-processing"};
    Trevan::CRawGprLine line_;
    SDisplayProcessing proc_;
    std::vector<std::string> messages_;
};

TEST_F(DisplayProcessingTest, ShowsWhatTheCommandLineRunnerGivesForTheSameChain) {
    Open();
    CViewParam params = AllStages();
    const ClvrDataPtr* data = proc_.GetDisplayData(params, true);
    ASSERT_NE(data, nullptr);
    ASSERT_EQ(Codes(proc_), (std::vector<std::string>{"DEWOW@", "BGSUB@", "MIGRAT", "ENVLP@", "AGC@@@"}));
    // 0.52 m over 0.05 m steps is 10 whole steps: 11 traces; 1500 / 250 MHz / (100 / 256) ns is 15.36.
    EXPECT_EQ(Params(proc_, 1), "WINDOW=11");
    EXPECT_EQ(Params(proc_, 2), "VELOC@=0.100");
    EXPECT_EQ(Params(proc_, 3), "FILWID= 15");
    EXPECT_EQ(Params(proc_, 4), "WINDOW=2.0\nMAXGN@=300");
    ASSERT_EQ(data->view.axes[0].last - data->view.axes[0].first + 1, 60);
    ASSERT_EQ(data->view.axes[1].last - data->view.axes[1].first + 1, 256);

    const std::vector<int16_t> ours = TraceAfterTrace(*data);
    const std::string theirs = Runner({"DEWOW@", "BGSUB@:WINDOW=11", "MIGRAT:VELOC@=0.100;TZ@@@@=25.000",
                                       "ENVLP@:FILWID=15", "AGC@@@:WINDOW=2.0;MAXGN@=300"});
    ASSERT_EQ(theirs.size(), ours.size() * 2);
    EXPECT_EQ(std::memcmp(theirs.data(), ours.data(), theirs.size()), 0);

    // Unchanged settings reuse the buffer; the sample read-out reads it by (trace, sample).
    EXPECT_EQ(proc_.RunCount(), 1);
    EXPECT_EQ(proc_.GetDisplayData(params, true), data);
    EXPECT_EQ(proc_.RunCount(), 1);
    int16_t value = 0;
    ASSERT_TRUE(proc_.GetDisplaySample(value, params, 6.6, 99.5));
    EXPECT_EQ(value, ours[7 * 256 + 100]);
    EXPECT_FALSE(proc_.GetDisplaySample(value, params, -0.6, 10));
    EXPECT_FALSE(proc_.GetDisplaySample(value, params, 59.6, 10));
    EXPECT_FALSE(proc_.GetDisplaySample(value, params, 3, 255.5));
    EXPECT_TRUE(messages_.empty());
}

TEST_F(DisplayProcessingTest, EditsTheChainOnlyWhereTheSettingsChanged) {
    Open();
    CViewParam params = AllStages();
    proc_.GetDisplayData(params, true);
    int runs = proc_.RunCount();
    struct SStep {
        const char* what;
        void (*change)(CViewParam&);
        std::vector<std::string> codes;
        bool rerun;
    };
    const SStep steps[] = {
        {"background width 0 keeps the window",
         [](CViewParam& p) { p.processing.entries[0].params[0] = "0"; },
         {"DEWOW@", "BGSUB@", "MIGRAT", "ENVLP@", "AGC@@@"},
         false},
        {"AGC to SEC2 replaces the last stage",
         [](CViewParam& p) { p.processing.processEntry = "SECCGN"; },
         {"DEWOW@", "BGSUB@", "MIGRAT", "ENVLP@", "SECCGN"},
         true},
        {"the same velocity in ft/ns",
         [](CViewParam& p) { p.settings.currentVelocity.Set(0.1 / 0.3048, UNIT_TYPE::FOOT); },
         {"DEWOW@", "BGSUB@", "MIGRAT", "ENVLP@", "SECCGN"},
         false},
        {"a new velocity in ft/ns",
         [](CViewParam& p) { p.settings.currentVelocity.Set(0.4, UNIT_TYPE::FOOT); },
         {"DEWOW@", "BGSUB@", "MIGRAT", "ENVLP@", "SECCGN"},
         true},
        {"no gain removes only it",
         [](CViewParam& p) { p.processing.processEntry = "None"; },
         {"DEWOW@", "BGSUB@", "MIGRAT", "ENVLP@"},
         true},
        {"envelope and dewow off",
         [](CViewParam& p) { p.processing.envelope = false, p.processing.dewow = 0; },
         {"BGSUB@", "MIGRAT"},
         true},
        {"dewow back in front, gain after the rest",
         [](CViewParam& p) { p.processing.dewow = 1, p.processing.processEntry = "AGC@@@"; },
         {"DEWOW@", "BGSUB@", "MIGRAT", "AGC@@@"},
         true},
    };
    for (const SStep& step : steps) {
        step.change(params);
        proc_.GetDisplayData(params, true);
        EXPECT_EQ(Codes(proc_), step.codes) << step.what;
        EXPECT_EQ(proc_.RunCount(), runs + (step.rerun ? 1 : 0)) << step.what;
        runs = proc_.RunCount();
        const auto codes = Codes(proc_);
        const auto background = std::find(codes.begin(), codes.end(), "BGSUB@") - codes.begin();
        EXPECT_EQ(Params(proc_, static_cast<unsigned>(background)), "WINDOW=11") << step.what;
    }
    // The migration got metres per nanosecond each time: 0.4 ft/ns is 0.122 m/ns.
    EXPECT_EQ(Params(proc_, 2), "VELOC@=0.122");
    EXPECT_EQ(Params(proc_, 3), "WINDOW=2.0\nMAXGN@=300");
    EXPECT_TRUE(messages_.empty());
}

// The stored texts the chain is built from have a decimal point whatever the user's locale: a background
// width of 1.5 m is 31 traces of 0.05 m under a decimal comma too, not 1 m.
TEST_F(DisplayProcessingTest, TheChainReadsTheSettingsTheSameUnderADecimalComma) {
    Open();
    const struct {
        const char* width;
        const char* window;
    } cases[] = {
        {"0.520000", "WINDOW=11"}, {"1.520000", "WINDOW=31"}, {"0.5", "WINDOW=11"}, {"1.5", "WINDOW=31"}};
    for (const char* locale : {"C", Orlo::Testing::kDecimalCommaLocale}) {
        Orlo::Testing::GlobalLocale user(locale);
        ASSERT_TRUE(user.ok) << locale << " is made by scripts/setup";
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(locale) + ": " + c.width);
            SDisplayProcessing fresh;
            fresh.SetDataSource(&line_);
            CViewParam params = AllStages();
            params.processing.entries[0].params[0] = c.width;
            params.settings.currentVelocity.Set(0.125, UNIT_TYPE::METER);
            fresh.GetDisplayData(params, true);
            ASSERT_EQ(Codes(fresh),
                      (std::vector<std::string>{"DEWOW@", "BGSUB@", "MIGRAT", "ENVLP@", "AGC@@@"}));
            EXPECT_EQ(Params(fresh, 1), c.window);
            EXPECT_EQ(Params(fresh, 2).rfind("VELOC@=0.125", 0), 0U) << Params(fresh, 2);
            // The velocity is compared with the one the chain holds, read back from its text: the same one
            // runs nothing again.
            const int runs = fresh.RunCount();
            fresh.GetDisplayData(params, true);
            EXPECT_EQ(fresh.RunCount(), runs);
        }
    }
}

TEST_F(DisplayProcessingTest, DewowAlreadyInTheHeaderAddsNoStage) {
    Orlo::Testing::SyntheticLineOptions o;
    o.comments = {"PROCESSING = DEWOW(1.33)"};
    Open(o);
    ASSERT_TRUE(proc_.GetSourceLineHDHeader()->dewowApplied);
    CViewParam params = AllStages();
    params.processing.processEntry = "None";
    proc_.GetDisplayData(params, true);
    EXPECT_EQ(Codes(proc_), (std::vector<std::string>{"BGSUB@", "MIGRAT", "ENVLP@"}));
    params.processing.migration = false;
    proc_.GetDisplayData(params, true);
    EXPECT_EQ(Codes(proc_), (std::vector<std::string>{"BGSUB@", "ENVLP@"}));
}

TEST_F(DisplayProcessingTest, RejectedOrAutomaticGainParametersAreReportedAndStored) {
    Open();
    CViewParam params = AllStages();
    params.processing.processEntry = "SECCGN";
    // "Auto" is the mode past the stored sets: the parameters come from the line and are stored.
    params.processing.entries[2].mode = 2;
    proc_.GetDisplayData(params, true);
    const std::string automatic = Params(proc_, 4);
    EXPECT_EQ(params.processing.entries[2].params[2], automatic);
    const int runs = proc_.RunCount();
    proc_.GetDisplayData(params, true);
    EXPECT_EQ(proc_.RunCount(), runs);

    // A rejected value keeps the stage's previous parameters, which become the stored text.
    params.processing.entries[2].mode = 0;
    params.processing.entries[2].params[0] = "ATTENU=5000\nSTRTGN=2.00\nMAXGN@=200";
    proc_.GetDisplayData(params, true);
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_NE(messages_[0].find("Incorrect process parameter(s)."), std::string::npos);
    EXPECT_EQ(params.processing.entries[2].params[0], Params(proc_, 4));
    EXPECT_EQ(proc_.RunCount(), runs + 1);
    proc_.GetDisplayData(params, true);
    EXPECT_EQ(proc_.RunCount(), runs + 1);
    EXPECT_EQ(messages_.size(), 1u);
}

TEST_F(DisplayProcessingTest, AutomaticGainAfterDewowShowsWhatTheRunnerGivesForTheParametersFound) {
    // A new line's default: dewow and the automatic SEC2. The samples the gain's parameters came from are
    // the ones it is applied to; the line shown is the chain's with those parameters.
    Open();
    CViewParam params = AllStages();
    params.processing.backgroundSubtraction = params.processing.migration = params.processing.envelope =
        false;
    params.processing.processEntry = "SECCGN";
    params.processing.entries[2].mode = 2;
    const ClvrDataPtr* data = proc_.GetDisplayData(params, true);
    ASSERT_NE(data, nullptr);
    ASSERT_EQ(Codes(proc_), (std::vector<std::string>{"DEWOW@", "SECCGN"}));
    EXPECT_TRUE(messages_.empty());
    std::string found = Params(proc_, 1);
    std::replace(found.begin(), found.end(), '\n', ';');
    const std::vector<int16_t> ours = TraceAfterTrace(*data);
    const std::string theirs = Runner({"DEWOW@", "SECCGN:" + found});
    ASSERT_EQ(theirs.size(), ours.size() * 2);
    EXPECT_EQ(std::memcmp(theirs.data(), ours.data(), theirs.size()), 0);
    EXPECT_EQ(proc_.RunCount(), 1);

    // Switching the dewow off runs the chain again on the raw samples, with parameters found anew.
    params.processing.dewow = 0;
    data = proc_.GetDisplayData(params, true);
    ASSERT_EQ(Codes(proc_), (std::vector<std::string>{"SECCGN"}));
    found = Params(proc_, 0);
    std::replace(found.begin(), found.end(), '\n', ';');
    const std::vector<int16_t> raw = TraceAfterTrace(*data);
    const std::string rawTheirs = Runner({"SECCGN:" + found});
    ASSERT_EQ(rawTheirs.size(), raw.size() * 2);
    EXPECT_EQ(std::memcmp(rawTheirs.data(), raw.data(), rawTheirs.size()), 0);
}

TEST_F(DisplayProcessingTest, AFailingStageIsLeftOutWithOneMessage) {
    Open();
    CViewParam params = AllStages();
    params.processing.envelope = false;
    ASSERT_TRUE(proc_.BuildDisplayChain(params));
    // The migration finds no memory for its arrays, as on a very long line.
    dynamic_cast<CCdpPrcMigration&>(*proc_.Chain()->GetProcessPtr(2)).SetMemory({true});
    proc_.RunDisplayChain();
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_NE(messages_[0].find("MIGRAT"), std::string::npos);
    EXPECT_NE(messages_[0].find("-1"), std::string::npos);
    EXPECT_EQ(Codes(proc_), (std::vector<std::string>{"DEWOW@", "BGSUB@", "AGC@@@"}));
    const std::vector<int16_t> shown = TraceAfterTrace(*proc_.GetDisplayData(params, true));
    EXPECT_EQ(Codes(proc_), (std::vector<std::string>{"DEWOW@", "BGSUB@", "AGC@@@"}));
    EXPECT_EQ(messages_.size(), 1u);

    // The line as shown is the line without migration.
    SDisplayProcessing without;
    without.SetDataSource(&line_);
    CViewParam off = AllStages();
    off.processing.envelope = off.processing.migration = false;
    EXPECT_EQ(TraceAfterTrace(*without.GetDisplayData(off, true)), shown);

    // Switched off and on again, it is tried again (and now has its memory).
    params.processing.migration = false;
    proc_.GetDisplayData(params, true);
    params.processing.migration = true;
    proc_.GetDisplayData(params, true);
    EXPECT_EQ(Codes(proc_), (std::vector<std::string>{"DEWOW@", "BGSUB@", "MIGRAT", "AGC@@@"}));
    EXPECT_TRUE(proc_.FailedStages().empty());
    EXPECT_EQ(messages_.size(), 1u);
}

TEST_F(DisplayProcessingTest, TopographyShowsTheShiftedBufferWhereItApplies) {
    Orlo::Testing::SyntheticLineOptions o;
    o.topography = 12;
    Open(o);
    CViewParam params = AllStages();
    params.processing.applyTopo = true;
    params.processing.topoSamples = 299;
    params.processing.topoVelocity.Set(0.1, UNIT_TYPE::METER);
    params.settings.elevationRange.Set(12, 12, UNIT_TYPE::METER);
    const ClvrDataPtr* display = proc_.GetDisplayData(params, false);
    const ClvrDataPtr* shifted = proc_.GetDisplayData(params, true);
    ASSERT_NE(shifted, display);
    EXPECT_EQ(shifted->view.axes[0].last - shifted->view.axes[0].first + 1, 60);
    EXPECT_EQ(shifted->view.axes[1].last, 299);
    // Nothing changed: the shifted buffer of the last computation is shown again.
    const std::vector<int16_t> before = TraceAfterTrace(*shifted);
    EXPECT_EQ(proc_.GetDisplayData(params, true), shifted);
    EXPECT_EQ(TraceAfterTrace(*shifted), before);
    params.processing.applyTopo = false;
    params.processing.processingChanged = true;
    EXPECT_EQ(proc_.GetDisplayData(params, true), display);
}

TEST_F(DisplayProcessingTest, TimeZeroShiftsCountFromTheLinesOwnTimeZero) {
    Open();
    const auto timeZero = [this] { return proc_.GetSourceLineHDHeader()->timeZeroPoint; };
    proc_.ApplyTimeZeroShift(5);
    EXPECT_DOUBLE_EQ(timeZero(), 30);
    proc_.ApplyTimeZeroShift(2.5);
    EXPECT_DOUBLE_EQ(timeZero(), 27.5);
    proc_.ApplyTimeZeroShift(-1);
    EXPECT_DOUBLE_EQ(timeZero(), 27.5);
    proc_.ApplyTimeZeroShift(0);
    EXPECT_DOUBLE_EQ(timeZero(), 25);
}

TEST_F(DisplayProcessingTest, DisabledOrWithoutALineThereIsNoData) {
    CViewParam params = AllStages();
    EXPECT_EQ(proc_.GetDisplayData(params, true), nullptr);
    EXPECT_FALSE(proc_.BuildDisplayChain(params));
    EXPECT_EQ(proc_.GetSourceLineHDHeader(), nullptr);
    proc_.ApplyTimeZeroShift(3);
    int16_t value = 0;
    EXPECT_FALSE(proc_.GetDisplaySample(value, params, 0, 0));
}

TEST(DisplayProcessingVelocity, TheMinimumVelocityStaysWithinTheSettingsLimits) {
    Trevan::SHDHeader header;
    header.pointsPerTrace = 500;
    header.timeZeroPoint = 20;
    header.sampleInterval = 0.4;
    header.antennaSeparation.Set(1, UNIT_TYPE::METER);
    CViewParam params;
    params.settings.minVelocity = 0.05;
    params.settings.maxVelocity = 0.2;
    struct SCase {
        double velocity;
        UNIT_TYPE::type unit;
        double expected;
    };
    // A positive velocity is its own answer, within the limits; a negative one climbs until the last
    // sample has a depth, then meets the minimum.
    for (const SCase c : {SCase{0.1, UNIT_TYPE::METER, 0.1}, SCase{0.5, UNIT_TYPE::METER, 0.2},
                          SCase{0.01, UNIT_TYPE::METER, 0.05}, SCase{-0.5, UNIT_TYPE::METER, 0.05},
                          SCase{0.4, UNIT_TYPE::FOOT, 0.4}, SCase{1, UNIT_TYPE::FOOT, 0.2 / 0.3048}}) {
        Orlo::SMeasure v;
        v.Set(c.velocity, c.unit);
        EXPECT_NEAR(SDisplayProcessing::GetMinimumVelocity(params, header, v), c.expected, 1e-9)
            << c.velocity;
    }
}

}  // namespace
