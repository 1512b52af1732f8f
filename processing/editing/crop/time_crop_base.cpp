// The crop and pad in time: their boundaries and the sample range they resolve to.
#include "processing/editing/crop/time_crop_base.h"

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

// Turns two time boundaries into a sample range in two stages. SetParams reads the boundaries from
// the descriptor and rejects a start later than the end, without needing a line. CheckSourceData
// then converts given times to sample indices with the line's sample interval and time zero, and
// fills the range fields that describe the result. Pads() selects the rule: the crop holds the
// range inside the line, the pad only lets it grow. CheckSourceData uses the boundaries SetParams
// left behind, so it has to run after it.
int CTimeCropBase::SetParams(IProcessDescriptor& descriptor, bool validateOnly,
                             ProcessParameterErrorInfo* info) {
    const CCrop saved = *this;
    mode_ = Pads() ? kPad : kCrop;
    const ParameterDefinition* rows = ParamDefPtr();
    int taken = 0;
    taken += ReadBoundary(descriptor, rows[0].name, ePosMin, timeStart_) ? 1 : 0;
    taken += ReadBoundary(descriptor, rows[1].name, ePosMax, timeEnd_) ? 1 : 0;
    int result = taken;
    if (timeStart_ > timeEnd_) {
        ReportRange(info, kTimeRange);
        result = -2;
    }
    // Only a validating call rolls back; a failed real call keeps the boundaries it read.
    if (validateOnly && result < 0) CCrop::operator=(saved);
    return result;
}

int CTimeCropBase::CheckSourceData(const IGprLineData& src, ProcessParameterErrorInfo* info) {
    const SGprProcessingParam p = src.GprProcessingParam();
    const long long first = src.SampleIdxBegin(), last = src.SampleIdxLast();
    const bool startGiven = timeStart_ == ePosValue, endGiven = timeEnd_ == ePosValue;
    // The interval matters only when a time was given as a number, since keyword boundaries come
    // straight from the line's indices.
    if ((startGiven || endGiven) &&
        (!(p.SampleDeltaT_ns > 0) || !std::isfinite(p.SampleDeltaT_ns) || !std::isfinite(p.TimeZeroIdx))) {
        ReportData(info, "Invalid input data. The sample interval must be greater than 0.");
        return BAD_SOURCE_DATA;
    }
    // With an interval of 0.5 ns and time zero at index 10, a time of 20 ns gives 20 / 0.5 + 10 =
    // 50.
    auto index = [&](const CPositionValue& time) { return time.Value() / p.SampleDeltaT_ns + p.TimeZeroIdx; };
    double i = double(first), j = double(last);
    // A boundary never read stands for the line's own first or last sample, as its keyword does.
    if (Pads()) {
        // The min and max keep a time inside the line from cutting samples off. On samples 0 to
        // 511, indices -10 and 610 give -10 to 610, while 5 and 300 leave 0 to 511.
        if (startGiven) i = std::trunc(std::min(double(first), index(timeStart_)));
        if (endGiven) j = std::trunc(std::max(double(last), index(timeEnd_)));
    } else {
        if (startGiven) i = std::trunc(std::clamp(index(timeStart_), double(first), double(last - 1)));
        if (endGiven) {
            const double e = index(timeEnd_);
            // The end is exclusive, hence the -1: an end index of 50 keeps samples up to 49. The
            // lower bound i turns an end before the start into an empty-looking i == j, which the
            // check below rejects. NaN is passed on to fail there as well.
            j = std::isnan(e) ? e : std::clamp(std::trunc(e) - 1, i, double(last));
        }
    }
    // Written as !(i < j) so that NaN fails too. It must precede the casts, because converting a
    // double outside the integer's range is undefined.
    if (!FitsIndex(i) || !FitsIndex(j) || !(i < j)) {
        ReportRange(info, kTimeRange);
        return -2;
    }
    // The fields are written only after every check has passed, so a rejected line leaves the
    // previous range in place.
    firstSample_ = static_cast<std::int32_t>(i);
    lastSample_ = static_cast<std::int32_t>(j);
    firstTrace_ = static_cast<std::int32_t>(src.TraceIdxBegin());
    lastTrace_ = static_cast<std::int32_t>(src.TraceIdxLast());
    mode_ = Pads() ? kPad : kCrop;
    return 0;
}

}  // namespace Orlo::Corvel4
