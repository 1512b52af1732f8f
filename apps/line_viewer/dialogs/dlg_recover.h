#pragma once
// Recovery of projects whose work folders a program of the suite left behind when it ended abnormally:
// the question asked once per start, and the procedure that saves the folders as project files or
// deletes them.

#include <QDialog>
#include <filesystem>
#include <string>

namespace Trevan {

/// "Trevan": temporary working files of a project were found; recover, delete, or ask later.
class DlgRecover : public QDialog {
    Q_OBJECT
public:
    /// The answers, numbered as the buttons are.
    enum EResult { kRecover = 1, kLater = 2, kDelete = 7 };

    explicit DlgRecover(QWidget* parent = nullptr);

    /// The button that closed the dialog; kLater until one did, and for the close box.
    int Result() const { return result_; }

    void reject() override;

private:
    void Choose(EResult result);

    int result_ = kLater;
};

/// Offers the projects in the work folders under `base` (the folder of all work folders) whose owner is
/// gone, asking `DlgRecover` once, over `parent`, for the first of them. Recover: each folder is packed
/// into a project file the user names ("Project<n>.qrb" offered), and only once that file is whole is
/// the folder removed. Delete: every such folder is removed. Ask later: nothing is touched. Folders of
/// live processes are never offered, links are never followed. Nothing happens while another copy of
/// `program` runs. False when `base` does not exist or the user cancelled an overwrite question; the
/// first project file written goes to `firstSaved`.
bool RecoverTemporaryProjects(QWidget* parent, const std::filesystem::path& base, const std::string& program,
                              std::string* firstSaved = nullptr);

}  // namespace Trevan
