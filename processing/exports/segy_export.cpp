// "Export SEG-Y": the line as a little-endian SEG-Y file.
#include "processing/exports/segy_export.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>
#include <vector>

#include "processing/exports/trace_record_p.h"
#include "utils/core/units/numeric.h"
#include "utils/gpr/gprparam.h"
#include "utils/gpr/i_gpr_line_data.h"

namespace Orlo::Corvel4 {

CSEGY_Export::CSEGY_Export() : CRegisteredProcess(true, ".sgy") {}

namespace {

constexpr std::size_t kCard = 80, kCards = 40, kBinaryHeader = 400, kTraceHeader = 240;
constexpr std::size_t kTraceHeaderRecord = 128;

/// A value truncated toward zero; NaN and values beyond the 32-bit range give -2147483648, as the
/// processor's own conversion does, instead of an undefined conversion.
std::int32_t Truncated(double v) {
    if (!(v > -2147483649.0 && v < 2147483648.0)) return INT32_MIN;
    return static_cast<std::int32_t>(v);
}

/// A time in nanoseconds as whole picoseconds, to the nearest: a time computed from the header
/// (66.6 ns / 333 points is 0.19999999999999998 ns) is never a picosecond short.
std::int32_t Picoseconds(double ns) {
    return Truncated(std::round(ns * 1000));
}

/// Little-endian stores at 1-based byte positions of a header block, as the format's tables count them.
void Put32(char* block, std::size_t position, std::int32_t value) {
    const auto v = static_cast<std::uint32_t>(value);
    for (std::size_t b = 0; b < 4; ++b) block[position - 1 + b] = static_cast<char>((v >> (8 * b)) & 0xFF);
}
/// A 16-bit field keeps the low 16 bits of its integer.
void Put16(char* block, std::size_t position, std::int32_t value) {
    const auto v = static_cast<std::uint32_t>(value);
    block[position - 1] = static_cast<char>(v & 0xFF);
    block[position] = static_cast<char>((v >> 8) & 0xFF);
}

using TraceRecord::F32;
using TraceRecord::F64;
using TraceRecord::U32;

/// "C" and the card number in two digits, then the text after a blank when there is one; 80 bytes,
/// padded with blanks or cut, carriage returns blanked.
std::string Card(std::size_t number, const std::string* text) {
    std::string card = "C";
    if (number < 10) card += '0';
    char digits[8];
    card.append(digits, std::to_chars(digits, digits + sizeof digits, number).ptr);
    if (text) card += ' ' + *text;
    card.resize(kCard, ' ');
    for (char& c : card)
        if (c == '\r') c = ' ';
    return card;
}

}  // namespace

std::int32_t CSEGY_Export::LL2DMS(double x) {
    const double a = std::fabs(x);
    const double d = std::floor(a);
    const double c = d * 100 + (a - d) * 60;
    const double m = std::trunc(std::fmod(c, 100));
    const double s = std::trunc((c - std::trunc(c)) * 6000);
    const double packed = d * 1000000 + m * 10000 + s;
    return Truncated(x > 0 ? packed : -packed);
}

bool CSEGY_Export::WriteHeader(CExportWriter& out) const {
    const auto header = SourceHeader();
    std::ifstream hd;
    if (const auto legacy = Src()->LegacyGprParam(); legacy && !legacy->FilePathName().empty())
        hd.open(legacy->FilePathName(), std::ios::binary);
    bool reading = hd.is_open();
    std::string text;
    for (std::size_t i = 1; i <= kCards; ++i) {
        reading = reading && static_cast<bool>(std::getline(hd, text));
        if (!out.Put(Card(i, reading ? &text : nullptr))) return false;
    }

    char block[kBinaryHeader] = {};
    const std::int32_t interval = Picoseconds(header->SampleInterval_ns);
    const auto points = static_cast<std::int32_t>(header->PtsPerTrace);
    Put16(block, 3213 - 3200, 1);
    Put16(block, 3217 - 3200, interval);
    Put16(block, 3219 - 3200, interval);
    Put16(block, 3221 - 3200, points);
    Put16(block, 3223 - 3200, points);
    Put16(block, 3225 - 3200, 3);
    Put16(block, 3229 - 3200, 3);
    Put16(block, 3251 - 3200, 2);
    Put16(block, 3253 - 3200, 1);
    // The standard knows metres (1) and feet (2) only; positions are written in the header's own unit.
    Put16(block, 3255 - 3200, header->StartPosition.units == UNIT_TYPE::FOOT ? 2 : 1);
    Put16(block, 3501 - 3200, 1);
    Put16(block, 3503 - 3200, 1);
    return out.Put(std::string_view(block, sizeof block));
}

bool CSEGY_Export::WriteTraces(CExportWriter& out) const {
    const IGprLineData& src = *Src();
    const auto header = SourceHeader();
    const std::size_t n = header->PtsPerTrace;
    const double start = header->StartPosition.value, step = header->StepSizeUsed.value;
    const char mode = header->SurveyMode.empty() ? '\0' : header->SurveyMode[0];
    const bool cmp = mode == 'C' || mode == 'c';
    const bool transillumination = mode == 'T' || mode == 't';
    const bool gps = header->GpsType > GPS_NONE;
    const std::int32_t interval = Picoseconds(header->SampleInterval_ns);
    // The delay to time zero as whole nanoseconds (lag A) and the picoseconds beyond them (lag B), split
    // from one rounded count so that 7 x 0.2 ns reads 1 ns and 400 ps, not 399.
    const std::int32_t lag = Picoseconds(header->TimeZeroPt * header->SampleInterval_ns);
    const std::int32_t lagA = lag / 1000, lagB = lag % 1000;
    const float halfStep = static_cast<float>(step) * 0.5f;

    const long long traces = src.TraceCount(), firstTrace = src.TraceIdxBegin();
    const long long firstSample = src.SampleIdxBegin();
    // Samples beyond what the line holds (a header that promises more) are written as zeros.
    const std::size_t held =
        std::min<std::size_t>(n, static_cast<std::size_t>(std::max(0LL, src.SampleCount())));
    const auto data = src.data();
    const auto headers = src.TraceHeaders(nullptr);

    std::string record(kTraceHeader + 2 * n, '\0');
    for (long long k = 0; k < traces; ++k) {
        char t[kTraceHeaderRecord] = {};
        if (headers && k < static_cast<long long>(headers->shape()[0])) {
            const auto& view = *headers;
            const long long row = static_cast<long long>(view.index_bases()[0]) + k;
            const long long col = static_cast<long long>(view.index_bases()[1]);
            const std::size_t width = std::min<std::size_t>(kTraceHeaderRecord, view.shape()[1]);
            for (std::size_t b = 0; b < width; ++b) t[b] = view[row][col + static_cast<long long>(b)];
        }
        std::memset(record.data(), 0, record.size());
        char* h = record.data();
        const std::int32_t number = Truncated(double(k) + 1);
        const double alongLine = start + double(k) * step;
        Put32(h, 1, number);
        Put32(h, 5, number);
        Put32(h, 9, Truncated(F32(t, 24)));
        Put32(h, 13, 1);
        Put32(h, 21, cmp ? 1 : Truncated(F32(t, 4)));
        Put32(h, 25, cmp ? Truncated(F32(t, 24)) : 1);
        Put16(h, 29, 1);
        Put16(h, 31, 1);
        Put16(h, 33, 1);
        Put16(h, 35, 1);
        Put32(h, 37, Truncated(cmp ? alongLine * 1000 : header->AntennaSeparation.value * 1000));
        Put32(h, 41, Truncated(double(transillumination ? F32(t, 64) : F32(t, 12)) * 1000));
        Put16(h, 69, -1000);
        Put16(h, 71, gps ? -100 : -1000);
        std::int32_t sourceX = 0, sourceY = 0, groupX = 0, groupY = 0;
        if (gps) {
            sourceX = groupX = LL2DMS(F64(t, 32));
            sourceY = groupY = LL2DMS(F64(t, 40));
        } else if (transillumination) {
            sourceX = Truncated(double(F32(t, 68)) * 1000);
            sourceY = Truncated(double(F32(t, 72)) * 1000);
            groupX = Truncated(double(F32(t, 56)) * 1000);
            groupY = Truncated(double(F32(t, 60)) * 1000);
        } else if (!cmp) {
            sourceX = Truncated(double(F32(t, 4) - halfStep) * 1000);
            groupX = Truncated(double(F32(t, 4) + halfStep) * 1000);
        } else {
            const std::int32_t o = Truncated(alongLine * 0.5 * 1000);
            groupX = o;
            sourceX = o == INT32_MIN ? o : -o;
        }
        Put32(h, 73, sourceX);
        Put32(h, 77, sourceY);
        Put32(h, 81, groupX);
        Put32(h, 85, groupY);
        Put16(h, 89, gps ? 4 : 1);
        Put16(h, 105, lagA);
        Put16(h, 107, lagB);
        Put16(h, 115, static_cast<std::int32_t>(n));
        Put16(h, 117, interval);
        Put16(h, 119, 1);
        Put32(h, 181, 655);

        if (U32(t, 84) == 0 && data && held > 0) {
            const float* trace = &(*data)[firstTrace + k][firstSample];
            char* samples = h + kTraceHeader;
            for (std::size_t i = 0; i < held; ++i) {
                const auto v = static_cast<std::uint16_t>(mv_to_ad(trace[i]));
                samples[2 * i] = static_cast<char>(v & 0xFF);
                samples[2 * i + 1] = static_cast<char>(v >> 8);
            }
        }
        if (!out.Put(record)) return false;
    }
    return true;
}

void CSEGY_Export::ApplyProcess(IGprLineData&, EResult& result, IStats*, void*, unsigned) {
    const bool written = WriteExportFile([&](CExportWriter& out) {
        // A failed write ends the file: it is not put in place and the run reports it.
        if (WriteHeader(out)) WriteTraces(out);
    });
    result = written ? RESULT_NO_OVERLAP : RESULT_FAILED;
}

}  // namespace Orlo::Corvel4
