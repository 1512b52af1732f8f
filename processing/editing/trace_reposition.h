#pragma once
// "Reposition Traces": moves a line along its own axis (new start, end, length or step) without touching
// its samples; the copy's processing parameters and every trace header's position follow the change.

#include <array>

#include "processing/framework/corvel_process.h"
#include "processing/framework/position_value.h"
#include "processing/framework/registered_process.h"

namespace Orlo::Corvel4 {

class CTraceReposition : public CRegisteredProcess<CTraceReposition, "Reposition Traces"> {
public:
    enum EPosition { START = 0, END = 1, LENGTH = 2, STEP = 3 };

    /// The base's result plus the number of position rules applied.
    int SetRunParameters(const IGprLineData& src, const IExtent<long long>& extent,
                         IProcessDescriptor& descriptor, bool validateOnly,
                         ProcessParameterErrorInfo* info) override;

    const std::array<CPositionValue, 4>& Positions() const { return positions_; }
    double PreviousStep() const { return previousStep_; }

    /// Rewrites the position of every trace header in the line's extent from its processing parameters:
    /// the first trace at the start, each next one a step further. The headers hold feet when the line's
    /// header says so, or, without a unit there, when their first spacing matches `previousStep_m` in
    /// feet rather than in metres.
    static void RepositionTraceHdr(IGprLineData& line, double previousStep_m);

protected:
    /// Reads the position value of the selected group only; the recipe is left as it stands.
    int SetParams(IProcessDescriptor& descriptor, bool validateOnly,
                  ProcessParameterErrorInfo* info) override;
    /// A new length needs at least two traces.
    int CheckSourceData(const IGprLineData& src, ProcessParameterErrorInfo* info) override;
    void ApplyProcess(IGprLineData& dst, EResult& result, IStats* stats, void* auxData,
                      unsigned auxSize) override;

private:
    std::array<CPositionValue, 4> positions_;
    double previousStep_ = 0;
};

}  // namespace Orlo::Corvel4
