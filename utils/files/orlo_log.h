#pragma once
// Logs kept by redirecting an output stream: CLog is a stream buffer that appends everything written to
// the stream to one or two files, unchanged but for the text-mode line ends of the suite's text files.

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <optional>
#include <streambuf>
#include <string>
#include <vector>

namespace Orlo {

class TextModeOfstream;

/// A stream buffer with a fixed-size put area that hands its contents, as text, to WriteString: when the
/// area is full, on every flush, or (size 0) for every single character.
class BufferedStringBuf : public std::streambuf {
public:
    explicit BufferedStringBuf(std::int32_t size);
    ~BufferedStringBuf() override;
    BufferedStringBuf(const BufferedStringBuf&) = delete;
    BufferedStringBuf& operator=(const BufferedStringBuf&) = delete;

    virtual void WriteString(const std::string& text) = 0;

protected:
    int_type overflow(int_type c) override;
    int sync() override;

private:
    std::vector<char> area_;
};

/// Appends what its stream receives to one or two log files (either name may be null). Each piece of text
/// is flushed to the files at once, so a log survives a crash of the program.
class CLog : public BufferedStringBuf {
public:
    explicit CLog(const char* first_file = nullptr, const char* second_file = nullptr);
    ~CLog() override;

    void Open();
    void Close();
    /// Opens the files again after Close; files still open are closed first.
    void Reopen();
    void WriteString(const std::string& text) override;

    /// Local date and time in the C library's fixed 25-character form (with its line feed), in a buffer
    /// shared by all callers.
    static const char* LogDate();
    /// The computer's name (at most 15 characters), looked up once.
    static const char* LogMachine();

private:
    static constexpr std::int32_t LineSize = 256;

    std::optional<std::string> first_name_;
    std::optional<std::string> second_name_;
    std::unique_ptr<TextModeOfstream> first_;
    std::unique_ptr<TextModeOfstream> second_;
};

/// Where diagnostic dumps go: the stand-in for a debugger's output window. A library writes nothing to
/// stdout or stderr, so until a program (or a test) names a stream here the dumps are dropped, as such
/// output is when no debugger listens. The stream must outlive its use; null stops the output again.
void SetDebugOutput(std::ostream* out);
/// Writes `text` to the stream named by SetDebugOutput, if any, and flushes it.
void DebugOutput(const std::string& text);

}  // namespace Orlo
