/*
 * Exercises the dialog that ties local coordinates to global ones. Each test starts from a valid
 * two-point UTM definition, changes one aspect and builds the dialog from it. The dialog edits its
 * own copy, which the tests reach through GetWorldDefinition, so the definition passed in stays
 * available as the original to compare with. Boxes are collected as text instead of being shown.
 * The last test covers the holder that owns the dialog's lifetime.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include "dialogs/dialogs/lwc_definition.h"

namespace Orlo {
namespace {

// The dialog with its boxes recorded and OK/Cancel questions answered as the test says.
class Dialog : public CLWCDefinition {
public:
    explicit Dialog(sLCWDef* def) : CLWCDefinition(nullptr, def, false, nullptr, nullptr, nullptr, nullptr) {}
    QStringList messages;
    bool answerOk = true;

protected:
    void ShowMessage(const QString& text) override { messages << text; }
    // Questions go in the same list as plain messages, so a test sees them in the order they came.
    bool AskOkCancel(const QString& text) override {
        messages << text;
        return answerOk;
    }
};

// Two points in UTM zone 17T, near the zone's central meridian.
sLCWDef UtmDefinition() {
    sLCWDef d;
    d.enabled = 1;
    d.twoPoint = 1;
    d.storedForm = 1;
    d.zone = 17;
    d.letter = 'T';
    d.local1 = {0, 0};
    // The second point lies 100 along one local axis and 100 m further north, so the distance
    // between the points agrees in both systems.
    d.local2 = {0, 100};
    d.global1 = {4800000, 500000, ELLIPSOID_WGS84, 17, 'T'};
    d.global2 = {4800100, 500000, ELLIPSOID_WGS84, 17, 'T'};
    d.rotation = -10;
    d.offsetX = -500000;
    d.offsetY = -4800000;
    return d;
}

TEST(LocalGlobalDialog, ZoneMustLieBetweenOneAndSixty) {
    sLCWDef def = UtmDefinition();
    Dialog dialog(&def);
    dialog.SetDisplayForm(1);
    // The nearest values outside the valid range on either side. Each must give one message and
    // leave zone 17 in the dialog's copy.
    for (const char* zone : {"0", "61"}) {
        dialog.messages.clear();
        dialog.ZoneField()->setText(QString::fromLatin1(zone));
        dialog.ZoneEdited();
        ASSERT_EQ(dialog.messages.size(), 1) << zone;
        EXPECT_EQ(dialog.messages[0], QStringLiteral("Invalid Zone #, must be between 1 & 60"));
        EXPECT_EQ(dialog.GetWorldDefinition()->zone, 17);
    }
}

TEST(LocalGlobalDialog, HemisphereMovesTheLetterAcrossTheEquator) {
    sLCWDef def = UtmDefinition();
    Dialog dialog(&def);
    dialog.answerOk = true;
    // M is the last UTM band south of the equator and N the first one north of it. Switching back
    // therefore gives N, not the T the definition began with.
    dialog.HemisphereChosen(1);
    EXPECT_EQ(dialog.GetWorldDefinition()->letter, 'M');
    dialog.HemisphereChosen(0);
    EXPECT_EQ(dialog.GetWorldDefinition()->letter, 'N');
}

TEST(LocalGlobalDialog, RangesOfTheGlobalPoints) {
    // Form 1 holds northing and easting in metres, form 0 latitude and longitude in degrees.
    const struct {
        int form;
        double northing, easting;
        char letter;
        bool valid;
    } cases[] = {
        // 9,329,000 lies in range but at 84.008 degrees on the central meridian, past the UTM limit.
        {1, 9328000, 500000, 'T', true},   {1, 9329000, 500000, 'T', false}, {1, 9330000, 500000, 'T', false},
        {1, 4800000, 2500000, 'T', false}, {0, 84.5, -81, 0, false},         {0, 43.5, -81, 0, true},
        {0, 43.5, -181, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.northing);
        sLCWDef def = UtmDefinition();
        def.twoPoint = 0;
        def.storedForm = c.form;
        def.global1 = {c.northing, c.easting, ELLIPSOID_WGS84, 17, c.letter};
        Dialog dialog(&def);
        // The dialog works on its own copy: put the point back as given, whatever opening derived.
        dialog.GetWorldDefinition()->global1 = def.global1;
        dialog.GetWorldDefinition()->storedForm = c.form;
        EXPECT_EQ(dialog.ValidateEntries(false), c.valid);
    }
}

TEST(LocalGlobalDialog, TwoPointsWithTheSameLocalCoordinatesAreRefused) {
    sLCWDef def = UtmDefinition();
    // The x values differ by 0.0004, yet the points count as the same: the comparison must allow
    // for small differences.
    def.local2 = {0.0004, 0};
    Dialog dialog(&def);
    EXPECT_FALSE(dialog.ValidateEntries(true));
    ASSERT_FALSE(dialog.messages.isEmpty());
    EXPECT_EQ(dialog.messages.back(), QStringLiteral("Duplicate entry, cannot be the same"));
}

TEST(LocalGlobalDialog, NegativeHeadingIsShownFromZeroTo360AndCancelRestores) {
    sLCWDef def = UtmDefinition();
    Dialog dialog(&def);
    // The stored rotation of -10 is shown as -10 + 360 = 350.
    EXPECT_NEAR(dialog.Heading(), 350, 0.5);
    EXPECT_FALSE(dialog.LCWChanges());
    // Changes the working copy only, so LCWChanges sees a difference while RestoreLCWDef still
    // returns the definition as it was at opening.
    dialog.GetWorldDefinition()->local2.x = 5;
    EXPECT_TRUE(dialog.LCWChanges());
    sLCWDef restored;
    dialog.RestoreLCWDef(&restored);
    EXPECT_TRUE(restored == def);
    Transform::CTransformMatrix2D::STransform t{};
    dialog.PopulateTransform(t);
    // The translation has the opposite sign of the stored offset, -500000, while the rotation
    // keeps its sign and only goes from degrees to radians, about -0.1745.
    EXPECT_DOUBLE_EQ(t.translation_x, 500000);
    EXPECT_NEAR(t.rotation, -10 * 3.14159265358979 / 180, 1e-12);
}

TEST(LocalGlobalDialog, AHolderShowsOneDialogAtATimeAndClosesItAtItsEnd) {
    sLCWDef def = UtmDefinition();
    // A QPointer turns null when its object is destroyed, so these show the moment each dialog
    // goes away without touching freed memory.
    QPointer<CLWCDefinition> first, second;
    {
        CLWCDefinitionHolder holder;
        first = holder.Run(nullptr, &def, false, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(first, nullptr);
        EXPECT_TRUE(first->isVisible());
        second = holder.Run(nullptr, &def, false, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(second, nullptr);
        // Running the second dialog destroyed the first at once, not at the end of the holder.
        EXPECT_TRUE(first.isNull());
        EXPECT_EQ(holder.Current(), second.data());
    }
    EXPECT_TRUE(second.isNull());

    // A dialog its owner already destroyed is not destroyed again.
    CLWCDefinitionHolder holder;
    {
        // The owner dies before the holder and takes its child dialog with it. The holder has to
        // notice, or Delete below would destroy the dialog a second time.
        QWidget owner;
        first = holder.Run(&owner, &def, false, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(first, nullptr);
    }
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(holder.Current(), nullptr);
    holder.Delete();
    holder.Delete();
}

}  // namespace
}  // namespace Orlo
