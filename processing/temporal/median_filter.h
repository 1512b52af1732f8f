#pragma once
// The alpha-trimmed mean ("median") filters: each value becomes the mean of the middle values of the
// sorted window centred on it. "Spatial Median" runs the window across traces (traces beyond the line
// count as zero); "Time Median" runs it down each trace (the end samples repeat).

#include <string>

#include "processing/framework/corvel_process.h"

namespace Orlo::Corvel4 {

/// Width and mean of the window, both odd, and the limits they get from the line.
class CMedianFilter : public ICorvelProcess {
public:
    /// The window length in points (odd).
    long FilterWidth() const { return width_; }
    /// How many middle points of the sorted window are averaged (odd).
    long Mean() const { return mean_; }

    /// Width and mean used on traces of `samples` samples: a width of the sample count or more is cut
    /// to the largest odd number below it (at least 1), and the mean to at most that width.
    void Limits(long long samples, long& width, long& mean) const;

protected:
    /// Reads width and mean; an even value is raised to the next odd one, a value that cannot be read
    /// leaves the field as it was. A value below 1 is refused (-1, severity 3).
    int SetParams(IProcessDescriptor& descriptor, bool validateOnly,
                  ProcessParameterErrorInfo* info) override;

    long width_ = 3;
    long mean_ = 1;
};

}  // namespace Orlo::Corvel4
