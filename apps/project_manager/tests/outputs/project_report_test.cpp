// The project CSV report's questions (no observation, report files in the folder, the interval kept in
// metres while shown in the display unit) and its files read back by Python's csv module; the GPR
// summary report's warning without image attachments and what its window is given with one.

#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "apps/project_manager/app/app_services.h"
#include "apps/project_manager/app/summary_report_opener.h"
#include "apps/project_manager/app/vadro_project_app.h"
#include "apps/project_manager/dialogs/reports/project_report_options_dlg.h"
#include "apps/project_manager/document/commands/commands.h"
#include "apps/project_manager/document/outputs/doc_reports.h"
#include "apps/project_manager/document/vadro_project_doc.h"
#include "apps/project_manager/tests/project_frame.h"
#include "database/core/interp_database.h"
#include "dialogs/modal_run.h"
#include "project/project.h"
#include "testing/scratch_dir.h"
#include "testing/ui/modal_script.h"
#include "utils/core/units/measure.h"

namespace Orlo::ProjectManager {
namespace {

namespace fs = std::filesystem;
using Testing::ModalScript;
using Testing::Press;
using Testing::SaveTo;
using UiTesting::ProjectFrame;

class ProjectReportTest : public Testing::ApplicationTest {
protected:
    /// Runs the report command: the folder dialog and boxes answered by `answers`, the options dialog
    /// with `interval` typed (cancelled when none). What the options dialog showed, when it was shown.
    struct SRun {
        std::vector<std::string> asked;
        int unexpected = 0;
        std::optional<QString> shownInterval, shownLabel;
    };
    SRun Report(ProjectFrame& frame, std::deque<Testing::SAnswer> answers, std::optional<QString> interval) {
        SRun run;
        {
            ModalScript script(std::move(answers));
            {
                const ModalAnswer scripted = CScopedModalAnswer::Current();
                const CScopedModalAnswer answer([&](QDialog& dialog) {
                    if (auto* options = dynamic_cast<CProjectReportOptionsDlg*>(&dialog)) {
                        run.shownInterval = options->IntervalField()->text();
                        run.shownLabel = options->LabelField()->text();
                        if (!interval) return dialog.reject();
                        options->IntervalField()->setText(*interval);
                        return options->accept();
                    }
                    scripted(dialog);
                });
                EXPECT_TRUE(frame.document->OnCommand(kProjectReportCsv));
            }
            EXPECT_TRUE(script.Finished());
            run.asked = script.asked;
            run.unexpected = script.unexpected;
        }
        return run;
    }
};

// A project without observations stops at the message, before the folder dialog.
TEST_F(ProjectReportTest, NoObservationStopsAtTheMessage) {
    ProjectFrame frame(
        [](Testing::FixtureProject& fixture) { fixture.Db().Exec("DELETE FROM observation"); });
    ASSERT_TRUE(frame.document);
    const SRun run = Report(frame, {Press(QMessageBox::Ok)}, std::nullopt);
    EXPECT_EQ(run.asked, std::vector<std::string>{"No observation found in current project."});
    EXPECT_EQ(run.unexpected, 0);
    EXPECT_FALSE(run.shownInterval);
}

// A folder holding report files is asked about once, however many there are; No leaves it as it was. A
// missing folder is told and ends the command.
TEST_F(ProjectReportTest, AFolderWithReportFilesIsAskedOnce) {
    ProjectFrame frame;
    ASSERT_TRUE(frame.document);
    const fs::path out = frame.home / "out";
    fs::create_directories(out);
    for (const char* name : {"a.csv", "b.CSV", "c.csv", "notes.txt"})
        Testing::WriteFileBytes(out / name, "x\n");
    const auto before = Testing::FilesBelow(out);

    const SRun no = Report(frame, {SaveTo(out), Press(QMessageBox::No)}, QStringLiteral("1"));
    EXPECT_EQ(no.asked,
              (std::vector<std::string>{"<file dialog>",
                                        "Report files exist in the target folder - report here anyway?"}));
    EXPECT_EQ(no.unexpected, 0);
    EXPECT_FALSE(no.shownInterval);
    EXPECT_EQ(Testing::FilesBelow(out), before);

    const SRun yes = Report(frame, {SaveTo(out), Press(QMessageBox::Yes)}, std::nullopt);
    EXPECT_EQ(yes.asked.size(), 2u);
    EXPECT_TRUE(yes.shownInterval) << "Yes goes on to the options";
    EXPECT_EQ(Testing::FilesBelow(out), before) << "cancelled options write nothing";
}

// Feet as display unit: the interval typed in feet is kept in metres, shown again in feet, and the
// report's files are CSV that Python's csv module reads.
TEST_F(ProjectReportTest, TheIntervalIsKeptInMetresAndTheFilesAreCsv) {
    ProjectFrame frame;
    ASSERT_TRUE(frame.document);
    frame.document->SetDisplayUnits(UNIT_TYPE::FOOT);
    frame.app->ReportInterval_m(0.0);
    const fs::path out = frame.home / "report";
    fs::create_directories(out);

    const SRun run = Report(frame, {SaveTo(out)}, QStringLiteral("2.5"));
    EXPECT_EQ(run.unexpected, 0);
    ASSERT_TRUE(run.shownInterval);
    EXPECT_EQ(QLocale().toDouble(*run.shownInterval), 0.0);  // the field shows the user's notation
    EXPECT_EQ(run.shownLabel->toStdString(), "Polyline Output Interval (ft):");
    EXPECT_NEAR(frame.app->ReportInterval_m(), 2.5 * 0.3048, 1e-12);

    const std::string script =
        "import csv, glob, sys\n"
        "files = sorted(glob.glob(sys.argv[1] + '/*.csv'))\n"
        "rows = 0\n"
        "for name in files:\n"
        "    with open(name, newline='') as f:\n"
        "        table = list(csv.reader(f, strict=True))\n"
        "    assert table and table[0], name\n"
        "    rows += len(table)\n"
        "print(len(files) > 0 and rows > len(files))\n";
    Testing::WriteFileBytes(frame.home / "read.py", script);
    EXPECT_EQ(
        Testing::RunCommand("python3 '" + (frame.home / "read.py").string() + "' '" + out.string() + "'"),
        "True\n");

    // Reopened, the dialog shows the interval in feet again.
    const fs::path again = frame.home / "again";
    fs::create_directories(again);
    const SRun second = Report(frame, {SaveTo(again)}, std::nullopt);
    ASSERT_TRUE(second.shownInterval);
    EXPECT_NEAR(QLocale().toDouble(*second.shownInterval), 2.5, 1e-9);
    EXPECT_NEAR(frame.app->ReportInterval_m(), 2.5 * 0.3048, 1e-12);
}

// Without an image attachment the summary report warns and opens nothing; with one, its window gets the
// work folder, the attachment, the project's name and its survey date.
TEST_F(ProjectReportTest, SummaryReportNeedsAnImageAttachment) {
    ProjectFrame frame;
    ASSERT_TRUE(frame.document);
    int opened = 0;
    QString folder, name, date;
    QStringList images;
    frame.app->Services().summaryReport = [&](const QString& f, const QStringList& i, const QString& n,
                                              const QString& d, QWidget*) {
        ++opened;
        folder = f;
        images = i;
        name = n;
        date = d;
        return QString();
    };
    {
        ModalScript script({Press(QMessageBox::Ok)});
        EXPECT_TRUE(frame.document->OnCommand(kGprSummaryReport));
        // The user is told how to attach one.
        ASSERT_EQ(script.asked.size(), 1u);
        EXPECT_EQ(script.asked[0].rfind("There is no image file attached to the project!\n\n", 0), 0u);
        EXPECT_NE(script.asked[0].find("choose Attach File... on the Edit menu"), std::string::npos);
        EXPECT_EQ(opened, 0);
    }

    Project& project = frame.document->ProjectPtr();
    const fs::path picture = frame.home / "deck.png";
    QImage(8, 8, QImage::Format_RGB32).save(QString::fromStdString(picture.string()));
    ASSERT_TRUE(project.AddItem(picture.string()));
    {
        ModalScript script;
        EXPECT_TRUE(frame.document->OnCommand(kGprSummaryReport));
        EXPECT_TRUE(script.asked.empty());
    }
    ASSERT_EQ(opened, 1);
    EXPECT_EQ(fs::path(folder.toStdString()), project.WorkDir());
    EXPECT_EQ(images, QStringList{QStringLiteral("deck.png")});
    EXPECT_EQ(name.toStdString(), "fixture");
    EXPECT_EQ(date.toStdString(), project.GetSurveyDate());
}

// A report window that cannot open (its engine cannot start) is named in a message; the program and the
// project carry on, and the report can be asked for again.
TEST_F(ProjectReportTest, ASummaryReportThatCannotOpenSaysWhyAndTheProgramCarriesOn) {
    ProjectFrame frame;
    ASSERT_TRUE(frame.document);
    Project& project = frame.document->ProjectPtr();
    const fs::path picture = frame.home / "deck.png";
    QImage(8, 8, QImage::Format_RGB32).save(QString::fromStdString(picture.string()));
    ASSERT_TRUE(project.AddItem(picture.string()));
    int tries = 0;
    frame.app->Services().summaryReport = [&](const QString&, const QStringList&, const QString&,
                                              const QString&, QWidget*) {
        ++tries;
        return QStringLiteral("The report engine cannot start.");
    };
    for (int run = 0; run < 2; ++run) {
        ModalScript script({Press(QMessageBox::Ok)});
        EXPECT_TRUE(frame.document->OnCommand(kGprSummaryReport));
        EXPECT_EQ(script.asked, std::vector<std::string>{"The report engine cannot start."});
        EXPECT_EQ(script.unexpected, 0);
    }
    EXPECT_EQ(tries, 2);
    EXPECT_TRUE(frame.app->MainFrame());
    EXPECT_EQ(frame.app->ActiveDocument(), frame.document);
}

// The zone comes from the first line whose GPS gives one (LINE02's); a document without a project has none.
TEST_F(ProjectReportTest, TheUtmZoneComesFromTheLinesGps) {
    ProjectFrame frame;
    ASSERT_TRUE(frame.document);
    const auto zone = frame.document->Reports().FindUtmZoneFromGps();
    ASSERT_TRUE(zone);
    EXPECT_GE(zone->first, 1);
    EXPECT_LE(zone->first, 60);
    EXPECT_TRUE(zone->second >= 'C' && zone->second <= 'X') << zone->second;
    CVADRO_ProjectDoc empty(frame.app->DocumentHost(), frame.app->Services());
    EXPECT_FALSE(empty.Reports().FindUtmZoneFromGps());
}

}  // namespace
}  // namespace Orlo::ProjectManager
