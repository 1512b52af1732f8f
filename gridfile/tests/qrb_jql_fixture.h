#pragma once
// The synthetic grid that the grid document tests share, and a file maker for data files beside it.

#include <filesystem>
#include <string>

#include "testing/scratch_dir.h"
#include "testing/test_paths.h"

namespace Orlo::Testing {

/// The text of tests/data/qrbjql/grid.jql.
inline std::string QrbJqlFixtureText() {
    return ReadFileBytes(Orlo::Testing::TestData() / "qrbjql" / "grid.jql");
}

/// Creates the file (and its folders) with a content naming it.
inline void TouchNamedFile(const std::filesystem::path& file) {
    std::filesystem::create_directories(file.parent_path());
    WriteFileBytes(file, "content of " + file.filename().string());
}

}  // namespace Orlo::Testing
