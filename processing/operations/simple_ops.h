#pragma once
// Processes that change each sample on its own: Rectify, Flip Polarity over a range of positions, and
// DC Removal (a constant or each trace's own mean, limited to the 16-bit range).

#include "processing/editing/crop.h"

namespace Orlo::Corvel4 {

/// "Rectify": every sample by its absolute value.
class CRectify : public ICorvelProcess {
public:
    static const std::string& Name();
    static const SProcessDef _processDef;
    static const ParameterDefinition* const _paramsDef;
    static const bool _dummy;
    const SProcessDef& ProcessDef() const override { return _processDef; }

protected:
    const ParameterDefinition* ParamDefPtr() const override { return _paramsDef; }
    int SetParams(IProcessDescriptor&, bool, ProcessParameterErrorInfo*) override { return 0; }
    void ApplyProcess(IGprLineData& dst, EResult& result, IStats* stats, void* auxData,
                      unsigned auxSize) override;
};

/// "Flip Polarity": negates the traces between two positions, resolved as the horizontal crop resolves
/// them; the other traces are copied.
class CFlipPolarity : public CTraceCrop {
public:
    static const std::string& Name();
    static const SProcessDef _processDef;
    static const ParameterDefinition* const _paramsDef;
    static const bool _dummy;
    const SProcessDef& ProcessDef() const override { return _processDef; }

protected:
    const ParameterDefinition* ParamDefPtr() const override { return _paramsDef; }
    void ApplyProcess(IGprLineData& dst, EResult& result, IStats* stats, void* auxData,
                      unsigned auxSize) override;
};

/// "DC Removal": subtracts the offset, or each trace's mean when the offset is 0 ("Auto"), and limits
/// the result to +-32767.
class CDCOffset : public ICorvelProcess {
public:
    static const std::string& Name();
    static const SProcessDef _processDef;
    static const ParameterDefinition* const _paramsDef;
    static const bool _dummy;
    const SProcessDef& ProcessDef() const override { return _processDef; }
    double Offset() const { return offset_; }

protected:
    const ParameterDefinition* ParamDefPtr() const override { return _paramsDef; }
    /// 2 when the offset was read ("Auto" reads as 0), 1 when it did not read; never negative.
    int SetParams(IProcessDescriptor& descriptor, bool validateOnly,
                  ProcessParameterErrorInfo* info) override;
    void ApplyProcess(IGprLineData& dst, EResult& result, IStats* stats, void* auxData,
                      unsigned auxSize) override;

private:
    double offset_ = 0.0;  ///< mV; 0 means each trace's own mean
};

}  // namespace Orlo::Corvel4
