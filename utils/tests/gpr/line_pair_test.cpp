#include "utils/gpr/line_pair.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "testing/kill_points.h"
#include "testing/scratch_dir.h"
#include "testing/small_disk.h"
#include "testing/synthetic/synthetic_line.h"
#include "utils/core/orlo_error.h"
#include "utils/gpr/huge_page_allocator.h"
#include "utils/gpr/raw_gpr_line.h"

namespace {

namespace fs = std::filesystem;
using Orlo::CLinePair;
using Orlo::CLinePairWriter;
using Orlo::ELinePairStep;
using Orlo::Testing::ReadFileBytes;
using Orlo::Testing::ScratchDir;
using Orlo::Testing::SyntheticLineOptions;
using Orlo::Testing::WriteFileBytes;

class LinePair : public ::testing::Test {
protected:
    void SetUp() override {
        opts_.traces = 30;
        opts_.samples = 40;
        opts_.fiducials = {{4, "F5"}};
        line_ = Orlo::Testing::WriteSyntheticLine(dir_ / "LINE07", opts_);
    }
    /// Names of everything in the folder, so that leftovers show.
    std::vector<std::string> Entries() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir_.path()))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    ScratchDir dir_;
    SyntheticLineOptions opts_;
    Orlo::Testing::SyntheticLine line_;
};

// Both files are found once, whatever the letter case of the name given; a missing file gets the name
// with the upper-case extension of field instruments.
TEST_F(LinePair, ResolvesBothFilesByOneRule) {
    for (const char* name : {"LINE07", "line07", "Line07.hd", "LINE07.DT1"}) {
        SCOPED_TRACE(name);
        const CLinePair pair((dir_ / name).string());
        EXPECT_TRUE(pair.HeaderFound());
        EXPECT_TRUE(pair.TraceFound());
        EXPECT_EQ(pair.HeaderPath(), line_.hd);
        EXPECT_EQ(pair.TracePath(), line_.dt1);
    }
    const CLinePair missing((dir_ / "OTHER").string());
    EXPECT_FALSE(missing.HeaderFound() || missing.TraceFound());
    EXPECT_EQ(missing.HeaderPath(), dir_ / "OTHER.HD");
    EXPECT_EQ(missing.TracePath(), dir_ / "OTHER.DT1");
    const CLinePair lower((dir_ / "other.hd").string());
    EXPECT_EQ(lower.HeaderPath(), dir_ / "other.HD");
    EXPECT_EQ(lower.TracePath(), dir_ / "other.DT1");
}

// The bytes in memory load exactly as the files do: the same header record, the same trace block and
// fiducials; a source one byte longer loads with the warning, one byte shorter does not load.
TEST_F(LinePair, MemoryAndFileLoadTheSameBytes) {
    CLinePair fromFile((dir_ / "LINE07").string());
    ASSERT_EQ(fromFile.LoadHeader(), 0);
    ASSERT_EQ(fromFile.LoadTraces(), 0);
    EXPECT_TRUE(fromFile.LoadWarning().empty());

    const std::string hd = ReadFileBytes(line_.hd), dt1 = ReadFileBytes(line_.dt1);
    CLinePair fromMemory((dir_ / "LINE07").string());
    ASSERT_EQ(fromMemory.LoadHeader(hd), 0);
    ASSERT_EQ(fromMemory.LoadTraces(dt1), 0);
    EXPECT_EQ(*fromMemory.Header().GetGprParam(), *fromFile.Header().GetGprParam());
    const ClvrDataBlock* a = fromFile.Traces().GetCDP().block;
    const ClvrDataBlock* b = fromMemory.Traces().GetCDP().block;
    ASSERT_TRUE(a && b);
    ASSERT_EQ(a->size, int32_t(dt1.size()));
    ASSERT_EQ(b->size, a->size);
    EXPECT_EQ(std::memcmp(a->memory, b->memory, size_t(a->size)), 0);
    EXPECT_EQ(std::memcmp(a->memory, dt1.data(), dt1.size()), 0);
    EXPECT_EQ(fromMemory.Traces().GetFiducialCount(), 1);

    ASSERT_EQ(fromMemory.LoadTraces(dt1 + "x"), 0);
    EXPECT_NE(fromMemory.LoadWarning().find("Only 30 traces will be loaded"), std::string::npos);
    EXPECT_EQ(fromMemory.LoadTraces(dt1.substr(0, dt1.size() - 1)), -1);
    EXPECT_TRUE(fromMemory.LoadWarning().empty());
    EXPECT_EQ(fromMemory.LoadTraces(std::string()), -2);
    EXPECT_EQ(fromMemory.LoadHeader(std::string("no header")), -2);
}

// Copies of a pair share its trace block; a move takes it.
TEST_F(LinePair, CopiesShareTheBlockAndMovesTakeIt) {
    CLinePair pair((dir_ / "LINE07").string());
    ASSERT_EQ(pair.LoadHeader(), 0);
    ASSERT_EQ(pair.LoadTraces(), 0);
    ClvrDataBlock* block = pair.Traces().GetCDP().block;
    {
        const CLinePair copy = pair;
        EXPECT_EQ(copy.Traces().GetCDP().block, block);
        EXPECT_EQ(block->references, 2);
    }
    EXPECT_EQ(block->references, 1);
    const CLinePair moved = std::move(pair);
    EXPECT_EQ(moved.Traces().GetCDP().block, block);
    EXPECT_EQ(block->references, 1);
}

// The long-file warning reaches the raw line's caller: code 0, the warning as the message.
TEST_F(LinePair, RawLineReportsTheLongFileWarning) {
    WriteFileBytes(line_.dt1, ReadFileBytes(line_.dt1) + "xy");
    CRawGprLine raw;
    Orlo::CCondition condition;
    ASSERT_EQ(raw.LoadData((dir_ / "LINE07.dt1").string(), &condition), 0);
    EXPECT_EQ(condition.Code(), 0);
    EXPECT_NE(condition.Message().find("Only 30 traces will be loaded"), std::string::npos);
    EXPECT_EQ(raw.LoadWarning(), condition.Message());
}

// A save that fails at any step leaves the old pair byte for byte and no other file; where there was no
// pair, it leaves none.
TEST_F(LinePair, FailedSaveLeavesTheOldPair) {
    const std::string oldHd = ReadFileBytes(line_.hd), oldDt1 = ReadFileBytes(line_.dt1);
    const auto before = Entries();
    const struct {
        ELinePairStep step;
        CLinePairWriter::EResult result;
    } cases[] = {
        {ELinePairStep::WriteTraces, CLinePairWriter::TRACE_FILE},
        {ELinePairStep::WriteHeader, CLinePairWriter::HEADER_FILE},
        {ELinePairStep::ReplaceTraces, CLinePairWriter::TRACE_FILE},
        {ELinePairStep::ReplaceHeader, CLinePairWriter::HEADER_FILE},
    };
    for (const bool existing : {true, false}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(int(c.step));
            SCOPED_TRACE(existing);
            const fs::path hd = existing ? line_.hd : dir_ / "NEW.hd";
            const fs::path dt1 = existing ? line_.dt1 : dir_ / "NEW.dt1";
            CLinePairWriter writer(hd, dt1, [&](ELinePairStep s) { return s == c.step; });
            ASSERT_TRUE(writer.Open());
            const bool wrote = writer.WriteTraces("new traces", 10);
            EXPECT_EQ(wrote, c.step != ELinePairStep::WriteTraces);
            EXPECT_EQ(writer.Commit("new header"), c.result);
            EXPECT_EQ(ReadFileBytes(line_.hd), oldHd);
            EXPECT_EQ(ReadFileBytes(line_.dt1), oldDt1);
            EXPECT_EQ(Entries(), before);
        }
    }
    // Without a fault both files are replaced, in their own letter case, and nothing else is left.
    CLinePairWriter writer(line_.hd, line_.dt1);
    ASSERT_TRUE(writer.Open());
    ASSERT_TRUE(writer.WriteTraces("new traces", 10));
    ASSERT_EQ(writer.Commit("new header"), CLinePairWriter::OK);
    EXPECT_EQ(ReadFileBytes(line_.hd), "new header");
    EXPECT_EQ(ReadFileBytes(line_.dt1), "new traces");
    EXPECT_EQ(Entries(), before);
}

/// Two versions of one line pair, saved by the pair writer in a folder on a memory disk (where flushing
/// costs nothing and kills land anywhere in a save) or in a scratch folder.
class PairVersions {
public:
    PairVersions() {
        folder_ = (disk_.Mounted() ? disk_.path() : scratch_.path()) / "line";
        fs::create_directory(folder_);
        for (int v = 0; v < 2; ++v) {
            SyntheticLineOptions o;
            o.traces = 30 + 15 * uint32_t(v);
            o.samples = 40;
            o.descriptions = {v ? "second version" : "first version"};
            hd_[v] = Orlo::Testing::SyntheticHdText(o);
            for (uint32_t t = 0; t < o.traces; ++t) dt1_[v] += Orlo::Testing::SyntheticTraceRecord(o, t);
        }
    }
    fs::path Stem() const { return folder_ / "LINE"; }
    const fs::path& Folder() const { return folder_; }
    bool Save(int v) const {
        const CLinePair pair(Stem().string());
        CLinePairWriter writer(pair.HeaderPath(), pair.TracePath());
        return writer.Open() && writer.WriteTraces(dt1_[v].data(), dt1_[v].size()) &&
               writer.Commit(hd_[v]) == CLinePairWriter::OK;
    }
    /// Loads the pair as a reader does: 0 or 1 when both files hold that version and the line loads,
    /// else -1. Whatever a dead save left is settled by then and nothing but the pair remains.
    int Load() const {
        CLinePair pair(Stem().string());
        if (pair.LoadHeader() != 0 || pair.LoadTraces() != 0) return -1;
        const std::string hd = ReadFileBytes(pair.HeaderPath()), dt1 = ReadFileBytes(pair.TracePath());
        for (int v = 0; v < 2; ++v)
            if (hd == hd_[v] && dt1 == dt1_[v]) return v;
        return -1;
    }
    std::set<std::string> Names() const {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(folder_)) names.insert(e.path().filename().string());
        return names;
    }

private:
    ScratchDir scratch_;
    Orlo::Testing::SmallDisk disk_{32 << 20};
    fs::path folder_;
    std::string hd_[2], dt1_[2];
};

// Saves killed at random moments: every load finds the old pair or the new one whole, and leaves only the
// pair's two files.
TEST(LinePairKills, EveryLoadAfterAKillFindsOneWholeVersion) {
    PairVersions line;
    ASSERT_TRUE(line.Save(1));
    const long took = long(Orlo::Testing::TimeOf([&] { line.Save(0); }).count());
    const std::set<std::string> pair{"LINE.DT1", "LINE.HD"};
    std::mt19937 random(20261215);
    for (int k = 0; k < 100; ++k) {
        Orlo::Testing::KilledAfter([&line, v = 0]() mutable { line.Save(v ^= 1); },
                                   std::chrono::microseconds(random() % (2 * took + 200)), true);
        ASSERT_NE(line.Load(), -1) << "after kill " << k;
        ASSERT_EQ(line.Names(), pair) << "after kill " << k;
    }
}

// A kill just before either rename leaves a complete commit record; the next load finishes the save.
TEST(LinePairKills, AKillAtEitherRenameIsFinishedByTheNextLoad) {
    for (const std::size_t member : {std::size_t(0), std::size_t(1)}) {
        SCOPED_TRACE(member);
        PairVersions line;
        ASSERT_TRUE(line.Save(0));
        ASSERT_TRUE(Orlo::Testing::KilledAtGroupRename([&] { line.Save(1); }, member));
        EXPECT_EQ(line.Load(), 1);
        EXPECT_EQ(line.Names(), (std::set<std::string>{"LINE.DT1", "LINE.HD"}));
    }
}

// Counts from a header that anyone may have edited: those whose bytes overflow, or pass 2 GiB, are refused
// from the counts and the file's size alone, before the sink is asked for memory; a file that shrinks
// while it is read is short, not whole.
TEST_F(LinePair, TraceRecordCountsAreCheckedBeforeReading) {
    // Room for up to 4096 records at a time in one buffer, reused; `firstAsked` runs when room is first
    // asked for, as another program might act on the file while it is read.
    class Sink : public Orlo::ITraceRecordSink {
    public:
        Sink(int64_t record, std::function<void()> firstAsked) : record_(record), firstAsked_(firstAsked) {}
        char* Place(int64_t, int64_t& count) override {
            if (asked++ == 0 && firstAsked_) firstAsked_();
            count = std::min<int64_t>(count, 4096);
            buffer_.resize(std::size_t(count * record_));
            return buffer_.data();
        }
        void Filled(int64_t, int64_t count) override { filled += count; }
        int asked = 0;
        int64_t filled = 0;

    private:
        int64_t record_;
        std::function<void()> firstAsked_;
        std::vector<char> buffer_;
    };
    constexpr int64_t kSamples = 64, kRecord = 128 + 2 * kSamples;
    const struct {
        const char* what;
        int64_t size;  // of the file, sparse
        int64_t traces, samples;
        int64_t shrinkTo;  // the file's size once the reading has begun; -1 keeps it
        int result;
        bool asked;
    } cases[] = {
        {"whole", 100 * kRecord, 100, kSamples, -1, 0, true},
        // 2^56 + 1 records of 256 bytes wrap to 256 bytes, which the file has.
        {"traces x record overflows", 4096, (int64_t(1) << 56) + 1, kSamples, -1, -1, false},
        {"2 x samples overflows", 4096, 2, int64_t(1) << 62, -1, -1, false},
        {"records beyond 2 GiB", (int64_t(1) << 31) + kRecord, int64_t(1) << 23, kSamples, -1, -2, false},
        {"the file shrinks while read", 100 * kRecord, 100, kSamples, 50 * kRecord, -1, true},
        {"short", 99 * kRecord + 1, 100, kSamples, -1, -1, false},
        {"empty", 0, 100, kSamples, -1, -2, false},
        {"no traces", 100 * kRecord, 0, kSamples, -1, -2, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path file = dir_ / "records.DT1";
        WriteFileBytes(file, "");
        fs::resize_file(file, std::uintmax_t(c.size));
        Orlo::CByteSource source = Orlo::CByteSource::OpenFile(file);
        ASSERT_EQ(source.Size(), c.size);
        Sink sink(kRecord, [&] {
            if (c.shrinkTo >= 0) fs::resize_file(file, std::uintmax_t(c.shrinkTo));
        });
        // The check without reading gives every result the counts and the size decide; what happens to
        // the file once the reading has begun shows only to the reading.
        EXPECT_EQ(Orlo::CheckTraceRecords(source, c.traces, c.samples), c.asked ? 0 : c.result);
        std::string warning = "stale";
        EXPECT_EQ(Orlo::ReadTraceRecords(source, c.traces, c.samples, sink, &warning), c.result);
        EXPECT_EQ(sink.asked > 0, c.asked);
        EXPECT_EQ(sink.filled, c.result == 0 ? c.traces : 0);  // no record of a short file counts
        EXPECT_EQ(warning, "");
    }
}

// Sample memory comes zeroed from either path; large blocks start on a 2 MiB boundary.
TEST(HugePageAllocator, ZeroedAndAlignedForLargeBlocks) {
    for (const std::size_t bytes : {std::size_t(16), Orlo::kHugePageThreshold - 4, Orlo::kHugePageThreshold,
                                    Orlo::kHugePageThreshold * 3 + 12}) {
        SCOPED_TRACE(bytes);
        void* p = Orlo::AllocateSampleMemory(bytes);
        ASSERT_NE(p, nullptr);
        const auto* c = static_cast<const unsigned char*>(p);
        EXPECT_EQ(c[0], 0);
        EXPECT_EQ(c[bytes / 2], 0);
        EXPECT_EQ(c[bytes - 1], 0);
        if (bytes >= Orlo::kHugePageThreshold) {
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % (std::size_t(2) << 20), 0u);
        }
        std::memset(p, 0x5a, bytes);  // every byte is ours
        Orlo::FreeSampleMemory(p, bytes);
    }
}

}  // namespace
