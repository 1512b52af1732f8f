// "Semblance Analysis": its definition and parameters (kept here: the process is not in the factory),
// the checks of the line, the loop over trial velocities and the header of the result.
#include "processing/operations/semblance.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "processing/spatial/migration_fft.h"
#include "utils/core/units/measure.h"
#include "utils/gpr/gpr_processing_param.h"
#include "utils/gpr/gprparam.h"
#include "utils/gpr/i_gpr_line_data.h"

namespace Orlo::Corvel4 {

namespace {

// The gap between 1.0 and the next double. The velocity checks use it so that bounds which differ
// only by rounding noise still pass.
constexpr double kTolerance = 2.220446049250313e-16;

// SetParams reads row 0 as the minimum and row 1 as the maximum, so the order of the rows matters.
// The empty last row ends the list, because ParameterRows hands out a bare pointer with no count.
// The vector is static, which keeps that pointer valid after the call.
const std::vector<ParameterDefinition>& Parameters() {
    static const std::vector<ParameterDefinition> rows = {
        {"Minimum Velocity", "Min Velocity", "The minimum velocity", "double", "0.01", "0.01", "0.3", "",
         "m/ns", "0.01", "", "", ""},
        {"Maximum Velocity", "Max Velocity", "The maximum velocity", "double", "0.3", "0.01", "0.3", "",
         "m/ns", "0.01", "", "", ""},
        {},
    };
    return rows;
}

}  // namespace

CSemblance::CSemblance() : CSemblance(&CMigrationFFT::F_K_Mig_Sub) {}

const std::string& CSemblance::Name() {
    static const std::string name = "Semblance Analysis";
    return name;
}

const SProcessDef& CSemblance::Definition() {
    static const SProcessDef definition = {
        "Operations", CSemblance::Name(), "Semblance",
        "A CMP (Common Mid-Point) survey provides a way of measuring radar velocity in a medium. The CMP "
        "Analysis "
        "program processes a CMP file by stacking the data traces at many different velocities.  When traces "
        "are "
        "stacked at an incorrect velocity, they will tend to destructively interfere and produce low "
        "amplitudes. "
        "When traces are stacked at the correct velocity, they will constructively add together and produce "
        "high "
        "amplitudes. A plot of the stacked data allows the user to match the highest amplitudes with a "
        "velocity "
        "value.  This value can then be used when producing depth sections.",
        ""};
    return definition;
}

const ParameterDefinition* CSemblance::ParameterRows() {
    return Parameters().data();
}

int CSemblance::SetParams(IProcessDescriptor& descriptor, bool, ProcessParameterErrorInfo*) {
    int taken = 0;
    if (ReadParam(descriptor, ParamDefPtr()[0].name, minimum_)) ++taken;
    // The maximum has no default handling: its value is read as it stands.
    double value = 0;
    // Reading into a local leaves the previous maximum in place when the read fails.
    if (descriptor.GetParameterValue(ParamDefPtr()[1].name, value)) {
        maximum_ = value;
        ++taken;
    }
    return taken;
}

int CSemblance::CheckSourceData(const IGprLineData& src, ProcessParameterErrorInfo* info) {
    // Fills in the error details only when the caller passed an info object; the return code is
    // the same either way.
    const auto refuse = [&](const char* message) {
        if (info) {
            info->Parameter("Data");
            info->Description(Name() + message);
            info->Severity(SEVERITY_ERROR);
        }
        return BAD_SOURCE_DATA;
    };
    const auto header = src.LegacyGprParam();
    const auto record = header ? header->GetGprParam() : nullptr;
    // The record pointer is tested before it is used, so a line without a header or record is
    // refused in the same way as one not recorded as a CMP survey.
    if (!record || !record->CmpSurvey)
        return refuse(": Invalid input data. Line must be collected in CMP Survey Mode");
    // A minimum of 0.1 with a maximum of 0.05 is refused. Equal bounds pass, and CMPAnalysis then
    // has no velocity to try.
    if (minimum_ - maximum_ > kTolerance)
        return refuse(": Invalid input data. Max velocity must be greater than Min velocity");
    if (minimum_ < -kTolerance || maximum_ < -kTolerance)
        return refuse(": Invalid input data. Velocity must be greater than 0");
    return 0;
}

void CSemblance::ApplyProcess(IGprLineData& dst, EResult& result, IStats*, void*, unsigned) {
    // UpdateHeaderFile replaces these parameters at the end of a successful analysis; after an
    // early failure they are what the destination keeps.
    dst.GprProcessingParam(*GprProcessingParams());
    result = CMPAnalysis(*Src(), dst, static_cast<float>(minimum_), static_cast<float>(maximum_), 0.005f);
}

EResult CSemblance::CMPAnalysis(const IGprLineData& src, IGprLineData& dst, float vmin, float vmax,
                                float dv) {
    // The destination's extent supplies the indices for both lines, so the source must have
    // samples at those same indices.
    const long long t0 = dst.TraceIdxBegin(), s0 = dst.SampleIdxBegin();
    const long long traces = std::max(0LL, dst.TraceCount()), samples = std::max(0LL, dst.SampleCount());
    // The counts are later narrowed to unsigned for the migration routine, so oversized lines,
    // like a null routine, fail here before any memory is taken.
    if (!migrate_ || traces > 0x7fffffff || samples > 0x7fffffff) return RESULT_FAILED;
    const auto count = static_cast<std::size_t>(traces) * static_cast<std::size_t>(samples);
    std::vector<float> scratch, input;
    try {
        scratch.resize(count);
        input.resize(count);
    } catch (const std::bad_alloc&) {
        return RESULT_FAILED;
    }
    const auto in = src.data();
    const auto out = dst.data();
    // The run extent's rows one after another, whatever part of the line it is.
    for (long long t = 0; t < traces; ++t)
        std::copy_n(&(*in)[t0 + t][s0], samples, input.begin() + t * samples);
    const SGprProcessingParam p = *GprProcessingParams();
    // Time zero relative to the first sample of the copied rows, plus one: index 20 with an extent
    // that starts at 5 gives 16.
    const double timeZero = p.TimeZeroIdx - double(s0) + 1;
    // Without scale it adds the scratch section to the destination and ignores factor; with scale
    // it divides the destination by factor and ignores scratch. Tasks split the traces between
    // them, so no two write the same cell. The first sum goes on top of what the destination
    // already holds, so a true average needs zeros there on entry.
    const auto add = [&](float factor, bool scale) {
        tbb::parallel_for(tbb::blocked_range<long long>(0, traces),
                          [&](const tbb::blocked_range<long long>& r) {
                              for (long long t = r.begin(); t != r.end(); ++t) {
                                  float* row = &(*out)[t0 + t][s0];
                                  const float* part = scratch.data() + t * samples;
                                  for (long long s = 0; s < samples; ++s)
                                      row[s] = scale ? row[s] / factor : row[s] + part[s];
                              }
                          });
    };
    int trials = 0;
    // The maximum itself is excluded and v accumulates in float, so the trials are counted as they
    // run, not computed beforehand: 0.01 to 0.3 in steps of 0.005 gives about 58.
    for (float v = vmin; v < vmax; v = static_cast<float>(v + dv)) {
        ++trials;
        // The interval goes from ns to ps and the velocity from m/ns to m/us, so 0.1 is passed as
        // 100. The input is const and serves every trial, while scratch holds one trial's section
        // until it is added.
        migrate_(scratch.data(), input.data(), unsigned(traces), unsigned(samples), timeZero,
                 std::fabs(p.StepSize_m), p.SampleDeltaT_ns * 1000, double(v) * 1000, 1, 1);
        add(0, false);
    }
    if (trials > 0) {
        add(static_cast<float>(trials), true);
    } else {
        // No trial velocity between equal bounds: an all-zero section rather than a division by 0.
        for (long long t = 0; t < traces; ++t) std::fill_n(&(*out)[t0 + t][s0], samples, 0.0f);
    }
    UpdateHeaderFile(dst, src, vmin, dv, 0);
    return RESULT_WHOLE;
}

void CSemblance::UpdateHeaderFile(IGprLineData& dst, const IGprLineData& src, float vmin, float dv,
                                  int) const {
    // Starts from the source's parameters, so fields not changed below come from the source,
    // whatever the destination held before.
    SGprProcessingParam p = src.GprProcessingParam();
    p.StepSize_m = dv;
    p.TraceIdxZeroPos_m = vmin;
    // With the default bounds this is 0.29 / 0.005, or about 58 velocity steps.
    p.LastTraceIdx = (maximum_ - minimum_) / double(dv);
    dst.GprProcessingParam(p);
    const auto header = dst.LegacyGprParam();
    // Without a legacy header the parameters above are still set; only the unit and the notes are
    // skipped.
    if (!header) return;
    header->MakeCMPAnalyzed(Enum<UNIT_TYPE>(65544));  // metres per nanosecond
    header->AddComment("SIGNAL SATURATION NOT NEEDED.");
    // Indices count from 0 but the note counts from 1, so indices 0 to 99 are written as 1 to 100.
    header->AddComment("STACKED AMPLITUDE CMP VELOCITY ANALYSIS DONE USING TRACES " +
                       std::to_string(dst.TraceIdxBegin() + 1) + " to " +
                       std::to_string(dst.TraceIdxLast() + 1));
}

}  // namespace Orlo::Corvel4
