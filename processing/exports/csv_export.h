#pragma once
// "Export CSV": the samples of a line as a spreadsheet table, one column per trace headed by its number
// and position, one row per sample with its point number and time, amplitudes as 16-bit A/D counts.
// The trace-header export names its table after the line with ".csv" as well: neither replaces the
// other's file; the second one run writes "<line>_samples.csv" or "<line>_trace_headers.csv" beside it.

#include <string>

#include "processing/exports/line_export.h"
#include "processing/framework/registered_process.h"

namespace Orlo::Corvel4 {

class CCsvExport : public CRegisteredProcess<CCsvExport, "Export CSV", CLineExport> {
public:
    CCsvExport();

    /// How every file of this export begins: the first two items of its first row.
    static constexpr const char* SIGNATURE = "\"\",\"TRACE\"";
    /// Put before the extension when the line's name holds a trace-header table ("LINE07_samples.csv").
    static constexpr const char* SHARED_SUFFIX = "_samples";

protected:
    int CheckSourceData(const IGprLineData& src, ProcessParameterErrorInfo* info) override {
        return CheckHeaderAndName(src, info);
    }
    /// Writes the file; -1 once it is complete and in place, 0 when nothing could be written.
    void ApplyProcess(IGprLineData& dst, EResult& result, IStats* stats, void* auxData,
                      unsigned auxSize) override;
};

}  // namespace Orlo::Corvel4
