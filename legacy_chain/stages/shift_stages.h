#pragma once
// The stages that move samples: Stolt migration, antenna de-separation and the combined topographic
// shift.

#include "legacy_chain/cdp_process.h"
#include "legacy_chain/process_toolbox.h"

/// "MIGRAT": frequency-wavenumber migration at one velocity.
class CCdpPrcMigration : public CCdpProcess {
public:
    CCdpPrcMigration();
    uint32_t GetTypeUID() const override;
    int SetParams(const char* text) override;
    int GetParamCount() const override { return 1; }
    int PrintParams(char* buffer, int size) const override;
    int PrintDeclaration(std::string& currentValue, char* buffer, int size, int index) const override;
    int Process(ClvrDataPtr& out, ClvrDataPtr& in, ClvrDataPtr* extra) const override;
    /// How this stage's migrations get their work arrays.
    void SetMemory(SMigrationMemory memory) { memory_ = memory; }

private:
    double velocity_;  ///< m/ns
    double timeZero_;  ///< 0: the header's
    SMigrationMemory memory_;
};

/// "ANDSEP": resamples each trace from time steps to depth steps.
class CCdpPrcDeSeparate : public CCdpProcess {
public:
    CCdpPrcDeSeparate();
    uint32_t GetTypeUID() const override;
    int SetParams(const char* text) override;
    int GetParamCount() const override { return 1; }
    int PrintParams(char* buffer, int size) const override;
    int PrintDeclaration(std::string& currentValue, char* buffer, int size, int index) const override;
    int Process(ClvrDataPtr& out, ClvrDataPtr& in, ClvrDataPtr* extra) const override;

private:
    double velocity_;  ///< m/ns
};

/// "COMBSH": de-separation and a shift of each trace by its elevation below a datum.
class CCdpPrcComboShift : public CCdpProcess {
public:
    CCdpPrcComboShift();
    ~CCdpPrcComboShift() override;
    uint32_t GetTypeUID() const override;
    int SetParams(const char* text) override;
    int GetParamCount() const override { return 2; }
    int PrintParams(char* buffer, int size) const override;
    int PrintDeclaration(std::string& currentValue, char* buffer, int size, int index) const override;
    int Process(ClvrDataPtr& out, ClvrDataPtr& in, ClvrDataPtr* extra) const override;
    /// The elevations the stage shifts by (32-bit floats, one per trace on axis 0), shared; null
    /// empties them. Without elevations a pull shifts by those in the trace headers of the line the
    /// chain starts from, and fails with -2 over any other source. 0, or -1 for a buffer without data.
    int SetElevation(const ClvrDataPtr* elevation);

private:
    double velocity_;  ///< m/ns
    double datum_;
    double spare_ = 0;
    ClvrDataPtr elevation_;  ///< 32-bit float elevations, one per trace on axis 0
};
