/*
 * Formats DXF group codes and values as text, gathers them in a memory buffer and passes them to
 * the atomic file in large pieces. Each value goes through Code and Put, and Put calls Flush when
 * the buffer is full. The first failed write is remembered and later output is dropped, so callers
 * can write on unchecked and learn the result from Commit. Open has to come before the first
 * value, and Commit or Abort ends the file.
 */
#include "drawing/cad/cad_writer_p.h"

#include <cctype>
#include <charconv>
#include <cstring>
#include <system_error>

#include "utils/core/units/number_text.h"

namespace Orlo {

namespace {
// 1 MiB. Put appends before it compares, so the buffer may run past this by one piece; the extra
// 4096 bytes reserved in Open leave room for that.
constexpr std::size_t kFlushSize = 1 << 20;
}

// dxflib's writer opens a stream of its own from the name it is given; an empty name leaves that stream
// closed and unused, since every value goes through the overrides below.
CadWriter::CadWriter(const std::filesystem::path& target, DL_Codes::version version)
    : DL_WriterA("", version), file_(target) {}

CadWriter::~CadWriter() = default;

bool CadWriter::Open() {
    buffer_.reserve(kFlushSize + 4096);
    return file_.Open();
}

// Const, like the dxflib methods that lead here, which is why the state it changes is mutable. The
// limit is checked per flush: with a limit of 10, a first flush of 500 bytes fails as a whole and
// writes nothing.
void CadWriter::Flush() const {
    if (buffer_.empty()) return;
    if (!failed_) {
        if (written_ + buffer_.size() > failAfter_ || !file_.Write(buffer_.data(), buffer_.size()))
            failed_ = true;
        written_ += buffer_.size();
    }
    buffer_.clear();
}

bool CadWriter::Commit() {
    // The last piece is still in the buffer, and its write can fail too, so failed_ is read after
    // this.
    Flush();
    if (failed_) {
        file_.Abort();
        return false;
    }
    if (!file_.Commit()) {
        failed_ = true;
        return false;
    }
    return true;
}

void CadWriter::Abort() {
    buffer_.clear();
    file_.Abort();
}

std::string CadWriter::ErrorText() const {
    if (file_.Error()) return file_.Error().message();
    // A stop caused by FailAfter leaves no system error behind, hence the fixed text.
    return failed_ ? "write failed" : "";
}

void CadWriter::Put(const char* text, std::size_t size) const {
    buffer_.append(text, size);
    if (buffer_.size() >= kFlushSize) Flush();
}

// Code 5 becomes "  5", 62 becomes " 62" and 330 stays as it is.
void CadWriter::Code(int gc) const {
    // Group codes are right-aligned in three columns, as dxflib writes them.
    char text[16];
    std::size_t n = 0;
    if (gc >= 0 && gc < 10) {
        text[n++] = ' ';
        text[n++] = ' ';
    } else if (gc >= 0 && gc < 100) {
        text[n++] = ' ';
    }
    n = static_cast<std::size_t>(std::to_chars(text + n, text + sizeof text, gc).ptr - text);
    text[n++] = '\n';
    Put(text, n);
}

void CadWriter::dxfReal(int gc, double value) const {
    // Sixteen decimals with trailing zeros cut (one kept after the point): dxflib's form, with a point
    // whatever the locale.
    char text[Orlo::NumberText::FixedRoom(16) + 1];
    std::size_t size =
        static_cast<std::size_t>(Orlo::NumberText::FixedTo(text, text + sizeof text - 1, value, 16) - text);
    const char* dot = static_cast<const char*>(std::memchr(text, '.', size));
    if (dot) {
        // Keeps the point and one digit, then extends to the last digit that is not 0: 2 gives
        // "2.0", 1.25 gives "1.25".
        std::size_t end = static_cast<std::size_t>(dot - text) + 2;
        for (std::size_t i = end; i < size; ++i)
            if (text[i] != '0') end = i + 1;
        if (end < size) size = end;
    }
    Code(gc);
    text[size++] = '\n';
    Put(text, size);
}

void CadWriter::dxfInt(int gc, int value) const {
    char text[16];
    auto result = std::to_chars(text, text + sizeof text, value);
    std::size_t size = static_cast<std::size_t>(result.ptr - text);
    text[size++] = '\n';
    Code(gc);
    Put(text, size);
}

void CadWriter::dxfHex(int gc, int value) const {
    char text[16];
    auto result = std::to_chars(text, text + sizeof text, static_cast<unsigned>(value), 16);
    std::size_t size = static_cast<std::size_t>(result.ptr - text);
    for (std::size_t i = 0; i < size; ++i)
        text[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[i])));
    text[size] = '\0';
    // Goes through dxfString so that a handle written as a number also reaches AfterString.
    dxfString(gc, text);
}

void CadWriter::dxfString(int gc, const char* value) const {
    const std::size_t size = value ? std::strlen(value) : 0;
    Code(gc);
    if (value) Put(value, size);
    // Written for a null value too: each code needs a value line, or all later pairs would be read
    // one line off.
    Put("\n", 1);
    if (objects_) AfterString(gc, value ? value : "", size);
}

void CadWriter::dxfString(int gc, const std::string& value) const {
    Code(gc);
    Put(value.data(), value.size());
    Put("\n", 1);
    if (objects_) AfterString(gc, value.c_str(), value.size());
}

// Group 5 is an object's own handle and group 350 a handle listed by a dictionary. If dictionary C
// lists D, D later gets 330 with C. This works because a dictionary is written before the objects
// it lists; one not listed so far gets 0.
void CadWriter::AfterString(int gc, const char* value, std::size_t size) const {
    if (gc == 5) {
        object_.assign(value, size);
        const auto it = owners_.find(object_);
        const std::string owner = it != owners_.end() ? it->second : "0";
        Code(330);
        Put(owner.data(), owner.size());
        Put("\n", 1);
    } else if (gc == 350) {
        owners_.emplace(std::string(value, size), object_);
    }
}

}  // namespace Orlo
