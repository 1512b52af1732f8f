#include "apps/slice_viewer/app/app_commands.h"

#include <QDesktopServices>
#include <QProcess>
#include <QUrl>
#include <system_error>

#include "apps/slice_viewer/app/app_clock.h"
#include "apps/slice_viewer/app/app_frame.h"
#include "apps/slice_viewer/app/code_logger.h"
#include "apps/slice_viewer/app/drn_app.h"
#include "apps/slice_viewer/grid/grid_lines.h"
#include "apps/viewer_common/core/file_version_info.h"
#include "apps/viewer_common/paint/ini_access.h"
#include "apps/viewer_common/paint/log_font.h"
#include "apps/viewer_common/widgets/message_box.h"
#include "apps/viewer_common/widgets/registry_profile.h"
#include "gridfile/jql_xml_file.h"
#include "utils/core/orlo_error.h"
#include "utils/core/units/number_text.h"
#include "utils/files/i_launch_manager.h"

namespace fs = std::filesystem;

namespace Orlo::Kordel {

namespace {

constexpr const char* kCompany = "Halvex Inc.";
/// Where the user's settings name the feedback form program.
constexpr const char* kReportFormValue = "PLINTAR_PATH";
constexpr const char* kSettingsNode = "VADRO_Mapper_Settings";

}  // namespace

int RemoveSliceSettingsFromGridFile(const std::string& path) {
    CJqlGprDataFiles files;
    if (files.LoadJqlXmlFile(&path) == 0 || !files.File()) return -1;
    CJQLXmlFile& file = *files.File();
    file.PushPosition();
    file.GotoRootNode();
    if (file.GotoChildNode(kSettingsNode) == 1) file.RemoveCurrentNode();
    file.PopPosition();
    return files.SaveJqlXmlFile(nullptr);
}

CAppCommands::CAppCommands(CDRNApp& app, IAppFrame& frame) : app_(app), frame_(frame) {
    Orlo::Ui::CCommandRouter& router = frame_.Commands();
    router.Action(kIdAppAbout, QStringLiteral("&About Kordel..."));
    router.Action(kIdHelpFinder, QStringLiteral("&Help Topics"), QKeySequence::HelpContents);
    router.Action(kIdHelpReportForm,
                  QStringLiteral("Send a suggestion or report a problem...\nSend a suggestion or report a "
                                 "problem. Help us get even better - we value your feedback."));
    router.Action(kIdFont, QStringLiteral("&Font..."));
    router.Action(kIdDiagnosticMode,
                  QStringLiteral("Diagnostic Mode\nSpecial mode to troubleshoot unexpected termination or "
                                 "freezing of the Kordel program."),
                  {}, true);
    router.Action(kIdRestoreDefaults, QStringLiteral("&Restore Default Application Settings"));
    router.Action(kIdRemoveSliceSettings, QStringLiteral("Remove Kordel &Processing from JQL"));
    router.Action(kIdCleanIntermediateFiles, QStringLiteral("Clean Intermediate Files on &Exit"), {}, true);
}

bool CAppCommands::OnCommand(int id) {
    switch (id) {
        case kIdAppAbout:
            frame_.ShowAboutBox();
            return true;
        case kIdHelpFinder:
            OnHelpFinder();
            return true;
        case kIdHelpReportForm:
            LaunchReportForm(app_.Clock(), app_.Logger());
            return true;
        case kIdFont:
            OnFont();
            return true;
        case kIdDiagnosticMode:
            if (CCodeLogger* logger = app_.Logger()) logger->SetLogLevel(logger->GetLogLevel() == 2 ? 1 : 2);
            return true;
        case kIdRestoreDefaults:
            OnRestoreDefaults();
            return true;
        case kIdRemoveSliceSettings:
            OnRemoveSliceSettings();
            return true;
        case kIdCleanIntermediateFiles:
            app_.TempFiles(app_.TempFiles() ^ CDRNApp::kKeepIntermediate);
            app_.Ini().WriteIni("General", "TempFiles", app_.TempFiles());
            return true;
        default:
            return false;
    }
}

bool CAppCommands::OnUpdateCommand(int id, Orlo::Ui::SCommandState& state) {
    switch (id) {
        case kIdAppAbout:
        case kIdHelpFinder:
        case kIdHelpReportForm:
        case kIdFont:
        case kIdRestoreDefaults:
        case kIdRemoveSliceSettings:
            return true;
        case kIdDiagnosticMode:
            state.checked = app_.Logger() && app_.Logger()->GetLogLevel() == 2;
            return true;
        case kIdCleanIntermediateFiles:
            state.checked = (app_.TempFiles() & CDRNApp::kKeepIntermediate) == 0;
            return true;
        default:
            return false;
    }
}

fs::path CAppCommands::ManualPath(const fs::path& programFolder) {
    return programFolder / "manual" / "kordel_manual.html";
}

void CAppCommands::OnHelpFinder() {
    const fs::path manual = ManualPath(app_.GetAppPath());
    std::error_code ec;
    bool opened = fs::is_regular_file(manual, ec);
    if (opened) {
        if (app_.Services().launcher)
            app_.Services().launcher->LaunchAssociatedApp(manual.string());
        else
            opened = QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(manual.string())));
    }
    if (opened) return;
    app_.ShowBox("Unable to display help file.\n" +
                     std::string(ec ? ec.message() : "The file was not found.") + "\nHelp File is " +
                     manual.string() +
                     "\n\nThe system could not open the file. Please install a web browser.",
                 Orlo::Ui::EBoxIcon::kCritical);
}

fs::path CAppCommands::ReportFormIniPath() {
    return CCodeLogger::DefaultLogFile().parent_path() / "Plintar.ini";
}

bool CAppCommands::LaunchReportForm(CAppClock* clock, CCodeLogger* logger) {
    if (logger) logger->WriteLogFile();
    const fs::path iniPath = ReportFormIniPath();
    std::error_code ec;
    fs::create_directories(iniPath.parent_path(), ec);
    fs::remove(iniPath, ec);
    {
        INIAccess ini("Kordel");
        ShowIniFailures(ini);
        ini.Initialize(iniPath.string(), false);
        INIAccess::CWriteBatch batch(ini);
        CFileVersionInfo info;
        info.Open();
        ini.WriteIni("AppInfo", "Name", info.GetFilePath(true));
        if (clock) ini.WriteIni("AppInfo", "Clk(s)", std::to_string(clock->GetTotalSeconds(true)));
        std::string stats = "NA";
        if (clock && !clock->GetStatsText(stats)) stats = "Error getting stats!";
        ini.WriteIni("AppInfo", "Stat", stats);
        std::string log = "NA";
        if (logger) {
            const int covered = int(logger->GetCoveredFunctionCount());
            // A settings file's value: a decimal point whatever the user's locale.
            log =
                NumberText::Fixed(double(100.0f * float(covered) / float(CCodeLogger::kTracedLocations)), 2) +
                "%, " + NumberText::Integer(covered) + ", " +
                NumberText::Integer(CCodeLogger::kTracedLocations);
        }
        ini.WriteIni("AppInfo", "Log", log);
    }
    const std::string program = ReadRegistryString(kCompany, kReportFormValue, 260);
    if (program.empty()) {
        app_.ShowBox("The feedback form is not available: no feedback form program is set (\"" +
                         std::string(kReportFormValue) + "\" of the user's settings).",
                     Orlo::Ui::EBoxIcon::kInformation);
        return false;
    }
    std::vector<std::string> arguments;
    if (logger) arguments.push_back(logger->GetLogFilePath().string());
    bool started = false;
    if (app_.Services().launcher) {
        try {
            started = app_.Services().launcher->LaunchApp(program, ILaunchManager::JoinArguments(arguments));
        } catch (const CError&) {
            started = false;
        }
    } else {
        QStringList list;
        for (const std::string& argument : arguments) list << QString::fromStdString(argument);
        started = QProcess::startDetached(QString::fromStdString(program), list);
    }
    if (started) return true;
    app_.ShowBox("Unable to launch Feedback Form Application, WinExec err=0\n" + program,
                 Orlo::Ui::EBoxIcon::kNone);
    return false;
}

void CAppCommands::OnFont() {
    const std::optional<QFont> chosen = frame_.ChooseFont(FontFromLogFont(app_.Ini().GetFontDescription()));
    if (!chosen) return;
    app_.Ini().SaveAndReloadFont(LogFontFromFont(*chosen));
    app_.Font().CreateFromLogFont(app_.Ini().GetFontDescription());
}

void CAppCommands::OnRestoreDefaults() {
    std::error_code ec;
    if (!fs::remove(app_.IniPath(), ec) || ec) {
        app_.ShowBox(
            "An error occurred while attempting to delete VQ_Mapper.ini file.\nDefault settings could not "
            "be restored.",
            Orlo::Ui::EBoxIcon::kCritical);
        return;
    }
    app_.ShowBox(
        "Current settings have been deleted successfuly.\n The application must be restarted for the "
        "default settings to take effect.",
        Orlo::Ui::EBoxIcon::kInformation);
}

void CAppCommands::OnRemoveSliceSettings() {
    constexpr const char* kFilter = "JQL file (*.jql)";
    const std::string path = app_.Services().openFileName
                                 ? app_.Services().openFileName({"", kFilter, {}, {}})
                                 : frame_.AskOpenFile(kFilter);
    if (path.empty()) return;
    if (RemoveSliceSettingsFromGridFile(path) == -1)
        app_.ShowBox("An error occurred while accessing JQL file.\nOperation aborted.\n",
                     Orlo::Ui::EBoxIcon::kCritical);
}

}  // namespace Orlo::Kordel
