// Crop and pad: the shared building of the destination line, and the four processes that resolve their
// boundaries to an index rectangle.
#include "processing/editing/crop.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <utility>

#include "processing/editing/trace_reposition.h"
#include "processing/framework/catalogue.h"
#include "utils/core/numeric.h"
#include "utils/gpr/gpr_processing_param.h"
#include "utils/gpr/i_gpr_line_data.h"

namespace Orlo::Corvel4 {

namespace {

// The gap between 1.0 and the next double, 2^-52, used as the tolerance when steps and positions
// are compared.
constexpr double kEpsilon = 2.220446049250313e-16;

/// A resolved index that an array index can hold; false when it cannot.
bool FitsIndex(double index) {
    // Converting a double outside the integer range, or NaN, is undefined, so callers test here
    // before they narrow to 32 bits.
    return std::isfinite(index) && index >= double(INT_MIN) && index <= double(INT_MAX);
}

void ReportData(ProcessParameterErrorInfo* info, const std::string& description) {
    if (!info) return;
    info->Parameter("Data");
    info->Description(description);
    info->Severity(SEVERITY_ERROR);
}

}  // namespace

// --- building the destination ----------------------------------------------------------------------------

EResult CCrop::Run(IGprLineData& dst, const IGprLineData& src, IStats*, void*, unsigned) {
    SGprProcessingParam p = src.GprProcessingParam();
    const CExtent extent(firstTrace_, lastTrace_, firstSample_, lastSample_);
    const CExtent srcExtent(src);
    const long long shift = firstTrace_ - src.TraceIdxBegin();
    // Keeps every remaining trace at its place on the ground: dropping 10 traces at 0.05 m moves
    // the start by 0.5 m, and padding 10 in front gives a negative shift and moves it back by 0.5
    // m.
    p.TraceIdxZeroPos_m += double(shift) * p.StepSize_m;
    // Counted from the new first trace: keeping 10 to 50 gives 40.
    p.LastTraceIdx = double(lastTrace_ - firstTrace_);

    // The destination's samples are dropped before it takes the new extent, so the resize copies
    // nothing and every cell is written once below.
    dst.Extent(CExtent(firstTrace_, firstTrace_ - 1, firstSample_, firstSample_ - 1));
    dst.Extent(extent);
    dst.GprProcessingParam(p);
    // Stored positions follow the new numbering; a line without a database record has none to move.
    dst.ResetPositions(0.0, double(-shift), (mode_ & kCrop) != 0);

    const auto out = dst.data();
    const auto in = src.data();
    if (out && in) CopyOrZero(*out, extent, *in, srcExtent);
    if (mode_ & kPad)
        PadTraceHeaders(dst, src, extent);
    else
        CropTraceHeaders(dst, src, extent);
    CTraceReposition::RepositionTraceHdr(dst, p.StepSize_m);
    return RESULT_WHOLE;
}

void CCrop::CopyOrZero(SampleArray& dst, const IExtent<long long>& extent, const SampleArray& src,
                       const IExtent<long long>& srcExtent) {
    const long long s0 = extent.SampleIdxBegin(), s1 = extent.SampleIdxLast();
    if (s1 < s0) return;
    // The samples both hold, per trace.
    const long long k0 = std::max(s0, srcExtent.SampleIdxBegin());
    // When the two ranges do not meet, k1 ends up below k0, which the loop treats as a trace with
    // nothing to copy.
    const long long k1 = std::min(s1, srcExtent.SampleIdxLast());
    const auto rowBytes = std::size_t(s1 - s0 + 1) * sizeof(float);
    tbb::parallel_for(
        tbb::blocked_range<long long>(extent.TraceIdxBegin(), extent.TraceIdxLast() + 1),
        [&](const tbb::blocked_range<long long>& traces) {
            // Each trace is written by one task alone and falls into zeros, copied samples, zeros.
            // For a destination of -10 to 99 and a source of 0 to 89 that is 10 zeros, 90 samples
            // and 10 zeros. row points at sample s0, so offsets into it are relative to s0.
            for (long long t = traces.begin(); t != traces.end(); ++t) {
                float* row = &dst[t][s0];
                // A trace the source does not have, or one without common samples, becomes all
                // zeros; src[t] must not be touched for it.
                const bool kept = t >= srcExtent.TraceIdxBegin() && t <= srcExtent.TraceIdxLast() && k0 <= k1;
                if (!kept) {
                    std::memset(row, 0, rowBytes);
                    continue;
                }
                if (k0 > s0) std::memset(row, 0, std::size_t(k0 - s0) * sizeof(float));
                std::memcpy(row + (k0 - s0), &src[t][k0], std::size_t(k1 - k0 + 1) * sizeof(float));
                if (k1 < s1) std::memset(row + (k1 + 1 - s0), 0, std::size_t(s1 - k1) * sizeof(float));
            }
        });
}

namespace {

/// Copies the 128 header bytes of every trace that both views hold.
template <class Dst, class Src>
void CopyHeaders(Dst& to, const Src& from, long long lo, long long hi) {
    const long long toLo = static_cast<long long>(to.index_bases()[0]);
    const long long toHi = toLo + static_cast<long long>(to.shape()[0]) - 1;
    const long long fromLo = static_cast<long long>(from.index_bases()[0]);
    const long long fromHi = fromLo + static_cast<long long>(from.shape()[0]) - 1;
    // Narrows the request to the traces both buffers really hold, so a header buffer shorter than
    // the line is not overrun. If nothing is common, lo exceeds hi and the loop does not run.
    lo = std::max({lo, toLo, fromLo});
    hi = std::min({hi, toHi, fromHi});
    for (long long t = lo; t <= hi; ++t) std::memcpy(&to[t][0], &from[t][0], 128);
}

}  // namespace

void CCrop::CropTraceHeaders(IGprLineData& dst, const IGprLineData& src, const IExtent<long long>& extent) {
    const auto from = src.TraceHeaders(nullptr);
    auto to = dst.TraceHeaders(&extent);
    // Trace headers are optional: when either side has none, the crop goes on without them.
    if (!from || !to) return;
    CopyHeaders(*to, *from, extent.TraceIdxBegin(), extent.TraceIdxLast());
}

void CCrop::PadTraceHeaders(IGprLineData& dst, const IGprLineData& src, const IExtent<long long>& extent) {
    const auto from = src.TraceHeaders(nullptr);
    // Asking for the whole new extent widens the destination's header buffer to it.
    auto to = dst.TraceHeaders(&extent);
    if (!from || !to) return;
    // Limited to the source's own traces. The headers of the added traces get nothing from this
    // copy.
    CopyHeaders(*to, *from, src.TraceIdxBegin(), src.TraceIdxLast());
}

// --- the processes -----------------------------------------------------------------------------------

int CCropProcess::SetRunParameters(const IGprLineData& src, const IExtent<long long>& extent,
                                   IProcessDescriptor& descriptor, bool validateOnly,
                                   ProcessParameterErrorInfo* info) {
    // Only the CCrop part of the object is saved. A validation that is refused puts it back, so
    // that trying out parameters does not disturb the settings in force; a refused real run keeps
    // what it had set.
    const CCrop saved = *this;
    const int result = ICorvelProcess::SetRunParameters(src, extent, descriptor, validateOnly, info);
    if (result < 0) {
        if (validateOnly) CCrop::operator=(saved);
        return result;
    }
    // The count is added to accepted results only, since negative values are error codes the
    // caller has to see unchanged.
    return result + BoundariesResolved();
}

void CCropProcess::ApplyProcess(IGprLineData& dst, EResult& result, IStats* stats, void* auxData,
                                unsigned auxSize) {
    result = CCrop::Run(dst, *Src(), stats, auxData, auxSize);
}

void CCropProcess::ReportRange(ProcessParameterErrorInfo* info, const std::string& what) const {
    if (!info) return;
    info->Description(ProcessDef().name + ": " + what);
    info->Severity(SEVERITY_ERROR);
}

namespace {

const char* const kTimeRange = "Incorrect range. Start must be less than end.";
const char* const kTraceRange = "Incorrect range. Start can not be larger than end.";

/// Reads one boundary: its keyword gives `keyword`, a number gives ePosValue. True when either was taken.
bool ReadBoundary(IProcessDescriptor& descriptor, const std::string& name, EPositionOption keyword,
                  CPositionValue& boundary) {
    if (ICorvelProcess::ParamIsDefault(descriptor, name)) {
        boundary = keyword;
        return true;
    }
    double value = 0;
    // The number is read into a local first, so a text that does not parse leaves the boundary as
    // it was and is not counted.
    if (!descriptor.GetParameterValue(name, value)) return false;
    boundary = value;
    return true;
}

}  // namespace

// Time crop and pad.

int CTimeCropBase::SetParams(IProcessDescriptor& descriptor, bool validateOnly,
                             ProcessParameterErrorInfo* info) {
    const CCrop saved = *this;
    mode_ = Pads() ? kPad : kCrop;
    // Row 0 is taken as the start and row 1 as the end, so the order of the parameters in the
    // catalogue matters.
    const ParameterDefinition* rows = ParamDefPtr();
    int taken = 0;
    taken += ReadBoundary(descriptor, rows[0].name, ePosMin, timeStart_) ? 1 : 0;
    taken += ReadBoundary(descriptor, rows[1].name, ePosMax, timeEnd_) ? 1 : 0;
    int result = taken;
    if (timeStart_ > timeEnd_) {
        ReportRange(info, kTimeRange);
        // The error code replaces the count of boundaries taken, which would otherwise look like
        // success.
        result = -2;
    }
    if (validateOnly && result < 0) CCrop::operator=(saved);
    return result;
}

int CTimeCropBase::CheckSourceData(const IGprLineData& src, ProcessParameterErrorInfo* info) {
    const SGprProcessingParam p = src.GprProcessingParam();
    const long long first = src.SampleIdxBegin(), last = src.SampleIdxLast();
    const bool startGiven = timeStart_ == ePosValue, endGiven = timeEnd_ == ePosValue;
    // The sample interval matters only when a time was given as a number. Keywords resolve to the
    // line's own ends and work without a usable interval.
    if ((startGiven || endGiven) &&
        (!(p.SampleDeltaT_ns > 0) || !std::isfinite(p.SampleDeltaT_ns) || !std::isfinite(p.TimeZeroIdx))) {
        ReportData(info, "Invalid input data. The sample interval must be greater than 0.");
        return BAD_SOURCE_DATA;
    }
    // 20 ns at 0.2 ns per sample with time zero at 10 is index 110.
    auto index = [&](const CPositionValue& time) { return time.Value() / p.SampleDeltaT_ns + p.TimeZeroIdx; };
    double i = double(first), j = double(last);
    // A boundary never read stands for the line's own first or last sample, as its keyword does.
    if (Pads()) {
        // min here and max below mean that padding never removes samples. With the same header and
        // a first sample of 0, a start of -4 ns gives -10 and adds ten samples, while a start of 2
        // ns lies inside the line and changes nothing.
        if (startGiven) i = std::trunc(std::min(double(first), index(timeStart_)));
        if (endGiven) j = std::trunc(std::max(double(last), index(timeEnd_)));
    } else {
        // The upper limit of last - 1 leaves room for an end after the start, as the test i < j
        // below demands.
        if (startGiven) i = std::trunc(std::clamp(index(timeStart_), double(first), double(last - 1)));
        if (endGiven) {
            const double e = index(timeEnd_);
            // The end time itself is excluded: index 110 gives 109, so 0 to 20 ns keeps samples 10
            // to 109, which is 100 samples of 0.2 ns. An end at or before the start is raised to i
            // and then fails i < j. NaN is passed on for FitsIndex to reject.
            j = std::isnan(e) ? e : std::clamp(std::trunc(e) - 1, i, double(last));
        }
    }
    // Checked while the values are still doubles; a result of a single sample is refused too.
    if (!FitsIndex(i) || !FitsIndex(j) || !(i < j)) {
        ReportRange(info, kTimeRange);
        return -2;
    }
    firstSample_ = static_cast<std::int32_t>(i);
    lastSample_ = static_cast<std::int32_t>(j);
    firstTrace_ = static_cast<std::int32_t>(src.TraceIdxBegin());
    lastTrace_ = static_cast<std::int32_t>(src.TraceIdxLast());
    mode_ = Pads() ? kPad : kCrop;
    return 0;
}

const std::string& CTimeCrop::Name() {
    static const std::string name = "Crop Data - Vertical";
    return name;
}
const SProcessDef CTimeCrop::_processDef = CatalogueEntry(CTimeCrop::Name()).definition;
// Holds just a pointer into the catalogue entry's parameter list, so that list has to stay in
// place for as long as the process is used.
const ParameterDefinition* const CTimeCrop::_paramsDef = CatalogueEntry(CTimeCrop::Name()).parameters.data();
const bool CTimeCrop::_dummy = ICorvelProcess::Register<CTimeCrop>();

const std::string& CTimePad::Name() {
    static const std::string name = "Pad Data - Vertical";
    return name;
}
const SProcessDef CTimePad::_processDef = CatalogueEntry(CTimePad::Name()).definition;
const ParameterDefinition* const CTimePad::_paramsDef = CatalogueEntry(CTimePad::Name()).parameters.data();
const bool CTimePad::_dummy = ICorvelProcess::Register<CTimePad>();

// Trace crop and pad.

namespace {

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
        // With a negative step positions fall while indices rise, so the smallest position sits on
        // the last trace. The resolving code then works with swapped ends.
        negative = DefinitelyLessThan(step, 0, kEpsilon);
    }
    // With the zero position at 5, a step of -0.1 and first trace 0, position 4 is index 10.
    double Index(double position) const { return double(first) + (position - zero) / step; }
    // Index divides by the step, so callers test this first whenever a boundary was given as a
    // number.
    bool Usable() const { return step != 0 && std::isfinite(step) && std::isfinite(zero); }
};

const char* const kNoStep = "Invalid input data. The line's step size must be a number other than 0.";

}  // namespace

int CTraceCrop::SetParams(IProcessDescriptor& descriptor, bool, ProcessParameterErrorInfo* info) {
    mode_ = kCrop;
    const ParameterDefinition* rows = ParamDefPtr();
    int taken = ReadBoundary(descriptor, rows[0].name, ePosMin, traceStart_) ? 1 : 0;
    // Cleared before the early returns, so that an end left over from a former call is not
    // mistaken for one read now; CheckSourceData looks at this flag.
    endRead_ = false;
    if (ParamIsDefault(descriptor, rows[1].name)) {
        traceEnd_ = ePosMax;
        return taken + 1;
    }
    double value = 0;
    if (!descriptor.GetParameterValue(rows[1].name, value)) return taken;
    traceEnd_ = value;
    endRead_ = true;
    // Compared only when both ends are numbers. Equal positions pass, because a crop to a single
    // trace is allowed.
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
    if ((startGiven || endGiven) && !axis.Usable()) {
        ReportData(info, kNoStep);
        return BAD_SOURCE_DATA;
    }
    const double first = double(axis.first), last = double(axis.last);
    // The start counts from the outset; the end adds one only when it is the keyword or a number
    // read by the latest SetParams.
    resolved_ = 1;
    double a = axis.negative ? last : first;
    // Clamping keeps the crop within the line. With a positive step the start rounds down and the
    // end up, so the traces on either side of a boundary stay: at 0.1 m per trace from 0, 0.25 to
    // 0.61 m keeps traces 2 to 7.
    if (startGiven) a = std::floor(std::clamp(axis.Index(traceStart_.Value()), first, last));
    double b = last;
    if (traceEnd_ == ePosMax) {
        b = axis.negative ? first : last;
        ++resolved_;
    } else if (endGiven) {
        b = std::ceil(std::clamp(axis.Index(traceEnd_.Value()), first, last));
        ++resolved_;
    }
    // Puts the indices in rising order. With zero at 5, step -0.1 and traces 0 to 50, positions 1
    // to 4 resolve to 40 and 10 and become 10 to 40.
    if (axis.negative) std::swap(a, b);
    // Written as a negation so that NaN, which passes through the clamp, is refused as well.
    // Everything else already lies within the line, so FitsIndex is not needed.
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
        // Stricter than the crop: equal positions are refused. The new end is stored only after
        // the test has passed.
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
    if (validateOnly && result < 0) CCrop::operator=(saved);
    return result;
}

int CTracePad::CheckSourceData(const IGprLineData& src, ProcessParameterErrorInfo* info) {
    const TraceAxis axis(src);
    const bool startGiven = traceStart_ == ePosValue, endGiven = traceEnd_ == ePosValue;
    if ((startGiven || endGiven) && !axis.Usable()) {
        ReportData(info, kNoStep);
        return BAD_SOURCE_DATA;
    }
    const double first = double(axis.first), last = double(axis.last);
    double a = axis.negative ? last : first;
    if (startGiven) {
        const double i = axis.Index(traceStart_.Value());
        // Padding only widens. With step 0.1 from position 0, a start of -0.25 is index -2.5,
        // rounded to -3, so three traces are added in front. With a negative step the smaller
        // position lies past the last trace, and the index goes one further: 60 becomes 61.
        a = axis.negative ? std::ceil(std::max(last, i + 1)) : std::floor(std::min(first, i));
    }
    double b = axis.negative ? first : last;
    if (endGiven) {
        const double i = axis.Index(traceEnd_.Value());
        b = axis.negative ? std::floor(std::min(first, i - 1)) : std::ceil(std::max(last, i));
    }
    // For a negative step a is the high end and b the low one up to this point, for example 61 and
    // -11.
    if (axis.negative) std::swap(a, b);
    // Nothing limits how far a line may be padded, so a distant position or a tiny step can pass
    // the range of an index. The order needs no test: after the swap a is at most the first trace
    // and b at least the last.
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

const std::string& CTraceCrop::Name() {
    static const std::string name = "Crop Data - Horizontal";
    return name;
}
const SProcessDef CTraceCrop::_processDef = CatalogueEntry(CTraceCrop::Name()).definition;
const ParameterDefinition* const CTraceCrop::_paramsDef =
    CatalogueEntry(CTraceCrop::Name()).parameters.data();
const bool CTraceCrop::_dummy = ICorvelProcess::Register<CTraceCrop>();

const std::string& CTracePad::Name() {
    static const std::string name = "Pad Data - Horizontal";
    return name;
}
const SProcessDef CTracePad::_processDef = CatalogueEntry(CTracePad::Name()).definition;
const ParameterDefinition* const CTracePad::_paramsDef = CatalogueEntry(CTracePad::Name()).parameters.data();
// Comes after the definition and the parameter pointer because the statics of this file are
// initialised from top to bottom.
const bool CTracePad::_dummy = ICorvelProcess::Register<CTracePad>();

}  // namespace Orlo::Corvel4
