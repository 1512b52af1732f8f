// The width and mean of the trimmed-mean filters.
#include "processing/temporal/median_filter.h"

#include <algorithm>

namespace Orlo::Corvel4 {

int CMedianFilter::SetParams(IProcessDescriptor& descriptor, bool, ProcessParameterErrorInfo* info) {
    const ParameterDefinition* rows = ParamDefPtr();
    long width = width_, mean = mean_;
    long value = 0;
    if (ReadParam(descriptor, rows[0].name, value)) width = value % 2 == 0 ? value + 1 : value;
    if (ReadParam(descriptor, rows[1].name, value)) mean = value % 2 == 0 ? value + 1 : value;
    // A window of no points has no middle; refuse it rather than run it.
    const bool badWidth = width < 1;
    if (badWidth || mean < 1) {
        if (info) {
            info->Parameter(rows[badWidth ? 0 : 1].name);
            info->Description(ProcessDef().name + ": the " + (badWidth ? "filter width" : "mean") +
                              " must be at least 1 point");
            info->Severity(SEVERITY_ERROR);
        }
        return -1;
    }
    width_ = width;
    mean_ = mean;
    return 0;
}

void CMedianFilter::Limits(long long samples, long& width, long& mean) const {
    width = width_;
    if (width >= samples) {
        // The largest odd width below the sample count: an even width has no centre.
        width = static_cast<long>(samples - 1);
        if (width % 2 == 0) --width;
    }
    width = std::max(width, 1L);
    mean = std::min(mean_, width);
}

}  // namespace Orlo::Corvel4
