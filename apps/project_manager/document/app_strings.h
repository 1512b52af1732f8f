#pragma once
// The project manager's numbered message texts, as its message boxes show them.

namespace Orlo::ProjectManager {

/// The text of a numbered message; an empty text for a number the program does not have.
const char* AppString(int id);

}  // namespace Orlo::ProjectManager
