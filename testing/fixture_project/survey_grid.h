#pragma once
// A survey's grid as the field leaves it, for adding to a project with Add Grid (the tests that start the
// slice viewer as the project manager does, and the sample that scripts/run starts it on).

#include <filesystem>

namespace Orlo::Testing {

/// Writes the grid file `jql` (no line sets) of three parallel lines along X, 0.5 m apart, and their files
/// beside it. Throws when a file cannot be written.
void WriteSurveyGrid(const std::filesystem::path& jql);

}  // namespace Orlo::Testing
