/*
 * Exercises loading, reading, copying and saving of trace files whose records are a 128-byte
 * header followed by 2-byte samples. The fixture writes a generated line to a scratch folder, and
 * the tests compare what CDT1File returns with the generator's options and formula. Sample indices
 * from -64 up to -1 address the header, since 64 elements of 2 bytes precede sample 0. The save
 * tests compare whole files, and failed loads are checked for what remains in the object.
 */
#include "utils/gpr/dt1_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "testing/scratch_dir.h"
#include "testing/synthetic/synthetic_line.h"

namespace {

using Orlo::Testing::ReadFileBytes;
using Orlo::Testing::ScratchDir;
using Orlo::Testing::SyntheticLineOptions;
using Orlo::Testing::WriteFileBytes;
using Orlo::Testing::WriteSyntheticLine;

class DT1File : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so a test may overwrite the line without
    // affecting the next one.
    void SetUp() override {
        opts_.traces = 100;
        opts_.samples = 512;
        // The last name fills all 28 bytes from offset 100 to the end of the 128-byte header. The
        // file has no room for a terminating zero, so the reader must supply it.
        opts_.fiducials = {{0, "START"}, {9, "FLAG A"}, {99, "A name of exactly 28 chars.."}};
        opts_.skippedTraces = {20, 21};
        line_ = WriteSyntheticLine(dir_ / "line01", opts_);
    }
    ScratchDir dir_;
    SyntheticLineOptions opts_;
    Orlo::Testing::SyntheticLine line_;
};

TEST_F(DT1File, GeneratedLineLoadsWithItsHeadersFiducialsAndSkippedTraces) {
    // 100 traces of 128 + 2 * 512 = 1152 bytes.
    EXPECT_EQ(line_.dt1Bytes, 115200u);
    CDT1File f;
    ASSERT_EQ(f.Load(line_.dt1.c_str(), 100, 512), 0);
    EXPECT_EQ(f.GetFileName(), line_.dt1.string());
    EXPECT_TRUE(f.GetLoadWarning().empty());
    EXPECT_EQ(f.TrcCnt(), 100);
    EXPECT_EQ(f.SmpCnt(), 512);
    ASSERT_EQ(f.GetFiducialCount(), 3);
    EXPECT_STREQ(f.GetFiducial(0).name, "START");
    EXPECT_EQ(f.GetFiducial(1).trace, 9);
    EXPECT_STREQ(f.GetFiducial(2).name, "A name of exactly 28 chars..");
    // An index outside the list yields a stand-alone answer instead of a failure: trace -1 below
    // the range, an empty name above it.
    EXPECT_EQ(f.GetFiducial(-1).trace, -1);
    EXPECT_STREQ(f.GetFiducial(3).name, "");
    ASSERT_EQ(f.GetSkipTraceCount(), 2);
    EXPECT_EQ(f.GetSkipTraceIndex(1), 21);
    EXPECT_EQ(f.GetSkipTraceIndex(2), -1);

    // Indices count from 0 and trace numbers from 1, so index 41 holds number 42.
    const SDT1TraceHeader* h = f.GetTraceHdrPtr(int32_t(41));
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->TraceNumber, 42.0f);
    EXPECT_FLOAT_EQ(h->Position, 41 * 0.05f);
    EXPECT_EQ(h->OdoTick, 410u);
    EXPECT_EQ(f.GetTraceHdrPtr(int32_t(100)), nullptr);
    EXPECT_EQ(f.GetTraceHdrPtr(int32_t(-1)), nullptr);
    // Fractional indices go to the nearest trace with halves upward: 2.5 gives index 3, number 4,
    // and 2.4 gives index 2, number 3.
    EXPECT_EQ(f.GetTraceHdrPtr(2.5)->TraceNumber, 4.0f);
    EXPECT_EQ(f.GetTraceHdrPtr(2.4)->TraceNumber, 3.0f);

    for (auto [t, s] : {std::pair{0, 0}, {57, 300}, {99, 511}}) {
        int16_t v = 0;
        ASSERT_TRUE(f.GetRawData(v, t, s));
        EXPECT_EQ(v, Orlo::Testing::SyntheticSample(opts_, uint32_t(t), uint32_t(s)));
    }
    int16_t v = 0;
    // Sample -64 is the first header element, the first two bytes of the float trace number, which
    // is 1 for trace 0.
    ASSERT_TRUE(f.GetRawData(v, 0, -64));
    const float one = 1.0f;
    int16_t low;
    std::memcpy(&low, &one, 2);
    EXPECT_EQ(v, low);
    EXPECT_FALSE(f.GetRawData(v, -1, 0));
    EXPECT_FALSE(f.GetRawData(v, 0, 512));
    // 99.4 and 511.49 round to 99 and 511, the last valid indices.
    EXPECT_TRUE(f.GetRawData(v, 99.4, 511.49));
}

TEST_F(DT1File, SaveReproducesTheFileByteForByte) {
    CDT1File f;
    ASSERT_EQ(f.Load(line_.dt1.c_str(), 100, 512), 0);
    const auto copy = dir_ / "copy.dt1";
    ASSERT_EQ(f.Save(copy.c_str(), false), 0);
    EXPECT_EQ(ReadFileBytes(copy), ReadFileBytes(line_.dt1));
    // Not overwriting an existing file leaves it alone.
    WriteFileBytes(copy, "keep");
    EXPECT_EQ(f.Save(copy.c_str(), false), -1);
    EXPECT_EQ(ReadFileBytes(copy), "keep");
    EXPECT_EQ(f.Save(copy.c_str(), true), 0);
    EXPECT_EQ(ReadFileBytes(copy), ReadFileBytes(line_.dt1));

    // The line's files are found, and replaced, under whatever case they have on disk.
    CDT1File g;
    // The requested spelling differs from the name on disk. The object must report the disk name,
    // because a later save has to replace that file.
    ASSERT_EQ(g.Load((dir_ / "LINE01.dt1").c_str(), 100, 512), 0);
    EXPECT_EQ(g.GetFileName(), line_.dt1.string());
    // A file that differs only in case counts as existing, so without the overwrite flag the save
    // is refused.
    EXPECT_EQ(g.Save((dir_ / "line01.dt1").c_str(), false), -1);
    ASSERT_EQ(g.Save((dir_ / "line01.dt1").c_str(), true), 0);
    // The save went to the existing file and created no second one under the requested spelling.
    EXPECT_FALSE(std::filesystem::exists(dir_ / "line01.dt1"));
    EXPECT_EQ(g.GetTraceHdrPtr(41L)->TraceNumber, 42.0f);
    // Cut to 32 bits, 2^40 would become 0, a valid index, so the range check has to see the full
    // width.
    EXPECT_EQ(g.GetTraceHdrPtr(size_t(1) << 40), nullptr);
    int16_t v;
    EXPECT_TRUE(g.GetRawData(v, 3L, size_t(5)));
}

TEST_F(DT1File, OneByteMoreOrLessAndBadCounts) {
    const std::string bytes = ReadFileBytes(line_.dt1);
    const auto longer = dir_ / "longer.dt1", shorter = dir_ / "shorter.dt1";
    WriteFileBytes(longer, bytes + "x");
    WriteFileBytes(shorter, bytes.substr(0, bytes.size() - 1));

    CDT1File f;
    // A surplus byte is tolerated with a warning, whereas a missing byte fails the load below.
    ASSERT_EQ(f.Load(longer.c_str(), 100, 512), 0);
    EXPECT_NE(f.GetLoadWarning().find("Only 100 traces will be loaded"), std::string::npos);
    EXPECT_EQ(f.TrcCnt(), 100);
    // The warning belongs to that load only.
    ASSERT_EQ(f.Load(line_.dt1.c_str(), 100, 512), 0);
    EXPECT_TRUE(f.GetLoadWarning().empty());

    // The failed load also drops the line loaded before it: buffer and file name are both gone.
    EXPECT_EQ(f.Load(shorter.c_str(), 100, 512), -1);
    EXPECT_EQ(f.GetCDP().block, nullptr);
    EXPECT_TRUE(f.GetFileName().empty());

    ASSERT_EQ(f.Load(line_.dt1.c_str(), 100, 512), 0);
    EXPECT_EQ(f.Load(line_.dt1.c_str(), 0, 512), -2);  // zero counts change nothing
    EXPECT_NE(f.GetCDP().block, nullptr);
    // Unlike zero counts, which return the same code, a missing file empties the object.
    EXPECT_EQ(f.Load((dir_ / "missing.dt1").c_str(), 100, 512), -2);
    EXPECT_EQ(f.GetCDP().block, nullptr);
    WriteFileBytes(dir_ / "empty.dt1", "");
    EXPECT_EQ(f.Load((dir_ / "empty.dt1").c_str(), 100, 512), -2);
}

TEST_F(DT1File, HugeCountsAreRefusedBeforeAnyAllocation) {
    // 4,000,000,000 traces would need a block of terabytes: refused from the file size alone (ASan
    // would report an allocation that large).
    CDT1File f;
    EXPECT_EQ(f.Load(line_.dt1.c_str(), 4000000000LL, 512), -1);
    EXPECT_EQ(f.Load(line_.dt1.c_str(), 100, 4294967295LL), -1);
    // Two bytes times the square of 4294967295 is more than 64 bits can hold, so the size test
    // must not rely on a wrapped product.
    EXPECT_EQ(f.Load(line_.dt1.c_str(), 4294967295LL, 4294967295LL), -1);
    EXPECT_EQ(f.GetCDP().block, nullptr);
}

TEST(DT1FileMarks, FiducialAndSkipRules) {
    // The mark counts by its whole part, so 1.5 is a fiducial while 0.5 and 2.0 are not. Flag 4
    // makes a trace skipped whatever its mark. The comment "skipped", in any case, rules out a
    // fiducial even without the flag; "skip" does so only together with it, and "SKIP x" does not.
    struct Case {
        float mark;
        uint32_t flags;
        const char* comment;
        bool fiducial, skipped;
    } cases[] = {
        {1.0f, 0, "NAME", true, false}, {2.0f, 0, "NAME", false, false},    {0.5f, 0, "NAME", false, false},
        {1.5f, 0, "NAME", true, false}, {1.0f, 4, "skip", false, true},     {1.0f, 4, "SKIP x", true, true},
        {1.0f, 0, "skip", true, false}, {1.0f, 0, "SkIpPeD", false, false}, {1.0f, 4, "SKIPPED", false, true},
        {0.0f, 4, "", false, true},
    };
    ScratchDir dir;
    std::string bytes;
    const int samples = 4;
    for (const Case& c : cases) {
        std::string rec(128 + 2 * samples, '\0');
        // Flags, mark and comment sit at bytes 88, 96 and 100 of the header. The record is filled
        // with zeros first, so the copied comment needs no terminator.
        std::memcpy(&rec[88], &c.flags, 4);
        std::memcpy(&rec[96], &c.mark, 4);
        std::memcpy(&rec[100], c.comment, std::strlen(c.comment));
        bytes += rec;
    }
    WriteFileBytes(dir / "marks.dt1", bytes);
    CDT1File f;
    const int n = int(std::size(cases));
    ASSERT_EQ(f.Load((dir / "marks.dt1").c_str(), n, samples), 0);
    int fid = 0, skip = 0;
    for (int t = 0; t < n; ++t) {
        SCOPED_TRACE(t);
        // Both lists are expected in trace order, so it is enough to compare the next unread entry
        // of each with t.
        const bool isFid = fid < f.GetFiducialCount() && f.GetFiducial(fid).trace == t;
        const bool isSkip = skip < f.GetSkipTraceCount() && f.GetSkipTraceIndex(skip) == t;
        EXPECT_EQ(isFid, cases[t].fiducial);
        EXPECT_EQ(isSkip, cases[t].skipped);
        if (isFid) {
            EXPECT_STREQ(f.GetFiducial(fid).name, cases[t].comment);
        }
        fid += isFid;
        skip += isSkip;
    }
    // Catches entries left over, such as duplicates or marks out of order, which the loop would
    // not reach.
    EXPECT_EQ(fid, f.GetFiducialCount());
    EXPECT_EQ(skip, f.GetSkipTraceCount());
}

TEST_F(DT1File, CopiesShareTheBufferAndViewsSelectParts) {
    CDT1File a;
    ASSERT_EQ(a.Load(line_.dt1.c_str(), 100, 512), 0);
    {
        // The inner scope ends the copy's life, and the count must then drop from 2 back to 1.
        CDT1File b(a);
        EXPECT_EQ(b.GetCDP().block, a.GetCDP().block);
        EXPECT_EQ(a.GetCDP().block->references, 2);
        EXPECT_EQ(b.GetFiducialCount(), 3);
    }
    EXPECT_EQ(a.GetCDP().block->references, 1);
    ClvrDataPtr samples;
    // This record has no wrapper, so it is cleared by hand before use and released at the end of
    // the test.
    CdpClear(&samples);
    ASSERT_TRUE(a.GetDataCdp(samples, IDT1File::CDP_SAMPLES));
    ASSERT_EQ(CdpSetPos(&samples, 7, 3, 0), 1);
    int16_t v;
    std::memcpy(&v, samples.cursor, 2);
    EXPECT_EQ(v, Orlo::Testing::SyntheticSample(opts_, 3, 7));
    EXPECT_FALSE(a.GetDataCdp(samples, IDT1File::ECdpType(3)));
    CdpRelease(&samples);
}

TEST(DT1FileBuffer, AllocateBufferGivesHeaderWordsInFront) {
    CDT1File f;
    EXPECT_EQ(f.TrcCnt(), 1);
    // One element less the 64 header elements gives -63 for an object without a buffer.
    EXPECT_EQ(f.SmpCnt(), -63);
    ASSERT_TRUE(f.AllocateBuffer(2, 10, 20));
    EXPECT_EQ(f.TrcCnt(), 10);
    EXPECT_EQ(f.SmpCnt(), 20);
    SDT1TraceHeader* h = f.GetTraceHdrPtr(int32_t(9));
    ASSERT_NE(h, nullptr);
    // The pointer leads into the buffer itself, so the number set here reaches the saved file.
    h->TraceNumber = 10;
    ScratchDir dir;
    ASSERT_EQ(f.Save((dir / "new.dt1").c_str(), true), 0);
    CDT1File g;
    ASSERT_EQ(g.Load((dir / "new.dt1").c_str(), 10, 20), 0);
    EXPECT_EQ(g.GetTraceHdrPtr(int32_t(9))->TraceNumber, 10.0f);
}

TEST(DT1FileSave, FailedSaveKeepsTheOldFile) {
    ScratchDir dir;
    CDT1File f;
    ASSERT_TRUE(f.AllocateBuffer(2, 2, 2));
    // A folder in the way, and a path under a regular file: neither can be written.
    std::filesystem::create_directory(dir / "folder.dt1");
    EXPECT_LT(f.Save((dir / "folder.dt1").c_str(), true), 0);
    EXPECT_TRUE(std::filesystem::is_directory(dir / "folder.dt1"));
    WriteFileBytes(dir / "plain", "x");
    EXPECT_LT(f.Save((dir / "plain" / "a.dt1").c_str(), true), 0);
    EXPECT_EQ(ReadFileBytes(dir / "plain"), "x");
    // An object without a buffer never replaces a line with nothing.
    CDT1File empty;
    EXPECT_LT(empty.Save((dir / "plain").c_str(), true), 0);
    EXPECT_EQ(ReadFileBytes(dir / "plain"), "x");
    // The two entries are the folder and the plain file.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2);  // no temp left
}

}  // namespace
