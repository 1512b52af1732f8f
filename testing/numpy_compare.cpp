#include "testing/numpy_compare.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include "testing/child_process.h"
#include "testing/scratch_dir.h"
#include "testing/test_paths.h"
#include "utils/core/number_text.h"

namespace Orlo::Testing {
namespace {

// Runs argv, returning what it printed on stdout; its stderr goes to `errFile`, its exit status (-1 when it
// did not run to an exit) to `status`.
std::string RunCapturing(const std::vector<std::string>& args, const std::filesystem::path& errFile,
                         int& status) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("numpy comparison: no pipe");
    const int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const pid_t pid = SpawnProgram(args, -1, fds[1], err);
    close(fds[1]);
    if (err >= 0) close(err);
    std::string out = ReadToEnd(fds[0]);
    close(fds[0]);
    status = WaitForExit(pid);
    return out;
}

}  // namespace

void WriteSamples(const std::filesystem::path& file, const void* data, std::size_t size) {
    WriteFileBytes(file, std::string(static_cast<const char*>(data), size));
}

NumpyResult RunNumpyStep(const NumpyStep& step, const std::filesystem::path& input, bool wantResult) {
    const std::filesystem::path output = input.string() + "." + step.step + ".out";
    const std::filesystem::path errors = input.string() + "." + step.step + ".err";
    std::vector<std::string> args = {"/usr/bin/python3",
                                     (SourceDir() / "bench" / "compare_numpy.py").string(),
                                     step.step,
                                     "--input",
                                     input.string(),
                                     "--dtype",
                                     step.dtype,
                                     "--traces",
                                     std::to_string(step.traces),
                                     "--samples",
                                     std::to_string(step.samples),
                                     "--params",
                                     step.params,
                                     "--repeat",
                                     std::to_string(step.repeat)};
    if (wantResult) {
        args.push_back("--output");
        args.push_back(output.string());
    }
    int status = 0;
    const std::string out = RunCapturing(args, errors, status);
    if (status != 0) {
        std::string why;
        try {
            why = ReadFileBytes(errors);
        } catch (const std::exception&) {
        }
        throw std::runtime_error("numpy comparison of " + step.step + " failed: " + why);
    }
    NumpyResult result;
    const auto at = out.find("\"seconds\":");
    if (at == std::string::npos) throw std::runtime_error("numpy comparison printed no time: " + out);
    result.seconds = Orlo::NumberText::ToDouble(std::string_view(out).substr(at + 10));
    if (wantResult) {
        result.bytes = ReadFileBytes(output);
        std::filesystem::remove(output);
    }
    std::filesystem::remove(errors);
    return result;
}

}  // namespace Orlo::Testing
