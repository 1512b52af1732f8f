#pragma once
// Line editing that changes a line's extent instead of its values: cropping and padding in time (the
// sample range) and along the line (the trace range). The destination keeps the source's index
// numbering, so a pad before the first trace or above the first sample gives negative indices; its
// first-trace position, stored positions and trace-header positions follow the new first trace.

#include <cstdint>

#include "processing/framework/corvel_process.h"
#include "processing/framework/position_value.h"
#include "utils/gpr/i_gpr_line_data.h"

namespace Orlo::Corvel4 {

/// The boundaries a crop or pad was given and the index rectangle they resolve to, and the building of
/// the destination line for that rectangle.
class CCrop {
public:
    /// Bit 0: the rectangle contains the source (pad). Bit 1: traces are being removed (crop).
    static constexpr std::uint32_t kPad = 1;
    static constexpr std::uint32_t kCrop = 2;

    CCrop() = default;
    CCrop(const CCrop&) = default;
    CCrop& operator=(const CCrop&) = default;
    virtual ~CCrop() = default;

    /// Builds `dst` for the stored rectangle from `src`: kept samples and trace headers copied at their
    /// own indices, added cells 0, the first-trace position moved and the header positions rewritten
    /// along the step. Every cell of the destination is written. Returns 2.
    virtual EResult Run(IGprLineData& dst, const IGprLineData& src, IStats* stats, void* auxData,
                        unsigned auxSize);

    const CPositionValue& TraceStart() const { return traceStart_; }
    const CPositionValue& TraceEnd() const { return traceEnd_; }
    const CPositionValue& TimeStart() const { return timeStart_; }
    const CPositionValue& TimeEnd() const { return timeEnd_; }
    std::int32_t FirstSample() const { return firstSample_; }
    std::int32_t LastSample() const { return lastSample_; }
    std::int32_t FirstTrace() const { return firstTrace_; }
    std::int32_t LastTrace() const { return lastTrace_; }
    std::uint32_t Mode() const { return mode_; }

protected:
    CPositionValue traceStart_;  ///< metres along the line
    CPositionValue traceEnd_;
    CPositionValue timeStart_;  ///< ns from time zero
    CPositionValue timeEnd_;
    std::int32_t firstSample_ = 0;
    std::int32_t lastSample_ = 0;
    std::int32_t firstTrace_ = 0;
    std::int32_t lastTrace_ = 0;
    std::uint32_t mode_ = 0;

private:
    static void CropTraceHeaders(IGprLineData& dst, const IGprLineData& src,
                                 const IExtent<long long>& extent);
    static void PadTraceHeaders(IGprLineData& dst, const IGprLineData& src, const IExtent<long long>& extent);
    /// Every cell of `dst` over `extent`: the source's value where the source has that cell, else 0.
    static void CopyOrZero(SampleArray& dst, const IExtent<long long>& extent, const SampleArray& src,
                           const IExtent<long long>& srcExtent);
};

/// What the four crop and pad processes share: their run is CCrop's.
class CCropProcess : public CCrop, public ICorvelProcess {
public:
    /// The base's result plus the boundaries resolved; -2 with a message for an empty or inverted range.
    /// A refused validation leaves the rectangle of the last accepted parameters.
    int SetRunParameters(const IGprLineData& src, const IExtent<long long>& extent,
                         IProcessDescriptor& descriptor, bool validateOnly,
                         ProcessParameterErrorInfo* info) override;

protected:
    /// How many boundaries the last resolution counted; 2 unless a process counts its own.
    virtual int BoundariesResolved() const { return 2; }
    void ApplyProcess(IGprLineData& dst, EResult& result, IStats* stats, void* auxData,
                      unsigned auxSize) override;
    /// The description of a rejected range: the process name and `what`, severity 3.
    void ReportRange(ProcessParameterErrorInfo* info, const std::string& what) const;
};

/// Reads two time boundaries ("Minimum Time", "Maximum Time") and resolves them to a sample range.
class CTimeCropBase : public CCropProcess {
public:
protected:
    int SetParams(IProcessDescriptor& descriptor, bool validateOnly,
                  ProcessParameterErrorInfo* info) override;
    /// Resolves the boundaries against the source; 0, or a negative result with `info` filled.
    int CheckSourceData(const IGprLineData& src, ProcessParameterErrorInfo* info) override;
    /// True for the pad, which widens the range, false for the crop, which narrows it.
    virtual bool Pads() const = 0;
};

/// "Crop Data - Vertical": keeps the samples between two times.
class CTimeCrop : public CTimeCropBase {
public:
    static const std::string& Name();
    static const SProcessDef _processDef;
    static const ParameterDefinition* const _paramsDef;
    static const bool _dummy;
    const SProcessDef& ProcessDef() const override { return _processDef; }

protected:
    const ParameterDefinition* ParamDefPtr() const override { return _paramsDef; }
    bool Pads() const override { return false; }
};

/// "Pad Data - Vertical": extends every trace to two times with zero samples.
class CTimePad : public CTimeCropBase {
public:
    static const std::string& Name();
    static const SProcessDef _processDef;
    static const ParameterDefinition* const _paramsDef;
    static const bool _dummy;
    const SProcessDef& ProcessDef() const override { return _processDef; }

protected:
    const ParameterDefinition* ParamDefPtr() const override { return _paramsDef; }
    bool Pads() const override { return true; }
};

/// "Crop Data - Horizontal": keeps the traces between two positions along the line.
class CTraceCrop : public CCropProcess {
public:
    static const std::string& Name();
    static const SProcessDef _processDef;
    static const ParameterDefinition* const _paramsDef;
    static const bool _dummy;
    const SProcessDef& ProcessDef() const override { return _processDef; }

protected:
    const ParameterDefinition* ParamDefPtr() const override { return _paramsDef; }
    int SetParams(IProcessDescriptor& descriptor, bool validateOnly,
                  ProcessParameterErrorInfo* info) override;
    int CheckSourceData(const IGprLineData& src, ProcessParameterErrorInfo* info) override;

    int BoundariesResolved() const override { return resolved_; }

private:
    bool endRead_ = false;  ///< "Maximum Position" read as a number in the last SetParams
    int resolved_ = 0;      ///< boundaries counted by the last resolution
};

/// "Pad Data - Horizontal": extends the line to two positions with traces of zero samples.
class CTracePad : public CCropProcess {
public:
    static const std::string& Name();
    static const SProcessDef _processDef;
    static const ParameterDefinition* const _paramsDef;
    static const bool _dummy;
    const SProcessDef& ProcessDef() const override { return _processDef; }

protected:
    const ParameterDefinition* ParamDefPtr() const override { return _paramsDef; }
    int SetParams(IProcessDescriptor& descriptor, bool validateOnly,
                  ProcessParameterErrorInfo* info) override;
    int CheckSourceData(const IGprLineData& src, ProcessParameterErrorInfo* info) override;
};

}  // namespace Orlo::Corvel4
