#pragma once
// Where the program's file and folder dialogs start. A project's work folder is removed when the project
// closes, and the user's documents folder may not exist: a dialog started in either would save where
// nothing lasts, or fall back to the work folder, which is the current folder while a project is open.

#include <QString>

namespace Orlo::ProjectManager {

/// The folder a file or folder dialog starts in: the last folder the user chose in one (while it still
/// exists), else the folder of the open project's file (once it has been saved or opened), else the home
/// folder. Never a folder inside a project's work area.
QString DialogStartFolder();

/// Notes the folder of what the user chose in a dialog: the folder itself, or a file's folder. Nothing
/// inside a project's work area is noted.
void RememberDialogFolder(const QString& chosen);

/// `name` in the start folder, for a save dialog to propose.
QString InDialogStartFolder(const QString& name);

}  // namespace Orlo::ProjectManager
