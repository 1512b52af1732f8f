#pragma once
// The commands the application answers whether or not a grid is open: the about box, the user's guide,
// the feedback form, the program font, the diagnostic mode of the coverage log, restoring the default
// settings, removing the slice viewer's settings from a grid file, and cleaning intermediate files on
// exit.

#include <QDialog>
#include <array>
#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/ui/command_router.h"

class QLabel;
class QGroupBox;

namespace Orlo::Kordel {

class CAppClock;
class CCodeLogger;
class CDRNApp;

/// Command ids of the application.
enum EAppCommand : int {
    kIdAppAbout = 57664,
    kIdHelpFinder = 57667,
    kIdHelpReportForm = 32795,
    kIdFont = 32855,
    kIdDiagnosticMode = 32887,
    kIdRestoreDefaults = 32875,
    kIdRemoveSliceSettings = 32883,
    kIdCleanIntermediateFiles = 32884,
};

/// The about box's version text from the product version (major, minor, build, revision) and the
/// product name (none: not shown).
std::string AboutVersionText(const std::array<uint16_t, 4>& version, const std::string* productName);

/// The about box: the program's name, version and comments.
class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget* parent = nullptr);
    /// Fills the texts from the running program's version block; without one the texts stay.
    bool OnInitDialog();
    /// Fills the texts from the given values.
    void SetTexts(const std::string& name, const std::string& version, const std::string& comments,
                  const std::string& copyright);
    QString VersionText() const;
    QString ProgramName() const;

private:
    QGroupBox* name_;
    QLabel* version_;
    QLabel* comments_;
    QLabel* copyright_;
};

/// Removes the slice viewer's settings node from the grid file at `path` and saves it: 0, -1 when the
/// file cannot be read, or the save's failure.
int RemoveSliceSettingsFromGridFile(const std::string& path);

class CAppCommands : public Orlo::Ui::ICommandTarget {
public:
    /// Makes the commands' actions and puts them into the main window's menus.
    explicit CAppCommands(CDRNApp& app);

    bool OnCommand(int id) override;
    bool OnUpdateCommand(int id, Orlo::Ui::SCommandState& state) override;

    /// Writes the feedback form's "Plintar.ini" into the user's data folder and starts the form program
    /// the user's settings name, with the coverage log as its argument; false (after saying why) when
    /// no such program is set or it does not start.
    bool LaunchReportForm(CAppClock* clock, CCodeLogger* logger);
    /// The user's manual shipped in the program folder.
    static std::filesystem::path ManualPath(const std::filesystem::path& programFolder);
    /// Where "Plintar.ini" is written.
    static std::filesystem::path ReportFormIniPath();

private:
    void OnHelpFinder();
    void OnFont();
    void OnRestoreDefaults();
    void OnRemoveSliceSettings();

    CDRNApp& app_;
};

}  // namespace Orlo::Kordel
