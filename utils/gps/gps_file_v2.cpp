#include "utils/gps/gps_file_v2.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <set>
#include <sstream>
#include <string_view>

#include <any>

#include "utils/core/chelper.h"
#include "utils/core/file_type.h"
#include "utils/core/orlo_error.h"
#include "utils/core/units/number_text.h"
#include "utils/files/path_lookup.h"
#include "utils/files/saves/atomic_file.h"
#include "utils/files/text/csv_file.h"
#include "utils/files/text/file_header_v2.h"
#include "utils/files/text/text_mode.h"

namespace fs = std::filesystem;

namespace Orlo {

namespace {

constexpr const char* kSource = "gps_file_v2";
constexpr const char* kColumnLine = "traces,odo_tick,pos(m),time_elapsed(s),GPS";
constexpr const char* kVersion = "1.1.0";
constexpr const char* kDip = "7301-08815-00";
// The longest line the GPS readers accept. A record line holds four numbers and one NMEA sentence (at
// most 82 characters); comments are short remarks. Far beyond both, and far below what costs time.
constexpr std::size_t kMaxGp2Line = 64 * 1024;

std::uint32_t Gp2Uid() {
    return UID("GPS@@@").Id();
}

FileHeaderV2 Gp2Header() {
    return FileHeaderV2(Gp2Uid(), kVersion, kDip);
}

/// A count as atol reads it, kept within 32 bits the way the unsigned field would take it.
std::uint32_t ReadCount(const char* text) {
    const long long v = NumberText::ToInteger(text);
    return static_cast<std::uint32_t>(std::clamp<long long>(v, LLONG_MIN / 2, LLONG_MAX / 2));
}

/// The sentence as a quoted cell. Backslashes, quotes and line feeds are escaped so that the reader's
/// escaped-list splitting gives back exactly the sentence; ordinary sentences contain none of them.
std::string QuotedSentence(const std::string& sentence) {
    std::string out;
    out.reserve(sentence.size() + 2);
    out += '"';
    for (char c : sentence) {
        if (c == '\\' || c == '"') {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else {
            out += c;
        }
    }
    out += '"';
    return out;
}

}  // namespace

const char* const GpsFileV2::_nmea_strings[35] = {
    "UNKNOWN", "AAM", "ALM", "APA", "APB", "BOD", "BWC", "DTM", "GGA", "GLL",   "GRS",   "GSA",
    "GST",     "GSV", "MSK", "MSS", "RMA", "RMB", "RMC", "RME", "RMM", "RMZ",   "RTE",   "TRF",
    "STN",     "VBW", "VTG", "WCV", "WPL", "XTC", "XTE", "ZTG", "ZDA", "HCHDG", "PSLIB",
};

std::ostream& operator<<(std::ostream& out, const GPSRecord& record) {
    const NumberText::ClassicNumbers classic(out);
    const std::streamsize old = out.precision(15);
    out << record.trace << ',' << record.odo_tick << ',' << record.position << ',' << record.elapsed_time
        << ',' << QuotedSentence(record.sentence) << "\r\n";
    out.precision(old);
    return out;
}

GpsFileV2::GpsFileV2() : trace_headers_(nullptr) {}

ENmeaType GpsFileV2::NmeaType(const std::string& sentence) const {
    if (sentence.size() < 4) return NMEA_UNKNOWN;
    // The three letters after the talker: the first three of each table name (HCHDG and PSLIB included).
    const std::string_view letters = std::string_view(sentence).substr(3, 3);
    for (int i = 0; i < 35; ++i)
        if (EqualsIgnoringAsciiCase(letters, std::string_view(_nmea_strings[i]).substr(0, 3)))
            return static_cast<ENmeaType>(i);
    return NMEA_UNKNOWN;
}

void GpsFileV2::AddComment(const std::string& comment) {
    if (comment.empty()) return;
    if (std::find(comments_.begin(), comments_.end(), comment) != comments_.end()) return;
    comments_.push_back(comment);
}

bool GpsFileV2::Append(const GPSRecord& record, bool force) {
    if (!records_.empty()) {
        const GPSRecord& last = records_.back();
        if (record.trace < last.trace || record.elapsed_time < last.elapsed_time) return false;
        if (!force && record.sentence == last.sentence) return true;
    }
    records_.push_back(record);
    return true;
}

bool GpsFileV2::ReadLine(std::string& line, std::istream& in) {
    std::streambuf* source = in.rdbuf();
    while (in.good() && source) {
        // A line is read up to its line feed, but never beyond the longest line a real file holds: one
        // huge line (a damaged or hostile file) would otherwise cost its whole size in memory and time.
        line.clear();
        bool ended = false;
        for (;;) {
            const int c = source->sbumpc();
            if (c == std::char_traits<char>::eof()) {
                ended = true;
                break;
            }
            if (c == '\n') break;
            if (line.size() >= kMaxGp2Line) {
                // badbit tells the readers that the file is refused, not merely at its end.
                in.setstate(std::ios::badbit | std::ios::failbit);
                line.clear();
                return false;
            }
            line.push_back(static_cast<char>(c));
        }
        if (ended) {
            in.setstate(std::ios::eofbit);
            if (line.empty()) break;
        }
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos) continue;
        line.erase(0, first);
        if (line[0] != ';') return true;
        AddComment(line.substr(1));
    }
    line.clear();
    return false;
}

bool GpsFileV2::Load(const char* path, bool truncate) {
    records_.clear();
    comments_.clear();
    if (path == nullptr) return false;
    const auto existing = FindExistingPath(path);
    if (!existing) return false;
    std::ifstream in(*existing, std::ios::in | std::ios::binary);
    if (!in.is_open()) return false;
    const bool ok = Load(in, truncate);
    if (ok) gp2_path_ = path;
    return ok;
}

bool GpsFileV2::Load(std::istream& stream, bool truncate) {
    // The file is text written with CR LF line ends; read it as text mode reads it, whatever the stream.
    TextModeReadBuf text(stream.rdbuf());
    std::istream in(&text);
    FileHeaderV2 header;
    if (!header.ReadOpenTxtFileHdr(in, truncate)) return false;
    if (header != Gp2Header()) return false;

    std::string line;
    if (!ReadLine(line, in) || line != kColumnLine) return false;

    CsvRow row;
    while (ReadLine(line, in)) {
        try {
            if (CSVFileDB::ParseCSV(line, row) != 5) return false;
        } catch (const CError&) {
            return false;  // a malformed record line ends the load like any other broken line
        }
        std::vector<std::string> cells;
        for (const std::any& cell : row) cells.push_back(std::any_cast<std::string>(cell));
        GPSRecord record;
        record.sentence = cells[4];
        record.type = NmeaType(record.sentence);
        if (record.type != NMEA_GGA) continue;
        record.trace = ReadCount(cells[0].c_str());
        record.odo_tick = ReadCount(cells[1].c_str());
        record.position = NumberText::ToDouble(cells[2]);
        record.elapsed_time = NumberText::ToDouble(cells[3]);
        Append(record, false);
    }
    if (in.bad()) return false;  // a line beyond the longest one accepted
    source_path_.clear();
    date_ = header.GetDateTime(false);
    return true;
}

int GpsFileV2::LoadV1(const char* gps_path, const char* dt1_path) {
    if (gps_path == nullptr) throw CError(-1, "Null parameter not allowed.", 5, kSource);
    const std::string dt1 = dt1_path ? dt1_path : gps_path;
    const auto existing = FindExistingPath(gps_path);
    if (!existing)
        throw CError(-2, std::string("File not found. Unable to load \"") + gps_path + "\"", 3, kSource);
    TextModeIfstream in(*existing);
    if (!in.is_open())
        throw CError(-5, std::string(gps_path) + " failed to open, unable to do conversion.", 5, kSource);
    const int result = LoadV1(in, dt1);
    if (result > 0) {
        const fs::path name = fs::path(gps_path).filename();
        source_path_ = fs::path(name).replace_extension(".gps").string();
        gp2_path_ = fs::path(name).replace_extension(".gp2").string();
    }
    return result;
}

int GpsFileV2::LoadV1(std::istream& in, const std::string& dt1_path) {
    records_.clear();
    if (!ReadTraceHeaders(dt1_path)) return 0;
    if (!in.good()) throw CError(-5, "bad inFile in LoadV1(), unable to do conversion.", 5, kSource);

    GPSRecord record;
    bool block_open = false;
    bool error = false;
    auto search = trace_headers_.Begin();
    std::string line;
    while (ReadLine(line, in)) {
        if (line.compare(0, 7, "Trace #") == 0) {
            record.trace = ReadCount(line.c_str() + 7);
            const std::size_t at = line.find("position");
            if (at == std::string::npos) continue;
            record.position = NumberText::ToDouble(std::string_view(line).substr(at + 8)) *
                              trace_headers_.HDDt1MeterFactor();
            if (trace_headers_.FindTrc(record.trace, search)) {
                record.odo_tick = search->OdoTick;
                record.elapsed_time = search->Time;
                block_open = true;
            } else {
                error = true;
            }
        } else if (block_open) {
            if (line[0] != '$') {
                block_open = false;
                continue;
            }
            record.sentence = line;
            record.type = NmeaType(line);
            if (!Append(record, false)) error = true;
        }
    }
    if (in.bad())
        throw CError(-5,
                     "A line longer than " + std::to_string(kMaxGp2Line) +
                         " characters: not a GPS file, unable to do conversion.",
                     5, kSource);
    if (records_.empty()) return -1;
    return error ? 0 : 1;
}

bool GpsFileV2::ReadTraceHeaders(const std::string& path) {
    const std::string dt1 = fs::path(path).replace_extension(".dt1").string();
    if (!trace_headers_.GetLstFromHdDt1(dt1.c_str())) return false;
    const float start = trace_headers_.StartTime();
    SetDateTime(trace_headers_.Date(), start);
    if (trace_headers_.Begin() == trace_headers_.End())
        throw CError(-4, "No trace information for GPS conversion.", 5, kSource);
    return true;
}

void GpsFileV2::SetDateTime(const std::string& date, const float& time) {
    date_.clear();
    FileHeaderV2 header(0, kVersion, kDip);
    header.SetDateTime(date, &time);
    date_ = header.GetDateTime(false);
}

bool GpsFileV2::Save(const char* path, bool overwrite) {
    const std::string named = path ? path : gp2_path_;
    if (named.empty()) return false;
    // An existing file whose name differs only in case is the one replaced.
    const auto existing = FindExistingPath(named);
    if (existing && !overwrite) return false;
    const std::string target = existing ? existing->string() : named;

    FileHeaderV2 header;
    header.SetHdr(Gp2Uid(), date_.c_str(), kVersion, kDip);
    const std::string block = header.String();  // throws before anything is created when it cannot fit

    if (source_path_.empty()) {
        const std::string old_name = fs::path(gp2_path_).filename().string();
        if (old_name != fs::path(named).filename().string()) AddComment("Renamed from '" + old_name + "'");
    } else {
        AddComment("Created from source file '" + source_path_ + "'");
    }
    std::ostringstream out(std::ios::out | std::ios::binary);
    out << block;
    Write(out);
    // Written to a temporary file and renamed over the target, so a failed write keeps the old file.
    return out && WriteFileAtomically(target, out.str(), nullptr, overwrite);
}

void GpsFileV2::Write(std::ostream& out) const {
    const NumberText::ClassicNumbers classic(out);
    for (const std::string& comment : comments_) out << ';' << comment << "\r\n";
    out << kColumnLine << "\r\n";
    out.precision(15);
    if (!records_.empty()) {
        std::uint32_t last_trace = records_.front().trace;
        std::set<std::string> written;
        for (const GPSRecord& record : records_) {
            if (record.trace != last_trace) {
                if (written.count(record.sentence)) continue;
                last_trace = record.trace;
                written.clear();
            }
            written.insert(record.sentence);
            out << record;
        }
    }
}

}  // namespace Orlo
