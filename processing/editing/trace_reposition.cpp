// "Reposition Traces" and the rewriting of trace-header positions shared with crop and pad.
#include "processing/editing/trace_reposition.h"

#include <cmath>
#include <cstring>

#include "utils/core/chelper.h"
#include "utils/core/units/measure.h"
#include "utils/gpr/gpr_processing_param.h"
#include "utils/gpr/gprparam.h"
#include "utils/gpr/i_gpr_line_data.h"

namespace Orlo::Corvel4 {

// Row 0 of the parameter table names the selected group; rows 1 to 4 follow the order of
// EPosition, so row 3 fills positions_[LENGTH]. A row without a name ends the table early, and a
// value left at its default is neither stored nor counted.
int CTraceReposition::SetParams(IProcessDescriptor& descriptor, bool, ProcessParameterErrorInfo*) {
    // Cleared first, or a value from an earlier recipe would still be applied by SetRunParameters.
    for (auto& p : positions_) p = CPositionValue(ePosNotApplicable);
    const ParameterDefinition* rows = ParamDefPtr();
    std::string selector;
    descriptor.GetParameterValue(rows[0].name, selector);
    int taken = 0;
    for (std::size_t i = 1; i <= positions_.size() && !rows[i].name.empty(); ++i) {
        // Values of the groups not selected stay in the recipe for when the user selects them again.
        if (CStr::CompareNoCase(rows[i].group_name, selector) != 0) continue;
        if (ParamIsDefault(descriptor, rows[i].name)) continue;
        double value = 0;
        if (descriptor.GetParameterValue(rows[i].name, value)) {
            positions_[i - 1] = value;
            ++taken;
        }
    }
    return taken;
}

int CTraceReposition::CheckSourceData(const IGprLineData& src, ProcessParameterErrorInfo* info) {
    // SetRunParameters divides the new length by LastTraceIdx, so an index of 0 has to be refused
    // here.
    if (positions_[LENGTH] == ePosValue && !(src.GprProcessingParam().LastTraceIdx >= 1)) {
        if (info) {
            info->Parameter(ParamDefPtr()[1 + LENGTH].name);
            info->Description(Name() + ": a line of one trace has no length to set");
            info->Severity(SEVERITY_ERROR);
        }
        return -2;
    }
    return 0;
}

int CTraceReposition::SetRunParameters(const IGprLineData& src, const IExtent<long long>& extent,
                                       IProcessDescriptor& descriptor, bool validateOnly,
                                       ProcessParameterErrorInfo* info) {
    int result = ICorvelProcess::SetRunParameters(src, extent, descriptor, validateOnly, info);
    if (result < 0) return result;
    SGprProcessingParam p = src.GprProcessingParam();
    // Kept before the rules below change the step: ApplyProcess hands it on to RepositionTraceHdr,
    // which may need the old spacing to recognise the unit of the headers.
    previousStep_ = p.StepSize_m;
    // When the base returns 0 no position rule is applied, yet the source's parameters are still
    // set below.
    if (result != 0) {
        if (positions_[START] == ePosValue) {
            p.TraceIdxZeroPos_m = positions_[START].Value();
            ++result;
        }
        if (positions_[END] == ePosValue) {
            // The start is worked back from the end with the step still unchanged: an end of 50 m,
            // LastTraceIdx 100 and a step of 0.25 m put the start at 25 m.
            p.TraceIdxZeroPos_m = positions_[END].Value() - p.LastTraceIdx * p.StepSize_m;
            ++result;
        }
        if (positions_[LENGTH] == ePosValue) {
            const double step = positions_[LENGTH].Value() / p.LastTraceIdx;
            // The length sets only the size of the step and the old step its sign: 50 m over
            // LastTraceIdx 100 gives 0.5 m, or -0.5 m on a line that ran backwards.
            p.StepSize_m = p.StepSize_m > 2.220446049250313e-16 ? std::fabs(step) : -std::fabs(step);
            ++result;
        }
        if (positions_[STEP] == ePosValue) {
            // Taken as entered, sign included, and applied last, so it would override a step
            // derived from a length.
            p.StepSize_m = positions_[STEP].Value();
            ++result;
        }
    }
    SetGprProcessingParams(p);
    return result;
}

void CTraceReposition::ApplyProcess(IGprLineData& dst, EResult&, IStats*, void*, unsigned) {
    const IGprLineData* src = Src();
    dst.Extent(*src);
    const SGprProcessingParam* own = GprProcessingParams();
    // Has to come before RepositionTraceHdr, which reads the new start and step from the
    // destination.
    dst.GprProcessingParam(own ? *own : src->GprProcessingParam());
    const auto in = src->data();
    const auto out = dst.data();
    // The copy is skipped when both lines share one array, since memcpy must not be given
    // overlapping ranges.
    if (in && out && in != out && src->SampleCount() > 0) {
        const auto count = static_cast<std::size_t>(src->SampleCount());
        for (long long t = src->TraceIdxBegin(); t <= src->TraceIdxLast(); ++t)
            std::memcpy(&(*out)[t][src->SampleIdxBegin()], &(*in)[t][src->SampleIdxBegin()],
                        count * sizeof(float));
    }
    RepositionTraceHdr(dst, previousStep_);
}

namespace {

constexpr std::size_t kPositionOffset = 4;  // the 32-bit float position of a trace header

}  // namespace

void CTraceReposition::RepositionTraceHdr(IGprLineData& line, double previousStep_m) {
    const SGprProcessingParam p = line.GprProcessingParam();
    double step = p.StepSize_m;
    double pos = p.TraceIdxZeroPos_m;
    auto headers = line.TraceHeaders(nullptr);
    if (!headers) return;
    auto& view = *headers;
    // The view is indexed by trace number.
    const long long lo = static_cast<long long>(view.index_bases()[0]);
    // The last trace that has a header; it can differ from the last trace of the line's extent.
    const long long hi = lo + static_cast<long long>(view.shape()[0]) - 1;
    bool feet = false;
    // The position unit the line's header names (its step's unit).
    const auto legacy = line.LegacyGprParam();
    const auto record = legacy ? legacy->GetGprParam() : nullptr;
    if (record && record->StepSizeUsed.units == UNIT_TYPE::FOOT) {
        feet = true;
    } else if (record && record->StepSizeUsed.units == UNIT_TYPE::METER) {
        feet = false;
    } else if (hi > lo) {
        // Without a unit in the header, the first spacing tells: metres when it matches the old step.
        float a = 0, b = 0;
        // Copied bytewise, as a float inside a raw header need not be aligned.
        std::memcpy(&a, &view[lo][kPositionOffset], sizeof a);
        std::memcpy(&b, &view[lo + 1][kPositionOffset], sizeof b);
        // Compared in whole hundredths, so float rounding does not decide. With an old step of
        // 0.25 m, a spacing of 0.25 gives 25 = 25 and means metres; 0.82 gives 82 and means feet.
        feet = std::round(double(b - a) * 100) != std::round(previousStep_m * 100);
    }
    if (feet) {
        step = Convert(step, UNIT_TYPE::METER, UNIT_TYPE::FOOT);
        pos = Convert(pos, UNIT_TYPE::METER, UNIT_TYPE::FOOT);
    }
    for (long long t = line.TraceIdxBegin(); t <= line.TraceIdxLast(); ++t) {
        // Traces without a header are not written, but the position still advances for them: with
        // an extent from 0 and headers from 2, trace 2 gets the start plus two steps.
        if (t >= lo && t <= hi) {
            // The sum runs in double and is narrowed only for storing, so float rounding does not
            // build up along the line.
            const float value = static_cast<float>(pos);
            std::memcpy(&view[t][kPositionOffset], &value, sizeof value);
        }
        pos += step;
    }
}

}  // namespace Orlo::Corvel4
