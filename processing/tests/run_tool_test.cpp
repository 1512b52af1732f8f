// The command-line runner: a named process over a line file, its samples and JSON description.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "processing/tests/fakes.h"
#include "testing/child_process.h"
#include "testing/scratch_dir.h"
#include "testing/test_paths.h"

namespace CorvelTest {
namespace {

// Starts the runner from the test programs' directory, waits for it and returns its exit code.
// Each argument stays a separate string, so a process name with a space, such as "Constant Gain",
// needs no quoting.
int RunTool(const std::vector<std::string>& args) {
    std::vector<std::string> argv{(Orlo::Testing::ProgramDir() / "corvel4_run").string()};
    argv.insert(argv.end(), args.begin(), args.end());
    return Orlo::Testing::WaitForExit(Orlo::Testing::SpawnProgram(argv));
}

class RunToolTest : public LineFixture {};

TEST_F(RunToolTest, WritesTheSamplesAndADescription) {
    Orlo::Testing::SyntheticLineOptions o;
    o.traces = 12;
    o.samples = 50;
    const auto line = MakeLine("TOOL", o);
    const std::string out = (scratch_ / "result").string();
    // The extent lists first and last trace, then first and last sample, both ends included: 4
    // traces of 10 samples.
    ASSERT_EQ(RunTool({"Constant Gain", (scratch_ / "TOOL").string(), out, "--param", "Gain=2", "--extent",
                       "2,5,10,19"}),
              0);
    const std::string bytes = Orlo::Testing::ReadFileBytes(out + ".f32");
    ASSERT_EQ(bytes.size(), 4u * 10 * sizeof(float));
    const auto values = Orlo::Testing::ValuesOf<float>(bytes);
    // The floats follow trace by trace without a header, so element 0 is trace 2, sample 10 and
    // element 39 is trace 5, sample 19.
    EXPECT_EQ(values[0], static_cast<float>(2.0 * (*line->data())[2][10]));
    EXPECT_EQ(values[39], static_cast<float>(2.0 * (*line->data())[5][19]));
    const std::string json = Orlo::Testing::ReadFileBytes(out + ".json");
    // Result 2 means that the request was used as given. These searches depend on the exact
    // spacing and key order of the JSON text.
    EXPECT_NE(json.find("\"result\": 2"), std::string::npos) << json;
    EXPECT_NE(json.find("\"trace_begin\": 2, \"trace_last\": 5, \"sample_begin\": 10, \"sample_last\": 19"),
              std::string::npos)
        << json;
    EXPECT_NE(json.find("\"parameters\": {\"Gain\": \"2\"}"), std::string::npos) << json;

    // An unknown process and a line that was never written both end in exit code 2, so scripts
    // cannot tell them apart by the code.
    EXPECT_EQ(RunTool({"No Such Process", (scratch_ / "TOOL").string(), out}), 2);
    EXPECT_EQ(RunTool({"SEC2", (scratch_ / "MISSING").string(), out}), 2);
}

}  // namespace
}  // namespace CorvelTest
