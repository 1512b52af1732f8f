// "Edit First Break": its catalogue entry, registration, parameter and the new time zero.
#include "processing/editing/edit_timezero.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>

#include "processing/editing/line_edit_p.h"
#include "utils/core/chelper.h"
#include "utils/gpr/gpr_processing_param.h"
#include "utils/gpr/i_gpr_line_data.h"

namespace Orlo::Corvel4 {

namespace {

// Moves a line's time zero to a time given by the user while leaving every sample where it is.
// SetParams takes the offset, CheckSourceData makes sure the sample interval can divide it, and
// ApplyProcess writes the resulting index next to an unchanged copy of the samples.
// SetRunParameters wraps the base call to undo a rejected validation. ApplyProcess does not test
// the interval again, so it relies on CheckSourceData having passed.
void Fail(ProcessParameterErrorInfo* info, const std::string& text) {
    if (!info) return;
    info->Parameter("Data");
    info->Description(text);
    info->Severity(SEVERITY_ERROR);
}

}  // namespace

// --- Edit First Break -----------------------------------------------------------------------------------

int CEditTimezero::SetParams(IProcessDescriptor& descriptor, bool, ProcessParameterErrorInfo*) {
    return ReadParam(descriptor, ParamDefPtr()[0].name, offset_) ? 1 : 0;
}

int CEditTimezero::CheckSourceData(const IGprLineData& src, ProcessParameterErrorInfo* info) {
    const double dt = src.GprProcessingParam().SampleDeltaT_ns;
    // The negated test also catches NaN. An infinite interval has to be refused separately, as it
    // would turn any finite offset into index 0.
    if (!(dt > 0) || !std::isfinite(dt)) {
        Fail(info, "Invalid input data. The sample interval must be greater than 0.");
        return BAD_SOURCE_DATA;
    }
    return 0;
}

int CEditTimezero::SetRunParameters(const IGprLineData& src, const IExtent<long long>& extent,
                                    IProcessDescriptor& descriptor, bool validateOnly,
                                    ProcessParameterErrorInfo* info) {
    // A rejected validation leaves the process as it was, resolved indices included.
    const CEditTimezero saved = *this;
    const int result = ICorvelProcess::SetRunParameters(src, extent, descriptor, validateOnly, info);
    if (validateOnly && result < 0) *this = saved;
    // Non-negative results of the base are flattened to 0, so callers can test only for failure
    // and get no parameter count.
    return result < 0 ? result : 0;
}

void CEditTimezero::ApplyProcess(IGprLineData& dst, EResult&, IStats*, void*, unsigned) {
    const IGprLineData& src = *Src();
    SGprProcessingParam p = src.GprProcessingParam();
    // The index is kept fractional: an offset of 30 with an interval of 0.4 gives 75, with 0.7
    // about 42.86.
    p.TimeZeroIdx = offset_ / p.SampleDeltaT_ns;
    LineEdit::CopyCells(*src.data(), *dst.data(), dst);
    // p started as a copy of the source's parameters, so everything but the time zero carries
    // over.
    dst.GprProcessingParam(p);
}

}  // namespace Orlo::Corvel4
