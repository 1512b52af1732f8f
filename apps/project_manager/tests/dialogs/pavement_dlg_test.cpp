// The pavement structure report dialog: the velocity range of the in-place edit, the kept width following
// the display unit, the step check against the lines' step, the CSV tables (read back with Python's csv)
// and the preview's input.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QProcess>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTableWidget>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "apps/project_manager/dialogs/reports/pavement_structure_dlg.h"
#include "apps/project_manager/tests/pavement_fixture.h"
#include "testing/ui/modal_script.h"

namespace Orlo::ProjectManager {
namespace {

namespace fs = std::filesystem;
using Testing::ModalScript;
using Testing::Press;
using Testing::SaveTo;

// Every test gets a new fixture, so kept settings, previews and opened folders never pass from one
// test to another. Within a test they are shared by the dialogs made there, which the checks of
// kept values rely on.
class PavementDialog : public Testing::ApplicationTest {
protected:
    void SetUp() override {
        // The line runs from 0 to 2 in steps of 0.5, which gives five positions and so five data
        // rows in an exported table.
        source_.lines = {UiTesting::PavementLine("LINE1", 0, 2, 0.5, {"Asphalt", "Base"})};
    }

    /// The rows of a CSV file as Python's csv module reads them, one "|"-joined text per row.
    static std::vector<std::string> CsvRows(const fs::path& file) {
        // A separate parser judges the quoting and the separators. A comma at the end of a row is
        // one more empty field to it, which shows as a "|" at the end of the joined text.
        QProcess python;
        // The script and the path go as separate arguments with no shell between, so the path
        // needs no quoting. Without python3 the program name is empty, the start fails and the
        // wait below reports it.
        python.start(QStandardPaths::findExecutable(QStringLiteral("python3")),
                     {QStringLiteral("-c"),
                      QStringLiteral("import csv,sys\nfor r in csv.reader(open(sys.argv[1],newline='')): "
                                     "print('|'.join(r))"),
                      QString::fromStdString(file.string())});
        // EXPECT and not ASSERT, because ASSERT can't be used in a function that returns a value.
        // After a failure the rows read so far, perhaps none, are still returned.
        EXPECT_TRUE(python.waitForFinished(30000));
        EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
        std::vector<std::string> rows;
        std::istringstream in(python.readAllStandardOutput().toStdString());
        for (std::string row; std::getline(in, row);) rows.push_back(row);
        return rows;
    }

    Testing::PrivateHome home_;
    UiTesting::FakePavementSource source_;
    std::vector<QString> opened_;
    // Inputs handed to the preview in order; an empty list means that no report got that far.
    std::vector<SPavementReportInput> previews_;
    /// What the dialogs made here are given: both only note what they are asked.
    PavementPreviewRunner preview_ = [this](SPavementReportInput input, QWidget*) {
        // The input is moved in, so a test can look at it after the dialog's call has returned.
        previews_.push_back(std::move(input));
    };
    CsvFolderOpener csvFolder_ = [this](const QString& folder) { opened_.push_back(folder); };
    /// The step and width the dialogs made here share, as the program's dialogs share the application's.
    SPavementReportSettings kept_;
};

TEST_F(PavementDialog, ListsBoundariesWithTheirVelocityOrTheDefault) {
    // Unit 1 shows metres and unit 5 feet, as the expected headers tell.
    for (const int unit : {1, 5}) {
        source_.displayUnit = unit;
        CPavementStructureReportDlg dialog(source_, nullptr, preview_, csvFolder_, &kept_);
        QTableWidget& layers = *dialog.Layers();
        ASSERT_EQ(layers.rowCount(), 2);
        EXPECT_EQ(layers.item(0, 1)->text(), QStringLiteral("Asphalt"));
        // The first row reads 0.120 under both units, while the second follows the unit: 0.1 m/ns
        // times 3.2808 is 0.328 ft/ns.
        EXPECT_EQ(layers.item(0, 2)->text(), QStringLiteral("0.120"));
        EXPECT_EQ(layers.item(1, 2)->text(), unit == 1 ? QStringLiteral("0.100") : QStringLiteral("0.328"));
        EXPECT_EQ(layers.horizontalHeaderItem(2)->text(),
                  unit == 1 ? QStringLiteral("Velocity (m/ns)") : QStringLiteral("Velocity (ft/ns)"));
        EXPECT_EQ(layers.item(1, 0)->checkState(), Qt::Checked);
        // The check box over the list unchecks and checks every row.
        dialog.CheckAll()->click();
        EXPECT_EQ(layers.item(0, 0)->checkState(), Qt::Unchecked);
        EXPECT_EQ(layers.item(1, 0)->checkState(), Qt::Unchecked);
        dialog.CheckAll()->click();
        EXPECT_EQ(layers.item(1, 0)->checkState(), Qt::Checked);
    }
}

TEST_F(PavementDialog, VelocityEditAcceptsOnlyTheRange) {
    struct Case {
        const char* typed;
        bool accepted;
    };
    // The limits themselves are valid: 0.01 and 0.3 pass, while 0.009 and 0.31 lie just outside.
    for (const Case c : {Case{"0.01", true}, Case{"0.3", true}, Case{"0", false}, Case{"0.31", false},
                         Case{"0.009", false}}) {
        SCOPED_TRACE(c.typed);
        CPavementStructureReportDlg dialog(source_, nullptr, preview_, csvFolder_, &kept_);
        // The edit has to be started before text is put in it, since starting loads the row's
        // present value.
        dialog.StartVelocityEdit(0);
        EXPECT_EQ(dialog.VelocityEdit()->text(), QStringLiteral("0.120"));
        dialog.VelocityEdit()->setText(QString::fromLatin1(c.typed));
        // An accepted value must bring no dialog, so its script is empty. Finished() and the count
        // of unexpected dialogs together check that neither fewer nor more came than planned.
        ModalScript script(c.accepted ? std::deque<Testing::SAnswer>{}
                                      : std::deque<Testing::SAnswer>{Press(QMessageBox::Ok)});
        EXPECT_EQ(dialog.FinishVelocityEdit(), c.accepted);
        EXPECT_TRUE(script.Finished());
        EXPECT_EQ(script.unexpected, 0);
        if (c.accepted) {
            // The cell takes the text as typed: "0.3" stays "0.3" and is not filled up to "0.300".
            EXPECT_EQ(dialog.Layers()->item(0, 2)->text(), QString::fromLatin1(c.typed));
        } else {
            ASSERT_EQ(script.asked.size(), 1u);
            EXPECT_EQ(script.asked[0], "Please enter a velocity between 0.010 m/ns and 0.300 m/ns");
            // After a refusal the edit and the table differ: the edit is set to 0.100, while the
            // cell keeps the 0.120 it had before.
            EXPECT_EQ(dialog.VelocityEdit()->text(), QStringLiteral("0.100"));
            EXPECT_EQ(dialog.Layers()->item(0, 2)->text(), QStringLiteral("0.120"));
        }
    }
}

TEST_F(PavementDialog, KeptWidthAndStepFollowTheDisplayUnit) {
    struct Case {
        double width;
        const char* widthInFeet;
    };
    // 500 is the default in metres, as the reset further down shows, and it becomes 1000 rather
    // than the converted 1640. 600 is converted: 600 times 3.2808 is 1968.5, shown as 1969.
    for (const Case c : {Case{500.0, "1000"}, Case{600.0, "1969"}}) {
        // Making a dialog writes its unit into the kept settings. Without this reset the second
        // pass would begin with a width already marked as feet.
        kept_ = {};
        kept_.width = c.width;
        source_.displayUnit = 5;
        CPavementStructureReportDlg dialog(source_, nullptr, preview_, csvFolder_, &kept_);
        EXPECT_EQ(dialog.WidthEdit()->text(), QString::fromLatin1(c.widthInFeet));
        // The step is converted as well: 1.000 m is 3.281 ft.
        EXPECT_EQ(dialog.StepEdit()->text(), QStringLiteral("3.281"));
        EXPECT_EQ(kept_.widthUnit, 5);
    }
    // A width below 1 is refused and reset to the unit's default.
    source_.displayUnit = 1;
    CPavementStructureReportDlg dialog(source_, nullptr, preview_, csvFolder_, &kept_);
    dialog.WidthEdit()->setText(QStringLiteral("0.5"));
    ModalScript script({Press(QMessageBox::Ok)});
    dialog.CheckWidth();
    EXPECT_EQ(dialog.WidthEdit()->text(), QStringLiteral("500"));
    EXPECT_EQ(script.asked, std::vector<std::string>{"Chart width should not be less than 1 (m/ft). "});
    // An accepted width and a typed step are kept for the next dialog given the same settings, and only
    // for it.
    dialog.WidthEdit()->setText(QStringLiteral("750"));
    dialog.CheckWidth();
    dialog.StepEdit()->setText(QStringLiteral("2.5"));
    EXPECT_TRUE(dialog.ReadStep());
    // The width comes back as a whole number and the step with three decimals, so 2.5 reads
    // "2.500".
    const CPavementStructureReportDlg next(source_, nullptr, preview_, csvFolder_, &kept_);
    EXPECT_EQ(next.WidthEdit()->text(), QStringLiteral("750"));
    EXPECT_EQ(next.StepEdit()->text(), QStringLiteral("2.500"));
    // The settings argument is left out here, so this dialog sees nothing of the 750 and 2.5 kept
    // above and shows the defaults.
    const CPavementStructureReportDlg other(source_, nullptr, preview_, csvFolder_);
    EXPECT_EQ(other.WidthEdit()->text(), QStringLiteral("500"));
    EXPECT_EQ(other.StepEdit()->text(), QStringLiteral("1.000"));
}

TEST_F(PavementDialog, GenerateReportHandsTheResultsToThePreview) {
    CPavementStructureReportDlg dialog(source_, nullptr, preview_, csvFolder_, &kept_);
    dialog.StepEdit()->setText(QStringLiteral("0.250"));
    dialog.ManualDepth()->setChecked(true);
    dialog.DepthEdit()->setText(QStringLiteral("300"));
    // The lines' step of 0.5 is larger: asked once; No ends, Yes uses it.
    {
        ModalScript script({Press(QMessageBox::No)});
        dialog.OnGenerateReport();
        EXPECT_EQ(script.asked.size(), 1u);
        EXPECT_TRUE(previews_.empty());
        // The source must not be asked for anything until the user has agreed to the larger step.
        EXPECT_EQ(source_.calls, 0);
    }
    ModalScript script({Press(QMessageBox::Yes)});
    dialog.OnGenerateReport();
    EXPECT_EQ(script.asked, std::vector<std::string>{"The report step 0.250 is too small for the selected "
                                                     "lines.\nLine step size 0.500 will be used instead for "
                                                     "the report. Do you want to continue?"});
    // The edit shows the step really used, and the same 0.5 must reach both the source and the
    // preview.
    EXPECT_EQ(dialog.StepEdit()->text(), QStringLiteral("0.500"));
    // ASSERT, because the reference taken next needs an entry to exist.
    ASSERT_EQ(previews_.size(), 1u);
    const SPavementReportInput& input = previews_[0];
    // This flag tells a report from a CSV export, which must leave it false.
    EXPECT_TRUE(source_.askedReport);
    EXPECT_DOUBLE_EQ(source_.askedStep, 0.5);
    EXPECT_EQ(input.names, (std::vector<std::string>{"Asphalt", "Base"}));
    // Compared exactly, so the velocities must arrive with no rounding left over from text or from
    // a change of unit.
    EXPECT_EQ(input.velocities, (std::vector<double>{0.12, 0.1}));
    EXPECT_EQ(input.colours.size(), 2u);
    EXPECT_DOUBLE_EQ(input.step, 0.5);
    EXPECT_DOUBLE_EQ(input.width, 500);
    EXPECT_DOUBLE_EQ(input.depth, 300);
    EXPECT_EQ(input.projectName, "Road 7");
    EXPECT_EQ(input.unitName, "m");
}

TEST_F(PavementDialog, RefusalsLeaveTheDialogOpen) {
    // One dialog goes through all three refusals, so each part has to remove the cause of the one
    // before: the step goes back to 1.000 and the rows are checked again. Otherwise an earlier
    // message could come up in place of the expected one. The width stays at its default of 500,
    // which makes a step of 600 too large. All rows start checked, so the first click on the box
    // clears them and the second brings them back.
    CPavementStructureReportDlg dialog(source_, nullptr, preview_, csvFolder_, &kept_);
    // A step larger than the width.
    dialog.StepEdit()->setText(QStringLiteral("600"));
    {
        ModalScript script({Press(QMessageBox::Ok)});
        dialog.OnGenerateReport();
        EXPECT_EQ(script.asked,
                  std::vector<std::string>{"The report step should be less than, or equal to chart width."});
    }
    dialog.StepEdit()->setText(QStringLiteral("1.000"));
    // No boundary checked.
    dialog.CheckAll()->click();
    {
        ModalScript script({Press(QMessageBox::Ok)});
        dialog.OnExportCsv();
        EXPECT_EQ(script.asked, std::vector<std::string>{"No boundary is selected!"});
    }
    // The document's errors are listed under the chosen names.
    dialog.CheckAll()->click();
    // With an error from the source the report stops at the message, which repeats the checked
    // names first and then lists the errors.
    source_.errors = {"Base lies above Asphalt in LINE1"};
    ModalScript script({Press(QMessageBox::Ok)});
    dialog.OnGenerateReport();
    EXPECT_EQ(script.asked,
              std::vector<std::string>{
                  "You chose boundary(ies):\nAsphalt\nBase\n\nERROR:\nBase lies above Asphalt in "
                  "LINE1\n"});
    // Neither of the two refused reports may have reached the preview.
    EXPECT_TRUE(previews_.empty());
}

TEST_F(PavementDialog, CsvTablesHaveQuotedHeadersTrailingCommasAndNoZoneColumns) {
    const fs::path out = home_ / "out";
    fs::create_directories(out);
    // A line name from the project may hold a path: it stays a file name inside the chosen folder.
    source_.lines.push_back(UiTesting::PavementLine("../up", 0, 1, 0.5, {"Asphalt"}));
    source_.lines[0].boundaries[1].points[1].thickness = 0;  // no thickness: a blank cell
    {
        ModalScript script({SaveTo(out)});
        CPavementStructureReportDlg dialog(source_, nullptr, preview_, csvFolder_, &kept_);
        dialog.StepEdit()->setText(QStringLiteral("0.500"));
        dialog.OnExportCsv();
        EXPECT_TRUE(script.Finished());
        EXPECT_EQ(script.unexpected, 0);
    }
    // An export must ask the source for its data without the report flag.
    EXPECT_FALSE(source_.askedReport);
    // The folder is opened once for the whole export, although two lines were written.
    ASSERT_EQ(opened_.size(), 1u);
    std::ifstream file(out / "LINE1.csv", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // The raw text is checked here because the csv reader drops the quotes. When the file holds no
    // carriage return, find() gives npos, the whole file is compared and the check fails as well.
    EXPECT_EQ(text.substr(0, text.find('\r')),
              "\"Position(m)\",\"Asphalt(m)\",\"Base(m)\",\"Latitude\",\"Longitude\",\"UTM Easting\",\"UTM "
              "Northing\",");
    // Line ends stand between the rows and none follows the last one.
    EXPECT_NE(text.back(), '\n');
    // Base at 0.500 is a single blank and not an empty field, while its neighbours keep 0.100 and
    // 0.120. Positions without GPS read N/A in all four columns.
    EXPECT_EQ(
        CsvRows(out / "LINE1.csv"),
        (std::vector<std::string>{"Position(m)|Asphalt(m)|Base(m)|Latitude|Longitude|UTM Easting|UTM "
                                  "Northing|",
                                  "0.000|0.050|0.100|N/A|N/A|N/A|N/A|", "0.500|0.060| |N/A|N/A|N/A|N/A|",
                                  "1.000|0.070|0.120|N/A|N/A|N/A|N/A|", "1.500|0.080|0.130|N/A|N/A|N/A|N/A|",
                                  "2.000|0.090|0.140|N/A|N/A|N/A|N/A|"}));
    // The slash of "../up" becomes an underscore. Taken as a path it would have put up.csv one
    // folder higher, in the home folder, which the next check rules out.
    EXPECT_TRUE(fs::exists(out / ".._up.csv"));
    EXPECT_FALSE(fs::exists(home_.path() / "up.csv"));
}

// Two lines whose names become one file name: the first keeps the file, the other is not written over it
// and is named to the user; the remaining lines are written.
TEST_F(PavementDialog, LinesSharingAFileNameAreToldNotOverwritten) {
    const fs::path out = home_ / "out";
    fs::create_directories(out);
    source_.lines = {UiTesting::PavementLine("A/B", 0, 2, 0.5, {"Asphalt", "Base"}),
                     UiTesting::PavementLine("A_B", 0, 1, 0.5, {"Asphalt", "Base"}),
                     UiTesting::PavementLine("C", 0, 1, 0.5, {"Asphalt", "Base"})};
    CPavementStructureReportDlg dialog(source_, nullptr, preview_, csvFolder_, &kept_);
    dialog.StepEdit()->setText(QStringLiteral("0.500"));
    ModalScript script({SaveTo(out), Press(QMessageBox::Ok)});
    dialog.OnExportCsv();
    EXPECT_EQ(script.unexpected, 0);
    ASSERT_EQ(script.asked.size(), 2u);
    // The first entry is the folder chooser, so the message is the second. "A/B" turns into
    // A_B.csv, the name that the line "A_B" has of its own accord.
    EXPECT_EQ(script.asked[1], "Some report files could not be written:\n" + (out / "A_B.csv").string() +
                                   ": another line of the report has the same file name");
    // The row count tells whose table is in the file: "A/B" runs from 0 to 2 and gives five rows
    // and a header, while "A_B" ends at 1 and would give only four rows in all.
    EXPECT_EQ(CsvRows(out / "A_B.csv").size(), 6u) << "the first line's table";
    EXPECT_EQ(CsvRows(out / "C.csv").size(), 4u);
    // The folder is still opened when one of the files could not be written.
    EXPECT_EQ(opened_.size(), 1u);
}

TEST_F(PavementDialog, CsvWithZoneWritesGpsAndAsksBeforeOverwriting) {
    const fs::path out = home_ / "out";
    fs::create_directories(out);
    std::ofstream(out / "LINE1.txt") << "kept";
    source_.zone = std::pair{17, 'T'};
    // Only position 0.0 has a GPS reading, so the first data row shows coordinates and the one at
    // 0.500 shows N/A. Degrees are written with seven decimals and UTM values with three.
    source_.lines[0].gps = {{{0.0, 43.1234567, -79.7654321, 630084.4, 4833438.6}}, {}};
    CPavementStructureReportDlg dialog(source_, nullptr, preview_, csvFolder_, &kept_);
    dialog.StepEdit()->setText(QStringLiteral("0.500"));
    {
        // LINE1.txt counts as present: No writes nothing.
        ModalScript script({SaveTo(out), Press(QMessageBox::No)});
        dialog.OnExportCsv();
        EXPECT_EQ(script.asked.back(), "Some CSV files are already existing, overwrite anyway?");
        // No is the default button, so a bare Enter overwrites nothing.
        EXPECT_EQ(script.defaults.back(), QMessageBox::No);
        EXPECT_FALSE(fs::exists(out / "LINE1.csv"));
    }
    // The first try wrote nothing, so LINE1.txt alone brings the question up again; this time Yes
    // lets the export go on.
    ModalScript script({SaveTo(out), Press(QMessageBox::Yes)});
    dialog.OnExportCsv();
    const auto rows = CsvRows(out / "LINE1.csv");
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[0],
              "Position(m)|Asphalt(m)|Base(m)|Latitude|Longitude|UTM Easting (17T)|UTM Northing (17T)|");
    EXPECT_EQ(rows[1], "0.000|0.050|0.100|43.1234567|-79.7654321|630084.400|4833438.600|");
    EXPECT_EQ(rows[2], "0.500|0.060|0.110|N/A|N/A|N/A|N/A|");
}

}  // namespace
}  // namespace Orlo::ProjectManager
