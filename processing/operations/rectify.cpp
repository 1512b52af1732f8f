// "Rectify": its catalogue entry, registration and the absolute values.
#include "processing/operations/rectify.h"

#include <cmath>

#include "processing/framework/catalogue.h"
#include "processing/primitives/each_trace_p.h"

namespace Orlo::Corvel4 {

const std::string& CRectify::Name() {
    static const std::string name = "Rectify";
    return name;
}
const SProcessDef CRectify::_processDef = CatalogueEntry(CRectify::Name()).definition;
const ParameterDefinition* const CRectify::_paramsDef = CatalogueEntry(CRectify::Name()).parameters.data();
const bool CRectify::_dummy = ICorvelProcess::Register<CRectify>();

void CRectify::ApplyProcess(IGprLineData& dst, EResult&, IStats*, void*, unsigned) {
    ForEachTrace(dst, *Src(), [](long long, float* o, const float* s, long long n) {
        for (long long j = 0; j < n; ++j) o[j] = std::fabs(s[j]);
    });
}

}  // namespace Orlo::Corvel4
