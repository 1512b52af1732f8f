#pragma once
// Other copies of the line viewer running on the machine, as far as a count of processes by name can
// tell: a program named "VQ_Trevan" (a copy of sleep) started from a test's folder, twice by default (as
// many as a running viewer and one more copy beside it: the test program itself has another name), killed
// and reaped when the object goes.

#include <signal.h>
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

#include "testing/child_process.h"

namespace Trevan::Testing {

class CRunningCopy {
public:
    /// Starts `copies` of "VQ_Trevan" from `folder` (which must be the test's own); Started() says
    /// whether they all run.
    explicit CRunningCopy(const std::filesystem::path& folder, int copies = 2)
        : program_(folder / "VQ_Trevan") {
        std::error_code ec;
        std::filesystem::copy_file("/bin/sleep", program_, std::filesystem::copy_options::overwrite_existing,
                                   ec);
        for (int i = 0; !ec && i < copies; ++i)
            pids_.push_back(Orlo::Testing::SpawnProgram({program_.string(), "600"}));
    }
    ~CRunningCopy() {
        for (const pid_t pid : pids_) {
            if (pid <= 0) continue;
            ::kill(pid, SIGKILL);
            Orlo::Testing::WaitForExit(pid);
        }
        std::error_code ec;
        std::filesystem::remove(program_, ec);
    }
    CRunningCopy(const CRunningCopy&) = delete;
    CRunningCopy& operator=(const CRunningCopy&) = delete;

    bool Started() const {
        for (const pid_t pid : pids_)
            if (pid <= 0) return false;
        return !pids_.empty();
    }

private:
    std::filesystem::path program_;
    std::vector<pid_t> pids_;
};

}  // namespace Trevan::Testing
