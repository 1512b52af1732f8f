// The bridge-deck condition and pavement structure report commands on the fixture project: which check of
// the checked lines stops each with its message, and the bridge-deck dialog opening on grid lines with
// point observations.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QMessageBox>
#include <memory>
#include <string>
#include <vector>

#include "apps/project_manager/app/vadro_project_app.h"
#include "apps/project_manager/dialogs/reports/bridge_deck_report_dlg.h"
#include "apps/project_manager/document/commands/commands.h"
#include "apps/project_manager/document/vadro_project_doc.h"
#include "apps/project_manager/frame/main_frame.h"
#include "apps/project_manager/panes/project_tree_view.h"
#include "apps/project_manager/panes/view_tree.h"
#include "apps/project_manager/tests/project_frame.h"
#include "dialogs/modal_run.h"
#include "testing/fixture_project/fixture_project.h"
#include "testing/ui/modal_script.h"
#include "utils/gpr/gprparam.h"

namespace Orlo::ProjectManager {
namespace {

using Orlo::Testing::FixtureProject;

constexpr const char* kNoGps = "Some of selected lines have no GPS or are not lines in GRID.";
constexpr const char* kFrequencies = "Frequencies in all selected lines are not consistent.";
constexpr const char* kNoPoints =
    "The selected lines do not contain any observations that can be used for the Bridge Deck Condition "
    "Report.";
constexpr const char* kNoBoundary = "There is no boundary in the selected line";

/// Which fixture lines a case checks.
enum ELine { kLine1, kLine02, kLine03, kGrid1, kGrid2, kGrid3 };

/// What a command showed: the texts of its message boxes and the titles of its other dialogs.
struct SShown {
    std::vector<std::string> messages;
    std::vector<std::string> dialogs;
    QStringList interpretations;  ///< the bridge-deck dialog's list, when it opened
};

class ReportCommandsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        Testing::StartApplication();
        // LINE03 is recorded at another frequency, and LINE02 carries a boundary the report must not use.
        frame_ = std::make_unique<UiTesting::ProjectFrame>([](FixtureProject& fixture) {
            GprParam header;
            const std::string path = (fixture.WorkFolder() / "set1" / "LINE03.HD").string();
            ASSERT_EQ(0, header.Load(path));
            header.GetGprParam()->Freq_MHz *= 2;
            ASSERT_EQ(0, header.Save(path));
            Orlo::Testing::AddInterpretation(fixture.Db(), "Cracks", "Polyline", 0x00A000, false,
                                             {{fixture.setLines[1], {{2, 5}, {20, 6}}}});
        });
    }
    static void TearDownTestSuite() {
        frame_.reset();
        Testing::StopApplication();
    }
    void SetUp() override {
        ASSERT_NE(frame_->document, nullptr);
        explorer_ = frame_->DockedPane<CProjectTreeView>(CMainFrame::kProjectExplorer);
        ASSERT_NE(explorer_, nullptr);
    }

    /// Checks exactly these lines in the project explorer.
    void CheckOnly(const std::vector<ELine>& lines) {
        CProjectTreeModel& model = *explorer_->Model();
        ASSERT_TRUE(model.Root().isValid());
        Uncheck(model, model.Root());
        for (const ELine line : lines) {
            const int id = line <= kLine03 ? frame_->setLines[line] : frame_->gridLines[line - kGrid1];
            ASSERT_TRUE(frame_->CheckTreeItem(id, true)) << id;
        }
    }

    static void Uncheck(CProjectTreeModel& model, const QModelIndex& item) {
        for (int i = 0; i < model.rowCount(item); ++i) Uncheck(model, model.index(i, 0, item));
        model.setData(item, Qt::Unchecked, Qt::CheckStateRole);
    }

    /// Runs the command from its menu entry (which must be enabled); every box gets OK, every other dialog
    /// is cancelled.
    SShown Run(int command) {
        SShown shown;
        const CScopedModalAnswer answer([&shown](QDialog& dialog) {
            if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
                shown.messages.push_back(box->text().toStdString());
                box->button(QMessageBox::Ok)->click();
                return;
            }
            shown.dialogs.push_back(dialog.windowTitle().toStdString());
            if (auto* report = dynamic_cast<CBridgeDeckReportDlg*>(&dialog)) {
                EXPECT_EQ(report->parentWidget(), frame_->app->MainFrame());
                for (int i = 0; i < report->InterpretationList()->count(); ++i)
                    shown.interpretations << report->InterpretationList()->itemText(i);
            }
            dialog.reject();
        });
        auto& commands = frame_->app->Commands();
        commands.UpdateAll();
        QAction* action = commands.Find(command);
        EXPECT_TRUE(action && action->isEnabled()) << command;
        if (action) action->trigger();
        return shown;
    }

    static std::unique_ptr<UiTesting::ProjectFrame> frame_;
    CProjectTreeView* explorer_ = nullptr;
};

std::unique_ptr<UiTesting::ProjectFrame> ReportCommandsTest::frame_;

// Each check stops its command with its own message and opens no dialog.
TEST_F(ReportCommandsTest, ChecksStopWithTheirMessage) {
    struct SCase {
        int command;
        std::vector<ELine> lines;
        std::string message;
    };
    const SCase cases[] = {
        // "line 1" has no GPS and lies in a lineset.
        {kBridgeDeckReport, {kLine1}, kNoGps},
        // LINE02 has GPS and a reportable point, LINE03 another frequency.
        {kBridgeDeckReport, {kLine02, kLine03}, kFrequencies},
        // A grid line whose only point observations are not reported.
        {kBridgeDeckReport, {kGrid2}, kNoPoints},
        // Neither line carries a boundary: the text names the lines in the plural.
        {kPavementReport, {kLine02, kGrid1}, std::string(kNoBoundary) + "s"},
        // LINE02's boundary is not reported.
        {kPavementReport, {kLine02}, kNoBoundary},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.message);
        CheckOnly(c.lines);
        const SShown shown = Run(c.command);
        EXPECT_EQ(std::vector<std::string>{c.message}, shown.messages);
        EXPECT_TRUE(shown.dialogs.empty());
        EXPECT_EQ(
            c.lines.size(),
            frame_->document->LinesOf(frame_->document->Selection({.fallBackOnSelection = true})).size());
    }
}

// Two grid lines with reportable points open the report's options on the project's point interpretations;
// a reported boundary stops the pavement command at no message.
TEST_F(ReportCommandsTest, UsableLinesReachTheDialogs) {
    CheckOnly({kGrid1, kGrid3});
    const SShown bridgeDeck = Run(kBridgeDeckReport);
    EXPECT_TRUE(bridgeDeck.messages.empty());
    EXPECT_EQ(std::vector<std::string>{"Bridge Deck Condition Report"}, bridgeDeck.dialogs);
    EXPECT_TRUE(bridgeDeck.interpretations.contains(QStringLiteral("_Test")));
    EXPECT_FALSE(bridgeDeck.interpretations.contains(QStringLiteral("Hidden pipes")));
    EXPECT_FALSE(bridgeDeck.interpretations.contains(QStringLiteral("a/b")));

    CheckOnly({kLine1, kLine02});
    const SShown pavement = Run(kPavementReport);
    EXPECT_TRUE(pavement.messages.empty());
    for (const std::string& title : pavement.dialogs) EXPECT_EQ("Pavement Structure Report", title);
}

}  // namespace
}  // namespace Orlo::ProjectManager
