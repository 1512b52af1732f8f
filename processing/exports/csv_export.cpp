// "Export CSV": the line's samples as a CSV table.
#include "processing/exports/csv_export.h"

#include <charconv>
#include <cstdint>

#include "processing/exports/trace_hdr_export.h"
#include "utils/files/text/csv_file.h"
#include "utils/gpr/gpr_processing_param.h"
#include "utils/gpr/gprparam.h"
#include "utils/gpr/i_gpr_line_data.h"

namespace Orlo::Corvel4 {

CCsvExport::CCsvExport() : CRegisteredProcess(false, ".csv") {
    ShareName(CTraceHdr_Export::SIGNATURE, SHARED_SUFFIX);
}

namespace {

// The comma goes before the count, so a row must already hold its leading items. Eight characters
// are enough for the longest 16-bit value, "-32768", and to_chars writes no terminator, hence the
// append by length.
void PutCount(std::string& row, short count) {
    char text[8];
    row += ',';
    row.append(text, std::to_chars(text, text + sizeof text, count).ptr);
}

}  // namespace

// Writes three heading rows (trace numbers, positions, column titles) and then one row per sample,
// reusing a single string as row buffer. The destination line is not touched, and a completed file
// is reported as RESULT_NO_OVERLAP.
void CCsvExport::ApplyProcess(IGprLineData&, EResult& result, IStats*, void*, unsigned) {
    const IGprLineData& src = *Src();
    const auto header = SourceHeader();
    const SGprProcessingParam timing = *GprProcessingParams();
    const long long traces = src.TraceCount(), samples = src.SampleCount();
    // Only a line that claims traces and samples but has no array fails here; an empty line goes
    // on to the heading rows.
    if (!src.data() && traces > 0 && samples > 0) {
        result = RESULT_FAILED;
        return;
    }

    const bool written = WriteExportFile([&](CExportWriter& out) {
        std::string row;
        row.reserve(static_cast<std::size_t>(traces) * 8 + 64);
        row = SIGNATURE;
        for (long long i = 1; i <= traces; ++i) row += ',' + CSV::CsvItem(long(i));
        row += '\n';
        if (!out.Put(row)) return;

        row =
            CSV::CsvItem("") + ',' + CSV::CsvItem("Position (" + UnitLabel(header->StepSizeUsed.units) + ")");
        // A running sum, as the positions were always written.
        double position = header->StartPosition.value;
        for (long long i = 0; i < traces; ++i, position += header->StepSizeUsed.value)
            row += ',' + CSV::CsvItem(position, 0);
        row += '\n';
        if (!out.Put(row)) return;
        if (!out.Put(CSV::CsvItem("Point") + ',' + CSV::CsvItem("Time (ns)") + '\n')) return;

        ForEachCountRow([&](long long j, const short* line) {
            // Points are numbered from 1 but times count from sample 0: with TimeZeroIdx 10 and
            // 0.5 ns per sample, point 1 is at -5 ns and point 11 at 0.
            row = CSV::CsvItem(long(j + 1));
            row += ',';
            row += CSV::CsvItem((double(j) - timing.TimeZeroIdx) * timing.SampleDeltaT_ns, 0);
            for (long long i = 0; i < traces; ++i) PutCount(row, line[i]);
            row += '\n';
            return out.Put(row);
        });
    });
    result = written ? RESULT_NO_OVERLAP : RESULT_FAILED;
}

}  // namespace Orlo::Corvel4
