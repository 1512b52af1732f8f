#pragma once
// What the crop and pad processes share while they resolve their boundaries: reading a boundary, the
// checks of a resolved index, the messages, and the trace axis of the two that work along the line.

#include <climits>
#include <cmath>
#include <string>

#include "processing/framework/corvel_process.h"
#include "processing/framework/position_value.h"
#include "utils/core/units/numeric.h"
#include "utils/gpr/gpr_processing_param.h"
#include "utils/gpr/i_gpr_line_data.h"

namespace Orlo::Corvel4::CropBounds {

inline constexpr double kEpsilon = 2.220446049250313e-16;

/// A resolved index that an array index can hold; false when it cannot.
inline bool FitsIndex(double index) {
    return std::isfinite(index) && index >= double(INT_MIN) && index <= double(INT_MAX);
}

inline void ReportData(ProcessParameterErrorInfo* info, const std::string& description) {
    if (!info) return;
    info->Parameter("Data");
    info->Description(description);
    info->Severity(SEVERITY_ERROR);
}

inline const char* const kTimeRange = "Incorrect range. Start must be less than end.";
inline const char* const kTraceRange = "Incorrect range. Start can not be larger than end.";

/// Reads one boundary: its keyword gives `keyword`, a number gives ePosValue. True when either was taken.
inline bool ReadBoundary(IProcessDescriptor& descriptor, const std::string& name, EPositionOption keyword,
                         CPositionValue& boundary) {
    if (ICorvelProcess::ParamIsDefault(descriptor, name)) {
        boundary = keyword;
        return true;
    }
    double value = 0;
    if (!descriptor.GetParameterValue(name, value)) return false;
    boundary = value;
    return true;
}

/// The source's trace range and the fractional trace index of a position along the line.
struct TraceAxis {
    long long first = 0, last = 0;
    bool negative = false;
    double zero = 0, step = 0;

    explicit TraceAxis(const IGprLineData& src) {
        const SGprProcessingParam p = src.GprProcessingParam();
        first = src.TraceIdxBegin();
        last = src.TraceIdxLast();
        zero = p.TraceIdxZeroPos_m;
        step = p.StepSize_m;
        negative = DefinitelyLessThan(step, 0, kEpsilon);
    }
    double Index(double position) const { return double(first) + (position - zero) / step; }
    bool Usable() const { return step != 0 && std::isfinite(step) && std::isfinite(zero); }
};

inline const char* const kNoStep = "Invalid input data. The line's step size must be a number other than 0.";

}  // namespace Orlo::Corvel4::CropBounds
