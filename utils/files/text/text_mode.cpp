/*
 * Converts between LF in memory and CR LF on disk, through two stream buffers that sit in front of
 * another buffer and two file streams built on them. Each filter holds up to one chunk of
 * characters, so the wrapped buffer's own position differs from the stream's until the filter
 * flushes or accounts for it. The file streams open their file in binary mode and leave the
 * translation to the filter. Two functions at the end do the same conversion on whole strings.
 */
#include "utils/files/text/text_mode.h"

#include <algorithm>
#include <cstring>
#include <system_error>

namespace Orlo {
namespace {
constexpr size_t kChunk = 8192;
}

// ---- writing ----

TextModeWriteBuf::TextModeWriteBuf(std::streambuf* target) : target_(target), buffer_(kChunk) {
    setp(buffer_.data(), buffer_.data() + buffer_.size());
}

// The result of this last flush is lost; a caller who must know of a failure syncs first. The
// target must still be alive here.
TextModeWriteBuf::~TextModeWriteBuf() {
    FlushBuffer();
}

// Sends the text between line feeds in whole runs: "a\nb" goes out as "a", CR LF, "b". A CR
// already before an LF is kept, so "\r\n" becomes CR CR LF. The buffer is emptied even on failure,
// so unsent characters are not tried again. A null target fails only when something is pending.
bool TextModeWriteBuf::FlushBuffer() {
    const char* p = pbase();
    const char* const end = pptr();
    bool ok = target_ != nullptr || p == end;
    while (ok && p != end) {
        const char* lf = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
        const char* stop = lf ? lf : end;
        const auto n = static_cast<std::streamsize>(stop - p);
        ok = target_->sputn(p, n) == n;
        if (ok && lf) ok = target_->sputn("\r\n", 2) == 2;
        p = lf ? lf + 1 : end;
    }
    setp(buffer_.data(), buffer_.data() + buffer_.size());
    return ok;
}

TextModeWriteBuf::int_type TextModeWriteBuf::overflow(int_type ch) {
    if (!FlushBuffer()) return traits_type::eof();
    // Called with eof there is nothing to store, and the flush alone counts as success. Otherwise
    // the emptied buffer has room for ch.
    if (traits_type::eq_int_type(ch, traits_type::eof())) return traits_type::not_eof(ch);
    *pptr() = traits_type::to_char_type(ch);
    pbump(1);
    return ch;
}

int TextModeWriteBuf::sync() {
    if (!FlushBuffer()) return -1;
    return target_ ? target_->pubsync() : 0;
}

TextModeWriteBuf::pos_type TextModeWriteBuf::seekoff(off_type off, std::ios_base::seekdir dir,
                                                     std::ios_base::openmode which) {
    // Pending characters must go out at the old position before it moves. tellp comes this way
    // too, so it counts added CRs: 3 after "a\n" at the start of a file.
    if (!(which & std::ios_base::out) || !target_ || !FlushBuffer()) return pos_type(off_type(-1));
    return target_->pubseekoff(off, dir, std::ios_base::out);
}

TextModeWriteBuf::pos_type TextModeWriteBuf::seekpos(pos_type pos, std::ios_base::openmode which) {
    if (!(which & std::ios_base::out) || !target_ || !FlushBuffer()) return pos_type(off_type(-1));
    return target_->pubseekpos(pos, std::ios_base::out);
}

// ---- reading ----

TextModeReadBuf::TextModeReadBuf(std::streambuf* source) : source_(source), buffer_(kChunk) {
    setg(buffer_.data(), buffer_.data(), buffer_.data());
}

// Discards what was read ahead. After a failed seek the position is -1, and Tell reports -1 until
// a later seek succeeds.
void TextModeReadBuf::Reset(std::streamoff sourcePosition) {
    setg(buffer_.data(), buffer_.data(), buffer_.data());
    dropped_.clear();
    chunkStart_ = sourcePosition;
    askPosition_ = false;
}

TextModeReadBuf::int_type TextModeReadBuf::underflow() {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    if (!source_) return traits_type::eof();
    // The source may already stand past its start when the filter is first read, so its position
    // is asked once and then kept by counting.
    if (askPosition_) {
        chunkStart_ = source_->pubseekoff(0, std::ios_base::cur, std::ios_base::in);
        askPosition_ = false;
    } else if (chunkStart_ >= 0) {
        // The previous chunk's bytes on disk: its characters plus the CRs dropped from it.
        chunkStart_ +=
            static_cast<std::streamoff>(egptr() - eback() + static_cast<std::ptrdiff_t>(dropped_.size()));
    }
    dropped_.clear();

    char* const data = buffer_.data();
    const std::streamsize n = source_->sgetn(data, static_cast<std::streamsize>(buffer_.size()));
    // The emptied get area makes another call at the end add nothing to chunkStart_.
    if (n <= 0) {
        setg(data, data, data);
        return traits_type::eof();
    }
    // Translate in place: the output never runs ahead of the input.
    size_t out = 0;
    for (size_t i = 0; i < static_cast<size_t>(n); ++i) {
        const char c = data[i];
        // Only the CR directly before an LF goes: CR CR LF reads as CR LF.
        if (c == '\r') {
            bool crlf = false;
            if (i + 1 < static_cast<size_t>(n)) {
                crlf = data[i + 1] == '\n';
                if (crlf) ++i;
            } else if (traits_type::eq_int_type(source_->sgetc(), traits_type::to_int_type('\n'))) {
                // The pair straddles two reads: take the LF now so the chunk stays self-contained.
                source_->sbumpc();
                crlf = true;
            }
            if (crlf) {
                // Indices are added in rising order, which the binary search in Tell relies on.
                dropped_.push_back(out);
                data[out++] = '\n';
                continue;
            }
        }
        data[out++] = c;
    }
    setg(data, data, data + out);
    return traits_type::to_int_type(*data);
}

// Adds to the chunk's start the characters read and the CRs dropped before them. For "a\r\nb" at
// 0, dropped_ is {1}: after 'a' the result is 1 + 0 = 1, after the LF 2 + 1 = 3, where 'b' lies.
std::streamoff TextModeReadBuf::Tell() {
    if (askPosition_)
        return source_ ? std::streamoff(source_->pubseekoff(0, std::ios_base::cur, std::ios_base::in)) : -1;
    if (chunkStart_ < 0) return -1;
    const auto index = static_cast<size_t>(gptr() - eback());
    const auto before = std::lower_bound(dropped_.begin(), dropped_.end(), index) - dropped_.begin();
    return chunkStart_ + static_cast<std::streamoff>(index) + before;
}

TextModeReadBuf::pos_type TextModeReadBuf::seekoff(off_type off, std::ios_base::seekdir dir,
                                                   std::ios_base::openmode which) {
    if (!(which & std::ios_base::in) || !source_) return pos_type(off_type(-1));
    // The source is ahead by the rest of the chunk, so a relative seek starts from Tell. An offset
    // of 0, as tellg asks, keeps the buffered characters.
    if (dir == std::ios_base::cur) {
        const std::streamoff here = Tell();
        if (here < 0) return pos_type(off_type(-1));
        if (off == 0) return pos_type(here);
        return seekpos(pos_type(here + off), which);
    }
    const pos_type result = source_->pubseekoff(off, dir, std::ios_base::in);
    Reset(std::streamoff(result));
    return result;
}

TextModeReadBuf::pos_type TextModeReadBuf::seekpos(pos_type pos, std::ios_base::openmode which) {
    if (!(which & std::ios_base::in) || !source_) return pos_type(off_type(-1));
    const pos_type result = source_->pubseekpos(pos, std::ios_base::in);
    Reset(std::streamoff(result));
    return result;
}

// ---- files ----

TextModeOfstream::TextModeOfstream() : std::ostream(nullptr), filter_(&file_) {
    // The base is built before filter_ exists, so it starts with a null buffer and gets the filter
    // here, which also clears the badbit that null set. file_ is declared before filter_ and so
    // outlives it, as the filter's last flush needs.
    rdbuf(&filter_);
}

TextModeOfstream::TextModeOfstream(const std::filesystem::path& file, std::ios_base::openmode mode)
    : TextModeOfstream() {
    open(file, mode);
}

TextModeOfstream::~TextModeOfstream() {
    if (file_.is_open()) close();
}

bool TextModeOfstream::open(const std::filesystem::path& file, std::ios_base::openmode mode) {
    // Binary mode keeps the library from translating line ends a second time.
    if (file_.open(file, mode | std::ios_base::out | std::ios_base::binary)) {
        clear();
        return true;
    }
    setstate(std::ios_base::failbit);
    return false;
}

bool TextModeOfstream::close() {
    // The filter must be emptied while the file is still open. fail() below also reports a write
    // that failed earlier, whose characters are already gone from the buffer.
    const bool flushed = filter_.pubsync() == 0;
    const bool closed = file_.close() != nullptr;
    if (!(flushed && closed)) setstate(std::ios_base::failbit);
    return flushed && closed && !fail();
}

TextModeIfstream::TextModeIfstream() : std::istream(nullptr), filter_(&file_) {
    rdbuf(&filter_);
}

TextModeIfstream::TextModeIfstream(const std::filesystem::path& file) : TextModeIfstream() {
    open(file);
}

bool TextModeIfstream::open(const std::filesystem::path& file) {
    std::error_code ec;
    // A folder opens for reading on Linux and then reads as empty: refuse it as Windows does.
    if (!std::filesystem::is_directory(file, ec) &&
        file_.open(file, std::ios_base::in | std::ios_base::binary)) {
        // Drops characters and position left in the filter from a file opened before.
        filter_.pubseekpos(0, std::ios_base::in);
        clear();
        return true;
    }
    setstate(std::ios_base::failbit);
    return false;
}

void TextModeIfstream::close() {
    if (!file_.close()) setstate(std::ios_base::failbit);
}

// ---- whole texts ----

std::string ToTextModeBytes(std::string_view text) {
    std::string out;
    // One extra byte per LF is the exact final size: "a\nb" takes 3 + 1 = 4.
    out.reserve(text.size() + static_cast<size_t>(std::count(text.begin(), text.end(), '\n')));
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

std::string FromTextModeBytes(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size(); ++i) {
        // Only the CR is skipped; its LF is copied on the next round. A CR at the very end stays.
        // This undoes ToTextModeBytes exactly, even for text that held CRs of its own.
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
        out += bytes[i];
    }
    return out;
}

}  // namespace Orlo
