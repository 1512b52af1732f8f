/*
 * Walks CTransformationWizard through its pages with typed keys and clicks, and compares what the
 * pages show with the coordinate relationship the wizard holds. Two builder functions create and
 * show it: in grid mode without a UTM zone, or in project mode with one, which puts a units page
 * in front. The tests move on with next, back and the links of the rotation page. Throughout,
 * showing a value must store nothing while typing one does, and whether Finish is offered tells if
 * the wizard sees a change.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QCommandLinkButton>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <cmath>
#include <memory>
#include <sstream>
#include <string>

#include "apps/project_manager/dialogs/positions/transformation_wizard.h"
#include "testing/global_locale.h"
#include "testing/scratch_dir.h"
#include "testing/ui/modal_script.h"
#include "utils/gps/ll2utm.h"

namespace Orlo::ProjectManager {
namespace {

using EType = Transform::CCoordinateRelationship::EType;
using Transform::SCoordinateRelationship;

constexpr double kDegToRad = M_PI / 180.0;

class WizardTest : public Testing::ApplicationTest {};

// A relationship whose angle is given and whose secondary destination follows from it.
SCoordinateRelationship WithAngle(double degrees, S2DPoint primarySource = {10, 20},
                                  S2DPoint primaryDestination = {110, 220}) {
    // The secondary source lies 10 units along y from the primary one. The {0, 0} is only a
    // placeholder, since the secondary destination is named as the derived parameter; the angle is
    // passed in radians.
    return SCoordinateRelationship(primarySource, primaryDestination, {primarySource.x, primarySource.y + 10},
                                   {0, 0}, degrees * kDegToRad, EType::eSecondaryDestination);
}

std::unique_ptr<CTransformationWizard> GridWizard(const SCoordinateRelationship& r,
                                                  Enum<UNIT_TYPE> unit = UNIT_TYPE::METER) {
    // The null zone is what selects grid mode.
    auto wizard = std::make_unique<CTransformationWizard>(QStringLiteral("Grid 1"), unit, r, nullptr);
    // Needed by the button checks: isVisible() is false for every child of a window that is not
    // shown.
    wizard->show();
    return wizard;
}

std::unique_ptr<CTransformationWizard> ProjectWizard(const SCoordinateRelationship& r, int zone, char letter,
                                                     Enum<UNIT_TYPE> unit = UNIT_TYPE::METER) {
    // A zone and letter select project mode, in which GpsUnitsPage() exists.
    auto wizard = std::make_unique<CTransformationWizard>(
        QStringLiteral("Project"), unit, r, std::make_shared<std::pair<int, char>>(zone, letter));
    wizard->show();
    return wizard;
}

bool FinishOffered(const CTransformationWizard& wizard) {
    const QAbstractButton* finish = wizard.button(QWizard::FinishButton);
    return finish->isVisible() && finish->isEnabled();
}

// Types into a field as the user does, replacing what it shows.
void Type(QLineEdit* field, const QString& text) {
    // The selection makes the first key replace the old text. keyClicks sends one key at a time,
    // so the page also sees each partial entry: "361" arrives as "3", "36" and "361".
    field->selectAll();
    QTest::keyClicks(field, text);
}

TEST_F(WizardTest, GridModeHasThreeStepsAndProjectModeFour) {
    const struct {
        bool project;
        bool heading;
        // Grid cases fill three entries; the fourth stays null and is not read, as the loop stops
        // after three steps.
        const char* titles[4];
    } cases[] = {
        {false,
         true,
         {"Step 1 of 3 - Grid 1 - Primary Point", "Step 2 of 3 \u2013 Rotation Method",
          "Step 3 of 3 - Heading"}},
        {false,
         false,
         {"Step 1 of 3 - Grid 1 - Primary Point", "Step 2 of 3 \u2013 Rotation Method",
          "Step 3 of 3 - Grid 1 - Secondary Point"}},
        {true,
         true,
         {"Step 1 of 4 - Global Position Units",
          "Step 2 of 4 - Project to Global Transformation - Primary Point",
          "Step 3 of 4 \u2013 Rotation Method", "Step 4 of 4 - Heading"}},
        {true,
         false,
         {"Step 1 of 4 - Global Position Units",
          "Step 2 of 4 - Project to Global Transformation - Primary Point",
          "Step 3 of 4 \u2013 Rotation Method",
          "Step 4 of 4 \u2013 Project to Global Transformation \u2013 Secondary Point"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.project ? "project" : "grid") +
                     (c.heading ? ", heading" : ", secondary point"));
        const auto wizard =
            c.project ? ProjectWizard(WithAngle(0, {500000, 5000000}), 18, 'N') : GridWizard(WithAngle(0));
        // One more page than there are steps, because the heading and secondary point pages are
        // alternatives and a run visits just one of them.
        EXPECT_EQ(c.project ? 5 : 4, wizard->pageIds().size());
        EXPECT_EQ(c.project, wizard->GpsUnitsPage() != nullptr);
        const int steps = c.project ? 4 : 3;
        for (int step = 0; step < steps; ++step) {
            EXPECT_EQ(QString::fromUtf8(c.titles[step]), wizard->windowTitle()) << step;
            if (wizard->currentPage() == wizard->RotationMethodPage()) {
                // There is no Next here: the choice of link decides which page follows.
                EXPECT_FALSE(wizard->button(QWizard::NextButton)->isVisible());
                (c.heading ? wizard->RotationMethodPage()->HeadingLink()
                           : wizard->RotationMethodPage()->SecondaryLink())
                    ->click();
            } else if (step + 1 < steps) {
                wizard->next();
            }
        }
        EXPECT_EQ(c.heading ? wizard->HeadingId() : wizard->SecondaryId(), wizard->currentId());
        // Counts the pages actually passed, so the alternative that was not chosen must be absent.
        EXPECT_EQ(steps, wizard->visitedIds().size());
    }
}

TEST_F(WizardTest, TheGridHeadingShowsABearingAndIsStoredOnlyWhenEdited) {
    // A negative angle, so that the bearing shown (-30 + 360 = 330) differs from the value stored.
    const SCoordinateRelationship start = WithAngle(-30);
    const auto wizard = GridWizard(start);
    // Taken from the wizard rather than from `start`, so the later comparisons are against what it
    // held once built.
    const SCoordinateRelationship before = wizard->Relationship().Get();
    wizard->next();
    EXPECT_FALSE(FinishOffered(*wizard));
    wizard->RotationMethodPage()->HeadingLink()->click();
    EXPECT_EQ("330.000", wizard->HeadingPage()->AngleField()->text());
    EXPECT_EQ("Heading (deg):", wizard->HeadingPage()->AngleLabel()->text());
    // Shown, not stored: the angle keeps its sign and nothing counts as changed.
    EXPECT_TRUE(before == wizard->Relationship().Get());
    EXPECT_FALSE(FinishOffered(*wizard));

    Type(wizard->HeadingPage()->AngleField(), QStringLiteral("45"));
    EXPECT_NEAR(45.0, wizard->Relationship().Get().destination_orientation_angle_deg(), 1e-9);
    EXPECT_TRUE(FinishOffered(*wizard));

    // Back restores the relationship as it was when the page was entered.
    wizard->back();
    EXPECT_TRUE(before == wizard->Relationship().Get());
    EXPECT_FALSE(FinishOffered(*wizard));
    // Entering the page again must show the old bearing, not the 45 typed before going back.
    wizard->RotationMethodPage()->HeadingLink()->click();
    EXPECT_EQ("330.000", wizard->HeadingPage()->AngleField()->text());
}

TEST_F(WizardTest, AHeadingOutsideAWholeTurnIsClampedWithAMessage) {
    const auto wizard = GridWizard(WithAngle(10));
    wizard->next();
    wizard->RotationMethodPage()->HeadingLink()->click();
    // Set up before typing, because the message comes while the keys arrive: "3" and "36" are in
    // range and the last digit makes 361. The single message expected below confirms that the
    // partial entries raise none.
    Testing::ModalScript script({Testing::Press(QMessageBox::Ok)});
    Type(wizard->HeadingPage()->AngleField(), QStringLiteral("361"));
    ASSERT_EQ(1u, script.asked.size());
    EXPECT_EQ("Valid values are 0 to 360", script.asked.front());
    EXPECT_EQ("360", wizard->HeadingPage()->AngleField()->text());
    // 360 is the same bearing as 0.
    EXPECT_NEAR(0.0, std::remainder(wizard->Relationship().Get().destination_orientation_angle_deg(), 360.0),
                1e-9);
}

TEST_F(WizardTest, ShowingPointsStoresNothingAndEditsAreTakenInTheDisplayUnit) {
    // 0.5 m shows as 1.640 ft; going on without an edit keeps 0.5 m exactly.
    const auto wizard = ProjectWizard(WithAngle(15, {500000, 5000000}, {0.5, 0.5}), 18, 'N', UNIT_TYPE::FOOT);
    wizard->next();
    auto* primary = wizard->PrimaryPage();
    using P = CTransformationPointPg;
    // 0.5 / 0.3048 is 1.6404, cut to three decimals. Reading that text back would give about
    // 0.49987 m, which is why a page may store only what was edited.
    EXPECT_EQ("1.640", primary->Field(P::kLeft, P::kX)->text());
    EXPECT_EQ("Project (ft)", primary->Header(P::kLeft)->text());
    // The display unit applies to the project side only; global coordinates stay in metres.
    EXPECT_EQ("Global (m)", primary->Header(P::kRight)->text());
    EXPECT_EQ("500000.000", primary->Field(P::kRight, P::kX)->text());
    wizard->next();
    // Compared exactly, since a pass through the rounded text would already differ in the fourth
    // decimal.
    EXPECT_EQ(0.5, wizard->Relationship().Get().primary_destination.x);
    EXPECT_FALSE(FinishOffered(*wizard));

    wizard->back();
    Type(primary->Field(P::kLeft, P::kY), QStringLiteral("10"));
    // 10 ft is 3.048 m: the field is read in feet and the relationship holds metres.
    EXPECT_DOUBLE_EQ(3.048, wizard->Relationship().Get().primary_destination.y);
    wizard->next();
    // The same page offered no Finish a moment ago; the edit made in between is the difference.
    EXPECT_TRUE(FinishOffered(*wizard));
}

// The fields show and read numbers with a point whatever the user's locale: a typed "12.50" is 12.5, not 12.
TEST_F(WizardTest, PointFieldsKeepTheirDecimalsUnderADecimalCommaLocale) {
    Testing::GlobalLocale user(Testing::kDecimalCommaLocale);
    // Stops the test if the locale is absent: under a decimal point locale the checks below would
    // pass without proving anything.
    ASSERT_TRUE(user.ok) << "the locale is made by scripts/setup";
    const auto wizard = GridWizard(WithAngle(0, {10.25, 20}));
    using P = CTransformationPointPg;
    auto* primary = wizard->PrimaryPage();
    EXPECT_EQ("10.250", primary->Field(P::kLeft, P::kX)->text());
    Type(primary->Field(P::kLeft, P::kY), QStringLiteral("12.50"));
    // Exact comparison is fine here, as 12.5 and the 7.125 below have exact binary forms.
    EXPECT_EQ(12.5, wizard->Relationship().Get().primary_source.y);
    Type(primary->Field(P::kRight, P::kX), QStringLiteral("7.125"));
    EXPECT_EQ(7.125, wizard->Relationship().Get().primary_destination.x);
}

TEST_F(WizardTest, TheZoneFieldTakesOneToSixty) {
    // An entry out of range becomes 1 on either side, not the nearest limit: 61 gives 1, not 60.
    // As the keys come singly, "61" is a valid 6 before the second digit takes it out of range.
    const struct {
        const char* typed;
        const char* shown;
        int zone;
    } cases[] = {{"61", "1", 1}, {"60", "60", 60}, {"0", "1", 1}, {"17", "17", 17}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // A new wizard for each case, so that every one starts from zone 18.
        const auto wizard = ProjectWizard(WithAngle(0, {500000, 5000000}), 18, 'N');
        auto* page = wizard->GpsUnitsPage();
        EXPECT_EQ("18", page->ZoneField()->text());
        Type(page->ZoneField(), QString::fromLatin1(c.typed));
        EXPECT_EQ(c.shown, page->ZoneField()->text());
        EXPECT_EQ(c.zone, wizard->Zone());
    }
}

TEST_F(WizardTest, TheHemisphereFlipsTheLetterAndKeepsThePoint) {
    const auto wizard = ProjectWizard(WithAngle(0, {445454.9485, 5030015.1625}), 18, 'N');
    auto* page = wizard->GpsUnitsPage();
    EXPECT_EQ(0, page->HemisphereList()->currentIndex());
    const S2DPoint before = wizard->Relationship().Get().primary_source;
    page->HemisphereList()->setCurrentIndex(1);
    // setCurrentIndex() does not emit activated, which Qt sends only for a user's choice, so the
    // test sends it itself.
    emit page->HemisphereList()->activated(1);
    EXPECT_EQ(-1, Hemisphere(wizard->Hemisphere()));
    EXPECT_EQ(before.x, wizard->Relationship().Get().primary_source.x);
    // The northing is compared too: switching to the south must not shift it by the 10,000,000 m
    // false northing of southern UTM zones.
    EXPECT_EQ(before.y, wizard->Relationship().Get().primary_source.y);
    wizard->next();
    wizard->next();
    EXPECT_TRUE(FinishOffered(*wizard));  // the hemisphere is a change

    page->HemisphereList()->setCurrentIndex(0);
    emit page->HemisphereList()->activated(0);
    EXPECT_EQ(1, Hemisphere(wizard->Hemisphere()));
}

TEST_F(WizardTest, ALatitudeLongitudePointBecomesTheUtmOfProj) {
    const double longitude = -75.697193, latitude = 45.42153;
    std::ostringstream command;
    // The default of six significant digits would cut -75.697193 to -75.6972, and the reference
    // point would lie metres away from the one typed below.
    command.precision(12);
    // The expected point comes from PROJ's own tool, so the wizard's conversion is not checked
    // against itself. Longitude goes first, as in the page's fields.
    command << "echo '" << longitude << ' ' << latitude
            << "' | cs2cs -f %.6f +proj=longlat +datum=WGS84 +to +proj=utm +zone=18 +datum=WGS84";
    std::istringstream proj(Testing::RunCommand(command.str()));
    double easting = 0, northing = 0;
    // Fails here, with the command in the message, if the tool gave no two numbers.
    ASSERT_TRUE(proj >> easting >> northing) << command.str();

    // The wizard starts in another zone and hemisphere: the point settles both.
    const auto wizard = ProjectWizard(WithAngle(0, {500000, 5000000}), 33, 'S');
    wizard->GpsUnitsPage()->LatLongRadio()->click();
    // The zone cannot be typed in this mode, because it follows from the longitude.
    EXPECT_FALSE(wizard->GpsUnitsPage()->ZoneField()->isEnabled());
    wizard->next();
    using P = CTransformationPointPg;
    auto* primary = wizard->PrimaryPage();
    EXPECT_EQ("Global (deg)", primary->Header(P::kRight)->text());
    EXPECT_EQ("Long:", primary->RightLabel(P::kX)->text());
    EXPECT_EQ("Lat:", primary->RightLabel(P::kY)->text());
    const QString shown = primary->Field(P::kRight, P::kX)->text();
    // Counts the digits after the point: degrees are shown with 12 decimals, where metres have
    // three.
    EXPECT_EQ(12, shown.size() - shown.indexOf(QLatin1Char('.')) - 1) << shown.toStdString();

    Type(primary->Field(P::kRight, P::kX), QString::number(longitude, 'f', 6));
    Type(primary->Field(P::kRight, P::kY), QString::number(latitude, 'f', 6));
    // Read only after both fields are typed; in between, the point combines the new longitude with
    // the old latitude.
    const S2DPoint utm = wizard->Relationship().Get().primary_source;
    EXPECT_NEAR(easting, utm.x, 0.001);
    EXPECT_NEAR(northing, utm.y, 0.001);
    // Zones are 6 degrees wide from -180: (-75.697193 + 180) / 6 is 17.38, which falls in zone 18.
    // The positive latitude gives the northern hemisphere.
    EXPECT_EQ(18, wizard->Zone());
    EXPECT_EQ(1, Hemisphere(wizard->Hemisphere()));
}

TEST_F(WizardTest, FinishAfterASecondaryPointNormalisesTheRelationship) {
    // At angle 0 the secondary source (0, 10) belongs to the destination (100, 110), which is what
    // the page starts from.
    const auto wizard = GridWizard(WithAngle(0, {0, 0}, {100, 100}));
    wizard->next();
    wizard->RotationMethodPage()->SecondaryLink()->click();
    using P = CTransformationPointPg;
    auto* page = wizard->SecondaryPage();
    EXPECT_EQ("Grid (m)", page->Header(P::kLeft)->text());
    EXPECT_EQ("Project (m)", page->Header(P::kRight)->text());
    EXPECT_FALSE(FinishOffered(*wizard));
    Type(page->Field(P::kRight, P::kX), QStringLiteral("130"));
    Type(page->Field(P::kRight, P::kY), QStringLiteral("130"));
    // Typing the secondary destination turns the dependency round: the point is now given and the
    // angle is computed from it.
    EXPECT_EQ(EType::eDestinationOrientation, wizard->Relationship().DerivedParameter());
    // From (100, 100) to (130, 130) is a diagonal. The absolute value leaves the sign of the angle
    // open.
    EXPECT_NEAR(45.0, std::fabs(wizard->Relationship().Get().destination_orientation_angle_deg()), 1e-9);
    ASSERT_TRUE(FinishOffered(*wizard));
    wizard->button(QWizard::FinishButton)->click();
    const SCoordinateRelationship& r = wizard->Relationship().Get();
    // The typed point is about 42.4 from the primary one, while the source points are 10 apart.
    // Finish keeps the direction's angle and recomputes the point at the source's distance, near
    // (107.07, 107.07).
    EXPECT_NEAR(10.0, std::hypot(r.secondary_destination.x - 100, r.secondary_destination.y - 100), 1e-9);
    EXPECT_EQ(QDialog::Accepted, wizard->result());
}

}  // namespace
}  // namespace Orlo::ProjectManager
