// The crop and pad processes' shared run and their report of a rejected range.
#include "processing/editing/crop/crop_process.h"

namespace Orlo::Corvel4 {

// Connects the rectangle resolved from the parameters to the line builder: setting parameters
// fills the inherited CCrop state, and the later run builds the destination from it.
int CCropProcess::SetRunParameters(const IGprLineData& src, const IExtent<long long>& extent,
                                   IProcessDescriptor& descriptor, bool validateOnly,
                                   ProcessParameterErrorInfo* info) {
    // Slices out the boundaries, rectangle and mode only; fields of derived classes are not
    // restored.
    const CCrop saved = *this;
    const int result = ICorvelProcess::SetRunParameters(src, extent, descriptor, validateOnly, info);
    if (result < 0) {
        if (validateOnly) CCrop::operator=(saved);
        return result;
    }
    // Read after the base call, since a process may count during resolution; base 3 plus the
    // default 2 gives 5.
    return result + BoundariesResolved();
}

void CCropProcess::ApplyProcess(IGprLineData& dst, EResult& result, IStats* stats, void* auxData,
                                unsigned auxSize) {
    // The qualified call bypasses virtual dispatch, and the source must already be set.
    result = CCrop::Run(dst, *Src(), stats, auxData, auxSize);
}

void CCropProcess::ReportRange(ProcessParameterErrorInfo* info, const std::string& what) const {
    if (!info) return;
    info->Description(ProcessDef().name + ": " + what);
    info->Severity(SEVERITY_ERROR);
}

}  // namespace Orlo::Corvel4
