// "Pad Data - Horizontal": its catalogue entry, registration, boundaries and the trace range they
// resolve to.
#include "processing/editing/crop/trace_pad.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

#include "processing/editing/crop/crop_p.h"
#include "utils/core/units/numeric.h"
#include "utils/gpr/gpr_processing_param.h"
#include "utils/gpr/i_gpr_line_data.h"

namespace Orlo::Corvel4 {

using namespace CropBounds;

// Turns two positions along the line into a trace range at least as wide as the line itself.
// SetParams stores the boundaries and refuses an end that does not lie beyond a numeric start;
// CheckSourceData converts them to indices through TraceAxis and writes the range fields. Each end
// is compared with the line's own edge, so a position inside the line cannot remove traces. For a
// negative axis the ends are computed in position order and swapped before they are stored.
int CTracePad::SetParams(IProcessDescriptor& descriptor, bool validateOnly, ProcessParameterErrorInfo* info) {
    const CCrop saved = *this;
    mode_ = kPad;
    const ParameterDefinition* rows = ParamDefPtr();
    int result = ReadBoundary(descriptor, rows[0].name, ePosMin, traceStart_) ? 1 : 0;
    double value = 0;
    if (ParamIsDefault(descriptor, rows[1].name)) {
        traceEnd_ = ePosMax;
        ++result;
    } else if (descriptor.GetParameterValue(rows[1].name, value)) {
        // The end must exceed a numeric start by more than the tolerance, so equal positions are
        // rejected. A keyword start gives nothing to compare and any number is taken.
        if (traceStart_ != ePosValue || DefinitelyGreaterThan(value, traceStart_.Value(), kEpsilon)) {
            traceEnd_ = value;
            ++result;
        } else {
            if (info) {
                info->Description("Minimum position must be less than Maximum position");
                // A rejection the recipe must show, not pass over.
                info->Severity(SEVERITY_ERROR);
            }
            result = -1;
        }
    }
    // A failed validation has already overwritten traceStart_, so the whole CCrop part is put
    // back.
    if (validateOnly && result < 0) CCrop::operator=(saved);
    return result;
}

int CTracePad::CheckSourceData(const IGprLineData& src, ProcessParameterErrorInfo* info) {
    const TraceAxis axis(src);
    const bool startGiven = traceStart_ == ePosValue, endGiven = traceEnd_ == ePosValue;
    // Only numeric positions need the axis to convert them; keywords take the line's own edge.
    if ((startGiven || endGiven) && !axis.Usable()) {
        ReportData(info, kNoStep);
        return BAD_SOURCE_DATA;
    }
    const double first = double(axis.first), last = double(axis.last);
    double a = axis.negative ? last : first;
    if (startGiven) {
        const double i = axis.Index(traceStart_.Value());
        // Rounding goes outward so that the position is covered. With traces 0 to 99, an index of
        // -5.5 gives -6 on an ascending axis; on a negative one the start is the high end, and
        // 120.5 gives ceil(121.5) = 122.
        a = axis.negative ? std::ceil(std::max(last, i + 1)) : std::floor(std::min(first, i));
    }
    double b = axis.negative ? first : last;
    if (endGiven) {
        const double i = axis.Index(traceEnd_.Value());
        // The mirror of the start: an index of 120.2 gives 121 on an ascending axis, and -5 gives
        // -6 on a negative one.
        b = axis.negative ? std::floor(std::min(first, i - 1)) : std::ceil(std::max(last, i));
    }
    // After the swap a is the lower index. It lies at or below the first trace and b at or above
    // the last, so no order check is needed.
    if (axis.negative) std::swap(a, b);
    // A distant position or a tiny step can give an index too large for the fields, so this is
    // tested before the casts.
    if (!FitsIndex(a) || !FitsIndex(b)) {
        ReportRange(info, kTraceRange);
        return -2;
    }
    firstTrace_ = static_cast<std::int32_t>(a);
    lastTrace_ = static_cast<std::int32_t>(b);
    firstSample_ = static_cast<std::int32_t>(src.SampleIdxBegin());
    lastSample_ = static_cast<std::int32_t>(src.SampleIdxLast());
    mode_ = kPad;
    return 0;
}

}  // namespace Orlo::Corvel4
