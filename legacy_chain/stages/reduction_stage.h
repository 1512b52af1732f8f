#pragma once
// The min/max reduction stage type: declared in the catalogue with its reduction factor, but it has no
// routine of its own (the toolbox's static reductions do that work), so the toolbox never creates it.

#include "legacy_chain/cdp_process.h"

/// "MMREDU": keeps the local extremes of each group of samples; declaration only, never processes.
class CCdpPrcMinMaxReduction : public CCdpProcess {
public:
    CCdpPrcMinMaxReduction();
    uint32_t GetTypeUID() const override;
    int SetParams(const char* text) override;
    int GetParamCount() const override { return 1; }
    int PrintParams(char* buffer, int size) const override;
    int PrintDeclaration(std::string& currentValue, char* buffer, int size, int index) const override;
    /// Always -1: the stage has no processing routine.
    int Process(ClvrDataPtr& out, ClvrDataPtr& in, ClvrDataPtr* extra) const override;
    /// The reduction factor: new sample count = old / factor.
    double Reduction() const { return reduction_; }

private:
    double reduction_;
};
