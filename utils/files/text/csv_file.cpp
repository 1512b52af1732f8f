// CSV cells and table files.

#include "utils/files/text/csv_file.h"

#include <algorithm>
#include <boost/date_time/posix_time/posix_time.hpp>
#include <climits>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <sstream>
#include <typeinfo>
#include <vector>

#include "utils/core/file_type.h"
#include "utils/core/orlo_error.h"
#include "utils/core/units/number_text.h"
#include "utils/files/saves/atomic_file.h"
#include "utils/files/text/text_mode.h"

namespace Orlo {

std::int32_t StreamStateOf(const std::ios& s) {
    // fail() is also true for a bad stream; the failure bit is reported only when it is set itself.
    const std::ios::iostate state = s.rdstate();
    return ((state & std::ios::eofbit) ? 1 : 0) | ((state & std::ios::failbit) ? 2 : 0) |
           ((state & std::ios::badbit) ? 4 : 0);
}

namespace {

// The fixed name of a value's kind, compared with a column's type name.
std::string KindName(const std::any& v) {
    const std::type_info& t = v.type();
    if (t == typeid(double)) return "double";
    if (t == typeid(float)) return "float";
    if (t == typeid(int)) return "int";
    if (t == typeid(long)) return "long";
    if (t == typeid(short)) return "short";
    if (t == typeid(std::string)) return "string";
    if (t == typeid(const char*) || t == typeid(char*)) return "char const *";
    return t.name();
}

// Bytes into a save's temporary through the descriptor that created it, in blocks.
class AtomicFileBuf : public std::streambuf {
public:
    explicit AtomicFileBuf(CAtomicFile& file) : file_(file), buffer_(kBlock) {
        setp(buffer_.data(), buffer_.data() + buffer_.size());
    }

protected:
    int_type overflow(int_type ch) override {
        if (!Flush()) return traits_type::eof();
        if (traits_type::eq_int_type(ch, traits_type::eof())) return traits_type::not_eof(ch);
        *pptr() = traits_type::to_char_type(ch);
        pbump(1);
        return ch;
    }
    int sync() override { return Flush() ? 0 : -1; }

private:
    static constexpr std::size_t kBlock = 64 << 10;

    bool Flush() {
        const auto size = static_cast<std::size_t>(pptr() - pbase());
        setp(buffer_.data(), buffer_.data() + buffer_.size());
        return size == 0 || file_.Write(buffer_.data(), size);
    }

    CAtomicFile& file_;
    std::vector<char> buffer_;
};

}  // namespace

class CSVFileDB::Output : public std::ostream {
public:
    explicit Output(CAtomicFile& file) : std::ostream(nullptr), file_(file), text_(&file_) { rdbuf(&text_); }
    /// Hands every byte to the temporary; false (and the failure bit) when one did not get there.
    bool Finish() {
        const bool written = text_.pubsync() == 0 && file_.pubsync() == 0;
        if (!written) setstate(std::ios::badbit);
        return written && !fail();
    }

private:
    AtomicFileBuf file_;
    TextModeWriteBuf text_;
};

std::string CSV::CsvItem(const char* text) {
    return CsvItem(std::string(text ? text : ""));
}
std::string CSV::CsvItem(const std::string& text) {
    return std::string(1, '"').append(text).append(1, '"');
}

std::string CSV::CsvItem(double value, std::uint32_t precision) {
    // No precision: nineteen significant digits, as a stream's default notation writes them.
    if (precision == 0) return NumberText::General(value, 19);
    return NumberText::Fixed(value, static_cast<int>(std::min<std::uint32_t>(precision, INT_MAX)));
}

std::string CSV::CsvItem(long value) {
    return NumberText::Integer(value);
}

std::string CSV::CsvItem(const std::any& value) {
    if (const long* l = std::any_cast<long>(&value)) return CsvItem(*l);
    if (const double* d = std::any_cast<double>(&value)) return CsvItem(*d, 0);
    if (const std::string* s = std::any_cast<std::string>(&value)) return CsvItem(*s);
    if (const char* const* c = std::any_cast<const char*>(&value)) return CsvItem(*c);
    if (char* const* c = std::any_cast<char*>(&value)) return CsvItem(static_cast<const char*>(*c));
    return {};
}

CSVFileDB::CSVFileDB() : FileHeaderV2(0, "1.1.0", "7301-08815-00") {}

CSVFileDB::~CSVFileDB() {
    Close();
}

std::int32_t CSVFileDB::State() const {
    if (out_) return StreamStateOf(*out_);
    if (in_) return StreamStateOf(*in_);
    return 2;
}

std::int32_t CSVFileDB::Create(const std::string& path, bool header, const std::list<SColumnInfo>& columns,
                               std::list<std::string> names) {
    if (out_ || in_) return 2;  // a second open of one object fails and touches nothing
    // Written through the descriptor of a new temporary file beside the target, which is created
    // exclusively and never opened again by name (so nothing a link or another file put at that name
    // leads to is written), and renamed over the target by Close, so a failed write keeps the old file.
    save_ = std::make_unique<CAtomicFile>(path);
    if (!save_->Open()) {
        save_.reset();
        return 2;
    }
    out_ = std::make_unique<Output>(*save_);
    if (header) {
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        if (!localtime_r(&now, &local))
            throw CError(-1, "could not convert calendar time to local time", 5, "csv_file");
        const std::string date = AsCError(-1, 5, "csv_file", [&] {
            return boost::posix_time::to_simple_string(boost::posix_time::ptime_from_tm(local));
        });
        SetHdr(Str2UID("WPT@@@"), date.c_str(), "1.1.0", "7301-08815-00");
        *out_ << String();
    }
    if (!columns.empty()) {
        columns_ = columns;
        if (names.empty()) {
            for (const auto& c : columns) names.push_back(c.name);
        }
    }
    *out_ << AssembleRow(names) << '\n';
    return State();
}

std::string CSVFileDB::AssembleRow(const std::list<std::string>& names) {
    std::string line;
    bool first = true;
    for (const auto& n : names) {
        if (!first) line += ',';
        first = false;
        line += CSV::CsvItem(n);
    }
    return line;
}

std::string CSVFileDB::AssembleRow(const CsvRow& row, const std::list<SColumnInfo>& columns) {
    std::string line;
    auto column = columns.begin();
    bool first = true;
    for (const auto& value : row) {
        if (!first) line += ',';
        first = false;
        std::uint32_t precision = 0;
        const bool described = column != columns.end();
        const bool mismatch = described && column->type_name != KindName(value);
        if (described) {
            precision = column->precision;
            ++column;
        }
        if (mismatch) {
            line += "N/A";
            continue;
        }
        const std::type_info& t = value.type();
        if (t == typeid(int)) {
            line += CSV::CsvItem(static_cast<long>(std::any_cast<int>(value)));
        } else if (t == typeid(long)) {
            line += CSV::CsvItem(std::any_cast<long>(value));
        } else if (t == typeid(short)) {
            line += CSV::CsvItem(static_cast<long>(std::any_cast<short>(value)));
        } else if (t == typeid(float)) {
            line += CSV::CsvItem(static_cast<double>(std::any_cast<float>(value)), precision);
        } else if (t == typeid(double)) {
            line += CSV::CsvItem(std::any_cast<double>(value), precision);
        } else {
            line += CSV::CsvItem(value);  // texts quoted, other kinds empty
        }
    }
    return line;
}

std::int32_t CSVFileDB::AppendRow(const CsvRow& row) const {
    if (!out_) return 2;
    *out_ << AssembleRow(row, columns_) << '\n';
    return State();
}

std::int32_t CSVFileDB::Open(const std::string& path) {
    if (out_ || in_) return 2;  // a second open of one object fails and touches nothing
    in_ = std::make_unique<TextModeIfstream>(path);
    if (!in_->good()) return State();
    // The header reader consumes lines up to ";---"; a file without a header has nothing to skip.
    const bool has_header = in_->peek() == ';';
    ReadOpenTxtFileHdr(*in_, true);
    if (!has_header) {
        in_->clear();
        in_->seekg(0);
    }
    // The column-name line is taken as it is, even blank (a table written without names).
    std::string line;
    if (std::getline(*in_, line)) {
        ParseCSV(line, row_);
        for (const auto& cell : row_) names_.push_back(std::any_cast<const std::string&>(cell));
        row_.clear();
    }
    return State();
}

const CsvRow& CSVFileDB::ReadRow() const {
    row_.clear();
    if (!in_) return row_;
    // A line is read whole, however long. Blank lines hold no row and are passed over, so that an empty
    // row always means the end of the reading, and AtEnd tells a whole file from a failed read.
    std::string line;
    while (std::getline(*in_, line)) {
        if (line.empty()) continue;
        ParseCSV(line, row_);
        break;
    }
    return row_;
}

bool CSVFileDB::AtEnd() const {
    return in_ && in_->eof() && !in_->bad();
}

int CSVFileDB::ParseCSV(const std::string& line, CsvRow& row) {
    row.clear();
    if (line.empty()) return 0;
    // The rules of an escaped list (escape, separator, quote), except that a backslash that starts no
    // escape is taken as itself: the writer quotes texts without escaping them, so a path such as
    // C:\data must read back instead of ending the file at its row.
    std::string cell;
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '\\') {
            const char next = i + 1 < line.size() ? line[i + 1] : '\0';
            if (next == 'n') {
                cell += '\n';
                ++i;
            } else if (next == '\\' || next == '"' || next == ',') {
                cell += next;
                ++i;
            } else {
                cell += c;
            }
        } else if (c == '"') {
            quoted = !quoted;
        } else if (c == ',' && !quoted) {
            row.emplace_back(std::move(cell));
            cell.clear();
        } else {
            cell += c;
        }
    }
    row.emplace_back(std::move(cell));
    return static_cast<int>(row.size());
}

std::int32_t CSVFileDB::Close() {
    std::int32_t state = 0;
    if (out_) {
        const bool written = out_->Finish();
        out_.reset();
        // The temporary goes with the save object whenever it was not put in place.
        if (!written || !save_ || !save_->Commit()) state = 2 | 4;
        save_.reset();
    }
    in_.reset();
    return state;
}

}  // namespace Orlo
