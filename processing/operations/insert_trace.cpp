// "Insert Traces".
#include "processing/operations/insert_trace.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "processing/editing/line_edit_p.h"
#include "utils/gpr/gpr_processing_param.h"
#include "utils/gpr/i_gpr_line_data.h"

namespace Orlo::Corvel4 {

namespace {

// Opens a gap of blank traces inside a line. SetParams stores the raw values and the mode,
// CheckSourceData turns them into the insertion index, the count and the index just past the gap,
// and ApplyProcess builds the longer line from those three. It therefore needs an accepted run
// setup for the same source. New headers are blanked first and then partly filled from the
// neighbours on either side of the gap.
constexpr double kMaxInserted = 10000000;  // far more traces than any line holds

void Fail(ProcessParameterErrorInfo* info, const std::string& parameter, const std::string& text) {
    if (!info) return;
    info->Parameter(parameter);
    info->Description(text);
    info->Severity(SEVERITY_ERROR);
}

}  // namespace

int CInsertTrace::SetParams(IProcessDescriptor& descriptor, bool, ProcessParameterErrorInfo*) {
    const ParameterDefinition* rows = ParamDefPtr();
    // The first parameter is used only as a switch: left at its default it selects a number of
    // traces, otherwise a distance.
    usingTraces_ = ParamIsDefault(descriptor, rows[0].name);
    minDefault_ = ParamIsDefault(descriptor, rows[1].name);
    descriptor.GetParameterValue(rows[1].name, minPos_);
    descriptor.GetParameterValue(rows[2].name, traces_);
    descriptor.GetParameterValue(rows[3].name, distance_);
    return 0;
}

int CInsertTrace::CheckSourceData(const IGprLineData& src, ProcessParameterErrorInfo* info) {
    const ParameterDefinition* rows = ParamDefPtr();
    const LineEdit::SAxis axis = LineEdit::Axis(src);
    const long long first = src.TraceIdxBegin(), last = src.TraceIdxLast();
    const bool negative = axis.step_m < 0;
    const double step = std::fabs(axis.step_m);
    // The step is needed only to convert a given position or a distance; a plain count at the
    // default point works without it.
    if ((!minDefault_ || !usingTraces_) && !(step > 0 && std::isfinite(step))) {
        Fail(info, "Data", "Invalid input data. The step size must not be 0.");
        return BAD_SOURCE_DATA;
    }
    // Positions count from the line's first trace, which a padded line numbers below 0.
    index_ = negative ? last : first + 1;
    if (!minDefault_) {
        // Both forms find the gap holding the position. From 0 m at 0.5 m per trace, 1.2 m gives
        // 2.4, rounded up to trace 3; from 10 m at -0.5 m, 8.8 m also gives 2.4, floored to 2 plus
        // 1, again trace 3.
        const double at = negative ? std::floor((axis.start_m - minPos_) / step) + 1
                                   : std::ceil((minPos_ - axis.start_m) / step);
        index_ = LineEdit::Pinned(first + at, first - 1, last + 1);
    }
    // A count loses its fraction, while a distance is rounded up so that it is fully covered: 1.2
    // m at 0.5 m per trace needs 3 traces.
    const double count = usingTraces_ ? std::trunc(traces_) : std::ceil(distance_ / step);
    code_ = usingTraces_ ? 2 : 3;
    // The negated form also refuses NaN, and the test comes before the cast because converting
    // such a value to an integer is undefined. Zero is accepted.
    if (!(count >= 0 && count <= kMaxInserted)) {
        Fail(info, rows[usingTraces_ ? 2 : 3].name, "The number of traces to insert is out of range.");
        return -1;
    }
    count_ = static_cast<long long>(count);
    // A trace must exist on both sides of the gap, so traces 0 to 9 accept indices 1 to 9 and a
    // line of one trace is refused.
    if (index_ <= first || index_ > last) {
        Fail(info, rows[1].name,
             "The Min position parameter must be greater than the actual minimum position and less than "
             "actual "
             "maximum position.");
        return -1;
    }
    end_ = index_ + count_;
    return 0;
}

int CInsertTrace::SetRunParameters(const IGprLineData& src, const IExtent<long long>& extent,
                                   IProcessDescriptor& descriptor, bool validateOnly,
                                   ProcessParameterErrorInfo* info) {
    // A rejected validation leaves the process as it was, resolved indices included.
    const CInsertTrace saved = *this;
    const int result = ICorvelProcess::SetRunParameters(src, extent, descriptor, validateOnly, info);
    if (validateOnly && result < 0) *this = saved;
    // Gives 3 for a number of traces and 4 for a distance.
    return result < 0 ? result : code_ + 1;
}

void CInsertTrace::ApplyProcess(IGprLineData& dst, EResult& result, IStats*, void*, unsigned) {
    const IGprLineData& src = *Src();
    SGprProcessingParam p = src.GprProcessingParam();
    const CExtent extent(src.TraceIdxBegin(), src.TraceIdxLast() + count_, src.SampleIdxBegin(),
                         src.SampleIdxLast());
    p.LastTraceIdx = static_cast<double>(extent.TraceCount() - 1);
    // With a negative step the start moves up so that the last trace keeps its position: three
    // traces at -0.5 m raise it by 1.5 m.
    if (p.StepSize_m < 0) p.TraceIdxZeroPos_m += std::fabs(p.StepSize_m) * static_cast<double>(count_);
    LineEdit::FreshExtent(dst, extent);
    dst.GprProcessingParam(p);
    dst.ResetPositions(static_cast<double>(index_), static_cast<double>(count_), false);

    // Samples: the traces from the insertion point move up by the count; the new ones are blank.
    const auto in = src.data();
    const auto out = dst.data();
    const long long before = index_ - src.TraceIdxBegin();
    LineEdit::CopyTraces(*in, src.TraceIdxBegin(), *out, src.TraceIdxBegin(), before);
    // The old trace at index_ lands on end_, directly after the gap.
    LineEdit::CopyTraces(*in, index_, *out, end_, src.TraceIdxLast() - index_ + 1);
    LineEdit::ZeroTraces(*out, index_, count_);

    // Headers, by their place in the line. The new ones describe their record like the neighbour before
    // them and carry a position between the two neighbours; everything else of them is blank.
    const auto from = src.TraceHeaders(nullptr);
    auto to = dst.TraceHeaders(nullptr);
    if (from && to) {
        for (long long k = 0; k < LineEdit::HeaderRows(*to); ++k) {
            char* row = LineEdit::HeaderRow(*to, k);
            // With 3 traces before the gap and 2 new ones, rows 3 and 4 are blanked and row 5
            // comes from source row 3.
            if (k >= before && k < before + count_) {
                std::memset(row, 0, 128);
                continue;
            }
            const char* source = LineEdit::HeaderRow(*from, k < before ? k : k - count_);
            if (source) std::memcpy(row, source, 128);
        }
        const char* previous = LineEdit::HeaderRow(*from, before - 1);
        const char* next = LineEdit::HeaderRow(*from, before);
        // If just one neighbour has a header it supplies all the copied fields; if neither has,
        // the new headers stay blank.
        const char* only = previous ? previous : next;
        for (long long i = 0; i < count_ && only; ++i) {
            char* row = LineEdit::HeaderRow(*to, before + i);
            if (!row) break;
            for (const std::size_t field : {LineEdit::kPtsPerTrace, LineEdit::kBytesPerSample,
                                            LineEdit::kTimeWindow, LineEdit::kStacks})
                std::memcpy(row + field, only + field, 4);
            for (const std::size_t field : {LineEdit::kGpsX, LineEdit::kGpsY, LineEdit::kGpsZ}) {
                double a = 0, b = 0;
                std::memcpy(&a, only + field, sizeof a);
                double value = a;
                if (previous && next) {
                    std::memcpy(&b, next + field, sizeof b);
                    // Dividing by count_ + 1 keeps the new values strictly between differing
                    // neighbours: from 10 to 13 with two traces gives 11 and 12.
                    value = a + (b - a) * static_cast<double>(i + 1) / static_cast<double>(count_ + 1);
                }
                std::memcpy(row + field, &value, sizeof value);
            }
        }
    }
    // Runs last because the copied rows still carry the numbering of the source line.
    LineEdit::RenumberHeaders(dst);
    result = RESULT_CLIPPED;
}

}  // namespace Orlo::Corvel4
