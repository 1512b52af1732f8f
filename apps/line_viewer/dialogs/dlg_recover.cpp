#include "apps/line_viewer/dialogs/dlg_recover.h"

#include <QApplication>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStandardPaths>
#include <QVBoxLayout>
#include <system_error>

#include "apps/viewer_common/core/general_helpers.h"
#include "apps/viewer_common/widgets/message_box.h"
#include "container/work_folder_recovery.h"
#include "dialogs/modal_run.h"
#include "utils/files/work_folder.h"

namespace Trevan {

namespace fs = std::filesystem;

DlgRecover::DlgRecover(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Trevan"));
    auto* text = new QLabel(
        QStringLiteral(
            "Temporary working files for a Project were found.\nThey may contain some (or all) work "
            "lost due to abnormal\napplication termination.\n\nYou may try and recover the project "
            "from these files, or delete the files."),
        this);
    auto* recover = new QPushButton(QStringLiteral("    Attempt Project Recovery..."), this);
    recover->setObjectName(QStringLiteral("recover"));
    recover->setDefault(true);
    auto* remove = new QPushButton(QStringLiteral("    Delete Temporary Files"), this);
    remove->setObjectName(QStringLiteral("delete"));
    auto* later = new QPushButton(QStringLiteral("Ask Me Later"), this);
    later->setObjectName(QStringLiteral("later"));
    connect(recover, &QPushButton::clicked, this, [this] { Choose(kRecover); });
    connect(remove, &QPushButton::clicked, this, [this] { Choose(kDelete); });
    connect(later, &QPushButton::clicked, this, &DlgRecover::reject);

    // The two actions stand one above the other, their texts aligned at the left; "Ask Me Later" below.
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text);
    for (QPushButton* button : {recover, remove}) {
        button->setStyleSheet(QStringLiteral("text-align: left; padding: 4px 8px;"));
        layout->addWidget(button);
    }
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(later);
    layout->addLayout(row);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void DlgRecover::Choose(EResult result) {
    result_ = result;
    accept();
}

void DlgRecover::reject() {
    result_ = kLater;
    QDialog::reject();
}

namespace {

/// The answer to the file question: a file to write, the next name, or the end.
enum class EAsked { kFile, kStop, kCancelAll };

/// Asks for the project file of a recovered folder, "Project<number>" offered; an existing file only
/// after the user agreed to overwrite it (No offers the next number).
EAsked AskProjectFile(QWidget* parent, int& number, QString& file) {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    for (;;) {
        QFileDialog dialog(parent, QString(), folder, QStringLiteral("Project File (*.qrb)"));
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        // The question about an existing file is asked below, through the modal hook.
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setDefaultSuffix(QStringLiteral("qrb"));
        dialog.selectFile(QStringLiteral("Project%1").arg(number));
        if (Orlo::RunModal(dialog) != Orlo::kDialogOk || dialog.selectedFiles().isEmpty())
            return EAsked::kStop;
        file = dialog.selectedFiles().front();
        std::error_code ec;
        if (!fs::exists(fs::symlink_status(fs::path(file.toStdString()), ec))) return EAsked::kFile;
        const auto answer =
            Orlo::ShowMessageBox(parent, QMessageBox::Warning, QStringLiteral("Trevan "),
                                 QStringLiteral("File exists.\nOverwrite %1?").arg(file),
                                 QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::No);
        if (answer == QMessageBox::Yes) return EAsked::kFile;
        if (answer == QMessageBox::Cancel) return EAsked::kCancelAll;
        ++number;
    }
}

/// Removes a folder taken over for recovery; says so when something stayed.
void RemoveFolder(QWidget* parent, Orlo::CWorkFolder& folder) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool removed = folder.Remove();
    QApplication::restoreOverrideCursor();
    if (!removed)
        AppMessageBox("Error", parent,
                      QStringLiteral("Failure deleting directory\n%1")
                          .arg(QString::fromStdString(folder.Path().string())),
                      QMessageBox::Information);
}

}  // namespace

bool RecoverTemporaryProjects(QWidget* parent, const fs::path& base, const std::string& program,
                              std::string* firstSaved) {
    // Another copy decides for itself; the folders it works in are locked in any case.
    if (Orlo::CountProcessesNamed(program) > 1) return true;
    std::error_code ec;
    if (!fs::is_directory(fs::symlink_status(base, ec))) return false;

    int counter = 0;
    bool asked = false;
    bool deleting = false;
    for (const Orlo::SStaleWorkFolder& stale : Orlo::ListStaleProjectFolders(base)) {
        if (!asked) {
            // Asked before anything is taken over, so that "Ask Me Later" leaves every folder as it was.
            asked = true;
            DlgRecover dialog(parent);
            Orlo::RunModal(dialog);
            if (dialog.Result() == DlgRecover::kLater) return true;
            deleting = dialog.Result() == DlgRecover::kDelete;
        }
        // Held from here on, so that no other start offers it meanwhile; gone to someone else: passed over.
        Orlo::CWorkFolder folder = Orlo::CWorkFolder::Adopt(stale.folder);
        if (!folder) continue;
        if (deleting) {
            RemoveFolder(parent, folder);
            ++counter;
            continue;
        }
        for (int number = counter + 1;;) {
            QString file;
            const EAsked answer = AskProjectFile(parent, number, file);
            if (answer == EAsked::kCancelAll) return false;
            if (answer == EAsked::kStop) return true;
            counter = number - 1;
            const Orlo::SPackResult packed = Orlo::PackWorkFolder(folder, base, fs::path(file.toStdString()));
            if (packed.outcome == Orlo::EPackOutcome::kAmongWorkFolders) {
                AppMessageBox("Error", parent,
                              QStringLiteral("The project cannot be saved among the temporary files:\n%1\n\n"
                                             "Please choose another folder.")
                                  .arg(file),
                              QMessageBox::Information);
                continue;
            }
            if (packed.outcome != Orlo::EPackOutcome::kPacked) {
                // The folder stays, and is offered again at the next start.
                AppMessageBox("Error", parent,
                              QStringLiteral("Unable to save project\n%1\n%2")
                                  .arg(file, QString::fromStdString(packed.problem)),
                              QMessageBox::Information);
                break;
            }
            if (firstSaved && firstSaved->empty()) *firstSaved = file.toStdString();
            RemoveFolder(parent, folder);
            ++counter;
            break;
        }
    }
    return true;
}

}  // namespace Trevan
