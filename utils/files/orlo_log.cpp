// Logging through stream buffers.

#include "utils/files/orlo_log.h"

#include <boost/asio/ip/host_name.hpp>
#include <cstring>
#include <ctime>
#include <ostream>

#include "utils/files/text/text_mode.h"

namespace Orlo {

// Gathers characters in a fixed area and passes them on as strings through WriteString, which CLog
// implements by appending to up to two files. A full area or a sync triggers the hand-over. With a
// size of zero or less there is no area, and overflow passes on each character by itself. Debug
// text bypasses this buffering and goes straight to a replaceable stream.
BufferedStringBuf::BufferedStringBuf(std::int32_t size)
    : area_(size > 0 ? static_cast<std::size_t>(size) : 0) {
    if (!area_.empty()) setp(area_.data(), area_.data() + area_.size());
}

BufferedStringBuf::~BufferedStringBuf() = default;

BufferedStringBuf::int_type BufferedStringBuf::overflow(int_type c) {
    sync();
    if (traits_type::eq_int_type(c, traits_type::eof())) return 0;
    if (area_.empty()) {
        WriteString(std::string(1, traits_type::to_char_type(c)));
    } else {
        *pptr() = traits_type::to_char_type(c);
        // There is room even for an area of one character, since the sync above has emptied it.
        pbump(1);
    }
    return 0;
}

int BufferedStringBuf::sync() {
    if (pptr() && pptr() > pbase()) {
        const std::string text(pbase(), pptr());
        // The area is reset before the write, so text already copied is not sent again if
        // WriteString throws.
        setp(area_.data(), area_.data() + area_.size());
        WriteString(text);
    }
    return 0;
}

CLog::CLog(const char* first_file, const char* second_file) : BufferedStringBuf(LineSize) {
    if (first_file) first_name_ = first_file;
    if (second_file) second_name_ = second_file;
    Open();
}

CLog::~CLog() {
    // Must run here, while CLog's WriteString and its streams still exist; the base destructor
    // flushes nothing.
    sync();
    Close();
}

void CLog::Open() {
    auto open = [](const std::optional<std::string>& name, std::unique_ptr<TextModeOfstream>& stream) {
        // A file that cannot be opened leaves a failed stream: what is written to it is lost.
        if (name) stream = std::make_unique<TextModeOfstream>(*name, std::ios_base::app);
    };
    open(first_name_, first_);
    open(second_name_, second_);
}

void CLog::Close() {
    first_.reset();
    second_.reset();
}

// Characters still buffered are not flushed first; they go to the newly opened streams.
void CLog::Reopen() {
    Close();
    Open();
}

void CLog::WriteString(const std::string& text) {
    // Text stops at the first NUL: "ab\0cd" is logged as "ab".
    const std::string upto_nul = text.substr(0, text.find('\0'));
    for (auto* stream : {first_.get(), second_.get()}) {
        if (!stream) continue;
        *stream << upto_nul;
        stream->flush();
    }
}

// The result points to a static buffer that the next call overwrites.
const char* CLog::LogDate() {
    static char buffer[512];
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    asctime_r(&local, buffer);  // 26 bytes at most: 24 characters, a line feed and the terminator
    return buffer;
}

const char* CLog::LogMachine() {
    static char buffer[16];
    if (buffer[0] == '\0') {
        const std::string name = boost::asio::ip::host_name();  // its error passes to the caller
        // Copies at most 15 characters; the zeroed sixteenth byte stays the terminator.
        std::strncpy(buffer, name.c_str(), sizeof buffer - 1);
    }
    return buffer;
}

namespace {
std::ostream* debugOutput = nullptr;
}  // namespace

// The stream is not owned and must outlive its use here; null turns debug output off.
void SetDebugOutput(std::ostream* out) {
    debugOutput = out;
}

void DebugOutput(const std::string& text) {
    if (debugOutput) *debugOutput << text << std::flush;
}

}  // namespace Orlo
