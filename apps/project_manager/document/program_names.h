#pragma once
// The names the project manager's projects and clipboard know the program by, shared by the document and
// the application.

namespace Orlo::ProjectManager {

/// The clipboard formats of lines copied or cut in the project explorer.
inline constexpr const char* kClipboardCopyFormat = "GPR line data copy";
inline constexpr const char* kClipboardCutFormat = "GPR line data cut";
/// The application's name, as the project database and the message boxes know it.
inline constexpr const char* kAppName = "VADRO_Project";
/// The version text new and opened projects are stamped with.
inline constexpr const char* kProgramVersion = "3.3.0.0000";

}  // namespace Orlo::ProjectManager
