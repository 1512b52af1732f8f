/*
 * Drives the log stream buffers through ordinary std::ostream objects and checks what comes out:
 * file bytes in a scratch folder for the two-file log, or strings collected in memory for the
 * buffering base class. The last test checks the static date and machine strings.
 */
#include "utils/files/orlo_log.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iostream>
#include <ostream>

#include "testing/scratch_dir.h"

using Orlo::Testing::ReadFileBytes;
using Orlo::Testing::ScratchDir;
using Orlo::Testing::WriteFileBytes;

namespace {

class Pieces : public Orlo::BufferedStringBuf {
public:
    explicit Pieces(int size) : BufferedStringBuf(size) {}
    // Flushes here because a virtual call from the base destructor would no longer reach this
    // WriteString.
    ~Pieces() override { sync(); }
    void WriteString(const std::string& text) override { pieces.push_back(text); }
    std::vector<std::string> pieces;
};

// Attaches a buffer to std::cerr for one scope.
class Redirect {
public:
    Redirect(std::ostream& s, std::streambuf* b) : stream_(s), old_(s.rdbuf(b)) {}
    ~Redirect() { stream_.rdbuf(old_); }

private:
    std::ostream& stream_;
    std::streambuf* old_;
};

}  // namespace

TEST(LogTest, ErrorStreamReachesBothFilesAtOnceAndAppends) {
    ScratchDir dir;
    const auto a = dir / "exceptions.log";
    const auto b = dir / "global.log";
    WriteFileBytes(a, "earlier\r\n");
    {
        Orlo::CLog log(a.c_str(), b.c_str());
        // Declared after the log, so it is destroyed first and std::cerr never keeps a pointer to
        // a dead buffer.
        Redirect r(std::cerr, &log);
        std::cerr << "a" << std::endl;
        // Already on disk before the log is closed, as after a crash.
        EXPECT_EQ(ReadFileBytes(a), "earlier\r\na\r\n");
        EXPECT_EQ(ReadFileBytes(b), "a\r\n");
        std::cerr << "b\n";
        log.Close();
        // Text written while closed is dropped, yet must not set badbit on std::cerr, or "c" would
        // be lost after Reopen too.
        std::cerr << "lost\n";
        log.Reopen();
        std::cerr << "c\n";
    }
    EXPECT_EQ(ReadFileBytes(a), "earlier\r\na\r\nb\r\nc\r\n");
    EXPECT_EQ(ReadFileBytes(b), "a\r\nb\r\nc\r\n");
}

TEST(LogTest, LogWithoutFilesDiscards) {
    Orlo::CLog log;
    std::ostream out(&log);
    out << "nothing" << std::flush;
    EXPECT_TRUE(out.good());
}

TEST(LogTest, BufferedPiecesAndUnbuffered) {
    const std::string text(600, 'x');
    {
        Pieces p(256);
        std::ostream out(&p);
        out << text;
        // 600 characters need at least three pieces of up to 256; the flush pushes out the tail
        // before joining.
        out.flush();
        std::string joined;
        for (const auto& piece : p.pieces) {
            EXPECT_LE(piece.size(), 256u);
            joined += piece;
        }
        EXPECT_EQ(joined, text);
    }
    Pieces single(0);
    std::ostream out(&single);
    out << "abc";
    EXPECT_EQ(single.pieces, (std::vector<std::string>{"a", "b", "c"}));
}

TEST(LogTest, DateAndMachine) {
    const std::string date = Orlo::CLog::LogDate();
    EXPECT_EQ(date.size(), 25u);
    EXPECT_EQ(date.back(), '\n');
    const char* machine = Orlo::CLog::LogMachine();
    EXPECT_LE(std::strlen(machine), 15u);
    EXPECT_GT(std::strlen(machine), 0u);
    // Compares pointers, not text: repeated calls must return the same address.
    EXPECT_EQ(Orlo::CLog::LogMachine(), machine);
}
