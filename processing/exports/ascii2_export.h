#pragma once
// "Export ASCII 2": the samples of a line as a fixed-width text matrix, positions across the top, times
// down the left side, one column of 16-bit A/D counts per trace. Values are always parted by white space:
// one too wide for its columns gets a blank before it.

#include <string>

#include "processing/exports/line_export.h"
#include "processing/framework/registered_process.h"

namespace Orlo::Corvel4 {

class CAscii2Export : public CRegisteredProcess<CAscii2Export, "Export ASCII 2", CLineExport> {
public:
    CAscii2Export();

protected:
    int CheckSourceData(const IGprLineData& src, ProcessParameterErrorInfo* info) override {
        return CheckHeaderAndName(src, info);
    }
    /// Writes the file; -1 once it is complete and in place, 0 when nothing could be written.
    void ApplyProcess(IGprLineData& dst, EResult& result, IStats* stats, void* auxData,
                      unsigned auxSize) override;
};

}  // namespace Orlo::Corvel4
