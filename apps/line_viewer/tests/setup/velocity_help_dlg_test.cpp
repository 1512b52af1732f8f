// The velocity help: the help text, the database's velocities in the caller's unit, the one selected on
// opening, what OK takes, and a missing help file that still lists the velocities.
#include "apps/line_viewer/setup/velocity_help_dlg.h"

#include <gtest/gtest.h>

#include <QListWidget>
#include <QPlainTextEdit>
#include <string>
#include <vector>

#include "dialogs/modal_run.h"
#include "testing/scratch_dir.h"
#include "testing/test_paths.h"
#include "testing/ui/modal_script.h"

namespace Trevan {
namespace {

class VelocityHelpTest : public Orlo::Testing::ApplicationTest {
protected:
    // Deliberately not in order of speed: the list sorts them, so 0.06 is row 0 and 0.1 is row 1.
    const std::vector<SVelocityChoice> choices_{{0.1, "Moist soil"}, {0.06, "Wet sand"}, {0.3, "Air"}};
    const std::filesystem::path folder_ = Orlo::Testing::SourceDir() / "apps" / "project_manager" / "data";
    std::vector<std::string> boxes_;
    // Collects each message as "title: text" and answers OK, so no real box opens.
    BoxShower boxer_ = [this](const SBox& box) {
        boxes_.push_back(box.title + ": " + box.text);
        return kBoxOk;
    };
};

TEST_F(VelocityHelpTest, TheCurrentVelocityIsSelectedInItsUnitAndOkTakesTheChoice) {
    struct SCase {
        const char* name;
        Orlo::SMeasure velocity;
        std::string selected;  ///< "" none
        int choose;            ///< row chosen before OK, -1 none
        double result;
    };
    // The choices are in metres. In feet 0.1 becomes 0.1 / 0.3048 = 0.32808, listed as 0.328, and
    // choosing that row must return 0.328 exactly. A velocity that matches no entry selects
    // nothing and comes back unchanged.
    const SCase cases[] = {
        {"metres, kept", {0.1, Orlo::UNIT_TYPE::METER}, "0.100 - Moist soil", -1, 0.1},
        {"metres, another chosen", {0.1, Orlo::UNIT_TYPE::METER}, "0.100 - Moist soil", 0, 0.06},
        {"feet", {0.328, Orlo::UNIT_TYPE::FOOT}, "0.328 - Moist soil", 1, 0.328},
        {"no match", {0.2, Orlo::UNIT_TYPE::METER}, "", -1, 0.2},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The dialog writes its result into this variable on OK, so each case works on a copy.
        Orlo::SMeasure velocity = c.velocity;
        CVelocityHelpDlg dialog(velocity, choices_, folder_, boxer_);
        EXPECT_TRUE(boxes_.empty());
        EXPECT_EQ(dialog.windowTitle().toStdString(), "GPR Velocity Selection");
        EXPECT_TRUE(dialog.HelpText()->toPlainText().contains(QStringLiteral("velocity")));
        ASSERT_EQ(dialog.List()->count(), 3);
        const QListWidgetItem* current = dialog.List()->currentItem();
        // A list can have a current item that is not selected, so both are checked before its text
        // counts as the selection.
        EXPECT_EQ(current && current->isSelected() ? current->text().toStdString() : std::string(),
                  c.selected);
        {
            // The answer must be in place before RunModal() blocks. It runs while the dialog is
            // shown, picks the row if there is one and accepts. The block ends its scope before
            // the results are checked.
            Orlo::CScopedModalAnswer answer([&c](QDialog& shown) {
                auto& d = static_cast<CVelocityHelpDlg&>(shown);
                if (c.choose >= 0) d.List()->setCurrentRow(c.choose);
                d.accept();
            });
            EXPECT_EQ(Orlo::RunModal(dialog), Orlo::kDialogOk);
        }
        EXPECT_DOUBLE_EQ(velocity.value, c.result);
        EXPECT_EQ(velocity.units, c.velocity.units);
    }
}

TEST_F(VelocityHelpTest, AMissingHelpFileIsToldAndTheVelocitiesAreListedAnyway) {
    // A fresh directory without the help file, which makes the read fail.
    Orlo::Testing::ScratchDir empty{"velocity-help"};
    Orlo::SMeasure velocity{0.1, Orlo::UNIT_TYPE::METER};
    CVelocityHelpDlg dialog(velocity, choices_, empty.path(), boxer_);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0], "Error: Unable to read " + (empty.path() / "VelocityReadMe.txt").string());
    // The title also differs from the one shown when the help text was read, so it depends on the
    // file. The selection below does not.
    EXPECT_EQ(dialog.windowTitle().toStdString(), "Velocity Help");
    EXPECT_EQ(dialog.List()->count(), 3);
    EXPECT_EQ(dialog.List()->currentItem()->text().toStdString(), "0.100 - Moist soil");
}

}  // namespace
}  // namespace Trevan
