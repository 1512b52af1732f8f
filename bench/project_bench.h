#pragma once
// What the project benchmarks share: the observer the project buffer and the project ask for their
// program's name, and a peer program run to its end with its output dropped.

#include <fcntl.h>
#include <unistd.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "project/project_buffer.h"
#include "testing/child_process.h"

namespace Orlo::Bench {

class ProjectObserver : public Orlo::IProjectObserver {
public:
    std::string AppName() const override { return "VADRO_Project"; }
    bool OnBufferMessageA(const char*) override { return true; }
    bool OnBufferMessageB(const char*) override { return true; }
    const Orlo::SAppInfo* ObserverId() const override { return &info_; }
    void Wake() override {}

private:
    Orlo::SAppInfo info_;
};

/// Runs the program (argv[0], found on the path) to its end; throws when it does not exit with 0.
inline void RunPeer(const std::vector<std::string>& argv) {
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    const pid_t pid = Orlo::Testing::SpawnProgram(argv, -1, null, -1);
    const int status = Orlo::Testing::WaitForExit(pid);
    if (null >= 0) ::close(null);
    if (status != 0) throw std::runtime_error("failed: " + argv[0]);
}

}  // namespace Orlo::Bench
