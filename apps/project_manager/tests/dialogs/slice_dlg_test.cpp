/*
 * Drives CSliceDlg over a real Slicer and checks what passes between the two. A test takes a
 * slicer from the fixture, builds the dialog on it, then sets field texts, clicks radio buttons or
 * calls the dialog's handlers directly. Results are read from the dialog and, after an accepted
 * OK, from the slicer. Message boxes are answered by a ModalScript, which has to exist before the
 * step that raises one and which records the texts asked.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <memory>
#include <string>

#include "apps/project_manager/dialogs/slice_dlg.h"
#include "dialogs/widgets/data_exchange.h"
#include "processing/analysis/slicer.h"
#include "project/line_data/gpr_line_data.h"
#include "testing/scratch_dir.h"
#include "testing/synthetic/synthetic_line.h"
#include "testing/ui/modal_script.h"
#include "utils/core/units/number_text.h"

namespace Orlo::ProjectManager {
namespace {

using Testing::ModalScript;
using Testing::Press;

class SliceDlgTest : public Testing::ApplicationTest {
protected:
    /// A slicer over one synthetic 250 MHz line with a 100 ns window, as the document makes it: distance
    /// unit and unit the display unit, velocity 0.1 m/ns in that unit.
    std::unique_ptr<Slicer> MakeSlicer(Enum<UNIT_TYPE> unit) {
        Testing::WriteSyntheticLine(scratch_ / "LINE01");
        auto line = std::make_shared<GprLineData>(nullptr);
        // EXPECT rather than ASSERT, because ASSERT returns without a value and this function has
        // to return a slicer.
        EXPECT_EQ(0, line->Load((scratch_ / "LINE01").string()));
        auto slicer = std::make_unique<Slicer>();
        slicer->Add(line, 1);
        slicer->SetDistanceUnit(unit);
        // With the unit equal to the distance unit the dialog opens in distance;
        // StartsFromTheSlicerAndExplainsTheVelocity sets nanoseconds instead to open it in time.
        slicer->SetUnit(unit);
        return slicer;
    }

    // A member, so the line's files outlive the slicers, which are locals of the test bodies.
    Testing::ScratchDir scratch_{"slice-dlg"};
};

// Presses OK; true when the dialog closed accepted.
bool PressOk(QDialog& dialog) {
    // accept() returns nothing, so the accepted signal is what tells a closed dialog from a
    // refused OK.
    bool accepted = false;
    QObject::connect(&dialog, &QDialog::accepted, [&] { accepted = true; });
    dialog.accept();
    return accepted;
}

TEST_F(SliceDlgTest, OkChecksEachFieldAgainstItsRange) {
    // The values index both `fields` and `held` below, so the three orders must stay the same.
    enum EField { kThickness, kOverlap, kVelocity, kDepth };
    // The velocity limit is converted to the display unit: 0.299792458 m/ns divided by 0.3048 is
    // about 0.98357 ft/ns, so in feet 0.98 passes and 0.9836 is refused.
    const struct {
        UNIT_TYPE::type unit;
        EField field;
        const char* text;
        bool accepted;
        // Compared as a prefix only, so a case may leave out an upper limit that comes from a
        // conversion or from the data. Null for accepted cases, which never read it.
        const char* message;
    } cases[] = {
        {UNIT_TYPE::METER, kOverlap, "99", true, nullptr},
        {UNIT_TYPE::METER, kOverlap, "0", true, nullptr},
        {UNIT_TYPE::METER, kOverlap, "100", false, "Please enter a number between 0 and 99."},
        {UNIT_TYPE::METER, kOverlap, "-1", false, "Please enter a number between 0 and 99."},
        {UNIT_TYPE::METER, kOverlap, "12.5", false, kWholeOnlyNumeric},
        {UNIT_TYPE::METER, kVelocity, "0.2997", true, nullptr},
        {UNIT_TYPE::METER, kVelocity, "0.2998", false,
         "Please enter a number between 0.0001 and 0.299792458."},
        {UNIT_TYPE::METER, kVelocity, "0", false, "Please enter a number between 0.0001 and 0.299792458."},
        {UNIT_TYPE::FOOT, kVelocity, "0.98", true, nullptr},
        {UNIT_TYPE::FOOT, kVelocity, "0.9836", false, "Please enter a number between 0.0001 and"},
        {UNIT_TYPE::METER, kThickness, "0.0009", false, "Please enter a number between 0.001 and"},
        {UNIT_TYPE::METER, kThickness, "x", false, kRealOnlyNumeric},
        {UNIT_TYPE::METER, kThickness, "", false, kRealUnknown},
        {UNIT_TYPE::METER, kDepth, "0.5", true, nullptr},
        {UNIT_TYPE::METER, kDepth, "1000", false, "Please enter a number between 0.001 and"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " in field " + std::to_string(c.field));
        const auto slicer = MakeSlicer(c.unit);
        // Read before the dialog exists, so a change made by its constructor would show up as
        // well.
        const double overlapBefore = slicer->GetOverlap();
        CSliceDlg dialog(*slicer, c.unit);
        // The dialog opens with the maximum depth, where the field is read-only and follows the
        // data; a depth of the user's own needs the user mode first.
        if (c.field == kDepth) dialog.OnDepthLimitMode(CSliceDlg::kDepthUser);
        QLineEdit* fields[] = {dialog.ThicknessField(), dialog.OverlapField(), dialog.VelocityField(),
                               dialog.DepthField()};
        // Must be in place before OK is pressed, since a modal box would otherwise wait for an
        // answer. Accepted cases leave the answer unused.
        ModalScript script({Press(QMessageBox::Ok)});
        fields[c.field]->setText(QString::fromLatin1(c.text));
        EXPECT_EQ(c.accepted, PressOk(dialog));
        if (c.accepted) {
            EXPECT_TRUE(script.asked.empty());
            const double value = Orlo::NumberText::ToDouble(c.text);
            // The slicer holds the overlap as a fraction and the field shows percent: "99" is
            // stored as 0.99, hence the factor 100.
            const double held[] = {slicer->GetThickness(), slicer->GetOverlap() * 100, slicer->GetVelocity(),
                                   slicer->GetDepth()};
            EXPECT_DOUBLE_EQ(value, held[c.field]);
        } else {
            // ASSERT, because front() on an empty list below would be undefined.
            ASSERT_EQ(1u, script.asked.size());
            // rfind with position 0 can match only at the start, so a result of 0 means the text
            // begins with the message.
            EXPECT_EQ(0u, script.asked.front().rfind(c.message, 0)) << script.asked.front();
            // focusWidget() gives the child that last received setFocus(), so this works although
            // the dialog is not shown.
            EXPECT_EQ(fields[c.field], dialog.focusWidget());
            // A refused OK leaves the slicer as it was.
            EXPECT_EQ(overlapBefore, slicer->GetOverlap());
        }
    }
}

TEST_F(SliceDlgTest, MaxDepthFollowsTheDataInTimeOrDistance) {
    const auto slicer = MakeSlicer(UNIT_TYPE::METER);
    const double maxTime = slicer->GetMaxTimeNs();
    // With a maximum of zero the comparisons below would hold for a wrong conversion too.
    ASSERT_GT(maxTime, 0);
    CSliceDlg dialog(*slicer, UNIT_TYPE::METER);
    EXPECT_EQ(CSliceDlg::kUnitDistance, dialog.UnitChoice());
    EXPECT_TRUE(dialog.MaxRadio()->isChecked());
    EXPECT_TRUE(dialog.DepthField()->isReadOnly());
    // The time is two-way, so depth is time times half the velocity: 100 ns at 0.1 m/ns would be 5
    // m.
    EXPECT_DOUBLE_EQ(maxTime * 0.1 * 0.5, dialog.DepthLimit());
    EXPECT_EQ(QString::number(dialog.DepthLimit(), 'g', 15), dialog.DepthField()->text());
    EXPECT_EQ(
        std::to_string(Slicer::NumSlices(dialog.Thickness(), dialog.Overlap() / 100.0, dialog.DepthLimit())),
        dialog.SlicesField()->text().toStdString());

    dialog.TimeRadio()->click();
    EXPECT_EQ(CSliceDlg::kUnitTime, dialog.UnitChoice());
    // In time units the limit is the data's maximum itself, with no velocity in it.
    EXPECT_DOUBLE_EQ(maxTime, dialog.DepthLimit());

    dialog.UserRadio()->click();
    EXPECT_FALSE(dialog.DepthField()->isReadOnly());
    dialog.MaxRadio()->click();
    EXPECT_TRUE(dialog.DepthField()->isReadOnly());
}

TEST_F(SliceDlgTest, AUnitSwitchConvertsWithHalfTheVelocityAndRenamesTheLabels) {
    for (const UNIT_TYPE::type unit : {UNIT_TYPE::METER, UNIT_TYPE::FOOT}) {
        const auto slicer = MakeSlicer(unit);
        const std::string name = CMeasure::UnitToString(unit);
        CSliceDlg dialog(*slicer, unit);
        EXPECT_EQ("Velocity (" + name + "/ns)", dialog.VelocityLabel()->text().toStdString());
        EXPECT_EQ(name, dialog.DistanceRadio()->text().toStdString());
        EXPECT_EQ("Thickness (" + name + ")", dialog.ThicknessLabel()->text().toStdString());
        dialog.OnDepthLimitMode(CSliceDlg::kDepthUser);
        const double velocity = dialog.Velocity();
        // Half the limit, so that a switch which fell back to the maximum depth would be noticed.
        const double depth = dialog.DepthLimit() / 2;
        dialog.DepthField()->setText(QString::number(depth, 'g', 15));
        const double thickness = dialog.Thickness();

        dialog.TimeRadio()->click();
        EXPECT_EQ("Thickness (ns)", dialog.ThicknessLabel()->text().toStdString());
        EXPECT_EQ("Depth Limit (ns)", dialog.DepthLabel()->text().toStdString());
        // At 0.1 m/ns, a depth of 2.5 m would become 2.5 / 0.05 = 50 ns; the thickness converts
        // the same way.
        EXPECT_NEAR(depth / (velocity * 0.5), dialog.DepthLimit(), 1e-9);
        EXPECT_NEAR(thickness / (velocity * 0.5), dialog.Thickness(), 1e-9);
        // A second click on the unit already chosen converts nothing.
        dialog.TimeRadio()->click();
        // Converting again would divide by half the velocity once more, turning 50 ns into 1000.
        EXPECT_NEAR(depth / (velocity * 0.5), dialog.DepthLimit(), 1e-9);

        dialog.DistanceRadio()->click();
        EXPECT_EQ("Depth Limit (" + name + ")", dialog.DepthLabel()->text().toStdString());
        EXPECT_NEAR(depth, dialog.DepthLimit(), 1e-9);
        EXPECT_NEAR(thickness, dialog.Thickness(), 1e-9);
    }
}

TEST_F(SliceDlgTest, AnEditEmptiesTheCountUntilTheFieldIsLeft) {
    const auto slicer = MakeSlicer(UNIT_TYPE::METER);
    CSliceDlg dialog(*slicer, UNIT_TYPE::METER);
    const QString count = dialog.SlicesField()->text();
    ASSERT_FALSE(count.isEmpty());
    dialog.OverlapField()->setText(QStringLiteral("9"));
    // setText() does not emit textEdited, which Qt sends only for user edits, so the test sends it
    // itself.
    emit dialog.OverlapField()->textEdited(QStringLiteral("9"));
    EXPECT_TRUE(dialog.SlicesField()->text().isEmpty());
    // Called directly in place of moving the focus; this is the step that takes the text over and
    // fills the count again.
    dialog.OnEditKillFocus();
    EXPECT_EQ(9, dialog.Overlap());
    EXPECT_EQ(QString::number(Slicer::NumSlices(dialog.Thickness(), 0.09, dialog.DepthLimit())),
              dialog.SlicesField()->text());

    // A refused entry is answered, then the field shows the value held again.
    ModalScript script({Press(QMessageBox::Ok)});
    dialog.OverlapField()->setText(QStringLiteral("100"));
    dialog.OnEditKillFocus();
    EXPECT_EQ(1u, script.asked.size());
    EXPECT_EQ("9", dialog.OverlapField()->text());
    EXPECT_EQ(9, dialog.Overlap());
}

TEST_F(SliceDlgTest, StartsFromTheSlicerAndExplainsTheVelocity) {
    const auto slicer = MakeSlicer(UNIT_TYPE::METER);
    // In doubles 0.29 * 100 is slightly below 29, so cutting off the decimals would give 28; the
    // dialog has to round.
    slicer->SetOverlap(0.29);
    // The dialog takes the velocity over with three decimals, 0.123.
    slicer->SetVelocity(0.12345);
    slicer->SetUnit(UNIT_TYPE::NANOSECOND);
    CSliceDlg dialog(*slicer, UNIT_TYPE::METER);
    EXPECT_EQ("Slice Processing", dialog.windowTitle());
    EXPECT_EQ(29, dialog.Overlap());
    EXPECT_DOUBLE_EQ(0.123, dialog.Velocity());
    EXPECT_EQ(CSliceDlg::kUnitTime, dialog.UnitChoice());
    EXPECT_TRUE(dialog.TimeRadio()->isChecked());
    EXPECT_EQ("Thickness (ns)", dialog.ThicknessLabel()->text().toStdString());

    ModalScript script({Press(QMessageBox::Ok)});
    dialog.HelpButton()->click();
    ASSERT_EQ(1u, script.asked.size());
    EXPECT_EQ(
        0u, script.asked.front().rfind("The signal velocity is used to calculate the depth of events,\n", 0));
    EXPECT_NE(std::string::npos, script.asked.front().find("\tIce"));
}

}  // namespace
}  // namespace Orlo::ProjectManager
