#pragma once
// "Mute": zeroes the samples between two times on the traces between two positions; everything else,
// the extent, the trace headers and the processing parameters stay as they are.

#include "processing/framework/corvel_process.h"
#include "processing/framework/registered_process.h"

namespace Orlo::Corvel4 {

/// Sets a rectangle of the line to zero.
class CMuteData : public CRegisteredProcess<CMuteData, "Mute"> {
public:
    /// 4 with the rectangle resolved against the source; -2 or -4 for inverted ranges, -1 for any other
    /// refusal.
    int SetRunParameters(const IGprLineData& src, const IExtent<long long>& extent,
                         IProcessDescriptor& descriptor, bool validateOnly,
                         ProcessParameterErrorInfo* info) override;

    /// The muted rectangle: traces and samples, inclusive.
    CExtent Muted() const { return CExtent(firstTrace_, lastTrace_, firstSample_, lastSample_); }

protected:
    /// 0; -2 for inverted positions, -4 for inverted times (that check comes second).
    int SetParams(IProcessDescriptor& descriptor, bool validateOnly,
                  ProcessParameterErrorInfo* info) override;
    int CheckSourceData(const IGprLineData& src, ProcessParameterErrorInfo* info) override;
    void ApplyProcess(IGprLineData& dst, EResult& result, IStats* stats, void* auxData,
                      unsigned auxSize) override;

private:
    bool default_[4] = {true, true, true, true};
    double value_[4] = {0, 0, 0, 0};  // minimum and maximum position (m), minimum and maximum time (ns)
    long long firstTrace_ = 0, lastTrace_ = -1, firstSample_ = 0, lastSample_ = -1;
};

}  // namespace Orlo::Corvel4
