/*
 * Prints trace headers and samples as text through DebugOutput, and derives a line's name from its
 * decomposed file name. The header dumps narrow step by step: a line gives its header view, one
 * row of the view is checked and copied into a struct, and the struct's fields are printed by byte
 * offset. Trace and sample numbers follow the arrays' index bases, so range checks start from the
 * base, not from zero. A trace outside the headers throws CError, while the sample dump over
 * several lines prints n/a for a value it cannot read.
 */
#include "utils/gpr/i_gpr_line_data.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <iomanip>
#include <sstream>

#include "utils/core/orlo_error.h"
#include "utils/files/orlo_log.h"
#include "utils/gpr/dt1_file.h"

namespace Orlo {

namespace {

constexpr const char* kSource = "i_gpr_line_data";

// Copies the bytes out, so the offset need not be aligned for T. The caller must keep offset plus
// sizeof(T) within the header.
template <typename T>
T FieldAt(const SDT1TraceHeader& header, std::size_t offset) {
    T value;
    std::memcpy(&value, reinterpret_cast<const char*>(&header) + offset, sizeof value);
    return value;
}

void Require(bool condition, const char* what) {
    if (!condition) throw CError(-1, what, 5, kSource);
}

/// True when `index` lies within the array's range on axis `axis` (no sample is read out of bounds).
bool InRange(const SampleArray& array, int axis, long long index) {
    const long long base = array.index_bases()[axis];
    return index >= base && index < base + static_cast<long long>(array.shape()[axis]);
}

}  // namespace

std::string IGprLineData::Name(bool with_collection) const {
    std::string second;
    const std::string rest = DecomposeLine(nullptr, &second);
    // Drops the last component of the rest, then the extension of what remains: "a/b.x/c.y" gives
    // "a/b", or "S/a/b" with collection "S".
    std::filesystem::path name = std::filesystem::path(rest).parent_path();
    if (with_collection) name = std::filesystem::path(second) / name;
    return name.replace_extension().string();
}

void IGprLineData::DumpTraceHeader(const SDT1TraceHeader& h, const std::string& title) {
    std::ostringstream s;
    s << '\n' << title << '\n';
    DebugOutput(s.str());
    s << "Trace#       " << FieldAt<float>(h, 0) << '\n'
      << "Position:    " << FieldAt<float>(h, 4) << '\n'
      << "PtsPerTrace: " << FieldAt<float>(h, 8) << '\n'
      << "Topo data:\t" << FieldAt<float>(h, 12) << '\n'
      << "Odo tick:\t" << FieldAt<std::uint32_t>(h, 16) << '\n'
      << "Bytes/sample:" << FieldAt<float>(h, 20) << '\n'
      << "Time window: " << FieldAt<float>(h, 24) << '\n'
      << "Stacks:\t\t" << FieldAt<float>(h, 28) << '\n'
      << "GPS Lat:\t\t" << FieldAt<double>(h, 32) << '\n'
      << "GPS Long:\t" << FieldAt<double>(h, 40) << '\n'
      << "GPS Z:\t\t" << FieldAt<double>(h, 48) << '\n'
      << "ReceiverXpos:" << FieldAt<float>(h, 56) << '\n'
      << "RecieverYpos:" << FieldAt<float>(h, 60) << '\n'
      << "RecieverZpos:" << FieldAt<float>(h, 64) << '\n'
      << "TransmtrXpos:" << FieldAt<float>(h, 68) << '\n'
      << "TransmtrYpos:" << FieldAt<float>(h, 72) << '\n'
      << "TransmtrZpos:" << FieldAt<float>(h, 76) << '\n'
      << "TimeZeroAdj: " << FieldAt<float>(h, 80) << '\n'
      << "Item23:      " << FieldAt<float>(h, 88) << '\n'
      << "Time:\t\t" << FieldAt<float>(h, 92) << '\n';
    // The comment takes bytes 100 to 127. It may fill all 28 without a terminating zero, hence the
    // bounded length.
    const char* comment = reinterpret_cast<const char*>(&h) + 100;
    s << "Comment:\t\t" << std::setw(28) << std::string(comment, strnlen(comment, 28)) << '\n';
    DebugOutput(s.str());
}

void IGprLineData::DumpTraceHeader(const ConstTraceHeaderView& headers, long long trace,
                                   const std::string& title) {
    const long long first = headers.index_bases()[0];
    Require(trace >= first && trace < first + static_cast<long long>(headers.shape()[0]) &&
                headers.shape()[1] >= 128,
            "trace outside the trace headers");
    SDT1TraceHeader header;
    char* bytes = reinterpret_cast<char*>(&header);
    // Goes element by element because a view's columns need not be adjacent in memory. The column
    // base is added since columns may not start at 0, while the trace number is already an index
    // of the view.
    for (int i = 0; i < 128; ++i) bytes[i] = headers[trace][headers.index_bases()[1] + i];
    DumpTraceHeader(header, title);
}

void IGprLineData::DumpTraceHeader(const IGprLineData& line, long long trace, const std::string& title) {
    const auto headers = line.TraceHeaders(nullptr);
    Require(headers.has_value(), "the line has no trace headers");
    DumpTraceHeader(*headers, trace, title);
}

void IGprLineData::DumpTraceHeader(long long trace, const std::string& title) const {
    DumpTraceHeader(*this, trace, title);
}

void IGprLineData::TripleDumpTraceHeaders(const std::string& title) const {
    const auto headers = TraceHeaders(nullptr);
    Require(headers.has_value(), "the line has no trace headers");
    const long long h0 = headers->index_bases()[0];
    const long long hn = static_cast<long long>(headers->shape()[0]);
    // The first and last traces are clamped to the rows the headers really have; the middle one is
    // not, so it throws if it falls outside them. For traces 10 to 15 the middle is 10 + 5 / 2 =
    // 12.
    DumpTraceHeader(*headers, std::max(TraceIdxBegin(), h0), title + " - first");
    DumpTraceHeader(*headers, TraceIdxBegin() + (TraceIdxLast() - TraceIdxBegin()) / 2, title + " - middle");
    DumpTraceHeader(*headers, std::min(TraceIdxLast(), h0 + hn - 1), title + " - last");
}

void IGprLineData::DumpTrace(const std::vector<const IGprLineData*>& lines, long long trace,
                             const std::string& title) {
    std::ostringstream s;
    s << '\n' << title << '\n';
    DebugOutput(s.str());
    if (lines.empty()) return;
    // Holding the shared pointers keeps every sample array alive until the last row is printed.
    std::vector<std::shared_ptr<const SampleArray>> arrays;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        arrays.push_back(lines[i]->data());
        if (i > 0) s << '\t';
        s << "Addr=" << static_cast<const void*>(arrays.back().get());
    }
    s << '\n';
    DebugOutput(s.str());

    const IGprLineData& first = *lines.front();
    // The first line's sample range sets the rows; samples that only another line has do not
    // appear.
    for (long long j = first.SampleIdxBegin(); j < first.SampleIdxEnd(); ++j) {
        std::ostringstream row;
        row << j << '\t';
        for (std::size_t k = 0; k < lines.size(); ++k) {
            if (k > 0) row << '\t';
            const IGprLineData& line = *lines[k];
            const SampleArray* array = arrays[k].get();
            // The null test must come first, as the later terms dereference the array. Both
            // indices are checked before the element is read.
            const bool inside =
                array && array->num_dimensions() == 2 && InRange(*array, 0, trace) && InRange(*array, 1, j);
            // The other lines must also have the sample within their own extent, even if their
            // array holds it. For the first line the loop bounds already ensure this.
            if ((k > 0 && (j < line.SampleIdxBegin() || j > line.SampleIdxLast())) || !inside)
                row << "n/a";
            else
                row << (*arrays[k])[trace][j];
        }
        row << '\n';
        DebugOutput(row.str());
    }
}

void IGprLineData::DumpTrace(const IGprLineData& a, const IGprLineData& b, long long trace,
                             const std::string& title) {
    // Checks both lines before anything is printed, so a bad trace throws here instead of giving a
    // column of n/a.
    for (const IGprLineData* line : {&a, &b}) {
        const auto headers = line->TraceHeaders(nullptr);
        Require(headers.has_value(), "the line has no trace headers");
        const long long first = headers->index_bases()[0];
        Require(trace >= first && trace < first + static_cast<long long>(headers->shape()[0]),
                "trace outside the trace headers");
    }
    DumpTrace({&a, &b}, trace, title);
}

void IGprLineData::DumpTrace(long long trace, const std::string& title) const {
    // Skips the header check of the two-line form, so a line without trace headers can still be
    // dumped.
    DumpTrace({this}, trace, title);
}

}  // namespace Orlo
