// "Crop Data - Horizontal": its catalogue entry, registration, boundaries and the trace range they
// resolve to.
#include "processing/editing/crop/trace_crop.h"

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

// Turns two positions along the line into the range of traces to keep. SetParams stores the
// boundaries and notes in endRead_ whether the end came as a number; CheckSourceData later maps
// them to trace indices through TraceAxis. On an axis marked negative the start position belongs
// to the high index, so the two ends are worked out in position order and swapped at the end.
// CheckSourceData also counts the boundaries it resolved, which BoundariesResolved reports.
int CTraceCrop::SetParams(IProcessDescriptor& descriptor, bool, ProcessParameterErrorInfo* info) {
    mode_ = kCrop;
    const ParameterDefinition* rows = ParamDefPtr();
    int taken = ReadBoundary(descriptor, rows[0].name, ePosMin, traceStart_) ? 1 : 0;
    endRead_ = false;
    if (ParamIsDefault(descriptor, rows[1].name)) {
        traceEnd_ = ePosMax;
        return taken + 1;
    }
    double value = 0;
    // An end that cannot be read leaves traceEnd_ as it was; endRead_ stays false, so that older
    // value is not used as a number later.
    if (!descriptor.GetParameterValue(rows[1].name, value)) return taken;
    traceEnd_ = value;
    endRead_ = true;
    // Only an end below the start by more than the tolerance is rejected. Equal positions pass,
    // and a keyword start has no number to compare.
    if (traceStart_ == ePosValue && DefinitelyLessThan(value, traceStart_.Value(), kEpsilon)) {
        // Said, so that a recipe does not pass over the step without a word.
        ReportRange(info, kTraceRange);
        return -2;
    }
    return taken + 1;
}

int CTraceCrop::CheckSourceData(const IGprLineData& src, ProcessParameterErrorInfo* info) {
    const TraceAxis axis(src);
    const bool startGiven = traceStart_ == ePosValue, endGiven = traceEnd_ != ePosMax && endRead_;
    // A usable axis is needed only to convert a number; keyword boundaries work without one.
    if ((startGiven || endGiven) && !axis.Usable()) {
        ReportData(info, kNoStep);
        return BAD_SOURCE_DATA;
    }
    const double first = double(axis.first), last = double(axis.last);
    resolved_ = 1;
    double a = axis.negative ? last : first;
    // Clamping comes first, so a position off the line lands on its edge trace. On traces 0 to 99,
    // start and end indices of 150 and 200 both become 99 and one trace is kept.
    if (startGiven) a = std::floor(std::clamp(axis.Index(traceStart_.Value()), first, last));
    double b = last;
    if (traceEnd_ == ePosMax) {
        b = axis.negative ? first : last;
        ++resolved_;
    } else if (endGiven) {
        // The end rounds up where the start rounds down: on an ascending axis, indices 10.4 and
        // 20.2 keep traces 10 to 21.
        b = std::ceil(std::clamp(axis.Index(traceEnd_.Value()), first, last));
        ++resolved_;
    }
    if (axis.negative) std::swap(a, b);
    // Equal ends are valid here and mean a single trace; the negated form also rejects NaN.
    if (!(a <= b)) {
        ReportRange(info, kTraceRange);
        return -2;
    }
    firstTrace_ = static_cast<std::int32_t>(a);
    lastTrace_ = static_cast<std::int32_t>(b);
    firstSample_ = static_cast<std::int32_t>(src.SampleIdxBegin());
    lastSample_ = static_cast<std::int32_t>(src.SampleIdxLast());
    mode_ = kCrop;
    return 0;
}

}  // namespace Orlo::Corvel4
