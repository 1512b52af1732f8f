#pragma once
// Lines for the tests of the trace-editing processes: a synthetic line on a chosen axis, its trace
// header fields, and a run of a process by name with its parameters.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "processing/tests/fakes.h"
#include "utils/gpr/gprparam.h"

namespace CorvelTest {

class LineEditFixture : public LineFixture {
protected:
    /// A line of `traces` x `samples` from `start` metres in steps of `step`, samples 0.1 ns apart with
    /// time zero at index 20.
    std::shared_ptr<Orlo::GprLineData> Axis(const std::string& stem, uint32_t traces, double start,
                                            double step, uint32_t samples = 100) {
        Orlo::Testing::SyntheticLineOptions o;
        o.traces = traces;
        o.samples = samples;
        o.startPosition = start;
        o.stepSize = step;
        o.timeWindow_ns = 0.1 * samples;
        o.timeZeroPt = 21;
        o.gps = true;
        return MakeLine(stem, o);
    }

    template <class T>
    static T Field(const Orlo::IGprLineData& line, long long row, std::size_t offset) {
        const auto view = line.TraceHeaders(nullptr);
        T v{};
        if (!view) return v;
        std::memcpy(&v, &(*view)[view->index_bases()[0] + row][offset], sizeof v);
        return v;
    }
    template <class T>
    static void SetField(Orlo::IGprLineData& line, long long row, std::size_t offset, T v) {
        auto view = line.TraceHeaders(nullptr);
        ASSERT_TRUE(view);
        std::memcpy(&(*view)[view->index_bases()[0] + row][offset], &v, sizeof v);
    }

    /// Saves the line and loads it back.
    std::shared_ptr<Orlo::GprLineData> SavedAndLoaded(const Orlo::GprLineData& line,
                                                      const std::string& stem) {
        ProcessParameterErrorInfo errors;
        EXPECT_EQ(line.Save((scratch_ / stem).string(), &errors), 0) << errors.Description();
        auto back = std::make_shared<Orlo::GprLineData>(nullptr);
        EXPECT_EQ(back->Load((scratch_ / stem).string()), 0);
        return back;
    }

    static bool SameExtent(const Orlo::IExtent<long long>& a, const Orlo::IExtent<long long>& b) {
        return a.TraceIdxBegin() == b.TraceIdxBegin() && a.TraceIdxLast() == b.TraceIdxLast() &&
               a.SampleIdxBegin() == b.SampleIdxBegin() && a.SampleIdxLast() == b.SampleIdxLast();
    }

    static std::vector<float> Trace(const Orlo::IGprLineData& line, long long t) {
        const auto d = line.data();
        return std::vector<float>(&(*d)[t][line.SampleIdxBegin()],
                                  &(*d)[t][line.SampleIdxBegin()] + line.SampleCount());
    }
};

}  // namespace CorvelTest
