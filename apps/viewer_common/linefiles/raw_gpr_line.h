#pragma once
// The line viewer's data source for the one line it shows: loads the line's .HD header (through the
// viewer's own reader) and .DT1 traces, makes sure its folder and its view-settings file can be
// written, and serves the samples to the legacy processing chain.

#include <string>

#include "apps/viewer_common/linefiles/hd_file.h"
#include "utils/gpr/dt1_file.h"
#include "utils/gpr/raw_gpr_line.h"

namespace Trevan {

class CRawGprLine : public ICdpDataSource {
public:
    CRawGprLine() = default;
    ~CRawGprLine() override = default;
    CRawGprLine(const CRawGprLine&) = delete;
    CRawGprLine& operator=(const CRawGprLine&) = delete;

    /// Loads name + ".hd" and name + ".dt1" (name: the full path without extension; the files are found
    /// whatever the case of their extensions). 0 loaded; -1 no header file, or the trace file cannot be
    /// loaded at all; -2 the header cannot be read otherwise; -3 the trace file holds fewer samples than
    /// the header promises; -4 the folder is missing, not a folder or read-only; -5 the view-settings
    /// file name + ".ini" is read-only or cannot be opened for writing. A failed load leaves no line.
    int Load(std::string name);
    /// The line's base name after a successful load; empty otherwise.
    std::string GetPathName() const { return path_; }

    /// The header reader and the trace file of the loaded line.
    const CHDFile& GetHDFile() const { return header_; }
    const CDT1File& GetDT1File() const { return traces_; }
    /// Sets the time-zero point (a 1-based sample number) of the header record and of the data-source
    /// parameters together, so the header and what the processing reads agree; no file is written.
    void SetTimeZero(double point);

    /// Null while no line is loaded.
    const SGprParam* GprParamPtr() const override;
    /// The trace file's whole buffer (axis 0 from -64); false while no line is loaded or for which >= 3.
    bool GetAvailableRange(Clvr3DDataAxis* axes, int which) const override;
    /// The samples (no trace headers), narrowed to a request: 0, 2 or 3 (the request reached beyond the
    /// data), -1 no line or no common range, -2 the samples cannot be shared or narrowed.
    int GetDataCdp(ClvrDataPtr& out, const Clvr3DDataAxis* requested, const void* requester) const override;
    /// True exactly while no line is loaded.
    bool SourceChanged(const void* requester) const override;
    unsigned int EdgeEffect(bool recursive) const override;

private:
    CHDFile header_;
    CDT1File traces_;
    std::string path_;
    SGprParam params_;
};

}  // namespace Trevan
