#pragma once
// Running a process of the catalogue by name over a line in the tests of the time and background
// filters, and lines at 250 MHz sampled every 0.4 ns.

#include <memory>
#include <string>

#include "processing/tests/fakes.h"

namespace CorvelTest {

/// A synthetic line at 250 MHz, 0.4 ns.
inline Orlo::Testing::SyntheticLineOptions Line250(uint32_t traces, uint32_t samples) {
    Orlo::Testing::SyntheticLineOptions o;
    o.traces = traces;
    o.samples = samples;
    o.timeWindow_ns = 0.4 * samples;
    o.frequency_MHz = 250;
    return o;
}

/// One configured run of a process created by name.
struct ProcessRun {
    std::shared_ptr<ICorvelProcess> process;
    int set = 0;  // what SetRunParameters returned
    ProcessParameterErrorInfo info;
    EResult result = RESULT_FAILED;
    std::shared_ptr<Orlo::GprLineData> dst;
};

/// Configures `name` over `extent` (the whole line when null) and, when accepted, runs it.
inline ProcessRun RunByName(const std::string& name, FakeDescriptor d, const Orlo::GprLineData& line,
                            const Orlo::IExtent<long long>* extent = nullptr) {
    ProcessRun r;
    r.process = ICorvelProcess::CreateCorvelProcess(name);
    if (!r.process) {
        ADD_FAILURE() << name << " is not registered";
        return r;
    }
    r.set = r.process->SetRunParameters(line, extent ? *extent : line, d, false, &r.info);
    if (r.set < 0) return r;
    r.dst = std::make_shared<Orlo::GprLineData>(nullptr);
    r.result = r.process->Run(*r.dst, nullptr, nullptr, 0);
    return r;
}

/// Fills trace t of the line's extent with f(t, s) for every sample s (indices of the extent).
template <class F>
void Fill(Orlo::IGprLineData& line, F f) {
    const auto data = line.data();
    for (long long t = line.TraceIdxBegin(); t <= line.TraceIdxLast(); ++t)
        for (long long s = line.SampleIdxBegin(); s <= line.SampleIdxLast(); ++s)
            (*data)[t][s] = static_cast<float>(f(t, s));
}

}  // namespace CorvelTest
