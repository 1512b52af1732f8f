#pragma once
// The raw line data source: one GPR line as stored on disk (.HD header and .DT1 traces, loaded
// together), at the head of the legacy processing chain, which reads views of its 16-bit samples.

#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>

#include "utils/gpr/clvr_data.h"
#include "utils/gpr/dt1_file.h"
#include "utils/gpr/gprparam.h"
#include "utils/gpr/line_pair.h"

namespace Orlo {
class CCondition;

/// The GPS position stored with one trace, with the line header's kind and zone.
struct GPSPos {
    double x = 0;
    double y = 0;
    double z = 0;
    int32_t kind = 0;  ///< EGpsType: 2 UTM, 3 latitude/longitude
    std::string zone;
};
}  // namespace Orlo

/// What the legacy processing chain reads from: views of trace data plus a few line parameters.
class ICdpDataSource {
public:
    /// The line parameters a source offers.
    struct SGprParam {
        double step = 0;            ///< trace spacing, m
        double timeZero = 0;        ///< 1-based sample of time zero
        double sampleInterval = 0;  ///< ns per sample
        double frequency = 0;       ///< MHz
        double separation = 0;      ///< antenna separation (0 from the raw line)
        int32_t traces = 0;
    };

    ICdpDataSource() = default;
    ICdpDataSource(const ICdpDataSource&) = default;
    ICdpDataSource& operator=(const ICdpDataSource&) = default;

    /// Null while the source has no data.
    virtual const SGprParam* GprParamPtr() const = 0;
    /// which < 0: all three axes; 0..2: that axis into the same place of `axes`.
    virtual bool GetAvailableRange(Clvr3DDataAxis* axes, int which) const = 0;
    /// A view of the requested range (null: everything) in `out`; 0, or a negative code, or 2/3 when the
    /// request reaches beyond the data and only its covered part is delivered.
    virtual int GetDataCdp(ClvrDataPtr& out, const Clvr3DDataAxis* requested, const void* context) const = 0;
    virtual bool SourceChanged(const void* context) const = 0;
    /// Edge effect this source adds (plus that of its sources with the flag set).
    virtual unsigned int EdgeEffect(bool withSources) const = 0;
    virtual ~ICdpDataSource() = default;
};

/// A GPR line loaded from its .HD and .DT1 files.
class CRawGprLine : public ICdpDataSource {
public:
    CRawGprLine() = default;
    /// Copies share the trace buffer.
    CRawGprLine(const CRawGprLine&) = default;
    CRawGprLine& operator=(const CRawGprLine&) = default;
    ~CRawGprLine() override = default;

    /// Loads path's .hd and .dt1 (found whatever the case of their names). 0; -1 the trace file could not
    /// be opened (also after a header that could not be opened); -2 the header could not be read; -3 the
    /// trace file is shorter than the header promises; -4 the folder is missing. The condition (may be
    /// null) receives the code and a message; after a load of a trace file longer than the header says,
    /// code 0 and the load warning.
    int LoadData(const std::string& path, Orlo::CCondition* condition);

    const SGprParam* GprParamPtr() const override;
    bool GetAvailableRange(Clvr3DDataAxis* axes, int which) const override;
    int GetDataCdp(ClvrDataPtr& out, const Clvr3DDataAxis* requested, const void* context) const override;
    bool SourceChanged(const void* context) const override;
    unsigned int EdgeEffect(bool withSources) const override;

    /// False when the trace has no header or the line header holds no record.
    bool GetGPSInformation(Orlo::GPSPos& pos, int32_t trace);
    /// The trace taken to the nearest integer.
    bool GetGPSInformation(Orlo::GPSPos& pos, double trace);
    template <class I>
    requires std::is_integral_v<I>
    bool GetGPSInformation(Orlo::GPSPos& pos, I trace) {
        return std::in_range<int32_t>(trace) && GetGPSInformation(pos, int32_t(trace));
    }

    Orlo::GprParam& GetHDFile() { return pair_.Header(); }
    const Orlo::GprParam& GetHDFile() const { return pair_.Header(); }
    CDT1File& GetDT1File() { return pair_.Traces(); }
    const CDT1File& GetDT1File() const { return pair_.Traces(); }
    /// The warning of the last load (a trace file longer than its header says), else empty.
    const std::string& LoadWarning() const { return pair_.LoadWarning(); }
    const std::string& GetFilename() const { return fileName_; }

private:
    bool FillGPS(Orlo::GPSPos& pos, const SDT1TraceHeader* header) const;

    std::string fileName_;
    Orlo::CLinePair pair_;
    SGprParam params_;
};
