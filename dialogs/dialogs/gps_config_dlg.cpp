/*
 * Edits a GPS display format record through check boxes, radio buttons and lists, with a live
 * sample. The constructor reads the record into format_, shows its fields in the controls and only
 * then connects their signals. From there each change runs the other way: controls to format_,
 * then format_ to the sample text. Record() and accept() read the controls once more, so the
 * written record matches what is on screen. ChangeGPSFormat wraps a whole run and reports whether
 * the text changed.
 */
#include "dialogs/dialogs/gps_config_dlg.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

#include "dialogs/modal_run.h"
#include "utils/files/text/encoding.h"
#include "utils/gps/ll2utm.h"

namespace Orlo {

namespace {

// A fixed position for the sample: a survey site at mid latitudes, west of Greenwich.
constexpr SLatLong kSamplePosition = {-79.3871234, 43.6425678};

}  // namespace

// The caller's string is written in one place only, after OK with a different text, so Cancel and
// an unchanged OK leave it alone.
int ChangeGPSFormat(std::string& record, QWidget* parent) {
    DlgGPSConfig dialog(record, parent);
    const int result = RunModal(dialog);
    if (result != kDialogOk) return result;
    const std::string changed = dialog.Record();
    // The comparison is between the written texts, not between fields.
    if (changed == record) return 7;
    record = changed;
    return 1;
}

// --- the dialog ----------------------------------------------------------------------------------------

DlgGPSConfig::DlgGPSConfig(const std::string& record, QWidget* parent)
    : QDialog(parent),
      latLong_(new QCheckBox(QStringLiteral("&Latitude/Longitude"), this)),
      degMinSec_(new QRadioButton(QStringLiteral("Degrees, Minutes, Seconds"), this)),
      decimal_(new QRadioButton(QStringLiteral("Decimal Degree"), this)),
      form_(new QButtonGroup(this)),
      hemisphereLabel_(new QLabel(QStringLiteral("&Hemisphere:"), this)),
      hemisphere_(new QComboBox(this)),
      utm_(new QCheckBox(QStringLiteral("&UTM"), this)),
      ellipsoidLabel_(new QLabel(QStringLiteral("Ellipsoid:"), this)),
      ellipsoid_(new QComboBox(this)),
      zoneLetter_(new QCheckBox(QStringLiteral("Show UTM Letter &Designator"), this)),
      zoneNumber_(new QCheckBox(QStringLiteral("Show UTM &Zone Number"), this)),
      sample_(new QLabel(this)) {
    setWindowTitle(QStringLiteral("Configure GPS Format..."));
    format_.Read(record.c_str());

    // The button ids are the values of decimalDegrees, so ShowFields and TakeControls use them
    // without a translation: 0 for degrees, minutes and seconds, 1 for decimal.
    form_->addButton(degMinSec_, 0);
    form_->addButton(decimal_, 1);
    // The order matters: a row's index is stored as the hemisphere value, so "A Letter" is 2.
    for (const char* item : {"Do not show", "Positive/Negative", "A Letter", "A Word"})
        hemisphere_->addItem(QString::fromLatin1(item));
    // The table is read from entry 1, so ellipsoid n stands in row n - 1. ShowFields and
    // TakeControls both depend on this shift.
    for (int id = 1; id < ELLIPSOID_COUNT; ++id)
        ellipsoid_->addItem(QString::fromLatin1(Ellipsoids[id].name), Ellipsoids[id].id);
    ellipsoid_->setEnabled(false);  // the conversions use the ellipsoid of the record; shown only
    hemisphereLabel_->setBuddy(hemisphere_);
    ellipsoidLabel_->setBuddy(ellipsoid_);
    // The whole sample is shown, broken over lines where it is long (latitude, longitude and UTM together):
    // a one-line box would hide its end.
    sample_->setObjectName(QStringLiteral("sample"));
    sample_->setWordWrap(true);
    sample_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    sample_->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    sample_->setMargin(4);
    sample_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Reserves room for about 44 average characters and three lines, measured in the label's font
    // so that it follows the user's font size.
    sample_->setMinimumWidth(sample_->fontMetrics().averageCharWidth() * 44);
    sample_->setMinimumHeight(sample_->fontMetrics().lineSpacing() * 3 + 10);
    for (QCheckBox* group : {latLong_, utm_}) {
        QFont bold = group->font();
        bold.setWeight(QFont::Bold);
        group->setFont(bold);
    }

    auto* latLongBox = new QGroupBox(this);
    auto* latLongLayout = new QVBoxLayout(latLongBox);
    latLongLayout->addWidget(latLong_);
    auto* latLongForm = new QFormLayout;
    // The left margin indents the options under the check box that switches them.
    latLongForm->setContentsMargins(20, 0, 0, 0);
    latLongForm->addRow(degMinSec_);
    latLongForm->addRow(decimal_);
    latLongForm->addRow(hemisphereLabel_, hemisphere_);
    latLongLayout->addLayout(latLongForm);

    auto* utmBox = new QGroupBox(this);
    auto* utmLayout = new QVBoxLayout(utmBox);
    utmLayout->addWidget(utm_);
    auto* utmForm = new QFormLayout;
    utmForm->setContentsMargins(20, 0, 0, 0);
    utmForm->addRow(ellipsoidLabel_, ellipsoid_);
    utmForm->addRow(zoneLetter_);
    utmForm->addRow(zoneNumber_);
    utmLayout->addLayout(utmForm);

    auto* sampleLabel = new QLabel(QStringLiteral("Sample output:"), this);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &DlgGPSConfig::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &DlgGPSConfig::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(latLongBox);
    layout->addWidget(utmBox);
    layout->addWidget(sampleLabel);
    layout->addWidget(sample_);
    layout->addWidget(buttons);

    // The order counts: the controls must hold the record before EnableControls looks at the check
    // boxes and before RefreshSample reads them all back into format_.
    ShowFields();
    EnableControls();
    RefreshSample();

    // One handler serves all the controls. It does nothing while ShowFields is filling them, since
    // a half-filled set would otherwise be read back over format_.
    const auto refresh = [this] {
        if (showing_) return;
        EnableControls();
        RefreshSample();
    };
    connect(latLong_, &QCheckBox::toggled, this, refresh);
    connect(utm_, &QCheckBox::toggled, this, refresh);
    connect(zoneLetter_, &QCheckBox::toggled, this, refresh);
    connect(zoneNumber_, &QCheckBox::toggled, this, refresh);
    // Switching radio buttons reports two toggles, one off and one on; acting on the second alone
    // refreshes once, with the new choice in place.
    connect(form_, &QButtonGroup::idToggled, this, [refresh](int, bool on) {
        if (on) refresh();
    });
    connect(hemisphere_, &QComboBox::currentIndexChanged, this, refresh);
}

DlgGPSConfig::~DlgGPSConfig() = default;

// Overwrites only the fields that have a control; whatever else format_ read from the record stays
// for Write. Disabled controls are read too, so turning UTM off keeps its zone choices.
void DlgGPSConfig::TakeControls() {
    format_.showLatLong = latLong_->isChecked() ? 1 : 0;
    // Neither radio button checked (a record with another form) keeps the form it had.
    if (form_->checkedId() >= 0) format_.decimalDegrees = form_->checkedId();
    // No selection means the record held a value the list lacks, and that value is kept.
    if (hemisphere_->currentIndex() >= 0) format_.hemisphere = hemisphere_->currentIndex();
    format_.showUTM = utm_->isChecked() ? 1 : 0;
    if (ellipsoid_->currentIndex() >= 0) format_.ellipsoid = ellipsoid_->currentIndex() + 1;
    format_.showZoneLetter = zoneLetter_->isChecked() ? 1 : 0;
    format_.showZoneNumber = zoneNumber_->isChecked() ? 1 : 0;
}

// A value outside a list is shown as no selection, which TakeControls then leaves alone: a
// hemisphere of 7 gives index -1 and is still 7 in the written record. The check boxes differ: any
// non-zero flag is shown as checked and comes back as 1.
void DlgGPSConfig::ShowFields() {
    showing_ = true;
    latLong_->setChecked(format_.showLatLong != 0);
    // The group returns null for an id it does not have, and then neither button is checked.
    if (QAbstractButton* button = form_->button(format_.decimalDegrees)) button->setChecked(true);
    hemisphere_->setCurrentIndex(
        format_.hemisphere >= 0 && format_.hemisphere < hemisphere_->count() ? format_.hemisphere : -1);
    utm_->setChecked(format_.showUTM != 0);
    ellipsoid_->setCurrentIndex(
        format_.ellipsoid >= 1 && format_.ellipsoid <= ellipsoid_->count() ? format_.ellipsoid - 1 : -1);
    zoneLetter_->setChecked(format_.showZoneLetter != 0);
    zoneNumber_->setChecked(format_.showZoneNumber != 0);
    showing_ = false;
}

void DlgGPSConfig::EnableControls() {
    const bool latLong = latLong_->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{degMinSec_, decimal_, hemisphereLabel_, hemisphere_})
        w->setEnabled(latLong);
    const bool utm = utm_->isChecked();
    // The ellipsoid's label follows the UTM check box, but its list is not in this group because
    // it stays disabled in both states.
    for (QWidget* w : std::initializer_list<QWidget*>{zoneLetter_, zoneNumber_, ellipsoidLabel_})
        w->setEnabled(utm);
    ellipsoid_->setEnabled(false);
}

void DlgGPSConfig::RefreshSample() {
    // SampleText works from format_ and not from the controls, so they must be taken in first.
    TakeControls();
    sample_->setText(SampleText());
}

QString DlgGPSConfig::SampleText() const {
    // A local copy, since the conversion and formatting calls are given pointers. The longitude
    // comes first in it, then the latitude.
    SLatLong ll = kSamplePosition;
    SUTM utm{};
    // An ellipsoid number outside the table would index past it, so the sample falls back to
    // WGS84; format_ itself keeps its number.
    const int ellipsoid =
        format_.ellipsoid >= 1 && format_.ellipsoid < ELLIPSOID_COUNT ? format_.ellipsoid : ELLIPSOID_WGS84;
    // The UTM position has to be computed before formatting, which receives both forms and picks
    // the parts the tokens ask for.
    GPS_LLtoUTM(&ll, &utm, ellipsoid);
    char text[1000];
    GPS_FormatCoordinateString(text, int(sizeof text), format_.Tokens().c_str(), &ll, &utm);
    return QString::fromStdString(StoredTextToUtf8(text));
}

// Not const, because it first brings format_ up to date with the controls.
std::string DlgGPSConfig::Record() {
    TakeControls();
    return format_.Write();
}

void DlgGPSConfig::accept() {
    TakeControls();
    QDialog::accept();
}

}  // namespace Orlo
