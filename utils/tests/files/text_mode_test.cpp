/*
 * Covers the translation between LF in memory and CR LF on disk, first on whole strings, then
 * through file streams, then through the bare stream buffers that can wrap any other stream.
 * Writing puts a CR before every LF, and reading drops one CR standing directly before an LF.
 * Positions count bytes on the disk side, so they can be used for seeking.
 */
#include "utils/files/text/text_mode.h"

#include <gtest/gtest.h>

#include <sstream>

#include "testing/scratch_dir.h"

namespace {

using Orlo::Testing::ReadFileBytes;
using Orlo::Testing::ScratchDir;
using Orlo::Testing::WriteFileBytes;

TEST(TextMode, WholeTextConversions) {
    EXPECT_EQ(Orlo::ToTextModeBytes("a\nb\n"), "a\r\nb\r\n");
    // A CR LF held in memory (a tagged header) becomes CR CR LF on disk, and reads back as CR LF.
    EXPECT_EQ(Orlo::ToTextModeBytes("h\r\n"), "h\r\r\n");
    EXPECT_EQ(Orlo::FromTextModeBytes("h\r\r\n"), "h\r\n");
    // A CR that no LF follows is kept, in the middle of the text and at its end.
    EXPECT_EQ(Orlo::FromTextModeBytes("a\nb\r\nc\rd\r"), "a\nb\nc\rd\r");
}

TEST(TextMode, FileRoundTripAndMixedLineEnds) {
    ScratchDir dir;
    const auto file = dir / "t.txt";
    {
        Orlo::TextModeOfstream out(file);
        ASSERT_TRUE(out.is_open());
        out << "NUMBER OF TRACES   = 12\n"
            << "header\r\n"
            << 3.5 << '\n';
        EXPECT_TRUE(out.close());
    }
    EXPECT_EQ(ReadFileBytes(file), "NUMBER OF TRACES   = 12\r\nheader\r\r\n3.5\r\n");

    Orlo::TextModeIfstream in(file);
    std::string line;
    ASSERT_TRUE(std::getline(in, line));
    EXPECT_EQ(line, "NUMBER OF TRACES   = 12");
    ASSERT_TRUE(std::getline(in, line));
    // Only the CR added on writing is removed; the one that was in memory comes back as part of
    // the line.
    EXPECT_EQ(line, "header\r");
    ASSERT_TRUE(std::getline(in, line));
    EXPECT_EQ(line, "3.5");
    EXPECT_FALSE(std::getline(in, line));

    WriteFileBytes(file, "unix\nwindows\r\nlast");
    Orlo::TextModeIfstream mixed(file);
    std::ostringstream all;
    all << mixed.rdbuf();
    // Bare LF and CR LF both read as LF, and no line end is added after the last line.
    EXPECT_EQ(all.str(), "unix\nwindows\nlast");
}

TEST(TextMode, CloseReportsAFailedWrite) {
    // On Linux, writes to /dev/full fail for lack of space. So short a text may wait in a buffer
    // until the close, which therefore has to report the loss.
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    Orlo::TextModeOfstream out("/dev/full");
    ASSERT_TRUE(out.is_open());
    out << "lost\n";
    EXPECT_FALSE(out.close());
    EXPECT_TRUE(out.fail());
}

TEST(TextMode, AppendAndMissingFile) {
    ScratchDir dir;
    const auto file = dir / "log.txt";
    { Orlo::TextModeOfstream(file) << "one\n"; }
    { Orlo::TextModeOfstream(file, std::ios_base::app) << "two\n"; }
    // Each stream above is a temporary destroyed at the end of its statement, so "one" is on disk
    // before the appending stream opens.
    EXPECT_EQ(ReadFileBytes(file), "one\r\ntwo\r\n");

    Orlo::TextModeIfstream missing(dir / "none.txt");
    EXPECT_FALSE(missing.is_open());
    EXPECT_TRUE(missing.fail());
    // Linux lets a directory be opened for reading and fails only on the read, so the stream has
    // to turn it down on opening.
    Orlo::TextModeIfstream folder(dir.path());
    EXPECT_FALSE(folder.is_open());
    EXPECT_TRUE(folder.fail());
    Orlo::TextModeOfstream bad(dir / "no" / "folder.txt");  // folder does not exist
    EXPECT_TRUE(bad.fail());
}

// CR LF pairs that straddle the filter's internal reads, and positions that count bytes on disk.
TEST(TextMode, LongInputKeepsPairsAndDiskPositions) {
    std::string text;
    // Line lengths cycle from 0 to 6, which shifts the CR LF pairs against any fixed block size.
    for (int i = 0; i < 5000; ++i) text += std::string(static_cast<size_t>(i % 7), 'x') + "\n";
    const std::string disk = Orlo::ToTextModeBytes(text);

    std::istringstream raw(disk);
    Orlo::TextModeReadBuf filter(raw.rdbuf());
    std::istream in(&filter);
    std::ostringstream back;
    back << in.rdbuf();
    EXPECT_EQ(back.str(), text);

    std::istringstream raw2(disk);
    Orlo::TextModeReadBuf filter2(raw2.rdbuf());
    std::istream in2(&filter2);
    std::string line;
    for (int i = 0; i < 3000; ++i) std::getline(in2, line);
    const std::streamoff pos = in2.tellg();
    size_t expected = 0;
    // Each line takes its length plus two bytes for CR LF, which makes 8994 + 6000 = 14994 after
    // 3000 lines.
    for (int i = 0; i < 3000; ++i) expected += static_cast<size_t>(i % 7) + 2;
    EXPECT_EQ(pos, static_cast<std::streamoff>(expected));
    std::getline(in2, line);
    EXPECT_EQ(line, std::string(3000 % 7, 'x'));
    // Seeking back must give the same line of four again; the line after it has five, so a seek
    // that did nothing would show.
    in2.seekg(pos);
    std::getline(in2, line);
    EXPECT_EQ(line, std::string(3000 % 7, 'x'));
}

TEST(TextMode, PairAcrossTheFilterReadBoundary) {
    // With reads of 8192 bytes, the pair ends the first block, is split across two, or starts the
    // second.
    for (size_t lead : {8190u, 8191u, 8192u}) {
        SCOPED_TRACE(lead);
        std::istringstream raw(std::string(lead, 'x') + "\r\ny\r");
        Orlo::TextModeReadBuf filter(raw.rdbuf());
        std::istream in(&filter);
        std::string line;
        ASSERT_TRUE(std::getline(in, line));
        EXPECT_EQ(line.size(), lead);
        EXPECT_EQ(in.tellg(), std::streamoff(lead + 2));
        ASSERT_TRUE(std::getline(in, line));
        EXPECT_EQ(line, "y\r");  // a lone CR is text
    }
}

TEST(TextMode, WriteFilterOverAnyStream) {
    std::ostringstream sink;
    {
        Orlo::TextModeWriteBuf filter(sink.rdbuf());
        std::ostream out(&filter);
        out << std::string(20000, 'a') << '\n' << "b\n";
        out.flush();
        // The position includes the added CRs: 20000 letters, 2 bytes of line end and 3 for "b"
        // with its own.
        EXPECT_EQ(out.tellp(), std::streamoff(20000 + 2 + 3));
    }
    EXPECT_EQ(sink.str(), std::string(20000, 'a') + "\r\nb\r\n");
}

}  // namespace
