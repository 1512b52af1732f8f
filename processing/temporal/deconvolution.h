#pragma once
// "Deconvolution": compresses the radar pulse of every trace with one least-squares shaping filter per
// run. The filter turns a model of the transmitted pulse (1.5 cycles of the centre frequency) into a
// short triangular spike a chosen delay after time zero; it solves the normal equations (a Toeplitz
// system of the pulse's autocorrelation, prewhitened) and is convolved with each trace from time zero
// on. The section is rescaled to its former average peak-to-peak amplitude and time zero moves to the
// spike.

#include <string>
#include <vector>

#include "processing/framework/corvel_process.h"
#include "processing/framework/registered_process.h"

namespace Orlo::Corvel4 {

/// Solves sum_i r(j - i) h(i) = g(j), j = 0 .. n - 1, by Levinson's recursion for a general Toeplitz
/// matrix. `r` holds the 2n - 1 values r(-(n - 1)) .. r(n - 1), r(0) at index n - 1. Returns false when
/// r(0) is 0 (with `failure` empty) or a pivot of the recursion is exactly 0 (with `failure` saying
/// which).
bool SolveToeplitz(const std::vector<double>& r, const std::vector<double>& g, std::vector<double>& h,
                   std::string& failure);

/// What a deconvolution run worked out: the values in force, the lengths in samples and the system it
/// solved.
struct SDeconDesign {
    double frequency = 0, filterWidth = 0, delay = 0, spikeWidth = 0, whitening = 0;
    long long lobe = 0;                    ///< Q: half a period, the lobe length of the model pulse
    long long length = 0;                  ///< L: the filter length
    long long halfWidth = 0;               ///< w: the spike's half width
    long long a75 = 0;                     ///< three quarters of a period
    long long spike = 0;                   ///< d: the spike's position
    long long taken = 0;                   ///< D: samples taken from each trace, from time zero on
    std::vector<double> pulse;             ///< the model pulse, 3Q + 1 values
    std::vector<double> desired;           ///< the spike, d + w + 1 values
    std::vector<double> autocorrelation;   ///< 2L - 1 values, r(0) in the middle, prewhitened
    std::vector<double> crossCorrelation;  ///< L values
    std::vector<double> filter;            ///< L values
};

class CDecon : public CRegisteredProcess<CDecon, "Deconvolution"> {
public:
    /// Why the last run gave no data: the run sequence's reason, else this process's own.
    std::string GetNoDataExplain() override;

    /// The five fields; 0 means "Auto" for the first four. A run writes the values it used back.
    double Frequency() const { return frequency_; }
    double FilterWidth() const { return filterWidth_; }
    double Delay() const { return delay_; }
    double SpikeWidth() const { return spikeWidth_; }
    double Whitening() const { return whitening_; }
    /// What the last run designed.
    const SDeconDesign& Design() const { return design_; }

protected:
    /// Always 0: a value that does not read leaves its field as it was.
    int SetParams(IProcessDescriptor& descriptor, bool validateOnly,
                  ProcessParameterErrorInfo* info) override;
    /// The filter is sized from the line's timing.
    int CheckSourceData(const IGprLineData& src, ProcessParameterErrorInfo* info) override;
    void ApplyProcess(IGprLineData& dst, EResult& result, IStats* stats, void* auxData,
                      unsigned auxSize) override;

private:
    /// Works out the lengths and solves for the filter; false with failure_ set when it cannot.
    bool DesignFilter(const SGprProcessingParam& p, long long first, long long last);
    bool ApplyDecon(IGprLineData& dst);

    double frequency_ = 0;
    double filterWidth_ = 0;
    double delay_ = 0;
    double spikeWidth_ = 0;
    double whitening_ = 0.1;
    SDeconDesign design_;
    std::string failure_;
};

}  // namespace Orlo::Corvel4
