#pragma once
// The line viewer's data source for the one line it shows: loads the line's .HD header (through the
// viewer's own reader) and .DT1 traces, makes sure its folder and its view-settings file can be
// written, and serves the samples to the legacy processing chain.
//
// Only the trace headers stay in memory. The samples are read once at the load into a buffer of their
// own, which the first pull takes whole, so the display processing works on them in place; a later pull
// reads them again from the trace file as it was opened (a save that replaces the file leaves the open
// one as it was). A line thus holds one copy of its samples, the processed one, and not the raw one too.

#include <mutex>
#include <string>

#include "apps/viewer_common/linefiles/hd_file.h"
#include "utils/gpr/dt1_file.h"
#include "utils/gpr/line_pair.h"
#include "utils/gpr/raw_gpr_line.h"

namespace Trevan {

class CRawGprLine : public ICdpDataSource {
public:
    CRawGprLine();
    ~CRawGprLine() override;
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

    /// The header reader and the trace file of the loaded line; the trace file holds the trace headers
    /// (with the fiducials and skipped traces read from them), not the samples: `RawSample` reads one.
    const CHDFile& GetHDFile() const { return header_; }
    const CDT1File& GetDT1File() const { return traces_; }
    /// The raw sample at (trace, sample) as the trace file holds it; false outside the line or when the
    /// file cannot be read.
    bool RawSample(int16_t& out, int32_t trace, int32_t sample) const;
    /// Sets the time-zero point (a 1-based sample number) of the header record and of the data-source
    /// parameters together, so the header and what the processing reads agree; no file is written.
    void SetTimeZero(double point);

    /// Null while no line is loaded.
    const SGprParam* GprParamPtr() const override;
    /// The trace file's whole range (axis 0 from -64, the trace header words); false while no line is
    /// loaded or for which >= 3.
    bool GetAvailableRange(Clvr3DDataAxis* axes, int which) const override;
    /// The samples (no trace headers) in a buffer of their own, narrowed to a request: 0, 2 or 3 (the
    /// request reached beyond the data), -1 no line or no common range, -2 no memory for them, the trace
    /// file cannot be read, or the samples cannot be narrowed.
    int GetDataCdp(ClvrDataPtr& out, const Clvr3DDataAxis* requested, const void* requester) const override;
    /// True exactly while no line is loaded.
    bool SourceChanged(const void* requester) const override;
    unsigned int EdgeEffect(bool recursive) const override;

private:
    void Unload();
    /// Reads the samples and traces of the range (samples on axis 0, traces on axis 1) into a new buffer
    /// of exactly that range; false when there is no memory or the file cannot be read.
    bool ReadSamples(ClvrDataPtr& out, const Clvr3DDataAxis* range) const;

    CHDFile header_;
    CDT1File traces_;
    std::string path_;
    SGprParam params_;
    Orlo::CByteSource file_ = Orlo::CByteSource::FromMemory({});
    int32_t traceCount_ = 0, sampleCount_ = 0;
    /// The samples read at the load until the first pull takes them.
    mutable ClvrDataPtr loaded_;
    mutable std::mutex loadedLock_;
};

}  // namespace Trevan
