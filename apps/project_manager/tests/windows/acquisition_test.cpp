// The acquisition pane on the fixture project: the rows a line's header and GPS corrections give, the
// comments split into name and value, what is left out, and group states kept across lines.

#include "apps/project_manager/panes/acquisition_wnd.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDockWidget>
#include <QTreeWidget>
#include <filesystem>
#include <memory>

#include "apps/project_manager/app/vadro_project_app.h"
#include "apps/project_manager/document/vadro_project_doc.h"
#include "apps/project_manager/frame/main_frame.h"
#include "apps/project_manager/tests/project_frame.h"
#include "database/records/lines/gpr_line.h"
#include "testing/fixture_project/fixture_project.h"
#include "utils/gpr/gprparam.h"

namespace Orlo::ProjectManager {
namespace {

namespace fs = std::filesystem;

/// A number as the pane shows it: its grid prints values with a decimal point in every locale, as the grid
/// reads them back.
QString Shown(const char* number) {
    return QString::fromLatin1(number);
}

class AcquisitionTest : public Testing::ApplicationTest {
protected:
    void SetUp() override {
        const fs::path qrb = home_ / "fixture.qrb";
        const UiTesting::SFixtureIds ids = UiTesting::PackFixture(qrb);
        firstLine_ = ids.setLines.at(0);
        secondLine_ = ids.setLines.at(1);
        app_ = std::make_unique<CVADRO_ProjectApp>(home_ / "settings.ini");
        doc_ = app_->MakeDocument();
        ASSERT_TRUE(doc_->OnOpenDocument(QString::fromStdString(qrb.string())));
        pane_ = std::make_unique<CAcquisitionPropertiesWnd>();
        pane_->UseDocument(doc_.get());
        ASSERT_TRUE(pane_->Create());
    }
    void TearDown() override {
        pane_.reset();
        doc_.reset();
        app_.reset();
    }

    /// Selects `line` after giving its header the values `edit` sets.
    template <class Edit>
    void SelectEdited(int line, Edit edit) {
        doc_->SelectItem(line, false);
        GprParam header;
        ASSERT_TRUE(doc_->LoadCurrentLineParams(header));
        edit(header);
        ASSERT_EQ(header.Save(), 0);
        pane_->Populate(0);
    }
    /// The rows of a group as (name, shown value).
    std::vector<std::pair<QString, QString>> Rows(const char* group) const {
        std::vector<std::pair<QString, QString>> rows;
        const Ui::PropertyGrid& grid = pane_->Grid();
        for (int i = 0; i < grid.GetPropertyCount(); ++i) {
            const Ui::PropertyGridProperty* g = grid.GetProperty(i);
            if (g->Name() != QString::fromLatin1(group)) continue;
            for (int j = 0; j < g->SubItemsCount(); ++j)
                rows.emplace_back(g->SubItem(j)->Name(), g->SubItem(j)->FormatProperty());
        }
        return rows;
    }
    static const QString* Find(const std::vector<std::pair<QString, QString>>& rows, const char* name) {
        for (const auto& row : rows)
            if (row.first == QString::fromLatin1(name)) return &row.second;
        return nullptr;
    }

    Testing::PrivateHome home_;
    int firstLine_ = 0, secondLine_ = 0;
    std::unique_ptr<CVADRO_ProjectApp> app_;
    std::unique_ptr<CVADRO_ProjectDoc> doc_;
    std::unique_ptr<CAcquisitionPropertiesWnd> pane_;
};

// The header's values in their groups, printed to their decimals; the derived pulse width; an odometer
// calibration of 0 and the processing comments left out; "KEY=v" keeps its whole key.
TEST_F(AcquisitionTest, ShowsHeaderValuesAndComments) {
    SelectEdited(firstLine_, [](GprParam& header) {
        auto record = header.GetGprParam();
        record->Freq_MHz = 250;
        record->OdometerCal = 0;
        record->Description1 = "first comment";
        header.ClearComments();
        header.AddComment("KEY=v");
        header.AddComment("NAME = value");
        header.AddComment("no value here");
        header.AddComment("Processing: dewow");
    });
    const QTreeWidget* tree = pane_->Grid().Tree();
    EXPECT_FALSE(tree->isHeaderHidden());
    EXPECT_EQ(tree->headerItem()->text(0), "Line:");
    GprParam header;
    ASSERT_TRUE(doc_->LoadCurrentLineParams(header));
    EXPECT_EQ(tree->headerItem()->text(1),
              QString::fromStdString(fs::path(header.FilePathName()).stem().string()));

    ASSERT_EQ(pane_->Grid().GetPropertyCount(), 4);
    const char* groups[] = {"General", "Positioning", "Advanced", "Additional Info"};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(pane_->Grid().GetProperty(i)->Name(), QString::fromLatin1(groups[i]));

    const auto general = Rows("General");
    ASSERT_NE(Find(general, "Frequency (MHz)"), nullptr);
    EXPECT_EQ(*Find(general, "Frequency (MHz)"), Shown("250.0"));
    ASSERT_NE(Find(general, "Comment"), nullptr);
    EXPECT_EQ(*Find(general, "Comment"), "first comment");

    const auto positioning = Rows("Positioning");
    EXPECT_EQ(Find(positioning, "Odometer Cal (ticks/m)"), nullptr);
    ASSERT_NE(Find(positioning, "Units"), nullptr);
    EXPECT_EQ(pane_->Grid().FindItemByData(32824)->Name(), "Units");
    ASSERT_NE(Find(positioning, "Step Size (m)"), nullptr);

    const auto advanced = Rows("Advanced");
    ASSERT_NE(Find(advanced, "Pulse Width (ns)"), nullptr);
    EXPECT_EQ(*Find(advanced, "Pulse Width (ns)"), Shown("6.000"));

    const auto additional = Rows("Additional Info");
    const struct {
        const char* name;
        const char* value;
    } comments[] = {{"KEY", "v"}, {"NAME", " value"}, {"no value here", ""}};
    for (const auto& c : comments) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(Find(additional, c.name), nullptr);
        EXPECT_EQ(*Find(additional, c.name), QString::fromLatin1(c.value));
    }
    for (const auto& group : {general, positioning, advanced, additional})
        for (const auto& [name, value] : group) {
            EXPECT_FALSE(name.contains("Processing")) << name.toStdString();
            EXPECT_FALSE(value.contains("Processing")) << value.toStdString();
        }

    // Every row is read-only.
    for (int i = 0; i < pane_->Grid().GetPropertyCount(); ++i)
        for (int j = 0; j < pane_->Grid().GetProperty(i)->SubItemsCount(); ++j)
            EXPECT_FALSE(pane_->Grid().GetProperty(i)->SubItem(j)->AllowEdit());
}

// A calibration other than 0 is shown; GPS corrections are shown where set: a latency only above 0,
// an offset of either sign.
TEST_F(AcquisitionTest, ShowsOdometerAndGpsCorrectionsWhereSet) {
    doc_->SelectItem(secondLine_, false);  // LINE02, the line with GPS
    ASSERT_TRUE(doc_->CurrentLine()->UpdateGPSOffsetLatency(-0.5, -2.25, 0, 0, 0));
    SelectEdited(secondLine_, [](GprParam& header) { header.GetGprParam()->OdometerCal = 0.5; });
    const auto positioning = Rows("Positioning");
    ASSERT_NE(Find(positioning, "Odometer Cal (ticks/m)"), nullptr);
    EXPECT_EQ(*Find(positioning, "Odometer Cal (ticks/m)"), Shown("0.500"));
    const auto advanced = Rows("Advanced");
    for (const char* hidden :
         {"GPS Latency (s)", "GPS Filter Width (m)", "GPS Y Offset (m)", "GPS Z Offset (m)"})
        EXPECT_EQ(Find(advanced, hidden), nullptr) << hidden;
    ASSERT_NE(Find(advanced, "GPS X Offset (m)"), nullptr);
    EXPECT_EQ(*Find(advanced, "GPS X Offset (m)"), Shown("-2.250"));
}

// A group the user collapsed stays collapsed for the next line; without a line the grid is empty and
// its header hidden.
TEST_F(AcquisitionTest, GroupStatesSurviveAnotherLine) {
    doc_->SelectItem(firstLine_, false);
    pane_->Populate(0);
    ASSERT_GT(pane_->Grid().GetPropertyCount(), 0);
    Ui::PropertyGridProperty* general = pane_->Grid().GetProperty(0);
    ASSERT_EQ(general->Name(), "General");
    EXPECT_TRUE(general->IsExpanded());
    EXPECT_FALSE(pane_->Grid().GetProperty(2)->IsExpanded());   // "Advanced" in the plain display
    pane_->Grid().Tree()->topLevelItem(0)->setExpanded(false);  // as the user's click does

    doc_->SelectItem(secondLine_, false);
    pane_->Populate(0);
    EXPECT_FALSE(pane_->Grid().GetProperty(0)->IsExpanded());
    EXPECT_FALSE(pane_->Grid().Tree()->topLevelItem(0)->isExpanded());
    EXPECT_TRUE(pane_->Grid().GetProperty(1)->IsExpanded());

    pane_->Populate(1);
    EXPECT_EQ(pane_->Grid().GetPropertyCount(), 0);
    EXPECT_TRUE(pane_->Grid().Tree()->isHeaderHidden());
    pane_->UseDocument(nullptr);  // no main frame: no document
    pane_->Populate(0);
    EXPECT_EQ(pane_->Grid().GetPropertyCount(), 0);
}

// The main window docks the pane, fills it from its active document when the panes refresh, empties it
// when they are cleared, and its expand-all button works once there is a document.
TEST_F(AcquisitionTest, TheMainWindowDocksAndRefreshesThePane) {
    CMainFrame frame(*app_);
    ASSERT_TRUE(frame.LoadFrame());
    auto* docked = qobject_cast<CAcquisitionPropertiesWnd*>(frame.Pane(CMainFrame::kAcquisition)->widget());
    ASSERT_NE(docked, nullptr);
    QAction* expandAll = docked->findChild<QAction*>(QStringLiteral("expandAll"));
    ASSERT_NE(expandAll, nullptr);
    EXPECT_FALSE(expandAll->isEnabled());

    doc_->SelectItem(firstLine_, false);
    frame.SetActiveProjectDoc(doc_.get());
    EXPECT_EQ(docked->Grid().GetPropertyCount(), 4);
    EXPECT_TRUE(expandAll->isEnabled());
    expandAll->trigger();
    EXPECT_FALSE(docked->Grid().GetProperty(0)->IsExpanded());

    frame.ClearPanes();
    EXPECT_EQ(docked->Grid().GetPropertyCount(), 0);
    frame.RefreshPanes(false);
    EXPECT_EQ(docked->Grid().GetPropertyCount(), 4);
    frame.SetActiveProjectDoc(nullptr);
    EXPECT_EQ(docked->Grid().GetPropertyCount(), 0);
}

}  // namespace
}  // namespace Orlo::ProjectManager
