#pragma once
// What a view's paints did besides painting: the files opened under the folders watched (the line, the
// grid, the settings, the project), the database statements run and the processing levels worked out. A
// view that shows what it prepared does none of them however often it paints; a test paints it many times
// under a probe and expects zeros.

#include <filesystem>
#include <memory>
#include <vector>

#include "utils/core/work_probe.h"

namespace Orlo::Testing {

class CPaintProbe {
public:
    /// Starts counting: opens of the files in `folders` (each folder's own files, not its subfolders'),
    /// statements and level computations on this thread.
    explicit CPaintProbe(const std::vector<std::filesystem::path>& folders);
    ~CPaintProbe();
    CPaintProbe(const CPaintProbe&) = delete;
    CPaintProbe& operator=(const CPaintProbe&) = delete;

    /// The opens seen so far (the kernel's notices are read now).
    int FileOpens();
    int Statements() const { return work_.Statements(); }
    int LevelComputations() const { return work_.LevelComputations(); }

private:
    int inotify_ = -1;
    int opens_ = 0;
    CScopedWorkProbe work_;
};

}  // namespace Orlo::Testing
