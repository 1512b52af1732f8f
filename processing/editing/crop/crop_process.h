#pragma once
// What the four crop and pad processes share: the run of the destination builder and the report of a
// rejected range.

#include <string>

#include "processing/editing/crop/crop.h"
#include "processing/framework/corvel_process.h"

namespace Orlo::Corvel4 {

/// What the four crop and pad processes share: their run is CCrop's.
class CCropProcess : public CCrop, public ICorvelProcess {
public:
    /// The base's result plus the boundaries resolved; -2 with a message for an empty or inverted range.
    /// A refused validation leaves the rectangle of the last accepted parameters.
    int SetRunParameters(const IGprLineData& src, const IExtent<long long>& extent,
                         IProcessDescriptor& descriptor, bool validateOnly,
                         ProcessParameterErrorInfo* info) override;

protected:
    /// How many boundaries the last resolution counted; 2 unless a process counts its own.
    virtual int BoundariesResolved() const { return 2; }
    void ApplyProcess(IGprLineData& dst, EResult& result, IStats* stats, void* auxData,
                      unsigned auxSize) override;
    /// The description of a rejected range: the process name and `what`, severity 3.
    void ReportRange(ProcessParameterErrorInfo* info, const std::string& what) const;
};

}  // namespace Orlo::Corvel4
