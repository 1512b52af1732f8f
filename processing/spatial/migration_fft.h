#pragma once
// "Migration": Stolt frequency-wavenumber migration of a common-offset section at one ground velocity.
// The section goes through a two-dimensional real FFT, every output vertical wavenumber takes its value
// from the input frequency at which a wave of that velocity has it (scaled by the Stolt factor and a
// taper), and the result is transformed back: diffraction hyperbolas collapse to points.

#include <string>

#include "processing/framework/corvel_process.h"
#include "processing/framework/registered_process.h"

namespace Orlo::Corvel4 {

/// How the migration gets its work memory. With `refuse` every request fails as it does when the system
/// has no memory to give: the way to check that a refused migration writes nothing.
struct SWorkMemory {
    bool refuse = false;
};

class CMigrationFFT : public CRegisteredProcess<CMigrationFFT, "Migration"> {
public:
    /// Takes the source, extent and velocity; 0 when accepted, else the base's negative result.
    int SetRunParameters(const IGprLineData& src, const IExtent<long long>& extent,
                         IProcessDescriptor& descriptor, bool validateOnly,
                         ProcessParameterErrorInfo* info) override;

    /// In m/ns.
    double Velocity() const { return velocity_; }
    /// How this process's runs get their work memory.
    void SetMemory(SWorkMemory memory) { memory_ = memory; }

    /// Migrates `traces` rows of `samples` floats (one trace after another) from `in` into `out`. t0 is
    /// time zero in samples, dx the trace spacing in metres (> 0), dtPs the sample interval in ps (> 0),
    /// v the velocity in m/us (> 0). The time axis of the transform holds at least twice the samples, so
    /// that the operator does not wrap deep events around; the pads double the FFT sizes that many
    /// times. Taper: below 2 none,
    /// 2 or 3 Hann, 4 and up three-term cosine. Scaling: 0 to a peak of 32767, 1 by the largest Stolt
    /// factor, 2 by the transform size alone, others by twice the frequency step. False, with nothing
    /// written, when the work memory cannot be had or an argument is not usable.
    static bool F_K_Mig_Sub_v2(float* out, const float* in, unsigned traces, unsigned samples, double t0,
                               double dx, double dtPs, double v, int timePad, int tracePad, int taper,
                               int scaling, SWorkMemory memory = {});
    /// The earlier form: time zero cut off by truncation instead of shifted in phase, the Stolt factor
    /// kept finite at the origin by a small constant, no pads (the same time axis). Scaling 0 to a peak of
    /// 50, others by the largest Stolt factor. CError ("Allocating f3tensor in migration") when the work
    /// memory cannot be had; nothing is written then, nor when an argument is not usable (as for the current
    /// routine).
    static void F_K_Mig_Sub(float* out, const float* in, unsigned traces, unsigned samples, double t0,
                            double dx, double dtPs, double v, int taper, int scaling);
    /// The same with its work memory got as `memory` says.
    static void F_K_Mig_Sub(float* out, const float* in, unsigned traces, unsigned samples, double t0,
                            double dx, double dtPs, double v, int taper, int scaling, SWorkMemory memory);

protected:
    int SetParams(IProcessDescriptor& descriptor, bool validateOnly,
                  ProcessParameterErrorInfo* info) override;
    /// The line needs a header with a sample interval and a trace step, and the velocity must be usable.
    int CheckSourceData(const IGprLineData& src, ProcessParameterErrorInfo* info) override;
    void ApplyProcess(IGprLineData& dst, EResult& result, IStats* stats, void* auxData,
                      unsigned auxSize) override;

private:
    double velocity_ = 0.1;
    int taper_ = 3;    // Hann
    int version_ = 1;  // the current routine
    int scaling_ = 1;  // by the largest Stolt factor
    SWorkMemory memory_;
};

}  // namespace Orlo::Corvel4
