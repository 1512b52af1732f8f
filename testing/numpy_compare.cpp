#include "testing/numpy_compare.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include "testing/scratch_dir.h"

namespace Orlo::Testing {
namespace {

// Runs argv, returning what it printed on stdout; its stderr goes to `errFile`.
std::string RunCapturing(const std::vector<std::string>& args, const std::filesystem::path& errFile,
                         int& status) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("numpy comparison: no pipe");
    const pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("numpy comparison: fork failed");
    if (pid == 0) {
        dup2(fds[1], STDOUT_FILENO);
        const int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (err >= 0) dup2(err, STDERR_FILENO);
        std::vector<char*> argv;
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(fds[1]);
    std::string out;
    char buf[4096];
    for (;;) {
        const ssize_t n = read(fds[0], buf, sizeof buf);
        if (n > 0) {
            out.append(buf, static_cast<std::size_t>(n));
        } else if (n == 0 || errno != EINTR) {
            break;
        }
    }
    close(fds[0]);
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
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
                                     ORLO_SOURCE_DIR "/bench/compare_numpy.py",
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
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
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
    result.seconds = std::strtod(out.c_str() + at + 10, nullptr);
    if (wantResult) {
        result.bytes = ReadFileBytes(output);
        std::filesystem::remove(output);
    }
    std::filesystem::remove(errors);
    return result;
}

}  // namespace Orlo::Testing
