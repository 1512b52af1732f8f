// "Pad Data - Vertical": its catalogue entry and registration.
#include "processing/editing/time_pad.h"

#include "processing/framework/catalogue.h"

namespace Orlo::Corvel4 {

// Built on first use, so the static members below and callers in other files get a finished string
// even during static initialisation.
const std::string& CTimePad::Name() {
    static const std::string name = "Pad Data - Vertical";
    return name;
}
const SProcessDef CTimePad::_processDef = CatalogueEntry(CTimePad::Name()).definition;
const ParameterDefinition* const CTimePad::_paramsDef = CatalogueEntry(CTimePad::Name()).parameters.data();
// Statics of one file initialise in order of definition; registration therefore follows the two
// catalogue lookups.
const bool CTimePad::_dummy = ICorvelProcess::Register<CTimePad>();

}  // namespace Orlo::Corvel4
