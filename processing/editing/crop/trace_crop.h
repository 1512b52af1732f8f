#pragma once
// "Crop Data - Horizontal": keeps the traces between two positions along the line.

#include <string>

#include "processing/editing/crop/crop_process.h"
#include "processing/framework/registered_process.h"

namespace Orlo::Corvel4 {

/// "Crop Data - Horizontal": keeps the traces between two positions along the line.
class CTraceCrop : public CRegisteredProcess<CTraceCrop, "Crop Data - Horizontal", CCropProcess> {
protected:
    int SetParams(IProcessDescriptor& descriptor, bool validateOnly,
                  ProcessParameterErrorInfo* info) override;
    int CheckSourceData(const IGprLineData& src, ProcessParameterErrorInfo* info) override;

    int BoundariesResolved() const override { return resolved_; }

private:
    bool endRead_ = false;  ///< "Maximum Position" read as a number in the last SetParams
    int resolved_ = 0;      ///< boundaries counted by the last resolution
};

}  // namespace Orlo::Corvel4
