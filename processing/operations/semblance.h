#pragma once
// "Semblance Analysis": the velocity analysis of a line recorded as a common-mid-point survey. The
// section is migrated at a series of trial velocities from a minimum to a maximum, the results are
// averaged into the destination, and the destination's trace axis is labelled with the velocities. The
// process is complete but not registered with the factory: only code that constructs it runs it.

#include <string>

#include "processing/framework/corvel_process.h"

namespace Orlo::Corvel4 {

class CSemblance : public ICorvelProcess {
public:
    /// The earlier F-K migration routine of the migration process: out, in, traces, samples, time zero
    /// (samples), trace step (m), sample interval (ps), velocity (m/us), taper and scaling selectors.
    using FkMigration = void (*)(float* out, const float* in, unsigned traces, unsigned samples, double t0,
                                 double dx, double dtPs, double v, int taper, int scaling);

    static const std::string& Name();
    /// What the process is, and its parameter rows (ended by an empty row). Not in the catalogue: the
    /// process keeps them itself.
    static const SProcessDef& Definition();
    static const ParameterDefinition* ParameterRows();

    /// Every trial velocity goes through the migration process's earlier F-K routine.
    CSemblance();
    /// Every trial velocity goes through `migrate`.
    explicit CSemblance(FkMigration migrate) : migrate_(migrate) {}
    CSemblance(const CSemblance&) = default;
    CSemblance& operator=(const CSemblance&) = default;

    const SProcessDef& ProcessDef() const override { return Definition(); }
    /// In m/ns.
    double MinimumVelocity() const { return minimum_; }
    double MaximumVelocity() const { return maximum_; }

protected:
    const ParameterDefinition* ParamDefPtr() const override { return ParameterRows(); }
    /// The number of velocities taken (0, 1 or 2).
    int SetParams(IProcessDescriptor& descriptor, bool validateOnly,
                  ProcessParameterErrorInfo* info) override;
    /// A CMP line, and velocities that are ordered and not negative: else BAD_SOURCE_DATA.
    int CheckSourceData(const IGprLineData& src, ProcessParameterErrorInfo* info) override;
    void ApplyProcess(IGprLineData& dst, EResult& result, IStats* stats, void* auxData,
                      unsigned auxSize) override;

private:
    EResult CMPAnalysis(const IGprLineData& src, IGprLineData& dst, float vmin, float vmax, float dv);
    void UpdateHeaderFile(IGprLineData& dst, const IGprLineData& src, float vmin, float dv, int kind) const;

    double minimum_ = 0.01;
    double maximum_ = 0.3;
    FkMigration migrate_ = nullptr;
};

}  // namespace Orlo::Corvel4
