/*
 * Edits the relationship between a grid's local X/Y coordinates and global positions in a modeless
 * dialog. Point, zone and mode edits go into the working copy def_; UpdateTransform derives
 * offsets, rotation or the second point from them, and DisplayFields writes the state back to the
 * widgets. Global points are held in storedForm and shown in displayForm_, where 0 is
 * latitude/longitude and 1 is UTM. guard_ makes several handlers ignore changes the code itself
 * causes, and picking_ holds the number of the point awaited from the view. Preview, OK and Cancel
 * are reported through LWCNotifications.
 */
#include "dialogs/dialogs/lwc_definition.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <cmath>
#include <numbers>

#include "dialogs/dialogs/gps_config_dlg.h"
#include "dialogs/modal_run.h"
#include "dialogs/widgets/edit_validation.h"
#include "transform/coordinate_relationship.h"
#include "utils/core/units/numeric.h"
#include "utils/files/text/encoding.h"

namespace Orlo {

namespace {

using Transform::CTransformMatrix2D;

const char kDuplicate[] = "Duplicate entry, cannot be the same";
const char kInvalidZone[] = "Invalid Zone #, must be between 1 & 60";
const char kInvalidLatLong[] =
    "Invalid GPS Coordinate\nValid LatLong Values:\n\tLatitude -80.0 to 84.0\n\tLongitude -180.0 to 180.0\n";
const char kInvalidUTM[] =
    "Invalid UTM:\nThe UTM easting is limited to neighboring zones: \n -1,000,000 to 2,000,000. \nThe "
    "allowed "
    "UTM northing value is function of Hemisphere and \neasting, and is limited to an equivalent latitude of "
    "-80 "
    "to \n84 degress. \nUTM northing range for Northern Hemisphere is roughly : \n-8,882,300 to 9,328,500 "
    "\n(or "
    "1,117,700 to 19,328,500 for Southern Hemisphere), \nwhere roughly is +/-800.";
const char kZoneProblem[] =
    "Unable to adjust Reference point to account\nfor the requested UTM Zone change.\n\nPlease verify your "
    "Reference Point(s) are still correct.";
const char kHelp[] =
    "The relationship ties the grid's local X/Y coordinates to global positions.\n\n"
    "Automatically: \"Compute from GPS\" fits the relationship to the GPS positions recorded with the "
    "lines.\n\nManually, either:\n - by two reference points, each given in local and in global "
    "coordinates, or\n - by one reference point and the heading of the grid's Y axis (degrees from true "
    "north).\n\n\"Use For Heading Only\": the second point gives the direction of the grid only; its "
    "distance from the first point is not used.";
// A sample position for the format shown in the dialog.
constexpr SLatLong kSample = {-79.3871234, 43.6425678};

// Numbers are compared exactly, without a tolerance, so a change in the last digit counts as a
// difference.
bool SameUTM(const SUTM& a, const SUTM& b) {
    return a.northing == b.northing && a.easting == b.easting && a.ellipsoid == b.ellipsoid &&
           a.zone == b.zone && a.letter == b.letter;
}

double Degrees(double radians) {
    return radians * 180 / std::numbers::pi;
}

}  // namespace

// A field added to sLCWDef has to be added here too, or two definitions differing only in it would
// compare equal.
bool sLCWDef::operator==(const sLCWDef& o) const {
    return enabled == o.enabled && twoPoint == o.twoPoint && preferredForm == o.preferredForm &&
           storedForm == o.storedForm && referenceZone == o.referenceZone && zone == o.zone &&
           referenceLetter == o.referenceLetter && letter == o.letter && compute == o.compute &&
           local1 == o.local1 && SameUTM(global1, o.global1) && local2 == o.local2 &&
           SameUTM(global2, o.global2) && headingOnly == o.headingOnly && offsetX == o.offsetX &&
           offsetY == o.offsetY && rotation == o.rotation && unit == o.unit && ellipsoid == o.ellipsoid;
}

// The definition is copied, and a null one gives a default sLCWDef, so edits never reach the
// caller's object directly. gpsFormat, gpsTokens and notifications are kept as pointers and used
// until the dialog closes; they must outlive it, but each may be null. The last parameter is
// ignored.
CLWCDefinition::CLWCDefinition(QWidget* owner, sLCWDef* definition, bool gpsAvailable, std::string* gpsFormat,
                               std::string* gpsTokens, LWCNotifications* notifications,
                               CTransformMatrix2D::STransform*)
    : QDialog(owner),
      def_(definition ? *definition : sLCWDef{}),
      initial_(def_),
      previewed_(def_),
      opened_(def_),
      displayForm_(def_.storedForm),
      gpsFormat_(gpsFormat),
      gpsFormatAtStart_(gpsFormat ? *gpsFormat : std::string(kDefaultGPSFormat)),
      gpsFormatNow_(gpsFormatAtStart_),
      gpsTokens_(gpsTokens),
      notifications_(notifications),
      gpsAvailable_(gpsAvailable),
      useGlobal_(new QCheckBox(QStringLiteral("Use Global Positions"), this)),
      compute_(new QPushButton(QStringLiteral("Compute from GPS"), this)),
      latLongRadio_(new QRadioButton(QStringLiteral("Lat/Long"), this)),
      utmRadio_(new QRadioButton(QStringLiteral("UTM"), this)),
      zone_(new QLineEdit(this)),
      hemisphere_(new QComboBox(this)),
      twoPointRadio_(new QRadioButton(QStringLiteral("Two Reference Points"), this)),
      headingRadio_(new QRadioButton(QStringLiteral("One Point and Heading"), this)),
      headingLabel_(new QLabel(QStringLiteral("Heading (deg):"), this)),
      headingField_(new QLineEdit(this)),
      headingOnly_(new QCheckBox(QStringLiteral("Use For Heading Only"), this)),
      sample_(new QPlainTextEdit(this)),
      gpsFormatButton_(new QPushButton(QStringLiteral("GPS Format..."), this)),
      preview_(new QPushButton(QStringLiteral("Preview"), this)) {
    setWindowTitle(QStringLiteral("Local-Global Coordinates Relationship"));
    setModal(false);
    hemisphere_->addItems({QStringLiteral("Northern"), QStringLiteral("Southern")});
    // A zone of -1 means none has been chosen yet, so the reference zone and its letter stand in.
    // initial_ was copied earlier and still holds -1.
    if (def_.zone == -1) {
        def_.zone = def_.referenceZone;
        def_.letter = def_.referenceLetter;
    }
    sample_->setReadOnly(true);
    sample_->setFixedHeight(sample_->fontMetrics().lineSpacing() * 3 + 12);

    // The button ids are the stored values themselves: 0 and 1 go to SetDisplayForm as the form,
    // and below 1 and 0 go into def_.twoPoint.
    auto* forms = new QButtonGroup(this);
    forms->addButton(latLongRadio_, 0);
    forms->addButton(utmRadio_, 1);
    auto* modes = new QButtonGroup(this);
    modes->addButton(twoPointRadio_, 1);
    modes->addButton(headingRadio_, 0);

    auto* top = new QHBoxLayout;
    top->addWidget(useGlobal_);
    top->addStretch();
    top->addWidget(compute_);
    auto* help = new QPushButton(QStringLiteral("Help..."), this);
    top->addWidget(help);

    auto* formBox = new QGroupBox(QStringLiteral("Global coordinates"), this);
    auto* formGrid = new QGridLayout(formBox);
    formGrid->addWidget(latLongRadio_, 0, 0);
    formGrid->addWidget(utmRadio_, 0, 1);
    formGrid->addWidget(new QLabel(QStringLiteral("Zone:"), this), 1, 0);
    formGrid->addWidget(zone_, 1, 1);
    formGrid->addWidget(hemisphere_, 1, 2);
    formGrid->addWidget(gpsFormatButton_, 0, 2);

    auto* modeBox = new QGroupBox(QStringLiteral("Defined by"), this);
    auto* modeGrid = new QGridLayout(modeBox);
    modeGrid->addWidget(twoPointRadio_, 0, 0);
    modeGrid->addWidget(headingRadio_, 0, 1);
    modeGrid->addWidget(headingLabel_, 1, 0);
    modeGrid->addWidget(headingField_, 1, 1);

    auto* points = new QGridLayout;
    for (int p = 0; p < 2; ++p) {
        auto* box = new QGroupBox(QStringLiteral("Reference point %1").arg(p + 1), this);
        auto* grid = new QGridLayout(box);
        localLabel_[p] = new QLabel(QStringLiteral("Local (m)"), this);
        globalLabel_[p] = new QLabel(QStringLiteral("Global (deg)"), this);
        grid->addWidget(localLabel_[p], 0, 1);
        grid->addWidget(globalLabel_[p], 0, 3);
        for (int a = 0; a < 2; ++a) {
            local_[p][a] = new QLineEdit(this);
            global_[p][a] = new QLineEdit(this);
            globalAxis_[p][a] = new QLabel(a == 0 ? QStringLiteral("Long:") : QStringLiteral("Lat:"), this);
            grid->addWidget(new QLabel(a == 0 ? QStringLiteral("X:") : QStringLiteral("Y:"), this), a + 1, 0);
            grid->addWidget(local_[p][a], a + 1, 1);
            grid->addWidget(globalAxis_[p][a], a + 1, 2);
            grid->addWidget(global_[p][a], a + 1, 3);
            grid->setColumnStretch(1, 1);
            grid->setColumnStretch(3, 2);
            // textEdited comes from typing only, not from setText, so DisplayFields can rewrite
            // the fields without triggering these handlers. Each keystroke stores the value; the
            // transform is recalculated when editing finishes, and the field just left is passed
            // as the one not to rewrite.
            connect(local_[p][a], &QLineEdit::textEdited, this, [this, p, a] { LocalEdited(p, a); });
            connect(global_[p][a], &QLineEdit::textEdited, this, [this, p, a] { GlobalEdited(p, a); });
            connect(local_[p][a], &QLineEdit::editingFinished, this,
                    [this, p, a] { UpdateTransform(local_[p][a]); });
            connect(global_[p][a], &QLineEdit::editingFinished, this,
                    [this, p, a] { UpdateTransform(global_[p][a]); });
        }
        select_[p] = new QPushButton(QStringLiteral("Select in View"), this);
        select_[p]->setCheckable(true);
        grid->addWidget(select_[p], 3, 1);
        if (p == 1) grid->addWidget(headingOnly_, 3, 3);
        // toggled also fires for setChecked calls in the code, which is why Pick tests guard_ and
        // the code sets it around such calls.
        connect(select_[p], &QPushButton::toggled, this, [this, p](bool on) { Pick(p + 1, on); });
        points->addWidget(box, 0, p);
    }

    auto* sampleRow = new QHBoxLayout;
    auto* sampleLabel = new QLabel(QStringLiteral("GPS format:"), this);
    sampleLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    sampleRow->addWidget(sampleLabel, 0, Qt::AlignTop);
    sampleRow->addWidget(sample_, 1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->addButton(preview_, QDialogButtonBox::ApplyRole);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    auto* middle = new QHBoxLayout;
    middle->addWidget(formBox);
    middle->addWidget(modeBox);
    layout->addLayout(middle);
    layout->addLayout(points);
    layout->addLayout(sampleRow);
    layout->addWidget(buttons);

    connect(buttons, &QDialogButtonBox::accepted, this, &CLWCDefinition::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CLWCDefinition::reject);
    connect(preview_, &QPushButton::clicked, this, &CLWCDefinition::Preview);
    connect(help, &QPushButton::clicked, this, [this] {
        ShowMessageBox(this, QMessageBox::Information, windowTitle(), QString::fromLatin1(kHelp));
    });
    connect(useGlobal_, &QCheckBox::clicked, this, [this](bool on) {
        def_.enabled = on ? 1 : 0;
        DisplayFields();
    });
    connect(headingOnly_, &QCheckBox::clicked, this, [this](bool on) { def_.headingOnly = on ? 1 : 0; });
    // The form changes only while the entries are valid. When it is refused, DisplayFields sets
    // the radio buttons back to the form still in use.
    connect(forms, &QButtonGroup::idClicked, this, [this](int form) {
        if (ValidateEntries(false)) SetDisplayForm(form);
        DisplayFields();
    });
    // Choosing one point and heading also sets headingOnly. Going back to two points leaves it set
    // until the user clears the box.
    connect(modes, &QButtonGroup::idClicked, this, [this](int mode) {
        def_.twoPoint = uint8_t(mode);
        if (!mode) def_.headingOnly = 1;
        DisplayFields();
    });
    connect(zone_, &QLineEdit::textEdited, this, &CLWCDefinition::ZoneEdited);
    connect(zone_, &QLineEdit::editingFinished, this, &CLWCDefinition::ZoneEdited);
    connect(hemisphere_, &QComboBox::activated, this, &CLWCDefinition::HemisphereChosen);
    connect(headingField_, &QLineEdit::textEdited, this, &CLWCDefinition::HeadingEdited);
    connect(gpsFormatButton_, &QPushButton::clicked, this, [this] {
        // ChangeGPSFormat works on a copy, so any result other than 1 leaves the current format
        // alone. The caller's string is not touched until PublishGPSFormat runs.
        std::string record = gpsFormatNow_;
        if (ChangeGPSFormat(record, this) == 1) {
            gpsFormatNow_ = record;
            DisplayFields();
        }
    });
    connect(compute_, &QPushButton::clicked, this, [this] {
        def_.zone = def_.referenceZone;
        def_.letter = def_.referenceLetter;
        // The form must be UTM before UpdateTransform runs; with latitude/longitude both stored
        // and shown, that call would replace the reference zone just restored by the zone of the
        // first point.
        displayForm_ = 1;
        UpdateTransform();
        def_.storedForm = 1;
        if (notifications_) notifications_->ComputeFromGPS(def_);
        // heading_ is not part of def_ but derived from its offsets, rotation and zone, so it has
        // to be recalculated after the computation and before the fields are drawn.
        CalculateTrueNorthRotation();
        DisplayFields();
        def_.compute = 0;
    });

    // This must come before any UpdateTransform call: in heading mode that method takes the
    // rotation from heading_, which has no usable value until it is derived from the stored
    // rotation here.
    CalculateTrueNorthRotation();
    const auto& g1 = def_.global1;
    const auto& g2 = def_.global2;
    if (g1.northing != 0 || g1.easting != 0 || g2.northing != 0 || g2.easting != 0 || gpsAvailable_) {
        DisplayFields();
        // Passing fromHeading as true keeps opening the dialog from replacing the stored rotation
        // and offsets in two-point mode; in heading mode the second point is derived afresh.
        if (!def_.twoPoint) UpdateTransform(nullptr, true);
    } else {
        DisplayFields();
        UpdateTransform(nullptr, true);
        // UpdateTransform can set the zone and then return at its validity check without drawing,
        // for instance when two points are both 0/0. This call makes such a zone visible.
        DisplayFields();
    }
    // A negative preferredForm means no preference. Otherwise the form in use at the last OK is
    // shown again, provided the points are valid.
    if (def_.preferredForm >= 0 && def_.preferredForm != def_.storedForm && ValidateEntries(false))
        SetDisplayForm(def_.preferredForm);
    preview_->setEnabled(false);
    // Both snapshots are taken last so that they include what the constructor itself adjusted,
    // such as the filled-in zone or a derived second point.
    previewed_ = def_;
    opened_ = def_;
}

CLWCDefinition::~CLWCDefinition() = default;

// Gives back the definition as it was passed in, before the zone was filled in. Cancelling does
// not reset def_, so this is the way to get the old state.
void CLWCDefinition::RestoreLCWDef(sLCWDef* out) const {
    if (out) *out = initial_;
}

// The offsets are the negated translation and the rotation is kept in degrees. An offsetX of
// -500000 becomes a translation of 500000, and a rotation of 90 becomes about 1.5708 radians.
// UpdateTransform applies the reverse when it stores a solved transform.
void CLWCDefinition::PopulateTransform(CTransformMatrix2D::STransform& t) const {
    t = {-def_.offsetX, -def_.offsetY, def_.rotation * std::numbers::pi / 180, 1.0, 1.0};
}

// Gives a stored point as UTM without changing def_. In latitude/longitude form easting holds the
// longitude and northing the latitude. A chosen zone is requested for the conversion rather than
// the point's natural one, so that both points share one plane even when a zone boundary runs
// between them.
bool CLWCDefinition::PointUTM(const SUTM& stored, SUTM& utm) const {
    if (def_.storedForm == 1) {
        utm = stored;
        return true;
    }
    SLatLong ll{stored.easting, stored.northing};
    utm = SUTM{};
    utm.zone = def_.zone > 0 ? def_.zone : 0;
    utm.letter = def_.zone > 0 ? def_.letter : 0;
    return GPS_LLtoUTMZone(&ll, &utm, def_.ellipsoid) != 0;
}

// Converts one stored point to the form on screen and leaves def_ as it is. For latitude/longitude
// the result again carries latitude in northing and longitude in easting. If the conversion from
// UTM fails, shown is not written.
bool CLWCDefinition::DisplayPoint(const SUTM& stored, SUTM& shown) const {
    if (def_.storedForm == displayForm_) {
        shown = stored;
        return true;
    }
    if (displayForm_ == 1) return PointUTM(stored, shown);
    SUTM utm = stored;
    utm.ellipsoid = def_.ellipsoid;
    SLatLong ll{};
    if (!GPS_UTMtoLLEQFix(&utm, &ll, 1)) return false;
    shown = stored;
    shown.northing = ll.latitude;
    shown.easting = ll.longitude;
    return true;
}

// Makes the form on screen the stored one, which GlobalEdited needs before a typed number can
// replace a single coordinate. Both results are collected first, so a failure leaves the
// coordinates and storedForm as they were. In heading mode the second point may fail and is not
// converted, since UpdateTransform derives it from the first.
bool CLWCDefinition::ConvertToDisplayForm() {
    if (def_.storedForm == displayForm_) return true;
    SUTM* points[] = {&def_.global1, &def_.global2};
    SUTM converted[2];
    for (int i = 0; i < 2; ++i) {
        points[i]->ellipsoid = def_.ellipsoid;
        if (!DisplayPoint(*points[i], converted[i]) && (i == 0 || def_.twoPoint)) return false;
    }
    def_.global1 = converted[0];
    if (def_.twoPoint) def_.global2 = converted[1];
    def_.storedForm = displayForm_;
    return true;
}

// Only the view changes; the points stay in storedForm until a global field is edited. Switching
// back and forth therefore adds no rounding.
void CLWCDefinition::SetDisplayForm(int form) {
    displayForm_ = form;
    DisplayFields();
}

// skip is the field the user is working in; rewriting it would reformat the text and move the
// cursor. QString::number writes a decimal point whatever the locale, matching the QLocale::c()
// parsing in the edit handlers.
void CLWCDefinition::SetField(QLineEdit* field, double value, int decimals, QLineEdit* skip) {
    if (field != skip) field->setText(QString::number(value, 'f', decimals));
}

void CLWCDefinition::DisplayFields(QLineEdit* skip) {
    // Enabling, disabling and focusing widgets below can make a field emit editingFinished; with
    // guard_ set, ZoneEdited returns at once instead of judging a half-written field.
    guard_ = true;
    std::string tokens;
    BuildGPSFormatString(gpsFormatNow_.c_str(), tokens, &def_.ellipsoid);
    // The call above is given the address of def_.ellipsoid, and the value is used by the
    // conversions that follow. Anything outside 1 to ELLIPSOID_COUNT - 1 is replaced by WGS84
    // first.
    if (def_.ellipsoid < 1 || def_.ellipsoid >= ELLIPSOID_COUNT) def_.ellipsoid = ELLIPSOID_WGS84;
    SLatLong ll = kSample;
    SUTM utm{};
    GPS_LLtoUTM(&ll, &utm, def_.ellipsoid);
    char text[1000];
    GPS_FormatCoordinateString(text, int(sizeof text), tokens.c_str(), &ll, &utm);
    QString sample = QString::fromStdString(StoredTextToUtf8(text));
    // A sample longer than 38 characters is broken once: 60 characters become lines of 38 and 22.
    if (sample.size() > 38) sample.insert(38, QLatin1Char('\n'));
    sample_->setPlainText(sample);

    const bool checked = def_.enabled != 0;
    // While a point is being picked the entry fields are locked, so the definition cannot change
    // under the pick.
    const bool active = checked && picking_ == 0;
    useGlobal_->setChecked(checked);
    useGlobal_->setEnabled(picking_ == 0);
    compute_->setEnabled(active && gpsAvailable_);
    zone_->setEnabled(active && displayForm_ == 1);
    hemisphere_->setEnabled(active && displayForm_ == 1);
    for (QWidget* w : std::initializer_list<QWidget*>{latLongRadio_, utmRadio_, twoPointRadio_, headingRadio_,
                                                      gpsFormatButton_, localLabel_[0], globalLabel_[0]})
        w->setEnabled(active);
    for (int a = 0; a < 2; ++a) {
        local_[0][a]->setEnabled(active);
        global_[0][a]->setEnabled(active);
        local_[1][a]->setEnabled(active && def_.twoPoint);
        global_[1][a]->setEnabled(active && def_.twoPoint);
    }
    localLabel_[1]->setEnabled(active && def_.twoPoint);
    globalLabel_[1]->setEnabled(active && def_.twoPoint);
    headingOnly_->setEnabled(active && def_.twoPoint);
    // A checked button stays enabled during its own pick, when active is false, so that the same
    // button can call the pick off.
    select_[1]->setEnabled((active || select_[1]->isChecked()) && def_.twoPoint);
    select_[0]->setEnabled(checked);
    headingField_->setEnabled(active && !def_.twoPoint);
    headingLabel_->setEnabled(active && !def_.twoPoint);
    (displayForm_ == 1 ? utmRadio_ : latLongRadio_)->setChecked(true);
    (def_.twoPoint ? twoPointRadio_ : headingRadio_)->setChecked(true);
    headingOnly_->setChecked(def_.headingOnly != 0);

    if (checked) {
        if (def_.zone != -1 && zone_ != skip) zone_->setText(QString::number(def_.zone));
        const QString unit = QString::fromStdString(CMeasure::UnitToString(def_.unit));
        const SUTM* stored[] = {&def_.global1, &def_.global2};
        const S2DPoint* locals[] = {&def_.local1, &def_.local2};
        for (int p = 0; p < 2; ++p) {
            SetField(local_[p][0], locals[p]->x, 3, skip);
            SetField(local_[p][1], locals[p]->y, 3, skip);
            SUTM shown{};
            // If a point cannot be converted, its two fields keep their previous text.
            if (DisplayPoint(*stored[p], shown)) {
                const int decimals = displayForm_ == 1 ? 3 : 12;
                SetField(global_[p][0], shown.easting, decimals, skip);
                SetField(global_[p][1], shown.northing, decimals, skip);
            }
            localLabel_[p]->setText(QStringLiteral("Local (") + unit + QStringLiteral(")"));
            globalLabel_[p]->setText(QStringLiteral("Global (") +
                                     (displayForm_ == 1 ? QStringLiteral("m)") : QStringLiteral("deg)")));
            globalAxis_[p][0]->setText(displayForm_ == 1 ? QStringLiteral("East:") : QStringLiteral("Long:"));
            globalAxis_[p][1]->setText(displayForm_ == 1 ? QStringLiteral("North:") : QStringLiteral("Lat:"));
        }
        SetField(headingField_, heading_, 3, skip);
        // Letters below 'N' are south of the equator: 'M' selects Southern and 'T' Northern. A
        // letter of 0, meaning not set, shows as Northern.
        hemisphere_->setCurrentIndex(def_.letter != 0 && def_.letter < 'N' ? 1 : 0);
        if (def_.twoPoint && def_.zone == -1 && zone_->isEnabled()) {
            zone_->setFocus();
            zone_->selectAll();
        }
    }
    preview_->setEnabled(AnyPreviewChanges());
    // The flag is cleared, not restored to its earlier value. A caller that needs it set must set
    // it again after this call.
    guard_ = false;
}

// Checks def_ in its stored form, not the texts on screen, and stops at the first problem. With
// messages false it reports nothing and moves no focus, which suits the checks made during
// editing. A definition that is switched off is valid whatever it contains.
bool CLWCDefinition::ValidateEntries(bool messages) {
    if (!def_.enabled) return true;
    if (def_.twoPoint) {
        // Points are duplicates when both axes agree at the displayed precision: X values 10.0001
        // and 10.0004 both round to 10.000 and count as equal. Two points in the same place would
        // give no direction.
        const bool sameLocal = Round(def_.local1.x, 3) == Round(def_.local2.x, 3) &&
                               Round(def_.local1.y, 3) == Round(def_.local2.y, 3);
        const auto text = [](double v) { return QString::number(v, 'f', 12); };
        const bool sameGlobal = text(def_.global1.easting) == text(def_.global2.easting) &&
                                text(def_.global1.northing) == text(def_.global2.northing);
        if (sameLocal || sameGlobal) {
            if (messages) {
                ShowMessage(QString::fromLatin1(kDuplicate));
                QLineEdit* box = sameLocal ? local_[1][0] : global_[1][0];
                box->setFocus();
                box->selectAll();
            }
            return false;
        }
    }
    const SUTM* points[] = {&def_.global1, &def_.global2};
    // In heading mode the second point is derived rather than entered, so only the first is
    // checked.
    for (int p = 0; p < (def_.twoPoint ? 2 : 1); ++p) {
        SUTM g = *points[p];
        g.ellipsoid = def_.ellipsoid;
        bool ok;
        if (def_.storedForm == 0) {
            SLatLong ll{g.easting, g.northing};
            SUTM utm{};
            // The comparisons are written so that NaN fails them, and the conversion is tried only
            // for values within the limits.
            ok = ll.longitude >= -180 && ll.longitude <= 180 && ll.latitude >= -80 && ll.latitude <= 84 &&
                 GPS_LLtoUTM(&ll, &utm, def_.ellipsoid);
        } else {
            const bool south = g.letter < 'N';
            ok = g.easting >= -1000000 && g.easting <= 2000000 &&
                 (south ? g.northing >= 0 && g.northing <= 19329500
                        : g.northing >= -8882300 && g.northing <= 9329500);
            SLatLong ll{};
            ok = ok && GPS_UTMtoLL(&g, &ll);
        }
        if (!ok) {
            if (messages) {
                ShowMessage(QString::fromLatin1(def_.storedForm == 0 ? kInvalidLatLong : kInvalidUTM));
                global_[p][0]->setFocus();
                global_[p][0]->selectAll();
            }
            return false;
        }
    }
    return true;
}

// Recalculates whatever follows from the current entries and redraws all fields except skip. Two
// points give rotation, offsets and then heading; one point with a heading gives rotation, offsets
// and then the second point. fromHeading matters only in two-point mode, where it keeps the stored
// rotation and offsets. Invalid entries end the call before anything is solved or drawn.
void CLWCDefinition::UpdateTransform(QLineEdit* skip, bool fromHeading) {
    // With latitude/longitude both stored and shown, the first point decides the zone, and the
    // second is put in the same one. In the UTM view the chosen zone stands.
    if (def_.storedForm == 0 && displayForm_ == 0) {
        SLatLong ll{def_.global1.easting, def_.global1.northing};
        SUTM utm{};
        if (GPS_LLtoUTM(&ll, &utm, def_.ellipsoid)) {
            def_.zone = utm.zone;
            def_.letter = utm.letter;
            def_.global1.zone = def_.global2.zone = utm.zone;
            def_.global1.letter = def_.global2.letter = utm.letter;
        }
    }
    if (!ValidateEntries(false)) return;
    SUTM g1{}, g2{};
    def_.global1.ellipsoid = def_.global2.ellipsoid = def_.ellipsoid;
    if (!PointUTM(def_.global1, g1)) return;
    // UTM coordinates are in metres, so local ones must be converted before the two are matched:
    // 100 feet enter the solution as 30.48.
    const auto metres = [this](const S2DPoint& p) {
        return S2DPoint(Convert(p.x, def_.unit, UNIT_TYPE::METER), Convert(p.y, def_.unit, UNIT_TYPE::METER));
    };
    CTransformMatrix2D::STransform t{};
    if (def_.twoPoint) {
        if (!PointUTM(def_.global2, g2)) return;
        if (CTransformMatrix2D::SolveTransform(t, metres(def_.local1), S2DPoint(g1.easting, g1.northing),
                                               metres(def_.local2), S2DPoint(g2.easting, g2.northing)) &&
            !fromHeading) {
            def_.rotation = Degrees(t.rotation);
            def_.offsetX = -t.translation_x;
            def_.offsetY = -t.translation_y;
        }
        CalculateTrueNorthRotation();
    } else {
        // The rotation has to be brought up to date first, because SolveTransform is handed it
        // here and only the offsets are read back.
        UpdateTransformRotation();
        CTransformMatrix2D::SolveTransform(t, metres(def_.local1), S2DPoint(g1.easting, g1.northing),
                                           def_.rotation * std::numbers::pi / 180);
        def_.offsetX = -t.translation_x;
        def_.offsetY = -t.translation_y;
        // The second point follows from the first and the heading.
        CTransformMatrix2D matrix(&t);
        S2DPoint second = metres(def_.local2);
        matrix.Transform(second.x, second.y);
        // Starting from the first point's UTM value carries its zone, letter and ellipsoid over to
        // the derived point.
        SUTM g = g1;
        g.easting = second.x;
        g.northing = second.y;
        if (def_.storedForm == 1) {
            def_.global2 = g;
        } else {
            SLatLong ll{};
            // If this conversion fails, the second point keeps its previous value.
            if (GPS_UTMtoLLEQFix(&g, &ll, 1)) {
                def_.global2 = def_.global1;
                def_.global2.northing = ll.latitude;
                def_.global2.easting = ll.longitude;
            }
        }
    }
    DisplayFields(skip);
    useGlobal_->setEnabled(true);
}

// Derives the heading from true north by adding the angle between grid north and true north to the
// rotation. With a rotation of -3 and an angle of 1.2 the sum is -1.8, shown as 358.2. If the
// angle is not finite, the rotation alone is used. One turn is added at most, and values of 360 or
// more are not reduced.
void CLWCDefinition::CalculateTrueNorthRotation() {
    CTransformMatrix2D::STransform t{};
    PopulateTransform(t);
    const double angle =
        Degrees(Transform::NorthingVSGeographicRad(t, def_.zone, def_.letter, def_.ellipsoid));
    heading_ = std::isfinite(angle) ? angle + def_.rotation : def_.rotation;
    if (heading_ < 0) heading_ += 360;
}

// The reverse of CalculateTrueNorthRotation. The result is not wrapped: a heading of 358.2 with an
// angle of 1.2 gives 357, the same direction as -3. Going through both methods may thus shift the
// number by a full turn.
void CLWCDefinition::UpdateTransformRotation() {
    CTransformMatrix2D::STransform t{};
    PopulateTransform(t);
    const double angle =
        Degrees(Transform::NorthingVSGeographicRad(t, def_.zone, def_.letter, def_.ellipsoid));
    def_.rotation = heading_ - (std::isfinite(angle) ? angle : 0);
}

// Moves the definition to another zone and letter, working on a copy so that a refusal returns
// false with def_ unchanged. UTM points are recalculated through latitude/longitude. If a point
// cannot be moved, the user decides; on OK it keeps its old numbers and just gets the new zone and
// letter.
bool CLWCDefinition::ChangeUTMNo(int zone, char letter) {
    bool problem = false;
    sLCWDef next = def_;
    if (next.storedForm == 0) {
        SUTM* points[] = {&next.global1, &next.global2};
        for (int p = 0; p < (next.twoPoint ? 2 : 1); ++p) {
            // For points held as latitude/longitude this conversion is only a test of whether they
            // can be expressed in the new zone; the results are dropped further down.
            SLatLong ll{points[p]->easting, points[p]->northing};
            SUTM utm{};
            utm.zone = zone;
            utm.letter = letter;
            if (!GPS_LLtoUTMZone(&ll, &utm, next.ellipsoid)) problem = true;
            *points[p] = utm;
        }
        next.storedForm = 1;
    } else {
        SUTM* points[] = {&next.global1, &next.global2};
        for (int p = 0; p < (next.twoPoint ? 2 : 1); ++p) {
            SUTM& g = *points[p];
            if (g.zone == zone && g.letter == letter) continue;
            g.ellipsoid = next.ellipsoid;
            SLatLong ll{};
            SUTM moved{};
            moved.zone = zone;
            moved.letter = letter;
            SLatLong back{};
            if (!GPS_UTMtoLLEQFix(&g, &ll, 1) || !GPS_LLtoUTMZone(&ll, &moved, next.ellipsoid)) {
                problem = true;
                continue;
            }
            moved.ellipsoid = next.ellipsoid;
            // The moved point is converted back and must agree to 5 decimals of a degree, roughly
            // a metre, before it replaces the old one.
            if (!GPS_UTMtoLL(&moved, &back) || Round(back.latitude, 5) != Round(ll.latitude, 5) ||
                Round(back.longitude, 5) != Round(ll.longitude, 5)) {
                problem = true;
                continue;
            }
            g = moved;
        }
    }
    if (problem) {
        if (!AskOkCancel(QString::fromLatin1(kZoneProblem))) return false;
        for (SUTM* g : {&next.global1, &next.global2}) {
            g->zone = zone;
            g->letter = letter;
        }
    }
    next.zone = zone;
    next.letter = letter;
    if (def_.storedForm == 0) {
        // Held as latitude/longitude the points do not change; only the zone they are shown in does.
        next.global1 = def_.global1;
        next.global2 = def_.global2;
        next.storedForm = 0;
    }
    def_ = next;
    return true;
}

void CLWCDefinition::ZoneEdited() {
    if (guard_) return;
    bool ok = false;
    // toInt also fails on empty text, so clearing the field brings the message as well.
    const int zone = zone_->text().trimmed().toInt(&ok);
    if (!ok || zone < 1 || zone > 60) {
        ShowMessage(QString::fromLatin1(kInvalidZone));
        zone_->selectAll();
        return;
    }
    // Both textEdited and editingFinished lead here; this stops the second signal from repeating a
    // change already made.
    if (zone == def_.zone) return;
    const int old = def_.zone;
    if (!ChangeUTMNo(zone, def_.letter ? def_.letter : 'N')) {
        guard_ = true;
        // After a refusal the field returns to the zone still in def_, and -1 is shown as an empty
        // field.
        zone_->setText(old == -1 ? QString() : QString::number(old));
        guard_ = false;
        return;
    }
    if (ValidateEntries(false)) UpdateTransform(zone_);
}

// The letter changes only when it lies on the wrong side of the equator. 'T' stays 'T' for
// Northern but becomes 'M' for Southern, and choosing Northern again then gives 'N', not 'T'.
void CLWCDefinition::HemisphereChosen(int index) {
    char letter = def_.letter ? def_.letter : 'N';
    if (index == 0 && letter < 'N') letter = 'N';
    if (index == 1 && letter >= 'N') letter = 'M';
    if (ChangeUTMNo(def_.zone, letter)) UpdateTransform();
}

// Stores the value in the current unit at each keystroke and leaves the transform to
// editingFinished. Text that is not a number, such as a lone minus sign, counts as 0.
void CLWCDefinition::LocalEdited(int point, int axis) {
    if (guard_) return;
    QLineEdit* field = local_[point][axis];
    ValidateEditNo(field, true, -1, -1, 3);
    bool ok = false;
    const double v = QLocale::c().toDouble(field->text(), &ok);
    S2DPoint& p = point == 0 ? def_.local1 : def_.local2;
    (axis == 0 ? p.x : p.y) = ok ? v : 0;
    preview_->setEnabled(AnyPreviewChanges());
}

void CLWCDefinition::GlobalEdited(int point, int axis) {
    if (guard_) return;
    // The typed number is in the form on screen, so the stored points must be in that form before
    // one coordinate is replaced. If they cannot be converted, the edit is not stored.
    if (!ConvertToDisplayForm()) return;
    QLineEdit* field = global_[point][axis];
    ValidateEditNo(field, true, -1, -1, displayForm_ == 1 ? 3 : 12);
    bool ok = false;
    const double v = QLocale::c().toDouble(field->text(), &ok);
    SUTM& g = point == 0 ? def_.global1 : def_.global2;
    (axis == 0 ? g.easting : g.northing) = ok ? v : 0;
    // The longitude of the first point determines the zone, so the zone field follows while
    // typing: going from -79.4 to -70 moves it from 17 to 19. The edited field is skipped in the
    // redraw.
    if (point == 0 && axis == 0 && displayForm_ == 0) {
        SLatLong ll{g.easting, g.northing};
        SUTM utm{};
        if (GPS_LLtoUTM(&ll, &utm, def_.ellipsoid) && (utm.zone != def_.zone || utm.letter != def_.letter)) {
            def_.zone = utm.zone;
            def_.letter = utm.letter;
            DisplayFields(field);
        }
    }
    preview_->setEnabled(AnyPreviewChanges());
}

void CLWCDefinition::HeadingEdited() {
    if (guard_) return;
    ValidateEditNo(headingField_, false, 0, 360, 3);
    bool ok = false;
    const double v = QLocale::c().toDouble(headingField_->text(), &ok);
    // Unlike the coordinate fields, text that is not a number leaves the previous heading in force
    // instead of setting 0.
    if (ok) heading_ = v;
    UpdateTransform(headingField_, true);
}

// Starts or ends picking for point 1 or 2. The index 2 - point is the other point's button, which
// is released so that one pick at most is active; guard_ stops its toggled signal from re-entering
// here. With a parent window the dialog is minimized to uncover the view.
void CLWCDefinition::Pick(int point, bool on) {
    if (guard_) return;
    guard_ = true;
    select_[2 - point]->setChecked(false);
    guard_ = false;
    picking_ = on ? point : 0;
    if (on && parentWidget()) showMinimized();
    DisplayFields();
}

// Takes a position from the view for the point being picked, converted to the current unit.
// Returns 1 if the position was used and 0 if no pick was active.
int CLWCDefinition::CheckMousePosition(const S2DMeasure& position) {
    if (!picking_) return 0;
    const S2DMeasure local = ConvertMeasureUnits(position, def_.unit);
    (picking_ == 1 ? def_.local1 : def_.local2) = S2DPoint(local.x, local.y);
    guard_ = true;
    select_[0]->setChecked(false);
    select_[1]->setChecked(false);
    guard_ = false;
    // This must precede UpdateTransform, whose redraw would otherwise leave the entry fields
    // locked.
    picking_ = 0;
    UpdateTransform();
    showNormal();
    return 1;
}

// Converts both local points so that they keep their place: 100 m becomes about 328.084 ft.
// def_.unit is changed after the loop because each conversion still needs the old unit. The
// offsets are in metres and stay as they are.
void CLWCDefinition::ChangeUnit(Enum<UNIT_TYPE> unit) {
    for (S2DPoint* p : {&def_.local1, &def_.local2}) {
        p->x = Convert(p->x, def_.unit, unit);
        p->y = Convert(p->y, def_.unit, unit);
    }
    def_.unit = unit;
    DisplayFields();
}

// Hands the chosen format to the caller, along with the tokens built from it, and notifies.
// Nothing happens if the format equals the one at opening.
void CLWCDefinition::PublishGPSFormat() {
    if (gpsFormatNow_ == gpsFormatAtStart_) return;
    if (gpsFormat_) *gpsFormat_ = gpsFormatNow_;
    if (gpsTokens_) BuildGPSFormatString(gpsFormatNow_.c_str(), *gpsTokens_);
    if (notifications_) notifications_->Notify(1);
}

void CLWCDefinition::Preview() {
    if (!ValidateEntries(true)) return;
    PublishGPSFormat();
    // The rotation is brought in line with heading_ before the command goes out, so that whoever
    // handles it finds the two consistent.
    UpdateTransformRotation();
    if (notifications_) notifications_->Command(2033);
    preview_->setEnabled(false);
    previewed_ = def_;
}

void CLWCDefinition::accept() {
    if (!ValidateEntries(true)) return;
    PublishGPSFormat();
    UpdateTransformRotation();
    // Remembered in the definition so that the constructor can open the next dialog in the same
    // form.
    def_.preferredForm = displayForm_;
    QDialog::accept();
    // The dialog is modeless, so no exec() result reaches the owner; this command reports the OK,
    // after the dialog has closed.
    if (notifications_) notifications_->Command(1);
}

// Puts back the GPS format and tokens, because an earlier Preview may already have published a new
// format. guard_ is set because closing can take the focus from the zone field, and ZoneEdited
// would then complain about an unfinished entry.
void CLWCDefinition::reject() {
    guard_ = true;
    if (gpsFormat_) *gpsFormat_ = gpsFormatAtStart_;
    if (gpsTokens_) BuildGPSFormatString(gpsFormatAtStart_.c_str(), *gpsTokens_);
    QDialog::reject();
    if (notifications_) notifications_->Command(2);
    guard_ = false;
}

void CLWCDefinition::ShowMessage(const QString& text) {
    ShowMessageBox(this, QMessageBox::Warning, windowTitle(), text);
}

// Closing the box in any way other than OK counts as a refusal.
bool CLWCDefinition::AskOkCancel(const QString& text) {
    return ShowMessageBox(this, QMessageBox::Warning, windowTitle(), text,
                          QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok;
}

CLWCDefinitionHolder::~CLWCDefinitionHolder() {
    Delete();
}

// Opens the dialog without blocking and removes the previous one first, so a holder has one dialog
// at most. The returned pointer does not pass ownership and becomes invalid when the dialog is
// deleted, including by its owner widget.
CLWCDefinition* CLWCDefinitionHolder::Run(QWidget* owner, sLCWDef* definition, bool gpsAvailable,
                                          std::string* gpsFormat, std::string* gpsTokens,
                                          LWCNotifications* notifications,
                                          CTransformMatrix2D::STransform* transform) {
    Delete();
    auto dialog = std::make_unique<CLWCDefinition>(owner, definition, gpsAvailable, gpsFormat, gpsTokens,
                                                   notifications, transform);
    dialog->show();
    // Without an owner nobody else would free it: it is deleted by the next run, Delete or the holder's end.
    dialog_ = dialog.release();
    return dialog_.data();
}

void CLWCDefinitionHolder::Delete() {
    // The dialog may already be gone with its owner; QPointer then holds null.
    std::unique_ptr<CLWCDefinition> old(dialog_.data());
    // The pointer is cleared before old goes out of scope and deletes the dialog, so dialog_ is
    // already null while the destructor runs.
    dialog_ = nullptr;
}

}  // namespace Orlo
