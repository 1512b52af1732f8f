/*
 * Builds a wizard that edits one coordinate relationship, shared by its pages through a reference
 * to the wizard. Each time a page comes to the front, PageShown calls that page's Activate, which
 * refreshes its texts and fields from the wizard's state. What the user types is written into the
 * relationship straight away, not at Finish, so the secondary point and heading pages take a
 * snapshot on entry and put it back on Back. Finish depends on Changed, which compares the working
 * state with a copy taken at the start. In project mode the relationship's source points are
 * global UTM metres and its destinations project metres, so the columns are swapped against grid
 * mode.
 */
#include "apps/project_manager/dialogs/positions/transformation_wizard.h"

#include <QComboBox>
#include <QCommandLinkButton>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>
#include <cmath>
#include <string>

#include "apps/project_manager/dialogs/dialog_fields_p.h"
#include "dialogs/widgets/edit_validation.h"
#include "utils/core/units/number_text.h"
#include "utils/gps/ll2utm.h"

namespace Orlo {

using Transform::CCoordinateRelationship;
using Transform::SCoordinateRelationship;
using EType = CCoordinateRelationship::EType;
using ProjectManager::Paragraph;

namespace {

constexpr int kParagraphColumns = 70;
// Both tolerances serve only the comparison in Changed, which decides whether Finish is offered.
constexpr double kAbsoluteTolerance = 0.001;
// This is the spacing of doubles just above 1.0 (2 to the power -52), so it allows for little more
// than rounding in the last digit.
constexpr double kRelativeTolerance = 2.220446049250313e-16;
// Rounding to three decimals affects only the text of a field; the relationship keeps its full
// value until the user edits that field.
constexpr int kShownDecimals = 3;
// Degrees need far more decimals than metres: 0.001 degree of latitude is about 111 m on the
// ground, while the twelfth decimal is about a ten-thousandth of a millimetre.
constexpr int kLatLongDecimals = 12;

// The fields' numbers are written with a point, as they are read.
QString FixedText(double value, int decimals) {
    return QString::fromStdString(NumberText::Fixed(value, decimals));
}

// The number a cleaned field holds (digits, a point and a leading minus): the leading number, 0 when there
// is none. The fields show numbers with a point, so they are read with one whatever the user's locale.
double LeadingNumber(const QLineEdit* field) {
    return NumberText::ToDouble(field->text().toStdString());
}

QString UnitName(Enum<UNIT_TYPE> unit) {
    return QString::fromStdString(CMeasure::UnitToString(unit));
}

// The angle in [0, 360) as shown with three decimals: -30 shows 330.000, and a hair below 360 shows 0.000.
QString AngleText(double degrees) {
    // fmod keeps the sign of its first argument, so -30 stays -30 and needs the turn added below,
    // while 725 becomes 5.
    double shown = std::fmod(degrees, 360.0);
    if (shown < 0) shown += 360.0;
    // The test rounds as the text will: 359.9996 gives 360000 and shows as 0.000, while 359.9994
    // gives 359999 and shows as 359.999. An infinite or NaN angle comes out of fmod as NaN, fails
    // the comparison above and is shown as 0.000 too.
    if (!std::isfinite(shown) || std::round(shown * 1000.0) >= 360000.0) shown = 0.0;
    return FixedText(shown, kShownDecimals);
}

// Latitude and longitude to UTM on WGS-84. With `zone` and `letter` set the point is put in that zone;
// otherwise they receive the point's own.
S2DPoint ToUtm(double longitude, double latitude, int& zone, char& letter) {
    // A zone of zero or less means "not set", and the letter is cleared with it so that a leftover
    // letter never goes in without its zone. Both are references, so the caller's variables are
    // changed here as well.
    if (zone <= 0) zone = 0, letter = '\0';
    // The point's x is the longitude and its y the latitude, the same order in which the pages
    // show them.
    return CCoordinateRelationship::LatLongToUtm({longitude, latitude}, zone, letter);
}

// A coordinate as shown; a point the conversions refuse shows nothing rather than "nan".
QString Coordinate(double value, int decimals) {
    return std::isfinite(value) ? FixedText(value, decimals) : QString();
}

QLabel* BoldLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

}  // namespace

// ---- GPS units ------------------------------------------------------------------------------------------

CTransformationGpsUnitsPg::CTransformationGpsUnitsPg(CTransformationWizard& wizard)
    : wizard_(wizard),
      latLong_(new QRadioButton(QStringLiteral("Latitude-Longitude"))),
      utm_(new QRadioButton(QStringLiteral("UTM"))),
      zone_(new QLineEdit),
      hemisphere_(new QComboBox) {
    zone_->setObjectName(QStringLiteral("zone"));
    // The validator only keeps the input to a whole number of at most three digits; the real range
    // of 1 to 60 is enforced in OnZoneChanged.
    zone_->setValidator(new QIntValidator(0, 999, zone_));
    hemisphere_->addItems({QStringLiteral("Northern"), QStringLiteral("Southern")});
    auto* group = new QGroupBox(QStringLiteral("Global Position Units:"), this);
    auto* grid = new QGridLayout(group);
    grid->addWidget(latLong_, 0, 0, 1, 2);
    grid->addWidget(utm_, 1, 0, 1, 2);
    auto* zoneLabel = new QLabel(QStringLiteral("Zone Number:"), group);
    zoneLabel->setBuddy(zone_);
    grid->addWidget(zoneLabel, 2, 0);
    grid->addWidget(zone_, 2, 1);
    auto* hemisphereLabel = new QLabel(QStringLiteral("Hemisphere:"), group);
    hemisphereLabel->setBuddy(hemisphere_);
    grid->addWidget(hemisphereLabel, 3, 0);
    grid->addWidget(hemisphere_, 3, 1);
    grid->setColumnStretch(2, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addStretch(1);

    // These signals come from user actions. The setChecked, setText and setCurrentIndex calls in
    // Activate do not send them, so filling the page does not run the handlers.
    connect(latLong_, &QRadioButton::clicked, this, &CTransformationGpsUnitsPg::OnLatLong);
    connect(utm_, &QRadioButton::clicked, this, &CTransformationGpsUnitsPg::OnUtm);
    connect(zone_, &QLineEdit::textEdited, this, &CTransformationGpsUnitsPg::OnZoneChanged);
    connect(hemisphere_, &QComboBox::activated, this, &CTransformationGpsUnitsPg::OnHemisphereChanged);
}

// The controls are set up on the first visit only, so a choice made here survives going on and
// coming back. The title is set on each visit, because the other pages replace it.
void CTransformationGpsUnitsPg::Activate() {
    if (!shown_) {
        shown_ = true;
        // This call relabels both point pages through the wizard, so it has to wait until the
        // wizard's constructor has created them. Activate runs from PageShown, which is connected
        // after that.
        wizard_.SetPositionKind(CTransformationWizard::kUtm);
        utm_->setChecked(true);
        zone_->setText(QString::number(wizard_.Zone()));
        // The sign tells the hemisphere of the letter: negative is south, positive is north. Zero,
        // a letter of neither, selects Northern, and the wizard's letter becomes 'N' so that list
        // and state agree.
        const int hemisphere = ::Hemisphere(wizard_.Hemisphere());
        if (hemisphere < 0) {
            hemisphere_->setCurrentIndex(1);
        } else {
            hemisphere_->setCurrentIndex(0);
            if (hemisphere == 0) wizard_.SetHemisphere('N');
        }
    }
    wizard_.SetStepTitle(QStringLiteral("Step 1 of 4 - Global Position Units"));
}

void CTransformationGpsUnitsPg::OnLatLong() {
    latLong_->setChecked(true);
    // The position kind has two values, so anything but UTM means that latitude and longitude is
    // already in force and there is nothing to switch.
    if (wizard_.PositionKind() != CTransformationWizard::kUtm) return;
    wizard_.SetPositionKind(CTransformationWizard::kLatLong);
    // With latitude and longitude the zone and letter are not typed: OnPointEdited derives them
    // from the primary point. The two controls are therefore locked until UTM is chosen again.
    zone_->setEnabled(false);
    hemisphere_->setEnabled(false);
}

void CTransformationGpsUnitsPg::OnUtm() {
    utm_->setChecked(true);
    if (wizard_.PositionKind() == CTransformationWizard::kUtm) return;
    wizard_.SetPositionKind(CTransformationWizard::kUtm);
    zone_->setEnabled(true);
    hemisphere_->setEnabled(true);
}

// Runs at each edit, not when the field is left. Clearing the field fails the conversion and puts
// 1 there at once, and typing a 1 after a 6 makes 61, which also ends as 1. Only the zone number
// is changed; the coordinates in the relationship stay as they are.
void CTransformationGpsUnitsPg::OnZoneChanged() {
    bool ok = false;
    const uint zone = zone_->text().trimmed().toUInt(&ok);
    if (ok && zone >= 1 && zone <= 60) {
        wizard_.SetZone(static_cast<int>(zone));
        return;
    }
    // setText does not send textEdited, so this correction does not call the handler again.
    zone_->setText(QStringLiteral("1"));
    wizard_.SetZone(1);
}

void CTransformationGpsUnitsPg::OnHemisphereChanged() {
    // The band letter of the primary global point mirrored into the chosen hemisphere; the point's
    // numbers stay. A point whose mirror gives no letter of that hemisphere takes the plain 'N' or 'S'.
    const bool south = hemisphere_->currentIndex() == 1;
    const S2DPoint primary = wizard_.Relationship().Get().primary_source;
    // The conversion has to use the letter still held by the wizard, since that is the one the
    // stored point belongs to; the new letter is set only at the end.
    const S2DPoint ll = CCoordinateRelationship::UtmToLatLong(primary, wizard_.Zone(), wizard_.Hemisphere());
    int zone = 0;
    char letter = '\0';
    // Negating the latitude mirrors the point across the equator: 45 degrees north, in band T,
    // becomes 45 degrees south, in band G. The zone goes in as 0 so that the point's own letter
    // comes back; the returned zone and coordinates are not used.
    ToUtm(ll.x, -ll.y, zone, letter);
    if (::Hemisphere(letter) != (south ? -1 : 1)) letter = south ? 'S' : 'N';
    wizard_.SetHemisphere(letter);
}

// ---- point pages ----------------------------------------------------------------------------------------

CTransformationPointPg::CTransformationPointPg(CTransformationWizard& wizard, bool secondary)
    : wizard_(wizard), secondary_(secondary) {
    // Both paragraphs start empty because their text depends on which point the page is for; it is
    // filled in at the end of the constructor.
    intro_ = Paragraph({}, this, kParagraphColumns);
    detail_ = Paragraph({}, this, kParagraphColumns);
    group_ =
        new QGroupBox(secondary ? QStringLiteral("Secondary Point") : QStringLiteral("Primary Point"), this);
    auto* grid = new QGridLayout(group_);
    headers_[kLeft] = BoldLabel(QStringLiteral("Grid"), group_);
    headers_[kRight] = BoldLabel(QStringLiteral("Project"), group_);
    grid->addWidget(headers_[kLeft], 0, 0, 1, 2);
    grid->addWidget(headers_[kRight], 0, 3, 1, 2);
    const char* axisNames[] = {"X:", "Y:"};
    for (int axis = kX; axis <= kY; ++axis) {
        auto* leftLabel = new QLabel(QString::fromLatin1(axisNames[axis]), group_);
        rightLabels_[axis] = new QLabel(QString::fromLatin1(axisNames[axis]), group_);
        for (int column = kLeft; column <= kRight; ++column) {
            auto* field = new QLineEdit(group_);
            // The names follow the pattern "primaryLeftX" or "secondaryRightY", which makes each
            // of the fields on the two point pages distinct.
            field->setObjectName(QStringLiteral("%1%2%3").arg(
                secondary ? QStringLiteral("secondary") : QStringLiteral("primary"),
                column == kLeft ? QStringLiteral("Left") : QStringLiteral("Right"),
                axis == kX ? QStringLiteral("X") : QStringLiteral("Y")));
            field->setMinimumWidth(field->fontMetrics().averageCharWidth() * 20);
            fields_[column][axis] = field;
            // The column and axis are captured by value: the loop variables are gone by the time
            // the user types, and each field must report its own position.
            connect(field, &QLineEdit::textEdited, this,
                    [this, column, axis] { OnPointEdited(EColumn(column), EAxis(axis)); });
        }
        leftLabel->setBuddy(fields_[kLeft][axis]);
        rightLabels_[axis]->setBuddy(fields_[kRight][axis]);
        grid->addWidget(leftLabel, axis + 1, 0);
        grid->addWidget(fields_[kLeft][axis], axis + 1, 1);
        grid->addWidget(rightLabels_[axis], axis + 1, 3);
        grid->addWidget(fields_[kRight][axis], axis + 1, 4);
    }
    // Grid column 2 holds no widget; it is the gap between the left and right coordinate pairs.
    grid->setColumnMinimumWidth(2, fontMetrics().averageCharWidth() * 4);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(4, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(intro_);
    layout->addWidget(detail_);
    layout->addWidget(group_);
    layout->addStretch(1);

    // The grid mode's texts; project mode puts its own in when the page is first shown.
    const QString unit = QStringLiteral(" (%1)").arg(UnitName(wizard_.Unit()));
    headers_[kLeft]->setText(QStringLiteral("Grid") + unit);
    headers_[kRight]->setText(QStringLiteral("Project") + unit);
    if (secondary) {
        intro_->setText(
            QStringLiteral("For the secondary point, please enter the coordinate relationship between the "
                           "grid and the project."));
        detail_->setText(QStringLiteral(
            "Define the orientation by entering the location of a second point from the grid "
            "within the project.\nThe secondary point is used to calculate the rotation angle.\n"
            "Click Finish to apply the transformation."));
    } else {
        intro_->setText(
            QStringLiteral("For the primary point, please enter the coordinate relationship between the grid "
                           "and the project."));
        detail_->setText(QStringLiteral(
            "The primary point acts as the anchor for the grid and any subsequent rotation of the grid will "
            "happen around this point.\nThe point is a 1:1 mapping between the local coordinate system of "
            "the "
            "grid and the project coordinate system."));
    }
}

// The mode and the position kind are both checked, since degrees appear only in the right column
// of project mode. ShowPoints and OnPointEdited share this result, so a field is edited with the
// same precision it was shown with.
int CTransformationPointPg::RightDecimals() const {
    return wizard_.IsProjectMode() && wizard_.PositionKind() == CTransformationWizard::kLatLong
               ? kLatLongDecimals
               : kShownDecimals;
}

// Called when the position kind changes and again whenever the page is shown. In grid mode it
// leaves the labels from the constructor alone, because the right column is then the project and
// not a global position.
void CTransformationPointPg::UpdateColumnLabels() {
    if (!wizard_.IsProjectMode()) return;
    const bool utm = wizard_.PositionKind() == CTransformationWizard::kUtm;
    headers_[kRight]->setText(utm ? QStringLiteral("Global (m)") : QStringLiteral("Global (deg)"));
    rightLabels_[kX]->setText(utm ? QStringLiteral("East:") : QStringLiteral("Long:"));
    rightLabels_[kY]->setText(utm ? QStringLiteral("North:") : QStringLiteral("Lat:"));
}

// The explanatory texts are replaced once, but labels and fields are refreshed on each visit,
// because the unit kind, zone or points may have changed on another page in between.
void CTransformationPointPg::Activate() {
    if (!shown_) {
        shown_ = true;
        if (wizard_.IsProjectMode()) {
            headers_[kLeft]->setText(QStringLiteral("Project (%1)").arg(UnitName(wizard_.Unit())));
            if (secondary_) {
                intro_->setText(
                    QStringLiteral("For the secondary point, please enter the coordinate "
                                   "relationship between the project and the world."));
                detail_->setText(
                    QStringLiteral("Define the orientation by entering the location of a second point from "
                                   "the project within "
                                   "the world.\nThe secondary point is used to calculate the rotation "
                                   "angle.\nClick Finish to "
                                   "apply the transformation."));
            } else {
                intro_->setText(
                    QStringLiteral("For the primary point, please enter the coordinate relationship "
                                   "between the project and the world."));
                detail_->setText(QStringLiteral(
                    "The primary point acts as the anchor for the project and any subsequent rotation of the "
                    "project will happen around this point.\nThe point is a 1:1 mapping between the local "
                    "coordinate system of the project and the global coordinate system."));
            }
        }
    }
    UpdateColumnLabels();
    ShowPoints();
    const bool project = wizard_.IsProjectMode();
    const QString name = QString::fromStdString(wizard_.Name());
    if (secondary_) {
        wizard_.SetStepTitle(
            project ? QString::fromUtf8(
                          "Step 4 of 4 \u2013 Project to Global Transformation \u2013 Secondary Point")
                    : QStringLiteral("Step 3 of 3 - %1 - Secondary Point").arg(name));
        // The snapshot is renewed at each entry, so Back undoes only what was typed since the page
        // was last opened and keeps the edits made on the primary page.
        saved_ = wizard_.Relationship().Get();
    } else {
        wizard_.SetStepTitle(
            project ? QStringLiteral("Step 2 of 4 - Project to Global Transformation - Primary Point")
                    : QStringLiteral("Step 1 of 3 - %1 - Primary Point").arg(name));
    }
}

// Fills the fields from the relationship. Grid mode shows source on the left and destination on
// the right, both as stored; project mode shows the destination on the left and the global source
// on the right.
void CTransformationPointPg::ShowPoints() {
    const SCoordinateRelationship& r = wizard_.Relationship().Get();
    const S2DPoint source = secondary_ ? r.secondary_source : r.primary_source;
    const S2DPoint destination = secondary_ ? r.secondary_destination : r.primary_destination;
    S2DPoint left = source, right = destination;
    if (wizard_.IsProjectMode()) {
        // Project coordinates are held in metres and shown in the display unit; global ones in UTM metres
        // or as longitude and latitude.
        left = {CMeasure::ConvertTo(destination.x, UNIT_TYPE::METER, wizard_.Unit()),
                CMeasure::ConvertTo(destination.y, UNIT_TYPE::METER, wizard_.Unit())};
        // The source is stored in UTM even when latitude and longitude are shown, so the degrees
        // are worked out afresh from the wizard's current zone and letter.
        right = wizard_.PositionKind() == CTransformationWizard::kUtm
                    ? source
                    : CCoordinateRelationship::UtmToLatLong(source, wizard_.Zone(), wizard_.Hemisphere());
    }
    // Setting the texts stores nothing: only what the user types goes into the relationship.
    fields_[kLeft][kX]->setText(Coordinate(left.x, kShownDecimals));
    fields_[kLeft][kY]->setText(Coordinate(left.y, kShownDecimals));
    fields_[kRight][kX]->setText(Coordinate(right.x, RightDecimals()));
    fields_[kRight][kY]->setText(Coordinate(right.y, RightDecimals()));
}

// Turns one edited field into a whole point and stores it. The point is rebuilt from the stored
// one or, for latitude and longitude, from both right-hand fields, because the relationship takes
// points and not single coordinates.
void CTransformationPointPg::OnPointEdited(EColumn column, EAxis axis) {
    QLineEdit* field = fields_[column][axis];
    // This has to come before the number is read, since LeadingNumber expects a cleaned field.
    ValidateEditNo(field, true, -1, -1, column == kLeft ? kShownDecimals : RightDecimals());
    CCoordinateRelationship& relationship = wizard_.Relationship();
    const SCoordinateRelationship& r = relationship.Get();
    const bool project = wizard_.IsProjectMode();
    // Which point the column holds: the left one is the source in grid mode and the destination (the
    // project point) in project mode.
    const bool source = (column == kLeft) != project;
    // In project mode the left column of the primary page gives ePrimaryDestination and the right
    // one ePrimarySource; in grid mode it is the other way round.
    const EType kind = secondary_ ? (source ? EType::eSecondarySource : EType::eSecondaryDestination)
                                  : (source ? EType::ePrimarySource : EType::ePrimaryDestination);
    // Starting from a copy of the stored point keeps the coordinate that was not edited at full
    // precision, instead of reading it back from its rounded text.
    S2DPoint point = secondary_ ? (source ? r.secondary_source : r.secondary_destination)
                                : (source ? r.primary_source : r.primary_destination);
    double value = LeadingNumber(field);
    // Only project mode converts: with centimetres as display unit, a typed 250 is stored as 2.5.
    // Grid mode stores the number as typed, in the display unit on both sides.
    if (project && column == kLeft) value = CMeasure::ConvertTo(value, wizard_.Unit(), UNIT_TYPE::METER);
    if (project && column == kRight && wizard_.PositionKind() == CTransformationWizard::kLatLong) {
        // Both fields make the point. The primary point settles the zone; a secondary point is put in that
        // zone, so that both global points are coordinates of one plane.
        int zone = secondary_ ? wizard_.Zone() : 0;
        // For the primary point, zone 0 and an empty letter ask ToUtm for the point's own zone. An
        // empty field counts as 0, so while only the longitude has been typed the point lies on
        // the equator.
        char letter = secondary_ ? wizard_.Hemisphere() : '\0';
        point = ToUtm(LeadingNumber(fields_[kRight][kX]), LeadingNumber(fields_[kRight][kY]), zone, letter);
        if (!secondary_) {
            // The zone and letter must follow the primary point, because ShowPoints and the
            // heading page use them to interpret the stored UTM coordinates.
            wizard_.SetZone(zone);
            wizard_.SetHemisphere(letter);
        }
    } else {
        (axis == kX ? point.x : point.y) = value;
    }
    // The secondary page defines the orientation by the two point pairs.
    if (secondary_) relationship.DerivedParameter(EType::eDestinationOrientation);
    relationship.Point(kind, point);
    if (secondary_) {
        relationship.DerivedParameter(EType::eDestinationOrientation);
        // Makes the wizard ask isComplete again and update Finish. The primary page needs no such
        // signal, as it always counts as complete.
        emit completeChanged();
    }
}

// QWizard calls this on Back. Restoring the relationship is enough, because the secondary page
// never changes the wizard's zone or letter. The primary page keeps its edits.
void CTransformationPointPg::cleanupPage() {
    if (secondary_) wizard_.Relationship().Set(&saved_);
}

int CTransformationPointPg::nextId() const {
    // An id of -1 makes this a last page. The default would return the next higher id, which from
    // the secondary page is the heading page; for the primary page that default correctly leads to
    // the rotation method.
    return secondary_ ? -1 : QWizardPage::nextId();
}

bool CTransformationPointPg::isComplete() const {
    // The primary page can always be left. On the secondary page any change since the wizard
    // opened counts, including one made on an earlier page.
    return !secondary_ || wizard_.Changed();
}

// ---- rotation method ------------------------------------------------------------------------------------

CTransformationRotationMethodPg::CTransformationRotationMethodPg(CTransformationWizard& wizard)
    : wizard_(wizard),
      intro_(
          Paragraph(QStringLiteral("Please select a method for defining the orientation of the grid within "
                                   "the project coordinate system.\n\nThere are two ways to define how the "
                                   "grid is oriented:"),
                    this, kParagraphColumns)),
      heading_(new QCommandLinkButton(QStringLiteral("Y-Axis Heading"), this)),
      headingText_(
          Paragraph(QStringLiteral("The Y-Axis rotation method defines a simple rotation angle; use "
                                   "this method if you know the rotation angle of the grid relative to "
                                   "the project in degrees."),
                    this, kParagraphColumns)),
      secondary_(new QCommandLinkButton(QStringLiteral("Secondary Point"), this)),
      secondaryText_(
          Paragraph(QStringLiteral("The Secondary Point method uses another grid and project point "
                                   "relationship to define the orientation of the grid; use this "
                                   "method if you know where another point in the grid belongs "
                                   "within the project."),
                    this, kParagraphColumns)) {
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(intro_);
    layout->addWidget(heading_);
    layout->addWidget(headingText_);
    layout->addWidget(secondary_);
    layout->addWidget(secondaryText_);
    layout->addStretch(1);
    connect(heading_, &QCommandLinkButton::clicked, this, [this] { Choose(false); });
    connect(secondary_, &QCommandLinkButton::clicked, this, [this] { Choose(true); });
}

void CTransformationRotationMethodPg::Activate() {
    if (!shown_) {
        shown_ = true;
        if (wizard_.IsProjectMode()) {
            intro_->setText(
                QStringLiteral("Please select a method for defining the orientation of the project "
                               "within the world coordinate system.\n\nThere are two ways to define "
                               "how the project is oriented:"));
            headingText_->setText(QStringLiteral(
                "The Y-Axis rotation method defines a simple rotation angle; use this method if you know the "
                "rotation angle of the project relative to the world in degrees."));
            secondaryText_->setText(QStringLiteral(
                "The Secondary Point method uses another project and world point relationship to define the "
                "orientation of the project; use this method if you know where another point in the project "
                "belongs within the world."));
        }
    }
    // An edit on the primary page may have changed the answer of isComplete since the last visit,
    // so the wizard is told to ask again.
    emit completeChanged();
    wizard_.SetStepTitle(wizard_.IsProjectMode() ? QString::fromUtf8("Step 3 of 4 \u2013 Rotation Method")
                                                 : QString::fromUtf8("Step 2 of 3 \u2013 Rotation Method"));
}

int CTransformationRotationMethodPg::nextId() const {
    // No Next: the page is left only through one of its two choices.
    return chosen_;
}

bool CTransformationRotationMethodPg::isComplete() const {
    // This governs Finish alone. The two links work even when nothing has changed, because next()
    // does not ask isComplete.
    return wizard_.Changed();
}

// next() asks nextId for its target, so the choice is stored just before the call and cleared
// after it. For a secondary point the target is page 3 in project mode and page 2 in grid mode.
// Without the reset, the page would offer Next when the user comes back to it.
void CTransformationRotationMethodPg::Choose(bool secondaryPoint) {
    chosen_ = secondaryPoint ? wizard_.SecondaryId() : wizard_.HeadingId();
    wizard_.next();
    chosen_ = -1;
}

// ---- heading --------------------------------------------------------------------------------------------

CTransformationHeadingPg::CTransformationHeadingPg(CTransformationWizard& wizard)
    : wizard_(wizard),
      intro_(Paragraph(
          QString::fromUtf8("Enter the angle between the grid\u2019s Y axis and the project\u2019s Y "
                            "axis in degrees. Clockwise rotation of the grid is considered positive."),
          this, kParagraphColumns)),
      label_(new QLabel(QStringLiteral("Heading (deg):"))),
      angle_(new QLineEdit) {
    angle_->setObjectName(QStringLiteral("heading"));
    auto* group = new QGroupBox(QStringLiteral("Y-Axis Heading"), this);
    auto* row = new QHBoxLayout(group);
    label_->setBuddy(angle_);
    row->addWidget(label_);
    row->addWidget(angle_, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(intro_);
    layout->addWidget(group);
    layout->addStretch(1);
    connect(angle_, &QLineEdit::textEdited, this, &CTransformationHeadingPg::OnAngleEdited);
}

void CTransformationHeadingPg::Activate() {
    if (!shown_) {
        shown_ = true;
        if (wizard_.IsProjectMode()) {
            intro_->setText(
                QString::fromUtf8("Enter the angle between the project\u2019s Y axis and the world\u2019s "
                                  "Y axis in degrees. Clockwise rotation of the project is considered "
                                  "positive."));
            label_->setText(QStringLiteral("Heading (deg):\nNorth=0/360, E=90, S=180, W=270"));
        }
    }
    CCoordinateRelationship& relationship = wizard_.Relationship();
    // The angle as a bearing from 0 to 360, whatever its sign in the relationship; shown, not stored.
    const double degrees = wizard_.IsProjectMode()
                               ? relationship.Heading_deg(wizard_.Zone(), wizard_.Hemisphere())
                               : relationship.Get().destination_orientation_angle_deg();
    // setText does not send textEdited, so showing the normalised, rounded angle does not write it
    // back into the relationship.
    angle_->setText(AngleText(degrees));
    // Taken on each visit for cleanupPage, so that Back drops the angle typed here and the other
    // method can start from the earlier state.
    saved_ = relationship.Get();
    wizard_.SetStepTitle(wizard_.IsProjectMode() ? QStringLiteral("Step 4 of 4 - Heading")
                                                 : QStringLiteral("Step 3 of 3 - Heading"));
}

// Stores the angle at each edit. An empty field reads as 0 and so sets a heading of 0.
void CTransformationHeadingPg::OnAngleEdited() {
    ValidateEditNo(angle_, false, 0, 360, 0);
    const double degrees = LeadingNumber(angle_);
    CCoordinateRelationship& relationship = wizard_.Relationship();
    // The angle is now the given value and the secondary destination the one that follows from it.
    // Without this, an orientation left as derived by the secondary page would still be marked as
    // the computed value.
    relationship.DerivedParameter(EType::eSecondaryDestination);
    if (wizard_.IsProjectMode())
        relationship.Heading_deg(degrees, EType::eSecondaryDestination, wizard_.Zone(), wizard_.Hemisphere());
    else
        relationship.DestOrientationAngle_deg(degrees, EType::eSecondaryDestination);
    emit completeChanged();
}

void CTransformationHeadingPg::cleanupPage() {
    wizard_.Relationship().Set(&saved_);
}

bool CTransformationHeadingPg::isComplete() const {
    return wizard_.Changed();
}

// ---- the wizard -----------------------------------------------------------------------------------------

CTransformationWizard::CTransformationWizard(const QString& caption, Enum<UNIT_TYPE> unit,
                                             const SCoordinateRelationship& relationship,
                                             std::shared_ptr<std::pair<int, char>> zone, QWidget* parent)
    : QWizard(parent),
      unit_(unit),
      relationship_(std::make_shared<CCoordinateRelationship>(relationship)),
      initial_(std::make_shared<const CCoordinateRelationship>(relationship)),
      mode_(zone ? kProjectToGlobal : kGridToProject),
      name_(caption.toStdString()) {
    // The pair is only read: the caller's zone is not updated, and the results are taken from
    // Zone() and Hemisphere() after Finish. Without a pair, the current and initial values keep
    // the same defaults, so they never count as a change in grid mode.
    if (zone) {
        zone_ = initialZone_ = zone->first;
        hemisphere_ = initialHemisphere_ = zone->second;
    }
    setWindowTitle(caption);
    setWizardStyle(QWizard::ClassicStyle);
    setOption(QWizard::NoBackButtonOnStartPage, true);
    // In grid mode this page does not exist: gpsUnits_ stays null and its id is -1, which
    // PageShown relies on.
    if (IsProjectMode()) {
        gpsUnits_ = new CTransformationGpsUnitsPg(*this);
        setPage(GpsUnitsId(), gpsUnits_);
    }
    // The pages keep a reference to this wizard, and setPage hands them over to it, so they live
    // no longer than the wizard does.
    primary_ = new CTransformationPrimaryPg(*this);
    rotation_ = new CTransformationRotationMethodPg(*this);
    secondary_ = new CTransformationSecondaryPg(*this);
    heading_ = new CTransformationHeadingPg(*this);
    setPage(PrimaryId(), primary_);
    setPage(RotationMethodId(), rotation_);
    setPage(SecondaryId(), secondary_);
    setPage(HeadingId(), heading_);
    setStartId(IsProjectMode() ? GpsUnitsId() : PrimaryId());
    // The start page is reported through this signal too when the wizard is first shown, so it is
    // filled in the same way as the later ones.
    connect(this, &QWizard::currentIdChanged, this, &CTransformationWizard::PageShown);
}

CTransformationWizard::~CTransformationWizard() = default;

// Changes the labels only. The numbers follow when a point page is next shown, since its Activate
// reads the kind again.
void CTransformationWizard::SetPositionKind(int kind) {
    positionKind_ = kind;
    primary_->UpdateColumnLabels();
    secondary_->UpdateColumnLabels();
}

// Compares states instead of remembering that an edit took place, so typing the old values back
// withdraws Finish again. The zone and letter are compared exactly, the relationship within the
// tolerances.
bool CTransformationWizard::Changed() const {
    return !SCoordinateRelationship::ApproximatlyEqual(initial_->Get(), relationship_->Get(),
                                                       kAbsoluteTolerance, kRelativeTolerance, true, true) ||
           zone_ != initialZone_ || hemisphere_ != initialHemisphere_;
}

void CTransformationWizard::PageShown(int id) {
    // QWizard reports -1 when no page is current. In grid mode GpsUnitsId() is -1 as well, so
    // without this return the next test would match and call Activate on a null page.
    if (id < 0) return;
    if (id == GpsUnitsId())
        gpsUnits_->Activate();
    else if (id == PrimaryId())
        primary_->Activate();
    else if (id == RotationMethodId())
        rotation_->Activate();
    else if (id == SecondaryId())
        secondary_->Activate();
    else if (id == HeadingId())
        heading_->Activate();
}

void CTransformationWizard::accept() {
    // This must come before the base call, which closes the dialog and sends its accepted signal;
    // whoever reacts to that already finds the normalised relationship.
    if (relationship_->IsTwoPoint()) relationship_->Normalize();
    QWizard::accept();
}

}  // namespace Orlo
