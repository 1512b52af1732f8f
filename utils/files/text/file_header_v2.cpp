// The tagged text header.

#include "utils/files/text/file_header_v2.h"

#include <algorithm>
#include <boost/date_time/gregorian/gregorian.hpp>
#include <boost/date_time/posix_time/posix_time.hpp>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "utils/core/chelper.h"
#include "utils/core/file_type.h"
#include "utils/core/orlo_error.h"
#include "utils/core/std_regex.h"
#include "utils/core/units/numeric.h"

namespace Orlo {

namespace {

const char kSource[] = "file_header_v2";
// The size of the header in bytes, its closing CR LF included.
constexpr std::size_t kBlock = 256;

namespace pt = boost::posix_time;

// Only texts of these shapes reach boost's parsers: its number conversion overflows (undefined
// behaviour) on some malformed digit runs, and dates come from files.
const char kDate[] = R"(\d{1,4}[-/., ](\d{1,2}|[A-Za-z]{3,9})[-/., ]\d{1,2})";
bool IsDateText(const std::string& text) {
    // Checks the shape only: "2024-13-45" matches and is left for boost to refuse with an
    // exception, so callers need a catch.
    static const std::regex date(kDate);
    return std::regex_match(text, date);
}

// A point in time from the simple form (or any separators boost accepts), else from the ISO form.
pt::ptime ParseTime(const std::string& text) {
    // The time of day is required, its seconds and fraction are not. A bare date matches neither
    // pattern and comes back as not_a_date_time.
    static const std::regex simple(std::string(kDate) + R"( \d{1,2}:\d{1,2}(:\d{1,2}(\.\d{1,9})?)?)");
    static const std::regex iso(R"(\d{8}T\d{6}(\.\d{1,9})?)");
    try {
        if (std::regex_match(text, simple)) return pt::time_from_string(text);
    } catch (...) {
    }
    try {
        if (std::regex_match(text, iso)) return pt::from_iso_string(text);
    } catch (...) {
    }
    return pt::ptime(boost::date_time::not_a_date_time);
}

// The simple form with the trailing zeros of a fractional part removed (and its dot when nothing is left).
std::string SimpleForm(const pt::ptime& t) {
    std::string s = pt::to_simple_string(t);
    // The search starts at the last colon, so only a dot in the seconds counts: "10:20:30.250000"
    // becomes "10:20:30.25".
    const auto dot = s.find('.', s.rfind(':'));
    if (dot != std::string::npos) {
        s.erase(s.find_last_not_of('0') + 1);
        if (s.back() == '.') s.pop_back();
    }
    return s;
}

}  // namespace

FileHeaderV2::FileHeaderV2(std::uint32_t uid, const char* ver, const char* dip)
    : uid_(uid), ver_(ver ? ver : ""), dip_(dip ? dip : "") {}

FileHeaderV2::FileHeaderV2(const char* block) {
    SetHdr(block);
}

// The date takes no part, so headers written at different times can be equal.
bool FileHeaderV2::operator==(const FileHeaderV2& other) const {
    return uid_ == other.uid_ && ver_ == other.ver_ && dip_ == other.dip_;
}

std::string FileHeaderV2::GetDateTime(bool validate) const {
    if (!validate) return date_;
    // A date kept in the "?(...)" form does not parse, so validation turns it into an empty text.
    return ParseTime(date_).is_special() ? std::string() : date_;
}

std::string FileHeaderV2::String() const {
    std::string s = ";" + UID(uid_).String() + "\r\n;Ver=" + ver_ + "\r\n;DIP=" + dip_ +
                    "\r\n;Date=" + date_ + "\r\n;---";
    // Two bytes stay reserved for the CR LF. With a six-letter tag the fixed parts take 35
    // characters, which leaves 219 for version, DIP and date together.
    if (s.size() > kBlock - 2) {
        throw CError(-1, "V2 File header parameters do not fit in allocated header.", 5, kSource);
    }
    // The padding lengthens the ";---" line, which is why the readers look for its first four
    // characters only.
    s.resize(kBlock - 2, '-');
    s += "\r\n";
    if (s.size() != kBlock) throw CError(-2, "V2 File header size incorrect.", 5, kSource);
    return s;
}

bool FileHeaderV2::SetHdr(std::uint32_t uid, const char* date, const char* ver, const char* dip) {
    // Only a number that a six-letter tag gives back unchanged is an identifier.
    if (UID(UID(uid).String().c_str()).Id() != uid) return false;
    uid_ = uid;
    ver_ = ver ? ver : "";
    dip_ = dip ? dip : "";
    if (date) {
        // The result is ignored: a date that cannot be read is kept in marked form and does not
        // refuse the header.
        SetDateTime(date, nullptr);
    } else {
        date_.clear();
    }
    return true;
}

// Returns true for an empty text or a readable date, false otherwise, even though the unreadable
// text is then kept in date_. The seconds count from midnight and are used only when the text has
// no readable time of its own.
bool FileHeaderV2::SetDateTime(const std::string& text, const float* seconds) {
    date_.clear();
    if (text.empty()) return true;
    pt::ptime t = ParseTime(text);
    long milliseconds = 0;
    // The value is widened to double before it is multiplied, because floats near 86,400,000 are 8
    // apart and would lose milliseconds.
    if (seconds) {
        // The time of day comes from a trace file: a value beyond the 32-bit milliseconds saturates and
        // a NaN counts as midnight, instead of an undefined conversion.
        const double ms = std::floor(static_cast<double>(*seconds) * 1000 + 0.5);
        if (!std::isnan(ms))
            milliseconds = static_cast<std::int32_t>(std::clamp(ms, double(INT32_MIN), double(INT32_MAX)));
    }
    // "2024-03-05" with 3661.5 seconds becomes 3661500 milliseconds and is stored as "2024-Mar-05
    // 01:01:01.5".
    if (t.is_special() && seconds && IsDateText(text)) {
        try {
            t = pt::ptime(boost::gregorian::from_string(text), pt::milliseconds(milliseconds));
        } catch (...) {
            t = pt::ptime(boost::date_time::not_a_date_time);
        }
    }
    if (!t.is_special()) {
        date_ = SimpleForm(t);
        return true;
    }
    const std::string trimmed = CStr::Trim(text, " \t\r\n");
    if (trimmed.empty()) return false;  // nothing to keep: the date stays empty
    // A text already marked is not wrapped again, so reading and rewriting a header does not nest
    // the marks.
    date_ = trimmed.compare(0, 2, "?(") == 0 ? trimmed : "?(" + trimmed + ")";
    if (seconds) {
        const pt::time_duration tod = pt::milliseconds(milliseconds);
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, " %02ld:%02ld:%02ld", static_cast<long>(tod.hours()),
                      static_cast<long>(tod.minutes()), static_cast<long>(tod.seconds()));
        date_ += buffer;
        // With boost's default microsecond ticks the fraction has six digits: "abc" with 1.5
        // seconds gives "?(abc) 00:00:01.500000".
        if (tod.fractional_seconds() != 0) {
            std::snprintf(buffer, sizeof buffer, ".%06ld", static_cast<long>(tod.fractional_seconds()));
            date_ += buffer;
        }
    }
    return false;
}

// The key must include the leading semicolon, as it is matched from the start of the line. The
// first match wins, and without one the value stays as it was.
bool FileHeaderV2::FieldVal(std::string& value, const char* key, const std::vector<std::string>& lines) {
    const std::string k = key;
    for (const auto& line : lines) {
        if (line.compare(0, k.size(), k) == 0) {
            value = line.substr(k.size());
            return true;
        }
    }
    return false;
}

// Everything is parsed into locals and assigned at the end, so a refused block leaves the object
// unchanged.
bool FileHeaderV2::SetHdr(const std::string& block) {
    if (block.size() > kBlock) return false;
    std::vector<std::string> lines;
    for (std::size_t pos = 0;;) {
        // Only text ended by CR LF counts as a line; an unfinished rest is ignored.
        const std::size_t end = block.find("\r\n", pos);
        if (end == std::string::npos) break;
        std::string line = block.substr(pos, end - pos);
        if (line.empty() || line[0] != ';') return false;
        lines.push_back(line);
        pos = end + 2;
        // Nothing after the dashes is examined, so it need not start with a semicolon.
        if (line.compare(0, 4, ";---") == 0) break;
    }
    // Seven characters are the semicolon and the six-letter tag.
    if (lines.empty() || lines[0].size() != 7) return false;
    const std::uint32_t uid = UID(lines[0].c_str() + 1).Id();
    std::string ver;
    std::string dip;
    std::string date;
    if (!FieldVal(ver, ";Ver=", lines) || !FieldVal(dip, ";DIP=", lines) ||
        !FieldVal(date, ";Date=", lines)) {
        return false;
    }
    uid_ = uid;
    ver_ = ver;
    dip_ = dip;
    SetDateTime(date, nullptr);
    return true;
}

bool FileHeaderV2::SetHdr(const char* block) {
    if (!block) return false;
    // Copies exactly 256 characters, zero bytes included, so the caller must supply at least that
    // many.
    return SetHdr(std::string(block, kBlock));
}

bool FileHeaderV2::ReadOpenBinaryFileHdr(std::istream& in) {
    // The state is cleared first because seekg does nothing on a failed stream. After a full read
    // the stream stands just behind the header.
    in.clear();
    in.seekg(0);
    char block[kBlock];
    in.read(block, kBlock);
    if (in.gcount() != static_cast<std::streamsize>(kBlock)) return false;
    return SetHdr(static_cast<const char*>(block));
}

bool FileHeaderV2::ReadFileHdr(const char* path) {
    std::error_code ec;
    if (!path || !std::filesystem::exists(path, ec)) return false;
    // Binary mode keeps the CR LF pairs that SetHdr splits on; text mode on Windows would reduce
    // them to line feeds.
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    return ReadOpenBinaryFileHdr(in);
}

bool FileHeaderV2::ReadOpenTxtFileHdr(std::istream& in, bool truncate) {
    in.clear();
    in.seekg(0);
    std::string collected;
    std::string line;
    // Rebuilds the block from lines, since text mode may have removed the carriage returns. It
    // stops after the dashes, leaving the stream at the first line behind the header, where a
    // table has its column names.
    while (collected.size() < kBlock && in.good()) {
        if (!std::getline(in, line)) break;
        // SetHdr would refuse the whole block for a blank line.
        if (line.empty()) continue;
        // Drops separators trailing in a header line, so ";Ver=1,,," reads as ";Ver=1"; commas
        // inside a value go as well.
        std::erase(line, ',');
        collected += line;
        // Cuts to 254 characters so that the CR LF brings the block to 256. Without truncation a
        // longer header is refused by SetHdr.
        if (truncate && collected.size() > kBlock - 2) collected.resize(kBlock - 2);
        collected += "\r\n";
        if (line.compare(0, 4, ";---") == 0) break;
    }
    return SetHdr(collected);
}

bool SDataStamp::operator==(const SDataStamp& other) const {
    // The integers must match exactly, while the doubles go through a tolerance, so this equality
    // is unsuited to hashing.
    return i1 == other.i1 && i2 == other.i2 && ApproximatelyEqual(d1, other.d1, DBL_EPSILON) &&
           ApproximatelyEqual(d2, other.d2, DBL_EPSILON);
}

}  // namespace Orlo
