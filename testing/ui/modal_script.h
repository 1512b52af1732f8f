#pragma once
// Test helpers of the programs' window tests: the suite's QApplication, a private home for the program
// (HOME, XDG_CONFIG_HOME and TMPDIR in a scratch folder, so settings and work folders land there), and a
// script of answers to the message boxes and file dialogs the program runs, recording what it was asked.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "dialogs/modal_run.h"
#include "testing/scratch_dir.h"
#include "testing/started_programs.h"

namespace Orlo::Testing {

/// The QApplication of a test suite: made by the suite's set-up when the process has none, and gone
/// with its tear-down, so that what it cached is freed before the leak check runs.
inline std::unique_ptr<QApplication>& SuiteApplication() {
    static std::unique_ptr<QApplication> application;
    return application;
}
inline void StartApplication() {
    static int argc = 1;
    static char name[] = "orlo_ui_tests";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance()) SuiteApplication() = std::make_unique<QApplication>(argc, argv);
}
inline void StopApplication() {
    SuiteApplication().reset();
}

/// The base of a suite of window tests: the suite's QApplication is made before its first test and goes
/// after its last. Whatever program a test started (a viewer through the launch manager, a copy of the
/// test program) ends with the test, however the test ends.
class ApplicationTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { StartApplication(); }
    static void TearDownTestSuite() { StopApplication(); }

    CStartedPrograms startedPrograms_;
};

/// The folder of this test program's private homes, removed as the program ends: Qt may write the user
/// settings folder it has cached as the application ends, after a test's own home has gone.
inline const std::filesystem::path& ProgramHomes() {
    static const ScratchDir homes{"orlo-ui-homes"};
    return homes.path();
}

/// HOME, XDG_CONFIG_HOME and TMPDIR below a scratch folder for the life of the object.
class PrivateHome {
public:
    PrivateHome() : start_(std::filesystem::current_path()) {
        for (const char* sub : {"home", "config", "tmp"}) std::filesystem::create_directories(dir_ / sub);
    }
    ~PrivateHome() { std::filesystem::current_path(start_); }
    PrivateHome(const PrivateHome&) = delete;
    PrivateHome& operator=(const PrivateHome&) = delete;

    const std::filesystem::path& path() const { return dir_.path(); }
    std::filesystem::path operator/(const std::string& name) const { return dir_ / name; }

private:
    std::filesystem::path start_;
    ScratchDir dir_{"orlo-ui", ProgramHomes()};
    ScopedEnv home_{"HOME", dir_ / "home"};
    ScopedEnv config_{"XDG_CONFIG_HOME", dir_ / "config"};
    ScopedEnv tmp_{"TMPDIR", dir_ / "tmp"};
};

/// One answer: a message box's button, or a file dialog accepted with a file (cancelled when empty) and,
/// for a dialog that takes several, more files of the same folder.
struct SAnswer {
    QMessageBox::StandardButton button = QMessageBox::NoButton;
    std::filesystem::path file;
    bool isFile = false;
    std::vector<std::filesystem::path> moreFiles;
    /// The file type chosen in a file dialog before the file, as its name filter reads; none: as offered.
    QString nameFilter;
};
inline SAnswer Press(QMessageBox::StandardButton button) {
    return {button, {}, false, {}, {}};
}
inline SAnswer SaveTo(const std::filesystem::path& file) {
    return {QMessageBox::NoButton, file, true, {}, {}};
}
/// A file dialog accepted with `file` after the type `nameFilter` was chosen in it.
inline SAnswer SaveAs(const std::filesystem::path& file, const QString& nameFilter) {
    return {QMessageBox::NoButton, file, true, {}, nameFilter};
}
inline SAnswer CancelDialog() {
    return {QMessageBox::NoButton, {}, true, {}, {}};
}
/// Several files of one folder, in this order, for a dialog that takes several (at least one file).
inline SAnswer OpenFiles(std::vector<std::filesystem::path> files) {
    SAnswer answer{QMessageBox::NoButton, files.at(0), true, {}, {}};
    answer.moreFiles.assign(files.begin() + 1, files.end());
    return answer;
}

/// Answers the dialogs run while it lives, in order; a dialog past the end of the script, or of the
/// other kind than its answer, is left open (so it is cancelled) and noted as unexpected.
class ModalScript {
public:
    explicit ModalScript(std::deque<SAnswer> answers = {}) : answers_(std::move(answers)) {}
    ModalScript(const ModalScript&) = delete;
    ModalScript& operator=(const ModalScript&) = delete;

    /// The texts of the message boxes shown, "<file dialog>" for each file dialog.
    std::vector<std::string> asked;
    /// The default button of each dialog shown (none for a file dialog), in the order of `asked`.
    std::vector<QMessageBox::StandardButton> defaults;
    /// The default suffix, the file first offered, the folder it opened in and the text of its accept button
    /// (as first shown) of the last file dialog, and its name filters.
    QString suffix, offered, folder, acceptText;
    QStringList filters;
    int unexpected = 0;
    bool Finished() const { return answers_.empty(); }

private:
    void Answer(QDialog& dialog) {
        SAnswer answer;
        if (!answers_.empty()) answer = answers_.front();
        if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
            asked.push_back(box->text().toStdString());
            QMessageBox::StandardButton byDefault = QMessageBox::NoButton;
            for (QAbstractButton* button : box->buttons()) {
                auto* push = qobject_cast<QPushButton*>(button);
                if (push && push->isDefault()) byDefault = box->standardButton(button);
            }
            defaults.push_back(byDefault);
            if (answers_.empty() || answer.isFile || box->button(answer.button) == nullptr) {
                ++unexpected;
                return;
            }
            answers_.pop_front();
            box->button(answer.button)->click();
        } else if (auto* files = qobject_cast<QFileDialog*>(&dialog)) {
            asked.push_back("<file dialog>");
            defaults.push_back(QMessageBox::NoButton);
            suffix = files->defaultSuffix();
            offered = files->selectedFiles().value(0);
            folder = files->directory().absolutePath();
            acceptText.clear();
            if (auto* buttons = files->findChild<QDialogButtonBox*>())
                for (QAbstractButton* button : buttons->buttons())
                    if (buttons->buttonRole(button) == QDialogButtonBox::AcceptRole)
                        acceptText = button->text();
            filters = files->nameFilters();
            if (answers_.empty() || !answer.isFile) {
                ++unexpected;
                return;
            }
            answers_.pop_front();
            if (answer.file.empty()) return dialog.reject();
            if (!answer.nameFilter.isEmpty()) files->selectNameFilter(answer.nameFilter);
            if (answer.moreFiles.empty()) {
                files->selectFile(QString::fromStdString(answer.file.string()));
            } else {
                // The dialog's own form for several files: their names quoted, in its folder.
                files->setDirectory(QString::fromStdString(answer.file.parent_path().string()));
                QStringList names{
                    QStringLiteral("\"%1\"").arg(QString::fromStdString(answer.file.filename().string()))};
                for (const std::filesystem::path& more : answer.moreFiles)
                    names << QStringLiteral("\"%1\"").arg(QString::fromStdString(more.filename().string()));
                files->selectFile(names.join(QLatin1Char(' ')));
            }
            dialog.accept();  // QFileDialog's own accept, through the public base
        } else {
            ++unexpected;
        }
    }

    std::deque<SAnswer> answers_;
    CScopedModalAnswer scope_{[this](QDialog& dialog) { Answer(dialog); }};
};

}  // namespace Orlo::Testing
