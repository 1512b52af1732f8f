// "DC Removal": its catalogue entry, registration, parameter and the subtraction.
#include "processing/temporal/dc_offset.h"

#include "processing/primitives/each_trace_p.h"
#include "utils/core/numeric.h"
#include "utils/gpr/gpr_processing_param.h"
#include "utils/gpr/i_gpr_line_data.h"

namespace Orlo::Corvel4 {

namespace {

constexpr double kLimit = 32767.0;  // the 16-bit A/D range

}  // namespace

int CDCOffset::SetParams(IProcessDescriptor& descriptor, bool, ProcessParameterErrorInfo*) {
    const std::string& name = ParamDefPtr()[0].name;
    if (ParamIsDefault(descriptor, name)) {
        offset_ = 0.0;
        return 2;
    }
    double value = 0;
    if (!descriptor.GetParameterValue(name, value)) return 1;
    offset_ = value;
    return 2;
}

void CDCOffset::ApplyProcess(IGprLineData& dst, EResult&, IStats*, void*, unsigned) {
    const IGprLineData& src = *Src();
    if (src.LegacyGprParam()) dst.GprProcessingParam(src.GprProcessingParam());
    const bool automatic = ApproximatelyEqual(offset_, 0.0, 2.220446049250313e-16);
    const double offset = offset_;
    ForEachTrace(dst, src, [automatic, offset](long long, float* o, const float* s, long long n) {
        double m = offset;
        if (automatic) {
            double sum = 0;
            for (long long j = 0; j < n; ++j) sum += s[j];
            m = sum / double(n);
        }
        for (long long j = 0; j < n; ++j) {
            const double v = double(s[j]) - m;
            o[j] = static_cast<float>(v < -kLimit ? -kLimit : (v > kLimit ? kLimit : v));
        }
    });
}

}  // namespace Orlo::Corvel4
