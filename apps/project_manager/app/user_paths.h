#pragma once
// How the program's messages name the files of the open project: the work folder is private and goes
// when the program ends, so the user knows those files by the project file they belong to.

#include <QString>

namespace Orlo::ProjectManager {

class CVADRO_ProjectApp;

/// `text` with the open project's work folder named as the user knows it: by the project file, its files
/// as paths below that file's name. Unchanged without an open project.
QString AsUserPaths(const CVADRO_ProjectApp& app, const QString& text);

}  // namespace Orlo::ProjectManager
