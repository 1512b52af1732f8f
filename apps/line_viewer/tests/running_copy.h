#pragma once
// Another copy of the line viewer running on the machine, as far as a count of processes by name can
// tell: a program named "VQ_Trevan" (a copy of sleep) started in a test's folder, killed and reaped when
// the object goes.

#include <signal.h>
#include <sys/types.h>

#include <filesystem>
#include <string>

#include "testing/child_process.h"

namespace Trevan::Testing {

class CRunningCopy {
public:
    /// Starts "VQ_Trevan" from `folder` (which must be the test's own); Started() says whether it runs.
    explicit CRunningCopy(const std::filesystem::path& folder) : program_(folder / "VQ_Trevan") {
        std::error_code ec;
        std::filesystem::copy_file("/bin/sleep", program_, std::filesystem::copy_options::overwrite_existing,
                                   ec);
        if (!ec) pid_ = Orlo::Testing::SpawnProgram({program_.string(), "600"});
    }
    ~CRunningCopy() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            Orlo::Testing::WaitForExit(pid_);
        }
        std::error_code ec;
        std::filesystem::remove(program_, ec);
    }
    CRunningCopy(const CRunningCopy&) = delete;
    CRunningCopy& operator=(const CRunningCopy&) = delete;

    bool Started() const { return pid_ > 0; }

private:
    std::filesystem::path program_;
    pid_t pid_ = -1;
};

}  // namespace Trevan::Testing
