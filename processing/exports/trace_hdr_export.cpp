// "Export Trace Headers": trace headers as CSV rows.
#include "processing/exports/trace_hdr_export.h"

#include <charconv>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "processing/exports/csv_export.h"
#include "processing/exports/trace_record_p.h"
#include "utils/core/units/number_text.h"
#include "utils/files/text/csv_file.h"
#include "utils/gpr/gprparam.h"
#include "utils/gpr/i_gpr_line_data.h"

namespace Orlo::Corvel4 {

const std::array<const char*, 26> CTraceHdr_Export::TraceHeaderFieldNames = {
    "Trace Number",
    "Position",
    "Number of points per trace",
    "Elevation data",
    "Total odometer ticks",
    "# bytes/point",
    "Time Window",
    "# of stacks",
    "GPS X Position",
    "",
    "GPS Y Position",
    "",
    "GPS Z Position",
    "",
    "Receiver X Position",
    "Receiver Y Position",
    "Receiver Z Position",
    "Transmitter X Position",
    "Transmitter Y Position",
    "Transmitter Z Position",
    "Timezero adjustment",
    "Zero Trace Flag",
    "",
    "Time of Day",
    "Comment flag",
    "Comments",
};

CTraceHdr_Export::CTraceHdr_Export() : CRegisteredProcess(false, ".csv") {
    ShareName(CCsvExport::SIGNATURE, SHARED_SUFFIX);
}

namespace {

constexpr const char* kTransillumination = "E_TRANSILLUMINATION";
constexpr const char* kDefinition = "TRACEHEADERDEF_";
constexpr std::size_t kCommentOffset = 100;

using TraceRecord::F32;
using TraceRecord::F64;
using TraceRecord::U32;

/// A float truncated toward zero as a 32-bit integer. NaN and values beyond the 32-bit range give
/// -2147483648, as the processor's own conversion does, instead of an undefined conversion.
long Truncated(float v) {
    if (!(v >= -2147483648.0f && v < 2147483648.0f)) return -2147483648L;
    return static_cast<long>(static_cast<std::int32_t>(v));
}

void Field(std::string& row, const std::string& item) {
    row += item;
    row += ',';
}

/// A text between double quotes, a quote inside it doubled, so that a comment or a name holding one
/// stays one field for every CSV reader. Texts without quotes are written as they always were.
std::string Quoted(const std::string& text) {
    std::string item = "\"";
    for (char c : text) {
        if (c == '"') item += '"';
        item += c;
    }
    item += '"';
    return item;
}

// The entries of the name table that name the columns, in their order: every column written gets a name,
// the comment text included, and a name that the line's header gives a word without a column of its own
// (the second halves of the GPS doubles, word 22) never shifts the names after it. The column of word 22
// keeps the name of entry 21 that its tables always had. -1 stands for the four fixed names that replace
// the GPS columns in transillumination mode.
constexpr int kTransilluminationNames = -1;
constexpr int kNormalColumns[] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  10, 12,
                                  14, 15, 16, 17, 18, 19, 20, 21, 23, 24, 25};
constexpr int kTransilluminationColumns[] = {
    0, 1, 2, 3, 4, 5, 6, 7, kTransilluminationNames, 14, 15, 16, 17, 18, 19, 20, 21, 23, 24, 25};

}  // namespace

std::string CTraceHdr_Export::WriteHeader(const GprParam* header, bool transillumination) {
    pcdIndex_ = -1;
    std::array<std::string, 26> names;
    for (std::size_t i = 0; i < names.size(); ++i) names[i] = TraceHeaderFieldNames[i];
    for (unsigned i = 0; header; ++i) {
        const char* comment = header->GetComment(i);
        if (!comment) break;
        const std::string line = comment;
        if (line.find(kDefinition) == std::string::npos) continue;
        // The word number is read where it stands in "TRACEHEADERDEF_<n>=<name>".
        const int n = line.size() > 15 ? Orlo::NumberText::ToInt32(line.substr(15)) : 0;
        const std::size_t eq = line.find('=');
        if (n < 2 || n > 26 || eq == std::string::npos) continue;
        const std::string name = line.substr(eq + 1);
        names[std::size_t(n - 1)] = name;
        if (name.find("PCD") != std::string::npos) pcdIndex_ = n - 1;
    }
    std::string row;
    for (const int entry : transillumination ? std::span<const int>(kTransilluminationColumns)
                                             : std::span<const int>(kNormalColumns)) {
        if (entry != kTransilluminationNames) {
            Field(row, Quoted(names[std::size_t(entry)]));
            continue;
        }
        for (const char* name :
             {"Receiver angle", "Transmitter angle", "Transmitter Voltage", "Antenna Frequency"})
            Field(row, Quoted(name));
    }
    row += '\n';
    return row;
}

std::string CTraceHdr_Export::TraceRow(const char (&h)[128], bool transillumination) {
    std::string row;
    row.reserve(256);
    Field(row, CSV::CsvItem(Truncated(F32(h, 0))));
    Field(row, CSV::CsvItem(double(F32(h, 4)), 3));
    Field(row, CSV::CsvItem(Truncated(F32(h, 8))));
    Field(row, CSV::CsvItem(double(F32(h, 12)), 3));
    Field(row, CSV::CsvItem(long(static_cast<std::int32_t>(U32(h, 16)))));
    Field(row, CSV::CsvItem(Truncated(F32(h, 20))));
    Field(row, CSV::CsvItem(double(F32(h, 24)), 3));
    Field(row, CSV::CsvItem(Truncated(F32(h, 28))));
    if (!transillumination) {
        for (std::size_t offset : {32, 40, 48}) Field(row, CSV::CsvItem(F64(h, offset), 7));
    } else {
        for (std::size_t offset : {40, 44, 48, 52}) Field(row, CSV::CsvItem(double(F32(h, offset)), 2));
    }
    for (std::size_t word = 14; word <= 20; ++word) Field(row, CSV::CsvItem(double(F32(h, 4 * word)), 3));
    char hex[16];
    const auto end = std::to_chars(hex, hex + sizeof hex, U32(h, 88), 16).ptr;
    Field(row, CSV::CsvItem("0x" + std::string(hex, end)));
    Field(row, CSV::CsvItem(double(F32(h, 92)), 0));
    const bool commented = U32(h, 96) != 0;
    Field(row, commented ? "1" : "0");
    // Every row has the comment column, empty without a comment, so that all rows have as many fields
    // as the header row. The comment fills the rest of the header; it need not end with a zero byte.
    const std::size_t length = commented ? strnlen(h + kCommentOffset, sizeof h - kCommentOffset) : 0;
    Field(row, Quoted(std::string(h + kCommentOffset, length)));
    return row;
}

double CTraceHdr_Export::CalcFieldStrength(const char* word) {
    const auto* b = reinterpret_cast<const unsigned char*>(word);
    double strength;
    if (b[3] < 250)
        strength = b[3] / 375.0;
    else if (b[2] < 250)
        strength = b[2] / 75.0;
    else if (b[1] < 250)
        strength = b[1] / 15.0;
    else
        strength = b[0] / 3.0;
    return strength * 463.68;
}

void CTraceHdr_Export::ReplacePCDField(const char* word, std::string& row) const {
    std::vector<std::string> fields;
    std::size_t from = 0;
    for (std::size_t comma; (comma = row.find(',', from)) != std::string::npos; from = comma + 1)
        fields.push_back(row.substr(from, comma - from));
    // What follows the final comma is the empty last field; it is dropped.
    if (pcdIndex_ < 0 || std::size_t(pcdIndex_) >= fields.size()) return;
    fields[std::size_t(pcdIndex_)] = CSV::CsvItem(CalcFieldStrength(word), 3);
    std::string rebuilt;
    rebuilt.reserve(row.size() + 8);
    for (const auto& f : fields) Field(rebuilt, f);
    row = std::move(rebuilt);
}

void CTraceHdr_Export::ApplyProcess(IGprLineData&, EResult& result, IStats*, void*, unsigned) {
    const IGprLineData& src = *Src();
    const std::shared_ptr<GprParam> header = src.LegacyGprParam();
    bool transillumination = false;
    if (header) {
        const auto record = header->GetGprParam();
        transillumination = record && record->SurveyMode.find(kTransillumination) != std::string::npos;
    }
    const auto headers = src.TraceHeaders(nullptr);
    const bool written = WriteExportFile([&](CExportWriter& out) {
        if (!out.Put(WriteHeader(header.get(), transillumination)) || !headers) return;
        const auto& view = *headers;
        const long long first = static_cast<long long>(view.index_bases()[0]);
        const long long count = static_cast<long long>(view.shape()[0]);
        char h[128];
        for (long long t = first; t < first + count; ++t) {
            for (std::size_t b = 0; b < sizeof h; ++b)
                h[b] = view[t][static_cast<long long>(view.index_bases()[1]) + static_cast<long long>(b)];
            std::string row = TraceRow(h, transillumination);
            if (pcdIndex_ > 0) ReplacePCDField(h + 4 * pcdIndex_, row);
            row += '\n';
            if (!out.Put(row)) return;
        }
    });
    result = written ? RESULT_NO_OVERLAP : RESULT_FAILED;
}

}  // namespace Orlo::Corvel4
