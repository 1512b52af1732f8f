// Merging line pairs: two synthetic lines of different time zeros and sample counts joined into one, byte
// for byte against the lines written; and the stops (a failed allocation, a cancel after a line) that must
// leave an existing pair of that name as it was.

#include "apps/project_manager/core/line_merge.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "testing/scratch_dir.h"
#include "testing/synthetic/synthetic_line.h"
#include "utils/core/orlo_error.h"
#include "utils/gpr/gprparam.h"

namespace Orlo::ProjectManager {
namespace {

namespace fs = std::filesystem;
using Orlo::Testing::ReadFileBytes;
using Orlo::Testing::ScratchDir;
using Orlo::Testing::SyntheticLineOptions;

constexpr std::size_t kRecordHeader = 128;

/// Two lines in a folder each: "a/A" of 7 traces, 64 samples, time zero 10; "b/B" of 5 traces, 60
/// samples, time zero 14.
class LineMergeTest : public ::testing::Test {
protected:
    LineMergeTest() {
        a_.traces = 7;
        a_.samples = 64;
        a_.timeZeroPt = 10;
        b_ = a_;
        b_.traces = 5;
        b_.samples = 60;
        b_.timeZeroPt = 14;
        b_.seed = 2;
        fs::create_directories(dir_ / "a");
        fs::create_directories(dir_ / "b");
        sources_.push_back(Source(Orlo::Testing::WriteSyntheticLine(dir_ / "a" / "A", a_).hd, "a"));
        sources_.push_back(Source(Orlo::Testing::WriteSyntheticLine(dir_ / "b" / "B", b_).hd, "b"));
    }

    static LineMerge::SSource Source(const fs::path& header, const std::string& folder) {
        auto params = std::make_shared<GprParam>();
        EXPECT_EQ(0, params->Load(header.string()));
        return {header, std::move(params), folder};
    }

    /// The 16-bit sample at that index of the record at that offset.
    static int16_t Sample(const std::string& bytes, std::size_t record, std::size_t index) {
        int16_t value = 0;
        std::memcpy(&value, bytes.data() + record + kRecordHeader + 2 * index, sizeof value);
        return value;
    }
    static float HeaderWord(const std::string& bytes, std::size_t record, std::size_t word) {
        float value = 0;
        std::memcpy(&value, bytes.data() + record + 4 * word, sizeof value);
        return value;
    }

    ScratchDir dir_{"line-merge"};
    SyntheticLineOptions a_, b_;
    std::vector<LineMerge::SSource> sources_;
};

// A's samples move down 4 to the common time zero (index 13 of 1-based 14), B's stay and end 8 short of
// the 68 merged samples; the trace numbers count on from A's and the positions continue by one step.
TEST_F(LineMergeTest, TimeZerosAlignAndTracesContinue) {
    std::vector<std::pair<std::size_t, std::size_t>> told;
    LineMerge::SSeams seams;
    seams.progress = [&](std::size_t done, std::size_t total) { told.emplace_back(done, total); };
    const LineMerge::SResult result = LineMerge::MergeLinePairs(sources_, dir_ / "M.HD", seams);
    ASSERT_EQ(LineMerge::EOutcome::Merged, result.outcome);
    EXPECT_TRUE(result.bufferAllocated);
    EXPECT_EQ((std::vector<std::pair<std::size_t, std::size_t>>{{0, 2}, {1, 2}}), told);
    ASSERT_EQ(2u, result.placements.size());
    EXPECT_EQ(4, result.placements[0].shift);
    EXPECT_EQ(0, result.placements[0].offset);
    EXPECT_EQ(0, result.placements[1].shift);
    EXPECT_EQ(7, result.placements[1].offset);

    GprParam merged;
    ASSERT_EQ(0, merged.Load(result.header.string()));
    EXPECT_EQ(12u, merged.GetGprParam()->NumTraces);
    EXPECT_EQ(68u, merged.GetGprParam()->PtsPerTrace);
    EXPECT_EQ(14, merged.GetGprParam()->TimeZeroPt);
    const std::string text = ReadFileBytes(result.header);
    EXPECT_NE(std::string::npos, text.find("MERGED FROM FOLLOWING LINES:"));

    const std::string out = ReadFileBytes(fs::path(result.header).replace_extension(".DT1"));
    const std::size_t record = kRecordHeader + 2 * 68;
    ASSERT_EQ(12 * record, out.size());
    for (std::size_t t = 0; t < 12; ++t) {
        SCOPED_TRACE(t);
        const bool first = t < 7;
        const SyntheticLineOptions& line = first ? a_ : b_;
        const auto own = static_cast<uint32_t>(first ? t : t - 7);
        const std::size_t shift = first ? 4 : 0;
        for (std::size_t s = 0; s < 68; ++s) {
            const bool inside = s >= shift && s < shift + line.samples;
            const int16_t expected =
                inside ? Orlo::Testing::SyntheticSample(line, own, static_cast<uint32_t>(s - shift)) : 0;
            ASSERT_EQ(expected, Sample(out, t * record, s)) << "sample " << s;
        }
        EXPECT_EQ(HeaderWord(out, 0, 0) + static_cast<float>(t), HeaderWord(out, t * record, 0));
        EXPECT_NEAR(HeaderWord(out, 0, 1) + a_.stepSize * static_cast<double>(t),
                    HeaderWord(out, t * record, 1), 1e-4);
    }
}

// A failed allocation and a cancel after the first line write nothing: the pair already there keeps its
// bytes and no other file appears.
TEST_F(LineMergeTest, StopsLeaveTheExistingPairAsItWas) {
    const auto old = Orlo::Testing::WriteSyntheticLine(dir_ / "M", a_);
    const std::string oldHeader = ReadFileBytes(old.hd), oldTraces = ReadFileBytes(old.dt1);
    struct Case {
        const char* name;
        LineMerge::SSeams seams;
        LineMerge::EOutcome outcome;
        bool allocated;
    };
    std::vector<Case> cases(2);
    cases[0] = {"failed allocation", {}, LineMerge::EOutcome::OutOfMemory, false};
    cases[0].seams.failAllocation = [] { return true; };
    cases[1] = {"cancel after the first line", {}, LineMerge::EOutcome::Cancelled, true};
    cases[1].seams.stopAfter = [](int line) { return line == 0; };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const LineMerge::SResult result = LineMerge::MergeLinePairs(sources_, dir_ / "M.HD", c.seams);
        EXPECT_EQ(c.outcome, result.outcome);
        EXPECT_EQ(c.allocated, result.bufferAllocated);
        EXPECT_EQ(2u, result.placements.size());
        EXPECT_EQ(oldHeader, ReadFileBytes(old.hd));
        EXPECT_EQ(oldTraces, ReadFileBytes(old.dt1));
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir_.path()))
            names.push_back(entry.path().filename());
        std::sort(names.begin(), names.end());
        EXPECT_EQ((std::vector<std::string>{"M.DT1", "M.HD", "a", "b"}), names);
    }
}

// A line whose trace file is gone is named in the error, and the merge writes nothing.
TEST_F(LineMergeTest, AnUnreadableLineIsNamedAndNothingIsWritten) {
    fs::remove(dir_ / "b" / "B.DT1");
    try {
        LineMerge::MergeLinePairs(sources_, dir_ / "M.HD");
        ADD_FAILURE() << "no error";
    } catch (const CError& error) {
        EXPECT_NE(std::string::npos, std::string(error.what()).find("B.HD")) << error.what();
    }
    EXPECT_FALSE(fs::exists(dir_ / "M.HD"));
    EXPECT_FALSE(fs::exists(dir_ / "M.DT1"));
}

}  // namespace
}  // namespace Orlo::ProjectManager
