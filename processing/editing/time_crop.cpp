// "Crop Data - Vertical": its catalogue entry and registration.
#include "processing/editing/time_crop.h"

#include "processing/framework/catalogue.h"

namespace Orlo::Corvel4 {

// The function-local static is built on the first call, so the initialisers below can use the name
// whatever the order of static initialisation.
const std::string& CTimeCrop::Name() {
    static const std::string name = "Crop Data - Vertical";
    return name;
}
const SProcessDef CTimeCrop::_processDef = CatalogueEntry(CTimeCrop::Name()).definition;
const ParameterDefinition* const CTimeCrop::_paramsDef = CatalogueEntry(CTimeCrop::Name()).parameters.data();
// Defined last, so the two members above are set before Register runs.
const bool CTimeCrop::_dummy = ICorvelProcess::Register<CTimeCrop>();

}  // namespace Orlo::Corvel4
