#pragma once
// "Tonalo": the spectral balancing of a whole line through the filter bank, with band weights chosen by
// the size of the targets to bring out.

#include <array>
#include <string>

#include "processing/framework/corvel_process.h"
#include "processing/framework/registered_process.h"

namespace Orlo::Corvel4 {

class CHighLowSpectralBal : public CRegisteredProcess<CHighLowSpectralBal, "Tonalo"> {
public:
    static const float _small_weights[6];
    static const float _medium_weights[6];
    static const float _large_weights[7];

    /// The base's result: -1 when it is negative, else 1.
    int SetRunParameters(const IGprLineData& src, const IExtent<long long>& extent,
                         IProcessDescriptor& descriptor, bool validateOnly,
                         ProcessParameterErrorInfo* info) override;
    /// The failure underneath, else the note that the process is meant for 250 MHz lines.
    std::string GetNoDataExplain() override;

    int BandCount() const { return bands_; }
    const std::array<float, 20>& Weights() const { return weights_; }

protected:
    /// "Target Size": "Small" or "Medium" anywhere in the text choose six bands and their weights; any
    /// other text the seven bands of large targets. Never rejects.
    int SetParams(IProcessDescriptor& descriptor, bool validateOnly,
                  ProcessParameterErrorInfo* info) override;
    /// The halved source through the filter bank; 2, or 0 (the halved copy kept) when the bank cannot be
    /// set up for the line.
    void ApplyProcess(IGprLineData& dst, EResult& result, IStats* stats, void* auxData,
                      unsigned auxSize) override;

private:
    int bands_ = 0;
    int reference_ = 0;
    std::array<float, 20> weights_{};
    int block_ = 0;
    float ratio_ = 0;
};

}  // namespace Orlo::Corvel4
