// The run sequence every process shares: extents, readiness, shared samples, validation that keeps
// the old configuration, defaults by letter case, and failures of the libraries underneath.
#include <gtest/gtest.h>

#include <typeinfo>

#include "processing/tests/fakes.h"
#include "utils/core/orlo_error.h"

namespace CorvelTest {
namespace {

/// Copies the source times its "Factor"; "bad" is rejected; "throw" makes the work fail.
class FakeProcess : public ICorvelProcess {
public:
    const SProcessDef& ProcessDef() const override { return def_; }
    double factor = 1;
    std::string mode;
    int applied = 0;

protected:
    const ParameterDefinition* ParamDefPtr() const override { return rows_; }
    // A mode stays in force until a descriptor sets another. The two exceptions stand for failures
    // inside a process's own parameter code, and the base class has to deal with them. When only
    // validating, a failed read must leave factor as it was, because the previous configuration
    // stays in use.
    int SetParams(IProcessDescriptor& d, bool validateOnly, ProcessParameterErrorInfo* info) override {
        const double old = factor;
        std::string value;
        if (d.GetParameterValue("Mode", value)) mode = value;
        if (mode == "bad-cast") throw std::bad_cast();
        if (mode == "no-memory") throw std::bad_alloc();
        if (!ReadParam(d, "Factor", factor)) {
            if (info) {
                info->Parameter("Factor");
                info->Description("unreadable");
                info->Severity(Orlo::SEVERITY_ERROR);
            }
            if (validateOnly) factor = old;
            return -2;
        }
        return 1;
    }
    // The call is counted before the failure, so applied tells whether the work was started, not
    // whether it finished. Source and destination are indexed by the same trace and sample
    // numbers, which is why the range must already have been narrowed to the source.
    void ApplyProcess(Orlo::IGprLineData& dst, EResult&, IStats*, void*, unsigned) override {
        ++applied;
        if (mode == "throw") throw Orlo::CError(-5, "the work failed", 5, "test");
        const auto in = Src()->data();
        const auto out = dst.data();
        for (long long t = dst.TraceIdxBegin(); t <= dst.TraceIdxLast(); ++t)
            for (long long s = dst.SampleIdxBegin(); s <= dst.SampleIdxLast(); ++s)
                (*out)[t][s] = static_cast<float>((*in)[t][s] * factor);
    }

private:
    SProcessDef def_{"Operations", "Fake", "F", "", ""};
    // ParamDefPtr hands out a bare pointer without a count, so the empty second row closes the
    // table.
    ParameterDefinition rows_[2] = {{"Factor", "F", "", "double", "Auto", "", "", "", "", "", "", "", ""},
                                    {}};
};

class ProcessTest : public LineFixture {};

// The codes are 2 for a request kept as it is, 1 for one that was cut, -1 for one that misses the
// source and 0 for a malformed one. Run must return the same code as ValidateDataExtents for the
// same request.
TEST_F(ProcessTest, RequestedExtentsAreNarrowedToTheSource) {
    // Source: traces 0..9, samples 0..19.
    struct Case {
        Orlo::CExtent requested;
        int result;
        Orlo::CExtent after;
    };
    const Case cases[] = {
        {{-5, 20, -3, 40}, 1, {0, 9, 0, 19}},    // larger on every side
        {{0, 9, 0, 19}, 2, {0, 9, 0, 19}},       // equal
        {{2, 5, 3, 4}, 2, {2, 5, 3, 4}},         // inside
        {{5, 12, 10, 30}, 1, {5, 9, 10, 19}},    // partly outside
        {{20, 30, 0, 19}, -1, {20, 30, 0, 19}},  // wholly outside
        {{5, 2, 0, 19}, 0, {5, 2, 0, 19}},       // last trace below first
    };
    const auto source = Plain(std::vector<std::vector<float>>(10, std::vector<float>(20, 1.5f)));
    FakeDescriptor d;
    d.Set("Factor", "2");
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.requested.TraceIdxBegin() << ".." << c.requested.TraceIdxLast());
        // ValidateDataExtents narrows its argument in place, so it gets a copy. When the result is
        // 0 or below, the extent has to come back unchanged.
        Orlo::CExtent e = c.requested;
        EXPECT_EQ(ICorvelProcess::ValidateDataExtents(e, *source), c.result);
        EXPECT_EQ(e.TraceIdxBegin(), c.after.TraceIdxBegin());
        EXPECT_EQ(e.TraceIdxLast(), c.after.TraceIdxLast());
        EXPECT_EQ(e.SampleIdxBegin(), c.after.SampleIdxBegin());
        EXPECT_EQ(e.SampleIdxLast(), c.after.SampleIdxLast());

        FakeProcess p;
        // Setting the parameters succeeds even for an extent that misses the source; the verdict
        // on the range comes from Run.
        ASSERT_EQ(p.SetRunParameters(*source, c.requested, d, false, nullptr), 1);
        Orlo::GprLineData dst(nullptr);
        EXPECT_EQ(p.Run(dst, nullptr, nullptr, 0), c.result);
        if (c.result > 0) {
            EXPECT_EQ(dst.TraceIdxBegin(), c.after.TraceIdxBegin());
            EXPECT_EQ(dst.SampleIdxLast(), c.after.SampleIdxLast());
            // 1.5 times the factor 2 is 3, read at the first trace and sample of the narrowed
            // range and not at 0, 0.
            EXPECT_EQ((*dst.data())[c.after.TraceIdxBegin()][c.after.SampleIdxBegin()], 3.0f);
        } else {
            EXPECT_FALSE(dst.data()) << "the destination is not initialised";
            EXPECT_EQ(p.applied, 0);
        }
    }
}

// Three ways to be refused with 0: never configured, configured with a rejected parameter, and
// given a destination that shares the source's samples.
TEST_F(ProcessTest, RunRefusesUnreadyProcessesAndSharedSamples) {
    const auto source = Plain({{1, 2}, {3, 4}});
    Orlo::GprLineData dst(nullptr);
    FakeProcess fresh;
    EXPECT_FALSE(fresh.IsValid());
    EXPECT_EQ(fresh.Run(dst, nullptr, nullptr, 0), 0);

    FakeProcess rejected;
    FakeDescriptor bad;
    bad.Set("Factor", "x");
    EXPECT_EQ(rejected.SetRunParameters(*source, *source, bad, false, nullptr), -2);
    EXPECT_EQ(rejected.Run(dst, nullptr, nullptr, 0), 0);
    EXPECT_FALSE(dst.data());

    FakeProcess p;
    FakeDescriptor d;
    d.Set("Factor", "2");
    ASSERT_EQ(p.SetRunParameters(*source, *source, d, false, nullptr), 1);
    // Writing into shared samples would change the source while it is being read. The refusal
    // comes before ApplyProcess, so the first sample is still 1 and applied stays 0.
    Orlo::GprLineData shared(*source);  // a copy shares the samples
    EXPECT_EQ(p.Run(shared, nullptr, nullptr, 0), 0);
    EXPECT_EQ((*source->data())[0][0], 1.0f);
    EXPECT_EQ(p.applied, 0);
}

TEST_F(ProcessTest, ARejectedValidateKeepsTheOldConfiguration) {
    const auto a = Plain({{1, 2}, {3, 4}});
    // A different shape from a, one trace instead of two, so that any part of b kept after the
    // rejection shows in the range or in the result.
    const auto b = Plain({{10, 20, 30}});
    FakeProcess p;
    FakeDescriptor good;
    good.Set("Factor", "3");
    ProcessParameterErrorInfo info;
    ASSERT_EQ(p.Validate(*a, *a, good, info), 1);
    EXPECT_EQ(info.Severity(), Orlo::SEVERITY_NONE);

    FakeDescriptor bad;
    bad.Set("Factor", "three");
    EXPECT_EQ(p.Validate(*b, *b, bad, info), -2);
    EXPECT_EQ(info.Parameter(), "Factor");
    EXPECT_EQ(info.Severity(), Orlo::SEVERITY_ERROR);
    // The source and the range are restored by the base class, since FakeProcess does nothing
    // about them; factor is its own to keep. The old source is still referred to by pointer, so it
    // has to outlive the process.
    EXPECT_TRUE(p.IsValid());
    EXPECT_EQ(p.Src(), a.get());
    EXPECT_EQ(p.DstRange().TraceIdxLast(), 1);
    EXPECT_EQ(p.factor, 3);
    Orlo::GprLineData dst(nullptr);
    // The process can still run without being set up again: 4 from the last sample of a, times 3,
    // is 12.
    EXPECT_EQ(p.Run(dst, nullptr, nullptr, 0), 2);
    EXPECT_EQ((*dst.data())[1][1], 12.0f);

    // A new Validate clears the old description first.
    EXPECT_EQ(p.Validate(*a, *a, good, info), 1);
    EXPECT_EQ(info.Description(), "");
    EXPECT_EQ(info.Severity(), Orlo::SEVERITY_NONE);
}

TEST_F(ProcessTest, DefaultsAreRecognisedWhateverTheirLetterCase) {
    FakeDescriptor d;
    // Set takes the name, the value and then the default. A value counts as default when the two
    // texts match apart from letter case, so "1.0" against "Auto" does not, and an unknown name
    // gives false, not an error.
    d.Set("A", "AUTO", "Auto").Set("B", "1.0", "Auto").Set("C", "auto", "auto");
    EXPECT_TRUE(ICorvelProcess::ParamIsDefault(d, "A"));
    EXPECT_FALSE(ICorvelProcess::ParamIsDefault(d, "B"));
    EXPECT_TRUE(ICorvelProcess::ParamIsDefault(d, "C"));
    EXPECT_FALSE(ICorvelProcess::ParamIsDefault(d, "missing"));
    d.Set("N", "2.5", "2.5");
    EXPECT_DOUBLE_EQ(ICorvelProcess::ParamDefaultValue<double>(d, "N"), 2.5);
    // Reading the default "2.5" as a long drops the fraction and gives 2.
    EXPECT_EQ(ICorvelProcess::ParamDefaultValue<long>(d, "N"), 2);
    EXPECT_EQ(ICorvelProcess::ParamDefaultValue<std::string>(d, "N"), "2.5");
}

TEST_F(ProcessTest, FailuresUnderneathBecomeResultsWithAnExplanation) {
    const auto source = Plain({{1, 2}, {3, 4}});
    FakeDescriptor d;
    d.Set("Factor", "2").Set("Mode", "bad-cast");
    FakeProcess p;
    ProcessParameterErrorInfo info;
    // A bad_cast thrown in SetParams is turned into BAD_SOURCE_DATA and blamed on "Data", not on a
    // parameter, and the process is left unready.
    EXPECT_EQ(p.SetRunParameters(*source, *source, d, false, &info), ICorvelProcess::BAD_SOURCE_DATA);
    EXPECT_EQ(info.Parameter(), "Data");
    EXPECT_EQ(info.Severity(), Orlo::SEVERITY_ERROR);
    EXPECT_FALSE(info.Description().empty());
    EXPECT_FALSE(p.IsValid());

    // Running out of memory is the one failure that reaches the caller.
    d.Set("Mode", "no-memory");
    EXPECT_THROW(p.SetRunParameters(*source, *source, d, false, &info), std::bad_alloc);

    d.Set("Mode", "throw");
    // Mode "throw" is accepted here because it only takes effect in ApplyProcess. Run then catches
    // the CError, returns 0 and keeps its text for GetNoDataExplain.
    ASSERT_EQ(p.SetRunParameters(*source, *source, d, false, &info), 1);
    Orlo::GprLineData dst(nullptr);
    EXPECT_EQ(p.Run(dst, nullptr, nullptr, 0), 0);
    EXPECT_EQ(p.GetNoDataExplain(), "the work failed");
}

TEST_F(ProcessTest, FirstBreakMustLieWithinTheSource) {
    Orlo::Testing::SyntheticLineOptions o;
    o.traces = 4;
    o.samples = 16;
    o.timeZeroPt = 5;
    const auto inside = MakeLine("IN", o);
    // Time zero at point 40 lies beyond the 16 samples, while point 5 above lies among them.
    o.timeZeroPt = 40;
    const auto outside = MakeLine("OUT", o);
    FakeDescriptor d;
    d.Set("Factor", "1");

    // Makes the inherited check callable from the test. It looks at the current source, so
    // SetRunParameters has to come before each call.
    struct Probe : FakeProcess {
        bool Check(ProcessParameterErrorInfo* info, const std::string* prefix) const {
            return ValidateSrcFirstBreak(info, prefix);
        }
    };
    Probe p;
    ProcessParameterErrorInfo info;
    p.SetRunParameters(*inside, *inside, d, false, nullptr);
    EXPECT_TRUE(p.Check(&info, nullptr));
    p.SetRunParameters(*outside, *outside, d, false, nullptr);
    // The prefix names the process at the head of the message, followed by a colon; a null prefix
    // is allowed.
    const std::string prefix = "Dewow";
    EXPECT_FALSE(p.Check(&info, &prefix));
    EXPECT_EQ(info.Description(),
              "Dewow: Invalid input data. First break must be within data for process to work.");
    EXPECT_EQ(info.Parameter(), "Data");
    EXPECT_EQ(info.Severity(), Orlo::SEVERITY_ERROR);
}

TEST(ErrorInfo, NewCopiedAndAssignedObjects) {
    ProcessParameterErrorInfo fresh;
    EXPECT_EQ(fresh.Parameter(), "");
    EXPECT_EQ(fresh.Description(), "");
    EXPECT_EQ(fresh.Severity(), Orlo::SEVERITY_NONE);
    EXPECT_EQ(fresh.ProcessId(), 0);

    ProcessParameterErrorInfo a(0xFFFFFFFFu, "Gain", "first");
    a.Description("second");
    a.Severity(Orlo::SEVERITY_ERROR);
    EXPECT_EQ(a.Description(), "second");
    // The id is kept in a type wider than 32 bits: the largest unsigned value reads back as
    // 4294967295 and does not turn into -1.
    EXPECT_EQ(a.ProcessId(), 4294967295LL);
    ProcessParameterErrorInfo copy(a);
    EXPECT_EQ(copy.ProcessId(), a.ProcessId());
    // Assignment replaces every field of an object already in use, the id included.
    fresh = a;
    EXPECT_EQ(fresh.Parameter(), "Gain");
    EXPECT_EQ(fresh.Severity(), Orlo::SEVERITY_ERROR);
    EXPECT_EQ(fresh.ProcessId(), 4294967295LL);

    // The same object is the sink of a line's save.
    Orlo::IProcessParameterErrorInfo& sink = fresh;
    sink.Code(-3);
    sink.Description("disk full");
    EXPECT_EQ(fresh.Code(), -3);
    EXPECT_EQ(fresh.Description(), "disk full");
}

}  // namespace
}  // namespace CorvelTest
