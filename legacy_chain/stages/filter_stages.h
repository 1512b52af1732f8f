#pragma once
// The filter stages: dewow along each trace, background subtraction across traces, and the envelope
// (instantaneous amplitude).

#include "legacy_chain/cdp_process.h"
#include "legacy_chain/sample_stats.h"

/// "DEWOW@": removes the running mean along each trace.
class CCdpPrcDewow : public CCdpProcess {
public:
    CCdpPrcDewow();
    uint32_t GetTypeUID() const override;
    int SetParams(const char* text) override;
    int GetParamCount() const override { return 1; }
    int PrintParams(char* buffer, int size) const override;
    int PrintDeclaration(std::string& currentValue, char* buffer, int size, int index) const override;
    int Process(ClvrDataPtr& out, ClvrDataPtr& in, ClvrDataPtr* extra) const override;
    bool WorksInPlace() const override { return true; }

private:
    double window_;  ///< W, pulse widths
};

/// "BGSUB@": removes the running mean across neighbouring traces.
class CCdpPrcBackgroundSubtract : public CCdpProcess {
public:
    CCdpPrcBackgroundSubtract();
    uint32_t GetTypeUID() const override;
    int SetParams(const char* text) override;
    int GetParamCount() const override { return 1; }
    int PrintParams(char* buffer, int size) const override;
    int PrintDeclaration(std::string& currentValue, char* buffer, int size, int index) const override;
    int Process(ClvrDataPtr& out, ClvrDataPtr& in, ClvrDataPtr* extra) const override;

private:
    int32_t window_;  ///< half-width in traces
};

/// "ENVLP@": replaces every sample by its instantaneous amplitude.
class CCdpPrcEnvelope : public CCdpProcess {
public:
    CCdpPrcEnvelope();
    uint32_t GetTypeUID() const override;
    int SetParams(const char* text) override;
    int GetParamCount() const override { return 1; }
    int PrintParams(char* buffer, int size) const override;
    int PrintDeclaration(std::string& currentValue, char* buffer, int size, int index) const override;
    int Process(ClvrDataPtr& out, ClvrDataPtr& in, ClvrDataPtr* extra) const override;

private:
    int32_t width_;                ///< filter width w, samples
    SCDPPrc_DataStatsMode stats_;  ///< requests nothing: the stage gathers no statistics
};
