// The command-line runner: its output is the chain's result, its failures have their own exit codes and
// leave an existing output file as it was.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "legacy_chain/cdp_process.h"
#include "legacy_chain/process_chain.h"
#include "legacy_chain/tests/memory_source.h"
#include "testing/child_process.h"
#include "testing/scratch_dir.h"
#include "testing/synthetic/synthetic_line.h"
#include "testing/test_paths.h"
#include "utils/core/file_type.h"

namespace {

/// Runs corvel3_run with the arguments (a vector, no shell), its output thrown away; its exit status.
int RunTool(const std::vector<std::string>& args) {
    std::vector<std::string> argv{(Orlo::Testing::ProgramDir() / "corvel3_run").string()};
    argv.insert(argv.end(), args.begin(), args.end());
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    const pid_t pid = Orlo::Testing::SpawnProgram(argv, -1, null, null);
    // The parent's descriptor is closed once the child has been started, so repeated runs do not
    // pile up open files.
    if (null >= 0) close(null);
    return Orlo::Testing::WaitForExit(pid);
}

// Builds the expected samples in this process with the same two stages and settings, then compares
// them byte for byte with the tool's file. That file then serves as the reference for the failing
// runs.
TEST(Corvel3Run, WritesTheChainsResultAndFailsWithoutTouchingTheOutput) {
    Orlo::Testing::ScratchDir dir("orlo-corvel3-run");
    Orlo::Testing::SyntheticLineOptions o;
    o.traces = 40;
    o.samples = 128;
    Orlo::Testing::WriteSyntheticLine(dir / "LINE", o);
    const std::string line = (dir / "LINE").string(), out = (dir / "out.i16").string();

    // On the command line a semicolon separates the parameters of a stage; the chain below takes
    // the same settings joined by a line break.
    ASSERT_EQ(RunTool({line, out, "CONST@:GAIN@@=3", "AGC@@@:WINDOW=2.0;MAXGN@=300"}), 0);
    CRawGprLine raw;
    ASSERT_EQ(raw.LoadData(line, nullptr), 0);
    CProcessChain chain(&raw);
    chain.AddProcess(Orlo::Str2UID("CONST@"), -1, false);
    chain.AddProcess(Orlo::Str2UID("AGC@@@"), -1, false);
    chain.GetProcessPtr(0)->SetParams("GAIN@@=3");
    chain.GetProcessPtr(1)->SetParams("WINDOW=2.0\nMAXGN@=300");
    ClvrDataPtr expected;
    CdpClear(&expected);
    ASSERT_EQ(chain.ResultData()->GetDataCdp(expected, nullptr, nullptr), 0);
    const std::vector<int16_t> samples = Samples(expected);
    CdpRelease(&expected);
    const std::string written = Orlo::Testing::ReadFileBytes(out);
    // Must stop the test on a mismatch, because the next line reads written.size() bytes from the
    // samples.
    ASSERT_EQ(written.size(), samples.size() * 2);
    EXPECT_EQ(written, std::string(reinterpret_cast<const char*>(samples.data()), written.size()));

    const struct {
        std::vector<std::string> args;
        int status;
    } failures[] = {
        {{line}, 1},
        {{(dir / "NONE").string(), out}, 2},
        {{line, out, "TOPOSH"}, 3},
        {{line, out, "CONST@:GAIN@@=0.001"}, 3},
        {{line, (dir / "no-such-folder" / "out.i16").string()}, 4},
    };
    for (const auto& f : failures) {
        EXPECT_EQ(RunTool(f.args), f.status) << f.args.back();
        // Checked after each failure, so a run that truncates the file before failing is caught at
        // its own case.
        EXPECT_EQ(Orlo::Testing::ReadFileBytes(out), written);
    }
    // no arguments after the output: the raw samples
    ASSERT_EQ(RunTool({line, out}), 0);
    // A successful run does replace the file, which shows that the unchanged bytes above came from
    // the failures.
    EXPECT_NE(Orlo::Testing::ReadFileBytes(out), written);
}

}  // namespace
