// The trace-editing processes give the same bytes on one core as on all of them.
#include <gtest/gtest.h>
#include <tbb/global_control.h>

#include <cstring>
#include <memory>

#include "processing/editing/edit_timezero.h"
#include "processing/editing/repick_firstbreak.h"
#include "processing/operations/delete_trace.h"
#include "processing/operations/insert_trace.h"
#include "processing/operations/mute_data.h"
#include "processing/tests/line_edit_fixture.h"

namespace CorvelTest {
namespace {

using Orlo::CExtent;

// Each process runs twice on one shared source line, first with the cores TBB normally uses and
// then with its parallelism capped at one. A table of cases pairs a factory function with a
// descriptor, and one loop creates, configures and runs a new process for each pass. The two
// destinations must then agree in extent, in every sample byte and in time zero.
class LineEditCoresTest : public LineEditFixture {};

TEST_F(LineEditCoresTest, OneCoreGivesTheSameBytes) {
    Orlo::Testing::SyntheticLineOptions o;
    o.traces = 1200;  // several megabytes, so copies are split
    o.samples = 512;
    o.stepSize = 0.05;
    const auto src = MakeLine("C", o);
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas below capture nothing. Calling it
        // for each pass keeps state from the first run out of the second.
        std::shared_ptr<ICorvelProcess> (*make)();
        FakeDescriptor params;
    };
    FakeDescriptor del, ins, mute, edit, relative, absolute;
    // The line covers 1200 x 0.05 = 60 in position, so this range, like the one for muting, lies
    // inside it and leaves traces on both sides.
    del.Set("Minimum Position", "10", "min").Set("Maximum Position", "40", "min");
    ins.Set("Insert Using", "Distance", "Traces")
        .Set("Minimum Position", "20", "min")
        .Set("Number of traces", "1", "1")
        .Set("Distance", "30", "1");
    mute.Set("Minimum Position", "5", "min")
        .Set("Maximum Position", "50", "max")
        .Set("Minimum Time", "10", "min")
        .Set("Maximum Time", "60", "max");
    edit.Set("First Break Offset", "3.3", "0.0");
    relative.Set("Method", "Relative", "Absolute").Set("Threshold <% of peak>", "10", "5");
    absolute.Set("Method", "Absolute", "Absolute").Set("Threshold", "40", "5");
    const Case cases[] = {
        {"delete", [] { return ICorvelProcess::CreateCorvelProcess(CDeleteTrace::Name()); }, del},
        {"insert", [] { return ICorvelProcess::CreateCorvelProcess(CInsertTrace::Name()); }, ins},
        {"mute", [] { return ICorvelProcess::CreateCorvelProcess(CMuteData::Name()); }, mute},
        {"edit", [] { return ICorvelProcess::CreateCorvelProcess(CEditTimezero::Name()); }, edit},
        {"repick relative", [] { return ICorvelProcess::CreateCorvelProcess(CRepickFirstbreak::Name()); },
         relative},
        {"repick absolute", [] { return ICorvelProcess::CreateCorvelProcess(CRepickFirstbreak::Name()); },
         absolute},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Orlo::GprLineData all(nullptr), one(nullptr);
        for (bool single : {false, true}) {
            // The cap holds only while this object lives. It is declared outside the if so that it
            // lasts through the run and ends with the loop pass, before the next case starts.
            std::unique_ptr<tbb::global_control> limit;
            if (single)
                limit =
                    std::make_unique<tbb::global_control>(tbb::global_control::max_allowed_parallelism, 1);
            const auto process = c.make();
            ASSERT_TRUE(process);
            FakeDescriptor d = c.params;
            ProcessParameterErrorInfo info;
            ASSERT_GE(process->SetRunParameters(*src, CExtent(*src), d, false, &info), 0)
                << info.Description();
            ASSERT_GT(process->Run(single ? one : all, nullptr, nullptr, 0), 0);
        }
        // Equal extents come first, since equal bytes mean the same result only if both lines have
        // the same shape.
        ASSERT_TRUE(SameExtent(all, one));
        const auto a = SamplesOf(all), b = SamplesOf(one);
        // This must stay an ASSERT, because memcmp below reads a.size() floats from both arrays.
        ASSERT_EQ(a.size(), b.size());
        // Comparing bytes is stricter than comparing floats: 0.0 and -0.0 differ, while identical
        // NaNs agree.
        EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(float)), 0);
        // The edit and repick cases change the header, which the sample bytes do not show.
        EXPECT_EQ(all.GprProcessingParam().TimeZeroIdx, one.GprProcessingParam().TimeZeroIdx);
    }
}

}  // namespace
}  // namespace CorvelTest
