// Running a recipe chain by chain, and validating it from each chain's last process up.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <tuple>
#include <vector>

#include "recipe/tests/recipe_fixture.h"
#include "testing/recording_messenger.h"
#include "testing/scratch_dir.h"
#include "utils/gpr/gprparam.h"

namespace RecipeTest {
namespace {

using Orlo::Processing::Recipe;
using Orlo::Testing::RecordingMessenger;

/// The process of the catalogue with some parameter values changed.
std::shared_ptr<IProcessDescriptor> Step(const std::string& name,
                                         std::vector<std::pair<std::string, std::string>> values = {}) {
    // The lookup hands out a copy, so values set here do not leak into the shared catalogue or
    // into another test's step.
    auto p = CatalogueProcess(name);
    for (const auto& [k, v] : values) p->SetParameterValue(k, v);
    return p;
}

std::shared_ptr<IProcessDescriptor> TestOf(const std::string& mode, double step = 1) {
    // Parameter values travel as text, so a step of 1 is passed as "1.000000" and read back as a
    // double by the test step.
    return Step(TestStep::Name(), {{"Mode", mode}, {"Step", std::to_string(step)}});
}

/// A recipe of the processes, each run after the one before.
std::shared_ptr<Orlo::Processing::IRecipe> Linear(
    const std::vector<std::shared_ptr<IProcessDescriptor>>& steps) {
    // Parent 0 means top level. Each returned id becomes the next parent, so three steps get the
    // ids 1, 2 and 3, with 3 nested in 2 and 2 in 1.
    auto r = Orlo::Corvel4::MakeRecipe();
    long long parent = 0;
    for (const auto& s : steps) parent = r->AddProcess(s, parent);
    return r;
}

float Sample(const Orlo::IGprLineData& line, long long t, long long s) {
    // The trace index comes first, then the sample index, as in the test step's own loop.
    return (*line.data())[t][s];
}

std::vector<std::string> ProcessingLines(const std::filesystem::path& hd) {
    // Binary mode leaves the carriage returns of the header's line ends in place on every
    // platform; the loop strips them so that the expected texts can be written without them.
    std::ifstream in(hd, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        while (!line.empty() && line.back() == '\r') line.pop_back();
        // Searching backwards from position 0 can match at the very start alone, which makes this
        // a "starts with" test.
        if (line.rfind("Processing", 0) == 0) lines.push_back(line);
    }
    return lines;
}

// googletest builds a new fixture object for each test, so every test has its own scratch_ member.
// The derived class just gives the suite its name.
class RecipeRun : public RecipeFixture {};

TEST_F(RecipeRun, FourCatalogueStepsAreRecordedInTheSavedHeader) {
    const auto src = MakeLine("LINE01");
    auto recipe =
        Linear({Step("Dewow"), Step("Background Average Subtraction"), Step("Horizontal"), Step("Envelope")});
    // Declared as a pointer to the interface because Run takes the destination pointer itself, not
    // the line behind it.
    std::shared_ptr<Orlo::IGprLineData> dst = Orlo::GprLineData::MakeGprLine(nullptr);
    auto messenger = std::make_shared<RecordingMessenger>();
    EXPECT_GE(recipe->Run(nullptr, *src, dst, src->Extent(), messenger, nullptr, 0), 1);
    EXPECT_TRUE(messenger->messages.empty());
    Orlo::Corvel4::ProcessParameterErrorInfo info;
    ASSERT_EQ(dst->Save((scratch_ / "OUT").string(), &info), 0) << info.Description();
    ASSERT_EQ(src->Save((scratch_ / "SRC").string(), &info), 0) << info.Description();
    // The whole list is compared, so order and count matter: the restore point first, then one
    // entry per step in chain order, with the default parameter values spelled out.
    EXPECT_EQ(ProcessingLines(scratch_ / "OUT.HD"),
              (std::vector<std::string>{
                  "Processing         = Restore point", "Processing         = Dewow(WW=1.33 pulse widths)",
                  "Processing         = BgrAvgSub", "Processing         = Horiz(FW=1.0 m,Type=rectangular)",
                  "Processing         = Envelope(WW=1.0 pulse widths)"}));
    // The source is saved as well to show that the run recorded its steps in the destination and
    // left the source's header without them.
    EXPECT_TRUE(ProcessingLines(scratch_ / "SRC.HD").empty());
}

TEST_F(RecipeRun, AFailingStepLeavesTheDestinationAlone) {
    const auto src = MakeLine("LINE01");
    // The failing step sits in the middle: Dewow before it can succeed and Envelope after it could
    // run, yet neither may leave a trace in the destination. The raised Fc2 is what makes Bandpass
    // fail, with a message that mentions Nyquist.
    auto recipe = Linear({Step("Dewow"), Step("Bandpass", {{"Fc2", "2000"}}), Step("Envelope")});
    std::shared_ptr<Orlo::IGprLineData> dst = Orlo::GprLineData::MakeGprLine(nullptr);
    auto messenger = std::make_shared<RecordingMessenger>();
    EXPECT_EQ(recipe->Run(nullptr, *src, dst, src->Extent(), messenger, nullptr, 0), 0);
    ASSERT_EQ(messenger->messages.size(), 1u);
    EXPECT_EQ(messenger->messages[0].rfind("Unable to complete processing of line:", 0), 0u);
    EXPECT_NE(messenger->messages[0].find("Nyquist"), std::string::npos) << messenger->messages[0];
    // The destination is the source's copy the run started from: zero samples, no processing comment.
    EXPECT_EQ(dst->TraceCount(), src->TraceCount());
    EXPECT_EQ(Sample(*dst, 5, 100), 0.0f);
    EXPECT_EQ(dst->LegacyGprParam()->FindComments("Processing", nullptr), 0);

    // The step itself writes "Not applied" into its own output.
    auto bandpass = recipe->GetProcess(2);
    // Running the process without the recipe keeps its own output in hand, so the comment it
    // records on failure can be examined. In the recipe run above, that comment does not reach the
    // destination.
    auto out = Orlo::GprLineData::MakeGprLine(nullptr, *src, true);
    EXPECT_EQ(bandpass->Run(*out, *src, src->Extent(), nullptr, nullptr, nullptr, 0), 0);
    EXPECT_EQ(out->LegacyGprParam()->FindComments("Processing         = Not applied: Bandpass(", nullptr), 1);
}

TEST_F(RecipeRun, Chains) {
    const auto src = MakeLine("LINE01");
    // The untouched source value is the baseline: each expected result below is this value plus
    // the steps that should have reached the destination.
    const float s0 = Sample(*src, 3, 50);
    struct Case {
        const char* name;
        std::shared_ptr<Orlo::Processing::IRecipe> recipe;
        int result;
        float added;  // to the source's samples in the destination; NAN: untouched
        // Messages expected from one run. Both runs of a case share a messenger, so the check
        // below compares against twice this number.
        size_t boxes;
        const char* explain;
    };
    // Each chain starts from the source. Through 2 the chain would add 1 + 10 = 11, through 3 it
    // would add 1 + 20 = 21, and process 4 alone adds 300. The destination ends up with the last
    // chain's output, hence 300 and not a sum.
    auto branched = Orlo::Corvel4::MakeRecipe();  // 1 holding 2 and 3, then 4
    branched->AddProcess(TestOf("ok", 1), 0);
    branched->AddProcess(TestOf("ok", 10), 1);
    branched->AddProcess(TestOf("ok", 20), 1);
    branched->AddProcess(TestOf("ok", 300), 0);
    // Two top-level processes are two chains, not two steps in a row: the result is the source
    // plus 7, not plus 12.
    auto twoTop = Orlo::Corvel4::MakeRecipe();
    twoTop->AddProcess(TestOf("ok", 5), 0);
    twoTop->AddProcess(TestOf("ok", 7), 0);
    // The linear case adds 1 + 2 + 4 = 7. The "nodata" step also reaches 7 because it writes its
    // samples before reporting that it found nothing, and the chain goes on after it. A failing
    // step or one out of memory ends with result 0, one message and zero samples.
    const Case cases[] = {
        {"empty", Orlo::Corvel4::MakeRecipe(), 0, NAN, 0, ""},
        {"linear", Linear({TestOf("ok", 1), TestOf("ok", 2), TestOf("ok", 4)}), 2, 7, 0, ""},
        {"failing middle", Linear({TestOf("ok"), TestOf("fail"), TestOf("ok")}), 0, NAN, 1, ""},
        {"no data in the middle", Linear({TestOf("ok", 1), TestOf("nodata", 2), TestOf("ok", 4)}), 2, 7, 0,
         "Nothing in the window. "},
        {"out of memory in the middle", Linear({TestOf("ok"), TestOf("nomem"), TestOf("ok")}), 0, NAN, 1, ""},
        {"two top-level processes", twoTop, 2, 7, 0, ""},
        {"chains after a branched process", branched, 2, 300, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::shared_ptr<Orlo::IGprLineData> dst = Orlo::GprLineData::MakeGprLine(nullptr);
        auto messenger = std::make_shared<RecordingMessenger>();
        // The second run reuses the recipe and the destination of the first. It must start from
        // the source again: if it built on the previous output, the linear case would give 14
        // instead of 7.
        for (int run = 0; run < 2; ++run) {
            EXPECT_EQ(c.recipe->Run(nullptr, *src, dst, src->Extent(), messenger, nullptr, 0), c.result);
            // NAN compares unequal even to itself, so the "untouched" mark has to be tested with
            // isnan.
            if (std::isnan(c.added)) {
                EXPECT_EQ(Sample(*dst, 3, 50), 0.0f);
            } else {
                // The steps are added one at a time in float, so the sum may differ from s0 +
                // added in the last bits; this comparison allows for that.
                EXPECT_FLOAT_EQ(Sample(*dst, 3, 50), s0 + c.added);
            }
        }
        EXPECT_EQ(messenger->messages.size(), 2 * c.boxes);
        if (c.boxes && std::string(c.name).find("memory") != std::string::npos) {
            EXPECT_EQ(messenger->messages[0].rfind("Out of memory processing ", 0), 0u)
                << messenger->messages[0];
        }
        // The explanation must be reset or kept free of duplicates between runs, otherwise the
        // "nodata" case would hold its sentence twice by now.
        EXPECT_EQ(c.recipe->noDataExplain, c.explain) << "gathered once over repeated runs";
    }
}

TEST_F(RecipeRun, AStepFindingNoDataBeforeStartingHandsOnALineOfTheSourcesShape) {
    const auto src = MakeLine("LINE01");
    auto recipe = Linear({TestOf("ok", 1), TestOf("ok", 2)});
    std::shared_ptr<Orlo::IGprLineData> dst = Orlo::GprLineData::MakeGprLine(nullptr);
    // An extent that misses the line, so the first step has nothing to work on.
    const Orlo::CExtent outside(5000, 5100, 0, 10);
    EXPECT_EQ(recipe->Run(nullptr, *src, dst, outside, nullptr, nullptr, 0), 2);
    EXPECT_EQ(dst->TraceCount(), src->TraceCount());
    // Worked through: the first step's 1 is not added and the source's samples are not passed on,
    // so the second step adds 2 to zeros. Had both steps run normally, the value would be the
    // source's sample plus 3.
    EXPECT_EQ(Sample(*dst, 3, 50), 2.0f) << "the second step ran on the first one's empty output";
    EXPECT_EQ(dst->Filename(), src->Filename());
    // The searched text stops after the digit, so it does not depend on how the rest of the value
    // is printed.
    EXPECT_EQ(dst->LegacyGprParam()->FindComments("Processing         = TS(M=ok,S=2", nullptr), 1);
}

TEST(RecipeValidation, LeafUpToTheFirstFailure) {
    // Processes 2 and 3 would both be rejected. Checking from the top would report 2, so the
    // expected 3 proves the direction.
    auto r = Linear({TestOf("ok"), TestOf("reject"), TestOf("reject")});
    ProcessParameterErrorInfo info;
    EXPECT_FALSE(r->ValidateParameters(info));
    EXPECT_EQ(info.ProcessId(), 3) << "the leaf is checked first and its chain stops there";
    EXPECT_EQ(info.Description(), "rejected");

    auto good = Linear({Step("Dewow"), Step("Envelope")});
    ProcessParameterErrorInfo fine;
    EXPECT_TRUE(good->ValidateParameters(fine));

    // A failure in one chain does not keep the next from being checked; the last failure is reported.
    auto two = Orlo::Corvel4::MakeRecipe();
    two->AddProcess(TestOf("reject"), 0);
    two->AddProcess(TestOf("ok"), 0);
    two->AddProcess(TestOf("reject"), 0);
    ProcessParameterErrorInfo last;
    EXPECT_FALSE(two->ValidateParameters(last));
    // Process 1 was rejected too, but its entry in the same info object has been overwritten by
    // that of process 3.
    EXPECT_EQ(last.ProcessId(), 3);

    // Lambdas without captures convert to plain function pointers, which lets the table hold the
    // edits.
    const struct {
        const char* name;
        void (*spoil)(Orlo::ptree&);
    } broken[] = {
        {"unknown name", [](Orlo::ptree& p) { p.put("name", "No Such Process"); }},
        {"no name", [](Orlo::ptree& p) { p.erase("name"); }},
    };
    for (const auto& b : broken) {
        SCOPED_TRACE(b.name);
        auto bad = Linear({TestOf("ok"), Step("Dewow")});
        // The interface offers no way to damage a process, so the test reaches through the
        // concrete class to its tree.
        auto& tree = dynamic_cast<Recipe&>(*bad).Tree();
        // The dotted path leads to the process nested in the first one, which is Dewow with id 2.
        // Its id stays intact, so the error can still name it.
        b.spoil(tree.get_child("process.process"));
        ProcessParameterErrorInfo info;
        EXPECT_FALSE(bad->ValidateParameters(info));
        EXPECT_EQ(info.Severity(), Orlo::SEVERITY_ERROR);
        EXPECT_EQ(info.Description(), "There might be an error in current recipe.");
        EXPECT_EQ(info.ProcessId(), 2);
    }
}

// A line surveyed in feet stays in feet through processing, saving and export: its header, its trace
// headers (positions and elevations) and the SEG-Y file made from it state and hold one unit.
TEST_F(RecipeRun, AFeetLineKeepsItsUnitThroughProcessingSavingAndExport) {
    // With 40 traces the last position is 10 + 39 * 0.5 = 29.5, the final position expected below.
    // A conversion to metres anywhere on the way would change these numbers.
    Orlo::Testing::SyntheticLineOptions o;
    o.traces = 40;
    o.samples = 64;
    o.positionUnits = "ft";
    o.startPosition = 10;
    o.stepSize = 0.5;
    o.antennaSeparation = 1.5;
    o.topography = 12.5;
    const auto src = MakeLine("FEET", o);
    auto recipe = Linear({Step("Dewow"), Step("Background Average Subtraction")});
    std::shared_ptr<Orlo::IGprLineData> dst = Orlo::GprLineData::MakeGprLine(nullptr);
    ASSERT_GE(recipe->Run(nullptr, *src, dst, src->Extent(), nullptr, nullptr, 0), 1);
    Orlo::Corvel4::ProcessParameterErrorInfo info;
    const std::string out = (scratch_ / "COLL" / "FEET_p").string();
    ASSERT_EQ(dst->Save(out, &info), 0) << info.Description();

    // The header as written.
    Orlo::GprParam written;
    // Read back from disk, so the check covers what was saved and not what the line holds in
    // memory.
    ASSERT_EQ(written.Load(out + ".HD"), 0);
    const auto record = written.GetGprParam();
    ASSERT_TRUE(record);
    for (const auto& [name, measure, value] : std::vector<std::tuple<const char*, Orlo::SMeasure, double>>{
             {"start", record->StartPosition, 10.0},
             {"step", record->StepSizeUsed, 0.5},
             {"final", record->FinalPosition, 29.5},
             {"separation", record->AntennaSeparation, 1.5}}) {
        EXPECT_EQ(measure.units, Orlo::UNIT_TYPE::FOOT) << name;
        EXPECT_NEAR(measure.value, value, 1e-9) << name;
    }
    // The trace headers as written: positions along the line and elevations, in feet still.
    std::ifstream dt1(out + ".DT1", std::ios::binary);
    const std::string traces((std::istreambuf_iterator<char>(dt1)), std::istreambuf_iterator<char>());
    // Each trace takes a header of 128 bytes and 64 samples of two bytes, 256 bytes in all, or
    // 10240 for the file. The lambda below relies on this fixed stride.
    ASSERT_EQ(traces.size(), 40u * (128 + 2 * 64));
    // Offsets count bytes from the start of the trace's header. Copying with memcpy avoids reading
    // a float through a pointer that may not be aligned for it.
    auto f32 = [&](std::size_t trace, std::size_t offset) {
        float v;
        std::memcpy(&v, traces.data() + trace * (128 + 2 * 64) + offset, 4);
        return v;
    };
    // The first and last traces are enough to catch a wrong start or step: their positions are 10
    // and 29.5.
    for (std::size_t k : {std::size_t(0), std::size_t(39)}) {
        EXPECT_FLOAT_EQ(f32(k, 4), float(10 + 0.5 * double(k))) << k;
        EXPECT_FLOAT_EQ(f32(k, 12), 12.5f) << k;
    }

    // The SEG-Y of the saved line says feet (2) and carries the elevations in feet (millifeet, scalar
    // -1000), and the positions too.
    auto saved = std::make_shared<Orlo::GprLineData>(nullptr);
    ASSERT_EQ(saved->Load(out), 0);
    auto segy = CatalogueProcess("Export SEG-Y");
    segy->SetParameterValue("Export directory", scratch_.path().string());
    // Run needs a destination line, but here the result of interest is the file written to the
    // export directory.
    auto ignored = Orlo::GprLineData::MakeGprLine(nullptr, *saved, true);
    segy->Run(*ignored, *saved, saved->Extent(), nullptr, nullptr, nullptr, 0);
    std::ifstream in(scratch_ / "FEET_p.sgy", std::ios::binary);
    const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A SEG-Y file opens with 3200 bytes of text header and 400 of binary header. Each trace adds
    // 240 header bytes and 128 of samples, so the total is 3600 + 40 * 368 = 18320.
    ASSERT_EQ(file.size(), 3600u + 40 * (240 + 2 * 64));
    // Takes byte positions counted from 1, as the SEG-Y standard does, hence the minus one. The
    // bytes are not swapped, so the value is read in the machine's own order.
    auto i16 = [&](std::size_t position) {
        std::int16_t v;
        std::memcpy(&v, file.data() + position - 1, 2);
        return v;
    };
    auto i32 = [&](std::size_t position) {
        std::int32_t v;
        std::memcpy(&v, file.data() + position - 1, 4);
        return v;
    };
    EXPECT_EQ(i16(3255), 2);
    for (std::size_t k : {std::size_t(0), std::size_t(39)}) {
        // A zero-based offset to the trace's header; adding a field's one-based position gives
        // what the lambdas expect. For trace 39 it is 3600 + 39 * 368 = 17952.
        const std::size_t h = 3600 + k * (240 + 2 * 64);
        EXPECT_EQ(i32(h + 41), 12500) << k;
        EXPECT_EQ(i16(h + 69), -1000) << k;
        // The expected value lies 0.25 ft before the trace's position and is scaled by 1000: 9750
        // for trace 0 and 29250 for trace 39.
        EXPECT_EQ(i32(h + 73), std::int32_t((10 + 0.5 * double(k) - 0.25) * 1000)) << k;
    }
}

}  // namespace
}  // namespace RecipeTest
