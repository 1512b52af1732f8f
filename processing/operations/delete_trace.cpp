// "Delete Traces".
#include "processing/operations/delete_trace.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "processing/editing/line_edit_p.h"
#include "utils/gpr/gpr_processing_param.h"
#include "utils/gpr/i_gpr_line_data.h"

namespace Orlo::Corvel4 {

namespace {

// Resolves two positions into an inclusive range of trace indices and rebuilds the line without
// it. SetParams stores the positions and whether each was left at its default, CheckSourceData
// turns them into first_ and last_ using the line's axis, and ApplyProcess relies on those two
// indices, so it needs an accepted run setup for the same source. Samples and headers are moved
// separately, because samples go by trace index and headers by their place in the line.
void Fail(ProcessParameterErrorInfo* info, const std::string& parameter, const std::string& text) {
    if (!info) return;
    info->Parameter(parameter);
    info->Description(text);
    info->Severity(SEVERITY_ERROR);
}

}  // namespace

int CDeleteTrace::SetParams(IProcessDescriptor& descriptor, bool validateOnly,
                            ProcessParameterErrorInfo* info) {
    // The whole object is copied because the reads below overwrite the members before the order
    // can be checked.
    const CDeleteTrace saved = *this;
    const ParameterDefinition* rows = ParamDefPtr();
    minDefault_ = ParamIsDefault(descriptor, rows[0].name);
    descriptor.GetParameterValue(rows[0].name, minPos_);
    maxDefault_ = ParamIsDefault(descriptor, rows[1].name);
    descriptor.GetParameterValue(rows[1].name, maxPos_);
    int result = 0;
    // Order is checked only when both positions were given; equal positions pass.
    if (!minDefault_ && !maxDefault_ && minPos_ > maxPos_) {
        Fail(info, rows[1].name, "Max position must be greater than or equal to min position");
        result = -2;
    }
    if (validateOnly && result < 0) *this = saved;
    return result;
}

int CDeleteTrace::CheckSourceData(const IGprLineData& src, ProcessParameterErrorInfo* info) {
    const LineEdit::SAxis axis = LineEdit::Axis(src);
    const long long first = src.TraceIdxBegin(), last = src.TraceIdxLast();
    const double step = std::fabs(axis.step_m);
    const bool negative = axis.step_m < 0;
    // Written as a negated condition so that a NaN step is refused too. With both positions at
    // their defaults nothing is divided by the step, so it is not checked.
    if ((!minDefault_ || !maxDefault_) && !(step > 0 && std::isfinite(step))) {
        Fail(info, "Data", "Invalid input data. The step size must not be 0.");
        return BAD_SOURCE_DATA;
    }
    // Positions count from the line's first trace, which a padded line numbers below 0.
    auto offset = [&](double position) {
        return negative ? axis.start_m - position : position - axis.start_m;
    };
    // The limits lie one trace outside each end, so a position beyond the line stays
    // distinguishable from one on its first or last trace.
    const long long lo = first - 1, hi = last + 1;
    long long a = negative ? last : first;
    if (!minDefault_) a = LineEdit::Pinned(first + std::floor(offset(minPos_) / step), lo, hi);
    long long b = negative ? last : first;
    if (!maxDefault_) b = LineEdit::Pinned(first + std::ceil(offset(maxPos_) / step), lo, hi);
    // On a line with a negative step the larger position has the smaller index: from 10 m at -0.5
    // m per trace, 2 m is trace 16 and 4 m is trace 12.
    if (b < a) std::swap(a, b);
    first_ = std::max(a, first);
    last_ = std::min(b, last);
    // Tests the values from before the clamp, since first_ and last_ no longer show on which side
    // the range missed.
    if (b < first || a > last) {
        Fail(info, ParamDefPtr()[0].name, "Parameters are out of line range.");
        return -2;
    }
    if (first_ == first && last_ == last) {
        Fail(info, ParamDefPtr()[0].name, "Parameters would delete every trace of the line.");
        return -2;
    }
    return 0;
}

int CDeleteTrace::SetRunParameters(const IGprLineData& src, const IExtent<long long>& extent,
                                   IProcessDescriptor& descriptor, bool validateOnly,
                                   ProcessParameterErrorInfo* info) {
    // A rejected validation leaves the process as it was, resolved indices included.
    const CDeleteTrace saved = *this;
    const int result = ICorvelProcess::SetRunParameters(src, extent, descriptor, validateOnly, info);
    if (validateOnly && result < 0) *this = saved;
    // Any base result that is not negative is reported as 2.
    return result < 0 ? result : 2;
}

void CDeleteTrace::ApplyProcess(IGprLineData& dst, EResult& result, IStats*, void*, unsigned) {
    const IGprLineData& src = *Src();
    const long long n = last_ - first_ + 1;
    SGprProcessingParam p = src.GprProcessingParam();
    // The first index stays and the last drops by n: deleting 2 to 7 from traces 0 to 9 gives n =
    // 6 and leaves 0 to 3.
    const CExtent extent(src.TraceIdxBegin(), src.TraceIdxLast() - n, src.SampleIdxBegin(),
                         src.SampleIdxLast());
    // Counted from 0 even when the extent begins below it: an extent of -2 to 3 gives 5.
    p.LastTraceIdx = static_cast<double>(extent.TraceCount() - 1);
    LineEdit::FreshExtent(dst, extent);
    // Only a cut at the front moves the line's start: three traces removed at 0.5 m each advance
    // it by 1.5 m. A cut further in leaves the first trace where it was.
    if (first_ == src.TraceIdxBegin()) p.TraceIdxZeroPos_m += static_cast<double>(n) * p.StepSize_m;
    dst.GprProcessingParam(p);
    dst.ResetPositions(static_cast<double>(first_), static_cast<double>(-n), true);

    // Samples: the traces before the range stay, the ones after it move down by n.
    const auto in = src.data();
    const auto out = dst.data();
    const long long before = first_ - src.TraceIdxBegin();
    LineEdit::CopyTraces(*in, src.TraceIdxBegin(), *out, src.TraceIdxBegin(), before);
    LineEdit::CopyTraces(*in, last_ + 1, *out, first_, src.TraceIdxLast() - last_);

    // Headers, by their place in the line.
    const auto from = src.TraceHeaders(nullptr);
    auto to = dst.TraceHeaders(nullptr);
    if (from && to) {
        for (long long k = 0; k < LineEdit::HeaderRows(*to); ++k) {
            // Rows count from 0 whatever the first trace index is. With 2 traces kept before a gap
            // of 6, row 2 is filled from source row 8.
            const char* row = LineEdit::HeaderRow(*from, k < before ? k : k + n);
            if (row) std::memcpy(LineEdit::HeaderRow(*to, k), row, 128);
        }
    }
    LineEdit::RenumberHeaders(dst);
    result = RESULT_CLIPPED;
}

}  // namespace Orlo::Corvel4
