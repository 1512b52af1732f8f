// The command-line runner: a named process over a line file, its samples and JSON description.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "processing/tests/fakes.h"
#include "testing/scratch_dir.h"

namespace CorvelTest {
namespace {

int RunTool(const std::vector<std::string>& args) {
    const std::string tool = std::string(ORLO_BIN_DIR) + "/corvel4_run";
    const pid_t pid = fork();
    if (pid == 0) {
        std::vector<char*> argv{const_cast<char*>(tool.c_str())};
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(tool.c_str(), argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class RunToolTest : public LineFixture {};

TEST_F(RunToolTest, WritesTheSamplesAndADescription) {
    Orlo::Testing::SyntheticLineOptions o;
    o.traces = 12;
    o.samples = 50;
    const auto line = MakeLine("TOOL", o);
    const std::string out = (scratch_ / "result").string();
    ASSERT_EQ(RunTool({"Constant Gain", (scratch_ / "TOOL").string(), out, "--param", "Gain=2", "--extent",
                       "2,5,10,19"}),
              0);
    const std::string bytes = Orlo::Testing::ReadFileBytes(out + ".f32");
    ASSERT_EQ(bytes.size(), 4u * 10 * sizeof(float));
    const auto values = Orlo::Testing::ValuesOf<float>(bytes);
    EXPECT_EQ(values[0], static_cast<float>(2.0 * (*line->data())[2][10]));
    EXPECT_EQ(values[39], static_cast<float>(2.0 * (*line->data())[5][19]));
    const std::string json = Orlo::Testing::ReadFileBytes(out + ".json");
    EXPECT_NE(json.find("\"result\": 2"), std::string::npos) << json;
    EXPECT_NE(json.find("\"trace_begin\": 2, \"trace_last\": 5, \"sample_begin\": 10, \"sample_last\": 19"),
              std::string::npos)
        << json;
    EXPECT_NE(json.find("\"parameters\": {\"Gain\": \"2\"}"), std::string::npos) << json;

    EXPECT_EQ(RunTool({"No Such Process", (scratch_ / "TOOL").string(), out}), 2);
    EXPECT_EQ(RunTool({"SEC2", (scratch_ / "MISSING").string(), out}), 2);
}

}  // namespace
}  // namespace CorvelTest
