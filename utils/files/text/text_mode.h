#pragma once
// Text files as Windows text mode writes them: every line feed written becomes CR LF on disk, and a
// reader gives back LF for CR LF (a lone LF is read as it is, so files written on Linux read alike).
// The filters wrap any std::streambuf, so they serve files, string streams and archive members.

#include <filesystem>
#include <fstream>
#include <istream>
#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

namespace Orlo {

/// Output filter: passes everything to the wrapped buffer, writing CR LF for each LF. Positions reported
/// by tellp are those of the wrapped buffer (bytes on disk).
class TextModeWriteBuf : public std::streambuf {
public:
    /// `target` is not owned and must outlive this filter.
    explicit TextModeWriteBuf(std::streambuf* target);
    ~TextModeWriteBuf() override;
    TextModeWriteBuf(const TextModeWriteBuf&) = delete;
    TextModeWriteBuf& operator=(const TextModeWriteBuf&) = delete;

protected:
    int_type overflow(int_type ch) override;
    int sync() override;
    pos_type seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode which) override;
    pos_type seekpos(pos_type pos, std::ios_base::openmode which) override;

private:
    bool FlushBuffer();

    std::streambuf* target_;
    std::vector<char> buffer_;
};

/// Input filter: reads the wrapped buffer and gives LF for each CR LF; a CR not followed by LF stays.
/// tellg and seekg use positions of the wrapped buffer (bytes on disk), as Windows text mode does.
class TextModeReadBuf : public std::streambuf {
public:
    /// `source` is not owned and must outlive this filter.
    explicit TextModeReadBuf(std::streambuf* source);
    TextModeReadBuf(const TextModeReadBuf&) = delete;
    TextModeReadBuf& operator=(const TextModeReadBuf&) = delete;

protected:
    int_type underflow() override;
    pos_type seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode which) override;
    pos_type seekpos(pos_type pos, std::ios_base::openmode which) override;

private:
    void Reset(std::streamoff sourcePosition);
    std::streamoff Tell();

    std::streambuf* source_;
    std::vector<char> buffer_;
    std::streamoff chunkStart_ = -1;  // source position of buffer_[0]; -1 unknown (not seekable)
    bool askPosition_ = true;         // chunkStart_ must be asked of the source before the next read
    std::vector<size_t> dropped_;     // indices in buffer_ of the LFs whose CR was dropped
};

/// A file written in text mode (CR LF line ends). `close` reports whether everything reached the file.
class TextModeOfstream : public std::ostream {
public:
    TextModeOfstream();
    /// Opens at once; check `is_open` or the stream state.
    explicit TextModeOfstream(const std::filesystem::path& file,
                              std::ios_base::openmode mode = std::ios_base::trunc);
    ~TextModeOfstream() override;

    /// Opens `file` for writing; mode may add std::ios_base::app or trunc. Sets failbit on failure.
    bool open(const std::filesystem::path& file, std::ios_base::openmode mode = std::ios_base::trunc);
    bool is_open() const { return file_.is_open(); }
    /// Flushes and closes; false (and failbit) when a write or the close failed.
    bool close();

private:
    std::filebuf file_;
    TextModeWriteBuf filter_;
};

/// A file read in text mode (CR LF or LF line ends both read as LF).
class TextModeIfstream : public std::istream {
public:
    TextModeIfstream();
    explicit TextModeIfstream(const std::filesystem::path& file);

    /// Opens `file` for reading; sets failbit when it cannot be opened or is a folder.
    bool open(const std::filesystem::path& file);
    bool is_open() const { return file_.is_open(); }
    void close();

private:
    std::filebuf file_;
    TextModeReadBuf filter_;
};

/// In-memory text to its text-mode bytes: every LF becomes CR LF.
std::string ToTextModeBytes(std::string_view text);
/// Text-mode bytes to in-memory text: every CR LF becomes LF; other bytes are kept.
std::string FromTextModeBytes(std::string_view bytes);

}  // namespace Orlo
