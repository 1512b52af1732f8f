#pragma once
// "Pad Data - Horizontal": extends the line to two positions with traces of zero samples.

#include <string>

#include "processing/editing/crop/crop_process.h"
#include "processing/framework/registered_process.h"

namespace Orlo::Corvel4 {

/// "Pad Data - Horizontal": extends the line to two positions with traces of zero samples.
class CTracePad : public CRegisteredProcess<CTracePad, "Pad Data - Horizontal", CCropProcess> {
protected:
    int SetParams(IProcessDescriptor& descriptor, bool validateOnly,
                  ProcessParameterErrorInfo* info) override;
    int CheckSourceData(const IGprLineData& src, ProcessParameterErrorInfo* info) override;
};

}  // namespace Orlo::Corvel4
