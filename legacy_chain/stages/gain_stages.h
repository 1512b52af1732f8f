#pragma once
// The four gain stages: automatic gain control, constant gain, spreading and exponential compensation
// ("SEC2") and the linear gain with an S-shaped compression ("KTQ").

#include "legacy_chain/cdp_process.h"

/// The three values of a SEC2 gain.
struct Sec2GainParam {
    double attenuation = 5;  ///< dB per metre
    double startGain = 1;
    double maxGain = 500;
};

/// "AGC@@@": scales each sample towards full scale by the mean magnitude around it, at most by G.
class CCdpPrcAgcGain : public CCdpProcess {
public:
    CCdpPrcAgcGain();
    uint32_t GetTypeUID() const override;
    int SetParams(const char* text) override;
    int GetParamCount() const override { return 2; }
    int PrintParams(char* buffer, int size) const override;
    int PrintDeclaration(std::string& currentValue, char* buffer, int size, int index) const override;
    int Process(ClvrDataPtr& out, ClvrDataPtr& in, ClvrDataPtr* extra) const override;

private:
    double window_;   ///< W, pulse widths
    double maxGain_;  ///< G
};

/// "CONST@": one gain for every sample.
class CCdpPrcConstGain : public CCdpProcess {
public:
    CCdpPrcConstGain();
    uint32_t GetTypeUID() const override;
    int SetParams(const char* text) override;
    int GetParamCount() const override { return 1; }
    int PrintParams(char* buffer, int size) const override;
    int PrintDeclaration(std::string& currentValue, char* buffer, int size, int index) const override;
    int Process(ClvrDataPtr& out, ClvrDataPtr& in, ClvrDataPtr* extra) const override;
    bool WorksInPlace() const override { return true; }

private:
    double gain_;
};

/// "SECCGN": a gain growing exponentially with depth after time zero, up to a maximum.
class CCdpPrcSec2Gain : public CCdpProcess {
public:
    CCdpPrcSec2Gain();
    uint32_t GetTypeUID() const override;
    int SetParams(const char* text) override;
    int GetParamCount() const override { return 3; }
    int PrintParams(char* buffer, int size) const override;
    int PrintDeclaration(std::string& currentValue, char* buffer, int size, int index) const override;
    int Process(ClvrDataPtr& out, ClvrDataPtr& in, ClvrDataPtr* extra) const override;
    bool WorksInPlace() const override { return true; }
    const Sec2GainParam& Params() const { return *params_; }

private:
    std::unique_ptr<Sec2GainParam> params_;
};

/// "KTQGN@": a gain growing linearly with time, then an S-curve that favours small signals.
class CCdpPrcKtqGain : public CCdpProcess {
public:
    CCdpPrcKtqGain();
    uint32_t GetTypeUID() const override;
    int SetParams(const char* text) override;
    int GetParamCount() const override { return 2; }
    int PrintParams(char* buffer, int size) const override;
    int PrintDeclaration(std::string& currentValue, char* buffer, int size, int index) const override;
    int Process(ClvrDataPtr& out, ClvrDataPtr& in, ClvrDataPtr* extra) const override;
    bool WorksInPlace() const override { return true; }

private:
    double beta_;  ///< gain per nanosecond
    double alpha_;
};
