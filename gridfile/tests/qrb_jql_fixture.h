#pragma once
// The synthetic grid that the grid document tests share, and a file maker for data files beside it.

#include <filesystem>
#include <string>

#include "testing/scratch_dir.h"

namespace Orlo::Testing {

/// The text of tests/data/qrbjql/grid.jql.
inline std::string QrbJqlFixtureText() {
    return ReadFileBytes(std::filesystem::path(ORLO_TEST_DATA) / "qrbjql" / "grid.jql");
}

/// Creates the file (and its folders) with a content naming it.
inline void TouchNamedFile(const std::filesystem::path& file) {
    std::filesystem::create_directories(file.parent_path());
    WriteFileBytes(file, "content of " + file.filename().string());
}

}  // namespace Orlo::Testing
