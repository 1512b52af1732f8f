// "Export ASCII 2": the line's samples as a fixed-width text matrix.
#include "processing/exports/ascii2_export.h"

#include <charconv>

#include "utils/core/units/number_text.h"
#include "utils/gpr/gpr_processing_param.h"
#include "utils/gpr/gprparam.h"
#include "utils/gpr/i_gpr_line_data.h"

namespace Orlo::Corvel4 {

CAscii2Export::CAscii2Export() : CRegisteredProcess(false, ".txt") {}

namespace {

/// Appends the text right-aligned in `width` characters. A text that fills its field, or is longer and
/// is appended whole, would touch the text before it (100.000 after 99.750 reads "99.750100.000"), so it
/// gets one blank before it unless it starts the row or follows a blank; every value that leaves room
/// keeps its columns exactly.
void PutRight(std::string& row, const char* first, const char* last, std::size_t width) {
    const std::size_t length = static_cast<std::size_t>(last - first);
    if (length < width)
        row.append(width - length, ' ');
    else if (!row.empty() && row.back() != ' ')
        row += ' ';
    row.append(first, length);
}

/// A number with `decimals` fixed decimals, as printf's "%<width>.<decimals>f" writes it in the C locale.
void PutFixed(std::string& row, double value, int decimals, std::size_t width) {
    const std::string text = Orlo::NumberText::Fixed(value, decimals);
    PutRight(row, text.data(), text.data() + text.size(), width);
}

void PutCount(std::string& row, short count) {
    char text[8];
    PutRight(row, text, std::to_chars(text, text + sizeof text, count).ptr, 7);
}

}  // namespace

void CAscii2Export::ApplyProcess(IGprLineData&, EResult& result, IStats*, void*, unsigned) {
    const IGprLineData& src = *Src();
    const auto header = SourceHeader();
    const SGprProcessingParam timing = *GprProcessingParams();
    const long long traces = src.TraceCount(), samples = src.SampleCount();
    if (!src.data() && traces > 0 && samples > 0) {
        result = RESULT_FAILED;
        return;
    }

    const bool written = WriteExportFile([&](CExportWriter& out) {
        std::string row;
        row.reserve(static_cast<std::size_t>(traces) * 7 + 16);
        // The corner item has no width of its own: the first position follows it directly.
        row = "-999 ";
        for (long long i = 0; i < traces; ++i)
            PutFixed(row, header->StartPosition.value + double(i) * header->StepSizeUsed.value, 3, 7);
        row += '\n';
        if (!out.Put(row)) return;

        ForEachCountRow([&](long long j, const short* line) {
            row.clear();
            PutFixed(row, (double(j) - timing.TimeZeroIdx) * timing.SampleDeltaT_ns, 2, 5);
            for (long long i = 0; i < traces; ++i) PutCount(row, line[i]);
            row += '\n';
            return out.Put(row);
        });
    });
    result = written ? RESULT_NO_OVERLAP : RESULT_FAILED;
}

}  // namespace Orlo::Corvel4
