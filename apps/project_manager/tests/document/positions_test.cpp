// Where the project lies: the fit of GPS positions to local ones, the automatic project fit, undefining
// and resetting the relationship, and the GPS latency and antenna offset corrections of lines.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeView>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <numbers>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "apps/project_manager/app/vadro_project_app.h"
#include "apps/project_manager/dialogs/positions/gps_latency_dlg.h"
#include "apps/project_manager/dialogs/positions/gps_offset_dlg.h"
#include "apps/project_manager/document/commands/command_windows.h"
#include "apps/project_manager/document/commands/commands.h"
#include "apps/project_manager/document/commands/document_commands.h"
#include "apps/project_manager/document/items/doc_positions.h"
#include "apps/project_manager/document/vadro_project_doc.h"
#include "apps/project_manager/frame/main_frame.h"
#include "apps/project_manager/frame/tree_context_menu.h"
#include "apps/project_manager/panes/project_tree_view.h"
#include "apps/project_manager/panes/view_tree.h"
#include "apps/project_manager/tests/project_frame.h"
#include "database/records/collections/collection.h"
#include "database/records/coordinate_system.h"
#include "database/records/lines/gpr_line.h"
#include "dialogs/modal_run.h"
#include "project/project.h"
#include "testing/scratch_dir.h"
#include "testing/ui/modal_script.h"
#include "transform/coordinate_relationship.h"
#include "transform/transform_matrix_2d.h"
#include "utils/core/geometry/position.h"
#include "utils/files/zip/orlo_zip.h"

namespace Orlo::ProjectManager {
namespace {

using Transform::CCoordinateRelationship;
using Transform::CTransformMatrix2D;
using Positions = std::vector<std::shared_ptr<IPosition>>;

constexpr double kPi = std::numbers::pi;

/// Survey-like local positions and their UTM images: rotated by `degrees` about the origin and moved.
std::pair<Positions, Positions> Survey(double degrees, S2DPoint shift) {
    Positions local, utm;
    const double r = degrees * kPi / 180;
    for (int i = 0; i < 30; ++i) {
        const S2DPoint p{0.7 * i + 3, 0.25 * (i % 7) - 1.5 * (i % 3) + 8};
        local.push_back(std::make_shared<Position<double>>(p.x, p.y, 0, UNIT_TYPE::METER));
        utm.push_back(std::make_shared<Position<double>>(std::cos(r) * p.x - std::sin(r) * p.y + shift.x,
                                                         std::sin(r) * p.x + std::cos(r) * p.y + shift.y, 0,
                                                         UNIT_TYPE::METER));
    }
    return {local, utm};
}

// The fit recovers a rotation and a shift: the relationship (global to project, as the global system holds
// it) carries every GPS position onto its local one.
TEST(PositionFit, RecoversRotationAndOffset) {
    const auto [local, utm] = Survey(30, {512345.678, 4567890.123});
    CTransformMatrix2D pairs;
    pairs.AddToDataSet1(utm.begin(), utm.end());  // as the lines add them: GPS first
    pairs.AddToDataSet2(local.begin(), local.end());
    CCoordinateRelationship relationship(S2DPoint(0, 0), S2DPoint(0, 0), S2DPoint(10, 10), S2DPoint(10, 10),
                                         0, ICoordinateRelationship::eSecondaryDestination);
    ASSERT_TRUE(CDocPositions::FitRelationship(pairs, relationship));
    const double turn = std::remainder(relationship.Get().destination_orientation_angle, 2 * kPi);
    EXPECT_NEAR(std::fabs(turn), kPi / 6, 1e-6);
    CTransformMatrix2D toLocal;
    ASSERT_TRUE(toLocal.SetTransform(relationship));
    for (size_t i = 0; i < local.size(); ++i) {
        const S2DPoint mapped = toLocal * S2DPoint(*utm[i]);
        EXPECT_NEAR(mapped.x, local[i]->X(UNIT_TYPE::METER), 1e-3) << i;
        EXPECT_NEAR(mapped.y, local[i]->Y(UNIT_TYPE::METER), 1e-3) << i;
    }
    // One pair fits nothing.
    CTransformMatrix2D one;
    one.AddToDataSet1(utm.begin(), utm.begin() + 1);
    one.AddToDataSet2(local.begin(), local.begin() + 1);
    EXPECT_FALSE(CDocPositions::FitRelationship(one, relationship));
}

/// The program on the fixture project ("LINE02" of "set1" has GPS positions).
class PositionsTest : public UiTesting::ProjectFrameTest {
protected:
    void SetUp() override { Start(); }

    /// The program started afresh on the fixture.
    void Start() {
        ASSERT_NO_FATAL_FAILURE(OpenFrame(nullptr, Orlo::Testing::FixtureProjectOptions{.gpsSystem = true}));
        explorer_ = frame_->DockedPane<CProjectTreeView>(CMainFrame::kProjectExplorer);
        ASSERT_NE(explorer_, nullptr);
        ASSERT_NE(Global(), nullptr);
        doc().SetModifiedFlag(false);
    }

    CVADRO_ProjectDoc& doc() { return *frame_->document; }
    Project& project() { return doc().ProjectPtr(); }
    std::shared_ptr<DB::CDBGlobalCoordinateSystem> Global() { return project().GetGlobalCoordinateSystem(1); }
    int Line02() const { return frame_->setLines.at(1); }
    QModelIndex Item(int data) { return data > 0 ? explorer_->ItemIndex(data) : QModelIndex(); }
    void Select(int data) {
        ASSERT_TRUE(Item(data).isValid());
        explorer_->Tree()->setCurrentIndex(Item(data));
    }
    /// Runs a command as its menu entry does: only while it is enabled.
    bool Run(int command) {
        auto& commands = frame_->app->Commands();
        const std::unique_ptr<QMenu> menu = TreeContextMenu(doc(), commands);
        commands.UpdateAll();
        QAction* action = commands.Find(command);
        if (!action || !action->isEnabled()) return false;
        action->trigger();
        return true;
    }
    /// The line's record as the database holds it now.
    std::shared_ptr<DB::CDBGprLine> Record(int lineId) {
        std::shared_ptr<DB::CDBCollection> collection;
        std::shared_ptr<DB::CDBGprLine> line;
        project().FlushCollectionCache();
        project().FillCollectionCache();
        project().FindItem(collection, line, lineId);
        return line;
    }

    CProjectTreeView* explorer_ = nullptr;
};

// The automatic fit from the checked GPS line defines the project's relationship, takes the line's zone
// and marks the project modified, so the fit is saved with it.
TEST_F(PositionsTest, AutomaticFitDefinesTheRelationshipAndMarksTheProject) {
    // The import placed the project already: start from an undefined relationship with no zone.
    Global()->TransformDefined(false);
    Global()->Write();
    project().ResetUTMZone();
    ASSERT_FALSE(project().UTMZoneValid());
    ASSERT_TRUE(frame_->CheckTreeItem(Line02(), true));
    Select(Line02());
    ASSERT_TRUE(Run(kProjectRelationshipAuto));
    EXPECT_TRUE(Global()->TransformDefined());
    EXPECT_TRUE(project().UTMZoneValid());
    EXPECT_TRUE(doc().IsModified());
}

// A work folder packed as it stands (as recovery saves one that a crash left) holds the project's GPS
// relationship, written as it was set, but not its zone, which goes to the database with the project
// record only when the project is saved. Opened, the project takes the zone back from its lines' GPS.
TEST_F(PositionsTest, ARecoveredProjectKeepsItsGpsTie) {
    ASSERT_TRUE(Global()->TransformDefined());
    ASSERT_TRUE(project().UTMZoneValid());
    const std::pair<int, char> zone = *project().UTMZone();
    const std::filesystem::path recovered = frame_->home / "recovered.qrb";
    {
        Zip zip;
        ASSERT_EQ(zip.ZipAll(recovered.c_str(), ".", {}, project().WorkDir().c_str()), ZR_OK);
    }
    const std::filesystem::path unpacked = frame_->home / "unpacked.sdb";
    Orlo::Testing::RunCommand("unzip -p '" + recovered.string() + "' interp.sdb > '" + unpacked.string() +
                              "'");
    ASSERT_EQ(Orlo::Testing::RunCommand("sqlite3 '" + unpacked.string() +
                                        "' 'SELECT utm_zone_num > 0 FROM settings'"),
              "0\n")
        << "the packed folder is to hold no zone";

    CVADRO_ProjectDoc* reopened = frame_->app->OpenDocumentFile(QString::fromStdString(recovered.string()));
    ASSERT_NE(reopened, nullptr);
    frame_->document = reopened;
    EXPECT_TRUE(project().UTMZoneValid());
    EXPECT_EQ(*project().UTMZone(), zone);
    ASSERT_TRUE(Global()->TransformDefined());
}

// Reopened from the packed work folder as recovery reopens it, the project is placed by Auto (GPS Based)
// clicked as a user clicks it: a GPS line checked in the tree, then the menu's action, whose state the
// router holds from the last change (no refresh between). The fit takes the zone of the line's GPS back.
// A line chosen but not checked, or checked lines that place nothing, leave the project as it was, and the
// click says so.
TEST_F(PositionsTest, AutoFitOnARecoveredProjectRunsFromTheMenuAndSaysWhenItPlacesNothing) {
    const std::filesystem::path recovered = frame_->home / "recovered.qrb";
    {
        Zip zip;
        ASSERT_EQ(zip.ZipAll(recovered.c_str(), ".", {}, project().WorkDir().c_str()), ZR_OK);
    }
    CVADRO_ProjectDoc* reopened = frame_->app->OpenDocumentFile(QString::fromStdString(recovered.string()));
    ASSERT_NE(reopened, nullptr);
    frame_->document = reopened;
    explorer_ = frame_->DockedPane<CProjectTreeView>(CMainFrame::kProjectExplorer);
    ASSERT_NE(explorer_, nullptr);
    {
        const auto global = Global();
        global->TransformDefined(false);
        global->Write();
    }
    project().ResetUTMZone();
    doc().SetModifiedFlag(false);
    QAction* action = frame_->app->Commands().Find(kProjectRelationshipAuto);
    ASSERT_NE(action, nullptr);
    const auto click = [action] {
        if (!action->isEnabled()) return false;
        action->trigger();
        return true;
    };
    // A click that places nothing says so and leaves the project as it was.
    const auto expectNotPlaced = [&] {
        Testing::ModalScript script({Testing::Press(QMessageBox::Ok)});
        ASSERT_TRUE(click());
        ASSERT_EQ(script.asked.size(), 1u);
        EXPECT_EQ(script.asked.front().rfind("The project was not placed:", 0), 0u) << script.asked.front();
        EXPECT_FALSE(Global()->TransformDefined());
        EXPECT_FALSE(doc().IsModified());
    };

    // Chosen but not checked, the line enables the command, which fits the checked lines only: none.
    ASSERT_NO_FATAL_FAILURE(Select(Line02()));
    ASSERT_NO_FATAL_FAILURE(expectNotPlaced());

    ASSERT_TRUE(frame_->CheckTreeItem(Line02(), true));
    {
        Testing::ModalScript script;
        ASSERT_TRUE(click());
        EXPECT_EQ(script.asked, std::vector<std::string>{});
    }
    EXPECT_TRUE(Global()->TransformDefined());
    EXPECT_TRUE(project().UTMZoneValid());
    EXPECT_TRUE(doc().IsModified());

    // "line 1" has no GPS: nothing to fit.
    ASSERT_TRUE(frame_->CheckTreeItem(Line02(), false));
    ASSERT_TRUE(frame_->CheckTreeItem(frame_->setLines.at(0), true));
    {
        const auto global = Global();
        global->TransformDefined(false);
        global->Write();
    }
    doc().SetModifiedFlag(false);
    ASSERT_NO_FATAL_FAILURE(expectNotPlaced());
}

// Undefine answered No changes nothing; Yes puts back the identity, undefined, with no zone.
TEST_F(PositionsTest, UndefineAsksFirst) {
    project().SetGlobalCoordinateSystem(
        CCoordinateRelationship(S2DPoint(0, 0), S2DPoint(500000, 4000000), S2DPoint(10, 10), S2DPoint(0, 0),
                                0.3, ICoordinateRelationship::eSecondaryDestination)
            .Get(),
        std::make_unique<std::pair<int, char>>(17, 'T').get());
    doc().SetModifiedFlag(false);
    {
        Testing::ModalScript script({Testing::Press(QMessageBox::No)});
        ASSERT_TRUE(Run(kProjectRelationshipUndefine));
        EXPECT_EQ(script.asked.size(), 1U);
    }
    EXPECT_TRUE(Global()->TransformDefined());
    EXPECT_TRUE(project().UTMZoneValid());
    EXPECT_FALSE(doc().IsModified());

    Testing::ModalScript script({Testing::Press(QMessageBox::Yes)});
    ASSERT_TRUE(Run(kProjectRelationshipUndefine));
    EXPECT_FALSE(Global()->TransformDefined());
    EXPECT_FALSE(project().UTMZoneValid());
    EXPECT_TRUE(doc().IsModified());
    EXPECT_FALSE(Run(kProjectRelationshipUndefine));  // nothing left to undefine
}

// Reset to North rewrites the stored relationships: the project must be saved afterwards.
TEST_F(PositionsTest, ResetToNorthMarksTheProject) {
    ASSERT_TRUE(Run(kResetToNorth));
    EXPECT_TRUE(doc().IsModified());
}

/// Answers the latency or offset dialog with `fields` (the dialog's fields in order) and OK.
class CorrectionAnswer {
public:
    explicit CorrectionAnswer(std::vector<QString> fields) : fields_(std::move(fields)) {}
    CorrectionAnswer(const CorrectionAnswer&) = delete;
    CorrectionAnswer& operator=(const CorrectionAnswer&) = delete;

    int shown = 0;

private:
    std::vector<QString> fields_;
    CScopedModalAnswer scope_{[this](QDialog& dialog) {
        ++shown;
        std::vector<QLineEdit*> edits;
        if (auto* latency = dynamic_cast<CGPSLatencyDlg*>(&dialog)) edits = {latency->LatencyField()};
        if (auto* offset = dynamic_cast<CGPSOffsetDlg*>(&dialog))
            edits = {offset->Field(CGPSOffsetDlg::kLateral), offset->Field(CGPSOffsetDlg::kSurveyLine),
                     offset->Field(CGPSOffsetDlg::kHeight)};
        if (edits.size() != fields_.size()) return dialog.reject();
        for (size_t i = 0; i < edits.size(); ++i) edits[i]->setText(fields_[i]);
        dialog.accept();
    }};
};

// The corrections reach the current GPS line's record in metres, the dialog's height negated; the values
// not asked for stay as they were; no question is asked for an unprocessed line.
TEST_F(PositionsTest, CorrectionsReachTheLineInMetres) {
    struct SCase {
        int command;
        int unit;
        std::vector<QString> fields;
        double latency, x, y, z;
    };
    const SCase cases[] = {
        {kGpsOffset, UNIT_TYPE::METER, {"0.2", "-1", "0.5"}, 0, 0.2, -1, -0.5},
        {kGpsOffset, UNIT_TYPE::FOOT, {"1", "0", "0.5"}, 0, 0.3048, 0, -0.1524},
        {kGpsLatency, UNIT_TYPE::METER, {"0.25"}, 0.25, 0, 0, 0},
    };
    for (const SCase& c : cases) {
        Start();
        doc().SetDisplayUnits(c.unit);
        Select(Line02());
        doc().SetModifiedFlag(false);
        CorrectionAnswer answer(c.fields);
        ASSERT_TRUE(Run(c.command)) << c.command;
        EXPECT_EQ(answer.shown, 1);
        const auto line = Record(Line02());
        ASSERT_NE(line, nullptr);
        EXPECT_NEAR(line->GPSLatency(), c.latency, 1e-9) << c.command << " " << c.unit;
        EXPECT_NEAR(line->GPSOffsetX(), c.x, 1e-9) << c.command << " " << c.unit;
        EXPECT_NEAR(line->GPSOffsetY(), c.y, 1e-9) << c.command << " " << c.unit;
        EXPECT_NEAR(line->GPSOffsetZ(), c.z, 1e-9) << c.command << " " << c.unit;
        EXPECT_TRUE(doc().IsModified());
    }
}

/// The wizards answered from a script, noting what each was given.
class CScriptedWizards final : public IPositionController {
public:
    using SProjectAnswer = std::pair<Transform::SCoordinateRelationship, std::pair<int, char>>;

    std::optional<SProjectAnswer> projectAnswer;
    std::optional<Transform::SCoordinateRelationship> gridAnswer;
    std::vector<std::pair<int, char>> zonesOffered;
    std::vector<std::string> gridsOffered;

    std::optional<Transform::SCoordinateRelationship> AskGridRelationship(
        const std::string& name, Enum<UNIT_TYPE>, const Transform::SCoordinateRelationship&) override {
        gridsOffered.push_back(name);
        return gridAnswer;
    }
    std::optional<SProjectAnswer> AskProjectRelationship(Enum<UNIT_TYPE>,
                                                         const Transform::SCoordinateRelationship&,
                                                         std::pair<int, char> zone) override {
        zonesOffered.push_back(zone);
        return projectAnswer;
    }
    SLineSelection GridsSelection() const override { return {}; }
    std::optional<double> AskGpsLatency() override { return std::nullopt; }
    std::optional<std::array<double, 3>> AskGpsOffset(Enum<UNIT_TYPE>) override { return std::nullopt; }
};

// The project wizard is offered the project's zone; cancelled it changes nothing, finished its
// relationship and zone are the project's and the project is marked modified, and the next wizard starts
// from that zone. The grid wizard goes to the current grid and stores its answer the same way.
TEST_F(PositionsTest, TheWizardsStoreWhatTheyFinishedWithAndNothingWhenCancelled) {
    const auto zone = [this] {
        const auto stored = project().UTMZone();
        return stored ? *stored : std::pair<int, char>{0, ' '};
    };
    const auto relationship = [this] { return Global()->GetTransformation(UNIT_TYPE::METER); };
    const std::pair<int, char> zoneBefore = zone();
    ASSERT_NE(zoneBefore, (std::pair<int, char>{33, 'U'}));
    const auto before = relationship();
    auto wizards = std::make_unique<CScriptedWizards>();
    CScriptedWizards& script = *wizards;
    SCommandWindows windows;
    windows.positions = std::move(wizards);
    CPositionCommands commands(doc(), windows);

    ASSERT_TRUE(commands.OnCommand(kProjectRelationshipWizard));
    ASSERT_EQ(script.zonesOffered.size(), 1U);
    EXPECT_EQ(script.zonesOffered[0], zoneBefore);
    EXPECT_EQ(zone(), zoneBefore);
    EXPECT_TRUE(relationship() == before);
    EXPECT_FALSE(doc().IsModified());

    script.projectAnswer = CScriptedWizards::SProjectAnswer{
        CCoordinateRelationship(S2DPoint(0, 0), S2DPoint(500000, 4000000), S2DPoint(10, 10), S2DPoint(0, 0),
                                0.3, ICoordinateRelationship::eSecondaryDestination)
            .Get(),
        {17, 'T'}};
    ASSERT_TRUE(commands.OnCommand(kProjectRelationshipWizard));
    EXPECT_TRUE(Global()->TransformDefined());
    ASSERT_NE(project().UTMZone(), nullptr);
    EXPECT_EQ(*project().UTMZone(), (std::pair<int, char>{17, 'T'}));
    EXPECT_TRUE(doc().IsModified());

    // Asked again, the wizard starts from the zone now stored.
    ASSERT_TRUE(commands.OnCommand(kProjectRelationshipWizard));
    ASSERT_EQ(script.zonesOffered.size(), 3U);
    EXPECT_EQ(script.zonesOffered[2], (std::pair<int, char>{17, 'T'}));

    ASSERT_TRUE(explorer_->ItemIndex(-frame_->grid).isValid());
    explorer_->Tree()->setCurrentIndex(explorer_->ItemIndex(-frame_->grid));
    ASSERT_NE(doc().CurrentCollection(), nullptr);
    doc().SetModifiedFlag(false);
    ASSERT_TRUE(commands.OnCommand(kGridRelationshipWizard));
    ASSERT_EQ(script.gridsOffered.size(), 1U);
    EXPECT_EQ(script.gridsOffered[0], doc().CurrentCollection()->Name().string());
    EXPECT_FALSE(doc().IsModified());
    script.gridAnswer =
        Transform::SCoordinateRelationship(S2DPoint(0, 0), S2DPoint(3, 4), S2DPoint(1, 0), S2DPoint(3, 5),
                                           0.5 * kPi, ICoordinateRelationship::eSecondaryDestination);
    ASSERT_TRUE(commands.OnCommand(kGridRelationshipWizard));
    EXPECT_EQ(script.gridsOffered.size(), 2U);
    EXPECT_TRUE(doc().IsModified());
}

// A line without GPS keeps its record.
TEST_F(PositionsTest, LineWithoutGpsIsLeftAlone) {
    Select(frame_->setLines.at(0));
    CorrectionAnswer answer({"0", "0", "2"});
    ASSERT_TRUE(Run(kGpsOffset));  // the project has GPS
    EXPECT_EQ(answer.shown, 1);
    EXPECT_DOUBLE_EQ(Record(frame_->setLines.at(0))->GPSOffsetZ(), 0);
}

}  // namespace
}  // namespace Orlo::ProjectManager
