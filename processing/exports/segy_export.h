#pragma once
// "Export SEG-Y": a line as a SEG-Y revision 1 file: 40 ASCII cards made from the line's `.HD`, the
// 400-byte binary header, then per trace a 240-byte trace header and its samples as 16-bit counts. Every
// binary value is little-endian and sample intervals are in picoseconds, as the files this suite has
// always written.

#include <cstdint>
#include <string>

#include "processing/exports/line_export.h"
#include "processing/framework/registered_process.h"

namespace Orlo::Corvel4 {

class CSEGY_Export : public CRegisteredProcess<CSEGY_Export, "Export SEG-Y", CLineExport> {
public:
    CSEGY_Export();

    /// Degrees packed as sign, degrees, minutes and hundredths of seconds: +-DDDMMSSss (45.5 gives
    /// 45300000).
    static std::int32_t LL2DMS(double degrees);

protected:
    int CheckSourceData(const IGprLineData& src, ProcessParameterErrorInfo* info) override {
        return CheckHeaderAndName(src, info);
    }
    /// Writes the file; -1 once it is complete and in place, 0 when nothing could be written.
    void ApplyProcess(IGprLineData& dst, EResult& result, IStats* stats, void* auxData,
                      unsigned auxSize) override;

private:
    /// The 40 cards and the binary header; false when a write failed.
    bool WriteHeader(CExportWriter& out) const;
    /// Every trace record; false when a write failed.
    bool WriteTraces(CExportWriter& out) const;
};

}  // namespace Orlo::Corvel4
