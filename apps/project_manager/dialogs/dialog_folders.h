#pragma once
// Where the program's file and folder dialogs start. A project's work folder is removed when the project
// closes, and the user's documents folder may not exist: a dialog started in either would save where
// nothing lasts, or fall back to the work folder, which is the current folder while a project is open.

#include <QString>
#include <functional>

namespace Orlo::ProjectManager {

/// The folders the program's file and folder dialogs start in. The application's services hold the one
/// the program uses, so what a dialog remembers lasts as long as the application and no longer.
class CDialogFolders {
public:
    /// The file of the open project once it has been saved or opened, else empty; asked each time a
    /// dialog opens.
    using ProjectFileSource = std::function<QString()>;

    explicit CDialogFolders(ProjectFileSource projectFile = {});

    /// The folder a file or folder dialog starts in: the last folder the user chose in one (while it
    /// still exists), else the folder of the open project's file, else the home folder. Never a folder
    /// inside a project's work area.
    QString StartFolder() const;
    /// Notes the folder of what the user chose in a dialog: the folder itself, or a file's folder.
    /// Nothing inside a project's work area is noted.
    void Remember(const QString& chosen);
    /// `name` in the start folder, for a save dialog to propose.
    QString InStartFolder(const QString& name) const;

private:
    ProjectFileSource projectFile_;
    QString lastChosen_;
};

}  // namespace Orlo::ProjectManager
