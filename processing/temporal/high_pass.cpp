// "Highpass": its catalogue entry, registration, cutoff and filter.
#include "processing/temporal/high_pass.h"

#include "processing/framework/catalogue.h"
#include "processing/temporal/band_filter_p.h"

namespace Orlo::Corvel4 {

using namespace BandFilter;

const std::string& CHighPass::Name() {
    static const std::string name = "Highpass";
    return name;
}
const SProcessDef CHighPass::_processDef = CatalogueEntry(CHighPass::Name()).definition;
const ParameterDefinition* const CHighPass::_paramsDef = CatalogueEntry(CHighPass::Name()).parameters.data();
const bool CHighPass::_dummy = ICorvelProcess::Register<CHighPass>();

int CHighPass::SetParams(IProcessDescriptor& descriptor, bool validateOnly, ProcessParameterErrorInfo* info) {
    return ReadCutoff(descriptor, _paramsDef, Name(), validateOnly, info, cutoff_);
}

int CHighPass::highpassfilt(const float* x, float* y, int n, double cutoff) {
    return Butterworth(x, y, n, cutoff, true);
}

void CHighPass::ApplyProcess(IGprLineData& dst, EResult& result, IStats*, void*, unsigned) {
    FilterTraces(*Src(), dst, cutoff_ / 100, result, &CHighPass::highpassfilt);
}

}  // namespace Orlo::Corvel4
