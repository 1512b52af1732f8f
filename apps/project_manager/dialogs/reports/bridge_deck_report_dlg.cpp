/*
 * Collects the options of a bridge-deck report and hands them to the document, which either writes
 * the CSV file or computes the record shown by the preview. The fields work in the project's
 * display unit, while the document gets velocities in m/ns and the limit in metres, so the values
 * are converted when they are read. A zero velocity or limit stands for "Local" or "Auto". The
 * constructor asks the document once for the average and local velocity texts, which the radio
 * handlers and the label reuse. Both commands read the fields anew on each run.
 */
#include "apps/project_manager/dialogs/reports/bridge_deck_report_dlg.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <cfloat>

#include "apps/project_manager/app/vadro_project_app.h"
#include "apps/project_manager/dialogs/dialog_fields_p.h"
#include "dialogs/modal_run.h"
#include "dialogs/widgets/edit_validation.h"
#include "utils/core/units/measure.h"
#include "utils/core/units/numeric.h"
#include "utils/gps/variogram.h"

namespace Orlo::ProjectManager {

namespace {

// 2^-52, the gap between 1 and the next double, so the range checks ignore mere rounding.
constexpr double kTolerance = 2.220446049250313e-16;
// A speed unit is one number: the length unit in the upper 16 bits and the time unit in the lower
// 16. ToDisplay, FromDisplay and the unit label build the display speed the same way.
constexpr int kMetresPerNs = (UNIT_TYPE::METER << 16) | UNIT_TYPE::NANOSECOND;

// Three decimals are also the precision of the values handed on, since Velocity() reads the
// field's text back: an average of 0.1054 is shown and used as 0.105.
QString Fixed3(double value) {
    return QString::asprintf("%.3f", value);
}

void Tell(QWidget* parent, const QString& text) {
    ShowMessageBox(parent, QMessageBox::Warning, QString::fromLatin1(CVADRO_ProjectApp::kAppName), text);
}

}  // namespace

// The fields are connected before they are filled, and the starting choices are applied by calling
// their handlers at the end. The document must outlive the dialog, which keeps only a reference to
// it.
CBridgeDeckReportDlg::CBridgeDeckReportDlg(IBridgeDeckReportDocument& document, QWidget* parent,
                                           BridgeDeckPreviewOpener preview)
    : QDialog(parent),
      document_(document),
      units_(document.DisplayUnits()),
      interpretations_(new QComboBox(this)),
      processingTypes_(new QComboBox(this)),
      local_(new QRadioButton(QStringLiteral("Local"), this)),
      average_(new QRadioButton(QStringLiteral("Average"), this)),
      manualVelocity_(new QRadioButton(QStringLiteral("Manual"), this)),
      velocity_(new QLineEdit(this)),
      velocityUnit_(new QLabel(QStringLiteral("m/ns"), this)),
      autoLimit_(new QRadioButton(QStringLiteral("Auto"), this)),
      manualLimit_(new QRadioButton(QStringLiteral("Manual"), this)),
      limit_(new QLineEdit(this)),
      limitUnit_(new QLabel(QStringLiteral("m"), this)),
      exportCsv_(new QPushButton(QStringLiteral("Export CSV"), this)),
      generate_(new QPushButton(QStringLiteral("Generate Report"), this)),
      preview_(std::move(preview)) {
    setWindowTitle(QStringLiteral("Bridge Deck Condition Report"));

    auto* lists = new QFormLayout;
    lists->addRow(QStringLiteral("Interpretation: "), interpretations_);
    lists->addRow(QStringLiteral("Processing type:"), processingTypes_);

    // Each group's radio buttons form their own exclusive set, as the group boxes hold them.
    auto* velocityBox = new QGroupBox(QStringLiteral("Velocity"), this);
    // Adding the buttons to a group box's layout makes that box their parent, although they were
    // created as children of the dialog.
    auto* velocityGrid = new QGridLayout(velocityBox);
    velocityGrid->addWidget(local_, 0, 0);
    velocityGrid->addWidget(average_, 1, 0);
    velocityGrid->addWidget(manualVelocity_, 2, 0);
    velocityGrid->addWidget(velocity_, 2, 1);
    velocityGrid->addWidget(velocityUnit_, 2, 2);
    velocityGrid->setColumnStretch(1, 1);

    auto* limitBox = new QGroupBox(QStringLiteral("Interpolation Limit"), this);
    auto* limitGrid = new QGridLayout(limitBox);
    limitGrid->addWidget(autoLimit_, 0, 0);
    limitGrid->addWidget(manualLimit_, 1, 0);
    limitGrid->addWidget(limit_, 1, 1);
    limitGrid->addWidget(limitUnit_, 1, 2);
    limitGrid->setColumnStretch(1, 1);
    limitGrid->setRowStretch(2, 1);

    auto* groups = new QHBoxLayout;
    groups->addWidget(velocityBox);
    groups->addWidget(limitBox);

    auto* buttons = new QDialogButtonBox(this);
    // The action role makes neither button accept or reject the dialog, so it stays open after a
    // run; only Cancel reaches reject().
    buttons->addButton(exportCsv_, QDialogButtonBox::ActionRole);
    buttons->addButton(generate_, QDialogButtonBox::ActionRole);
    buttons->addButton(QDialogButtonBox::Cancel);
    exportCsv_->setDefault(true);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(lists);
    layout->addLayout(groups);
    layout->addWidget(buttons);

    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(exportCsv_, &QPushButton::clicked, this, &CBridgeDeckReportDlg::OnExportCsv);
    connect(generate_, &QPushButton::clicked, this, &CBridgeDeckReportDlg::OnGenerateReport);
    connect(local_, &QRadioButton::clicked, this, &CBridgeDeckReportDlg::OnLocal);
    connect(average_, &QRadioButton::clicked, this, &CBridgeDeckReportDlg::OnAverage);
    connect(manualVelocity_, &QRadioButton::clicked, this, &CBridgeDeckReportDlg::OnManualVelocity);
    connect(autoLimit_, &QRadioButton::clicked, this, &CBridgeDeckReportDlg::OnAutoLimit);
    connect(manualLimit_, &QRadioButton::clicked, this, &CBridgeDeckReportDlg::OnManualLimit);
    // textChanged also fires for texts set by the handlers, so those pass through the same check
    // as typed ones.
    connect(velocity_, &QLineEdit::textChanged, this, [this] { ValidateEditNo(velocity_, true, -1, -1, 3); });
    connect(limit_, &QLineEdit::textChanged, this, [this] { ValidateEditNo(limit_, false, -1, -1, 3); });
    connect(velocity_, &QLineEdit::editingFinished, this, &CBridgeDeckReportDlg::OnVelocityFinished);
    connect(limit_, &QLineEdit::editingFinished, this, &CBridgeDeckReportDlg::OnLimitFinished);

    // The types are added in the order of their values, 0 then 1, because ProcessingType() hands
    // on the list index as the type itself.
    for (const auto type : {CGeoStat::EAmplitudeReport(0), CGeoStat::EAmplitudeReport(1)})
        processingTypes_->addItem(QString::fromStdString(CGeoStat::AmplitudeTypeName(type)));
    processingTypes_->setCurrentIndex(0);

    interpretations_->addItems(document_.CollectObservationNames());
    interpretations_->setCurrentIndex(0);
    // Without an interpretation there is nothing to write, so the CSV command is off.
    exportCsv_->setEnabled(interpretations_->count() > 0);

    // For units other than metres and feet the label keeps the "m/ns" it was created with.
    if (units_ == UNIT_TYPE::METER || units_ == UNIT_TYPE::FOOT)
        velocityUnit_->setText(
            QString::fromStdString(CMeasure::UnitToString((units_ << 16) | UNIT_TYPE::NANOSECOND)));
    limitUnit_->setText(QString::fromStdString(CMeasure::UnitToString(units_)));

    local_->setChecked(true);
    autoLimit_->setChecked(true);
    // The radio buttons are connected through clicked, which setChecked does not emit, so the
    // handlers are called here to clear and disable both fields.
    OnLocal();
    OnAutoLimit();
    // One call fills both texts: the return value becomes the average and the argument receives
    // the "Local" label. The average already comes in the display unit, so it is not passed
    // through ToDisplay.
    averageVelocity_ = Fixed3(document_.SelectedLinesVelocityText(localVelocity_));
}

CBridgeDeckReportDlg::~CBridgeDeckReportDlg() = default;

// Only the length part changes, the time stays in nanoseconds: with feet, 0.1 m/ns becomes about
// 0.328. A display unit that is no distance leaves the value in m/ns, and FromDisplay does the
// same, so the two stay each other's inverse.
double CBridgeDeckReportDlg::ToDisplay(double metresPerNs) const {
    if (!CMeasure::IsDistanceUnit(units_)) return metresPerNs;
    return CMeasure::ConvertTo(metresPerNs, kMetresPerNs, (units_ << 16) | UNIT_TYPE::NANOSECOND);
}

double CBridgeDeckReportDlg::FromDisplay(double value) const {
    if (!CMeasure::IsDistanceUnit(units_)) return value;
    return CMeasure::ConvertTo(value, (units_ << 16) | UNIT_TYPE::NANOSECOND, kMetresPerNs);
}

// The field is left empty because "Local" has no single number; Velocity() and OnVelocityFinished
// test the button before they would read it.
void CBridgeDeckReportDlg::OnLocal() {
    velocity_->clear();
    velocity_->setEnabled(false);
}

void CBridgeDeckReportDlg::OnAverage() {
    velocity_->setEnabled(false);
    velocity_->setText(averageVelocity_);
}

// Each click proposes the default again, so a velocity typed before switching away is not brought
// back.
void CBridgeDeckReportDlg::OnManualVelocity() {
    velocity_->setEnabled(true);
    velocity_->setText(Fixed3(ToDisplay(kManualVelocity)));
}

// The limits are converted to the display unit before comparing, and both ends are allowed. With
// feet the range is about 0.0328 to 0.9843, shown as 0.033 and 0.984, and both shown values pass.
// A refused number is replaced by the proposed velocity.
void CBridgeDeckReportDlg::OnVelocityFinished() {
    if (local_->isChecked()) return;
    const double value = QuietNumber(velocity_);
    const double low = ToDisplay(kMinVelocity), high = ToDisplay(kMaxVelocity);
    if (!DefinitelyLessThan(value, low, kTolerance) && !DefinitelyGreaterThan(value, high, kTolerance))
        return;
    Tell(this, QStringLiteral("Velocity should be between %1 and %2!").arg(Fixed3(low), Fixed3(high)));
    velocity_->setText(Fixed3(ToDisplay(kManualVelocity)));
}

void CBridgeDeckReportDlg::OnAutoLimit() {
    automaticLimit_ = true;
    limit_->setEnabled(false);
    limit_->clear();
}

// manualLimitText_ keeps its initial "1.0", so every switch to "Manual" starts from that text,
// taken in the display unit.
void CBridgeDeckReportDlg::OnManualLimit() {
    automaticLimit_ = false;
    limit_->setEnabled(true);
    limit_->setText(manualLimitText_);
}

void CBridgeDeckReportDlg::OnLimitFinished() {
    const double value = QuietNumber(limit_);
    // Zero is refused because Limit() uses it to mean "Auto"; a manual zero would be taken for the
    // automatic limit.
    if (!ApproximatelyEqual(value, 0, kTolerance) && !DefinitelyGreaterThan(value, DBL_MAX, kTolerance))
        return;
    Tell(this, QStringLiteral("The inputed limit is not valid."));
    limit_->setText(manualLimitText_);
}

double CBridgeDeckReportDlg::Velocity() const {
    if (local_->isChecked()) return 0;
    return FromDisplay(QuietNumber(velocity_));
}

double CBridgeDeckReportDlg::Limit() const {
    if (automaticLimit_) return 0;
    const double value = QuietNumber(limit_);
    // With feet as display unit, the proposed "1.0" is handed on as 0.3048 metres.
    return CMeasure::IsDistanceUnit(units_) ? CMeasure::ConvertTo(value, units_, UNIT_TYPE::METER) : value;
}

// "Local" shows the text the document supplied. The other choices show the field's number in the
// display unit, without converting it to m/ns, so the report repeats what the user saw.
QString CBridgeDeckReportDlg::VelocityLabel() const {
    if (local_->isChecked()) return localVelocity_;
    const QString unit =
        units_ == UNIT_TYPE::METER || units_ == UNIT_TYPE::FOOT ? velocityUnit_->text() : QString();
    return QStringLiteral("%1 (%2 %3)")
        .arg(average_->isChecked() ? QStringLiteral("Average") : QStringLiteral("Manual"),
             Fixed3(QuietNumber(velocity_)), unit);
}

QString CBridgeDeckReportDlg::Interpretation() const {
    // The name is read into a buffer of 258 characters; a longer one is cut there, never inside a character
    // written as two UTF-16 units.
    constexpr qsizetype kLongestName = 258;
    QString name = interpretations_->currentText();
    if (name.size() > kLongestName)
        name.truncate(name.at(kLongestName - 1).isHighSurrogate() ? kLongestName - 1 : kLongestName);
    return name;
}

int CBridgeDeckReportDlg::ProcessingType() const {
    return processingTypes_->currentIndex();
}

void CBridgeDeckReportDlg::OnExportCsv() {
    document_.WriteInterpretationReport(Interpretation(), ProcessingType(), Velocity());
}

// The limit and the north rotation go into the record before the computation, as the document
// expects to find them there. The preview receives the finished record by move, together with the
// label and type of this same run.
void CBridgeDeckReportDlg::OnGenerateReport() {
    const int type = ProcessingType();
    const double velocity = Velocity();
    // A fresh record each time: the points of one report never reach the next.
    BridgeDeckReportData record;
    record.interpolationLimit = Limit();
    if (const std::optional<double> north = document_.NorthRotation()) {
        record.hasNorthRotation = true;
        // The compass turns against the project's north: a rotation of 0.5 radians is stored as
        // -0.5.
        record.compassRotation = -*north;
    }
    // The document takes these by reference and may change them; the copies let each run start its
    // fit from the same members.
    double scale = scale_, length = length_;
    int lags = lags_;
    if (!document_.GenerateBridgeDeckData(scale, Interpretation(), record, length, lags, type, velocity)) {
        Tell(this, QStringLiteral("There is insufficient data to generate the bridge deck condition report, "
                                  "please check the placement of observations and try again"));
        return;
    }
    if (preview_) preview_(std::move(record), VelocityLabel(), type, this, Limit() == 0);
}

}  // namespace Orlo::ProjectManager
