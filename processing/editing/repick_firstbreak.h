#pragma once
// "Repick First Break": picks the first break of every trace where the signal crosses a threshold,
// then either shifts each trace so the picks line up or moves the line's time zero to the median pick.

#include <string>
#include <vector>

#include "processing/framework/corvel_process.h"
#include "processing/framework/registered_process.h"
#include "utils/gpr/i_gpr_line_data.h"

namespace Orlo::Corvel4 {

/// Picks the first break of every trace and aligns the traces on it, or moves time zero to the median.
class CRepickFirstbreak : public CRegisteredProcess<CRepickFirstbreak, "Repick First Break"> {
public:
    enum EMethod { ABSOLUTE = 0, RELATIVE = 1 };
    enum ETransition { POSITIVE = 1, NEGATIVE = 2, BOTH = 3 };

    /// The fractional index where the straight line from a (at index i) to b (at i + 1) reaches t.
    static double FirstBreakIdx(double i, double a, double b, double t);
    /// Adds `offset` to `value` and clamps it into [low, high]: -1 when clamped to low, 1 to high, else 0.
    static int Offset(double& value, double offset, double low, double high);
    /// One pick per trace of the extent, NaN where the absolute method finds no crossing. A crossing on a
    /// trace's first sample has no earlier sample to interpolate with and is picked at that sample.
    static std::vector<double> FindFirstBreak(const SampleArray& samples, const IExtent<long long>& extent,
                                              const std::vector<long long>& peaks, double threshold,
                                              int transition, int method, long long searchBack);

    int Method() const { return method_; }
    double Threshold() const { return threshold_; }
    bool ShiftTraces() const { return shift_; }
    int Transition() const { return transition_; }

protected:
    /// The number of parameters taken (never negative).
    int SetParams(IProcessDescriptor& descriptor, bool validateOnly,
                  ProcessParameterErrorInfo* info) override;
    /// The search-back length needs a frequency and a sample interval above 0.
    int CheckSourceData(const IGprLineData& src, ProcessParameterErrorInfo* info) override;
    void ApplyProcess(IGprLineData& dst, EResult& result, IStats* stats, void* auxData,
                      unsigned auxSize) override;

private:
    /// One peak sample index per trace of the extent (relative method).
    std::vector<long long> FindPeaks(const SampleArray& samples, const IExtent<long long>& extent) const;

    int method_ = ABSOLUTE;
    double threshold_ = 0.05;
    bool shift_ = true;
    int transition_ = BOTH;
};

}  // namespace Orlo::Corvel4
