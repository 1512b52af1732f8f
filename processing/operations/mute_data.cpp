// "Mute".
#include "processing/operations/mute_data.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <cmath>

#include "processing/editing/line_edit_p.h"
#include "utils/gpr/gpr_processing_param.h"
#include "utils/gpr/i_gpr_line_data.h"

namespace Orlo::Corvel4 {

namespace {

// Copies the whole line and then zeroes one rectangle of it. SetParams stores two positions and
// two times with their default flags, CheckSourceData resolves them into inclusive trace and
// sample indices, and ApplyProcess reads only those indices, so it needs an accepted run setup for
// the same source. The constants index the parameter rows, the flags and the values alike, so the
// three must keep the same order.
constexpr int kMinPos = 0, kMaxPos = 1, kMinTime = 2, kMaxTime = 3;

void Fail(ProcessParameterErrorInfo* info, const std::string& parameter, const std::string& text) {
    if (!info) return;
    info->Parameter(parameter);
    info->Description(text);
    info->Severity(SEVERITY_ERROR);
}

}  // namespace

int CMuteData::SetParams(IProcessDescriptor& descriptor, bool validateOnly, ProcessParameterErrorInfo* info) {
    const CMuteData saved = *this;
    const ParameterDefinition* rows = ParamDefPtr();
    for (int i = 0; i < 4; ++i) {
        default_[i] = ParamIsDefault(descriptor, rows[i].name);
        descriptor.GetParameterValue(rows[i].name, value_[i]);
    }
    int result = 0;
    if (!default_[kMinPos] && !default_[kMaxPos] && value_[kMinPos] > value_[kMaxPos]) {
        Fail(info, rows[kMaxPos].name, "Minimum position must be less than Maximum position");
        result = -2;
    }
    // When both ranges are inverted, this second check replaces the first one's code and error
    // text, so the caller gets -4. Equal times pass, as equal positions do.
    if (!default_[kMinTime] && !default_[kMaxTime] && value_[kMinTime] > value_[kMaxTime]) {
        Fail(info, rows[kMaxTime].name, "Minimum time must be less than Maximum time");
        result = -4;
    }
    if (validateOnly && result < 0) *this = saved;
    return result;
}

int CMuteData::CheckSourceData(const IGprLineData& src, ProcessParameterErrorInfo* info) {
    const LineEdit::SAxis axis = LineEdit::Axis(src);
    const SGprProcessingParam p = src.GprProcessingParam();
    const bool negative = axis.step_m < 0;
    const double step = std::fabs(axis.step_m);
    const long long f = src.TraceIdxBegin(), l = src.TraceIdxLast();
    const long long s0 = src.SampleIdxBegin(), s1 = src.SampleIdxLast();
    // Only a given position is divided by the step, so a line without a usable step can still be
    // muted by time alone.
    if ((!default_[kMinPos] || !default_[kMaxPos]) && !(step > 0 && std::isfinite(step))) {
        Fail(info, "Data", "Invalid input data. The step size must not be 0.");
        return BAD_SOURCE_DATA;
    }
    // TimeZeroIdx is tested as well because it is added to every converted time; a NaN there would
    // spoil the sample index.
    if ((!default_[kMinTime] || !default_[kMaxTime]) &&
        !(p.SampleDeltaT_ns > 0 && std::isfinite(p.SampleDeltaT_ns) && std::isfinite(p.TimeZeroIdx))) {
        Fail(info, "Data", "Invalid input data. The sample interval must be greater than 0.");
        return BAD_SOURCE_DATA;
    }
    // Positions count from the line's first trace, which a padded line numbers below 0.
    auto trace = [&](double position) {
        const double d = negative ? axis.start_m - position : position - axis.start_m;
        return LineEdit::Pinned(f + std::floor(d / step), f - 1, l + 1);
    };
    // The lowest position belongs to the last trace when the step is negative, so the defaults
    // trade ends with the sign.
    long long a = default_[kMinPos] ? (negative ? l : f) : std::max(trace(value_[kMinPos]), f);
    long long b = default_[kMaxPos] ? (negative ? f : l) : std::min(trace(value_[kMaxPos]), l);
    // Puts the indices in ascending order for a negative step: from 10 m at -0.5 m per trace, 6 m
    // is trace 8 and 8 m is trace 4, giving 4 to 8.
    if (b < a) std::swap(a, b);
    firstTrace_ = std::max(a, f);
    lastTrace_ = std::min(b, l);
    // A time range outside the line mutes nothing: the first sample then lies after the last.
    firstSample_ =
        default_[kMinTime]
            ? s0
            : LineEdit::Pinned(
                  std::floor(std::max(double(s0), value_[kMinTime] / p.SampleDeltaT_ns + p.TimeZeroIdx)), s0,
                  s1 + 1);
    // A time becomes an index by dividing by the interval and adding time zero, with the minimum
    // rounded down and the maximum up. At 0.5 ns per sample and time zero 10, 3.2 to 4.1 ns gives
    // 16.4 and 18.2, so samples 16 to 19 are muted. The lower limit s0 - 1 lets a maximum before
    // the line end up ahead of the first sample.
    lastSample_ =
        default_[kMaxTime]
            ? s1
            : LineEdit::Pinned(
                  std::ceil(std::min(double(s1), value_[kMaxTime] / p.SampleDeltaT_ns + p.TimeZeroIdx)),
                  s0 - 1, s1);
    return 0;
}

int CMuteData::SetRunParameters(const IGprLineData& src, const IExtent<long long>& extent,
                                IProcessDescriptor& descriptor, bool validateOnly,
                                ProcessParameterErrorInfo* info) {
    // A rejected validation leaves the process as it was, resolved indices included.
    const CMuteData saved = *this;
    const int result = ICorvelProcess::SetRunParameters(src, extent, descriptor, validateOnly, info);
    if (validateOnly && result < 0) *this = saved;
    // The parameters' own codes (-2, -4) tell which range is inverted; any other refusal is -1.
    if (result < 0) return result == -2 || result == -4 ? result : -1;
    return 4;
}

void CMuteData::ApplyProcess(IGprLineData& dst, EResult& result, IStats*, void*, unsigned) {
    const IGprLineData& src = *Src();
    LineEdit::FreshExtent(dst, src);
    dst.GprProcessingParam(src.GprProcessingParam());
    const auto in = src.data();
    const auto out = dst.data();
    LineEdit::CopyTraces(*in, src.TraceIdxBegin(), *out, src.TraceIdxBegin(), src.TraceCount());
    // An empty rectangle leaves the copy untouched; the check also keeps reversed bounds out of
    // the parallel range.
    if (firstSample_ <= lastSample_ && firstTrace_ <= lastTrace_) {
        const long long s0 = firstSample_, n = lastSample_ - firstSample_ + 1;
        // The range is half open, hence the + 1. Each task writes only its own traces, so no
        // locking is needed.
        tbb::parallel_for(tbb::blocked_range<long long>(firstTrace_, lastTrace_ + 1),
                          [&](const tbb::blocked_range<long long>& r) {
                              for (long long t = r.begin(); t != r.end(); ++t)
                                  std::fill_n(&(*out)[t][s0], n, 0.0f);
                          });
    }
    result = RESULT_CLIPPED;
}

}  // namespace Orlo::Corvel4
