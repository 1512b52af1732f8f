/*
 * Edits a slicer's thickness, overlap, depth limit, velocity and unit, and shows how many slices
 * they give. The constructor copies the slicer's values into members, and UpdateData moves them
 * between members and fields, in one direction or the other. Leaving a field or switching the
 * depth mode saves and checks the entries; OK does the same and then writes the slicer. A unit
 * switch writes the slicer at once, because the slicer does the conversion, and reads the
 * converted values back. The flags exchanging_ and validate_ are shared by these paths: the first
 * holds off the focus handling during an exchange, the second turns the range checks on.
 */
#include "apps/project_manager/dialogs/slice_dlg.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "apps/project_manager/dialogs/dialog_fields_p.h"
#include "dialogs/dialogs/slice_processing_dlg.h"
#include "dialogs/modal_run.h"
#include "dialogs/widgets/data_exchange.h"
#include "processing/analysis/slicer.h"
#include "utils/core/units/numeric.h"

namespace Orlo {

using ProjectManager::NumberText;
using ProjectManager::RefuseField;

namespace {

constexpr double kMinVelocity = 0.0001;
constexpr double kMinSlice = 0.001;
constexpr int kMaxOverlap = 99;
constexpr double kLightSpeedMetresPerNs = 0.299792458;

QString RangeMessage(double low, double high) {
    return QStringLiteral("Please enter a number between %1 and %2.").arg(NumberText(low), NumberText(high));
}

QString UnitName(Enum<UNIT_TYPE> unit) {
    return QString::fromStdString(CMeasure::UnitToString(unit));
}

// One number field of the exchange. Saving: the text must be a number; with `validate` the value held is
// first pulled into [low, high] (so that a refused entry leaves a value in range), then the entry is
// checked against the range; the entry becomes the value. Loading: the value is shown.
bool ExchangeReal(bool save, bool validate, QLineEdit* field, double& value, double low, double high) {
    if (!save) {
        field->setText(NumberText(value));
        return true;
    }
    // The library's exchange says what is wrong with a text that is no number.
    CDataExchange exchange(true);
    // The entry is parsed into a local, so a text that is no number returns with the held value
    // untouched.
    double entry = value;
    if (!DDX_Text_DblPrecision(exchange, field, entry, ProjectManager::kFieldDecimals)) return false;
    if (validate) {
        // std::clamp needs its lower bound not above its upper one, and a very small maximum could
        // fall below kMinSlice. Example: held 50, range up to 40, entry 60: the held value becomes
        // 40 and 60 is refused, so a later load shows 40.
        value = std::clamp(value, low, std::max(low, high));
        if (entry < low || entry > high) return RefuseField(field, RangeMessage(low, high));
    }
    value = entry;
    return true;
}

}  // namespace

CSliceDlg::CSliceDlg(Slicer& slicer, Enum<UNIT_TYPE> distanceUnit, QWidget* parent)
    : QDialog(parent),
      thickness_(slicer.GetThickness()),
      // Rounded, not cut: 0.29 * 100 is a hair below 29.
      overlap_(static_cast<int>(std::lround(slicer.GetOverlap() * 100))),
      depthLimit_(slicer.GetMax()),
      velocity_(Round(slicer.GetVelocity(), 3)),
      unitChoice_(slicer.GetUnit() != UNIT_TYPE::NANOSECOND ? kUnitDistance : kUnitTime),
      slicer_(slicer),
      distanceUnit_(distanceUnit),
      time_(new QRadioButton(QStringLiteral("ns"))),
      distance_(new QRadioButton),
      max_(new QRadioButton(QStringLiteral("Max"), this)),
      user_(new QRadioButton(QStringLiteral("User"), this)),
      thicknessLabel_(new QLabel(QStringLiteral("Thickness (U)"), this)),
      depthLabel_(new QLabel(QStringLiteral("Depth Limit (U)"), this)),
      velocityLabel_(new QLabel(QStringLiteral("Velocity (U/ns)"), this)),
      thicknessField_(new QLineEdit(this)),
      overlapField_(new QLineEdit(this)),
      depthField_(new QLineEdit(this)),
      slicesField_(new QLineEdit(this)),
      velocityField_(new QLineEdit(this)),
      help_(new QPushButton(QStringLiteral("?"), this)) {
    setWindowTitle(QStringLiteral("Slice Processing"));
    thicknessField_->setObjectName(QStringLiteral("thickness"));
    overlapField_->setObjectName(QStringLiteral("overlap"));
    depthField_->setObjectName(QStringLiteral("depthLimit"));
    slicesField_->setObjectName(QStringLiteral("slices"));
    velocityField_->setObjectName(QStringLiteral("velocity"));
    slicesField_->setReadOnly(true);
    // An auto-default button becomes the default while it has the focus, and Enter would then open
    // the help instead of pressing OK.
    help_->setAutoDefault(false);
    help_->setToolTip(QStringLiteral("About the signal velocity"));

    auto* units = new QGroupBox(QStringLiteral("Units"), this);
    auto* unitRow = new QHBoxLayout(units);
    unitRow->addWidget(time_);
    unitRow->addWidget(distance_);
    unitRow->addStretch(1);
    // Max and User sit directly on the dialog, so a button group makes them exclude each other.
    // The unit buttons get this from sharing the group box as their parent.
    auto* limitGroup = new QButtonGroup(this);
    limitGroup->addButton(max_);
    limitGroup->addButton(user_);

    auto* grid = new QGridLayout;
    grid->addWidget(thicknessLabel_, 0, 0);
    grid->addWidget(thicknessField_, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Overlap (%)"), this), 1, 0);
    grid->addWidget(overlapField_, 1, 1);
    grid->addWidget(depthLabel_, 2, 0);
    grid->addWidget(depthField_, 2, 1);
    auto* limitRow = new QHBoxLayout;
    limitRow->addWidget(max_);
    limitRow->addWidget(user_);
    limitRow->addStretch(1);
    grid->addLayout(limitRow, 3, 1);
    grid->addWidget(new QLabel(QStringLiteral("Number of Slices"), this), 4, 0);
    grid->addWidget(slicesField_, 4, 1);
    grid->addWidget(velocityLabel_, 5, 0);
    grid->addWidget(velocityField_, 5, 1);
    grid->addWidget(help_, 5, 2);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &CSliceDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CSliceDlg::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(units);
    layout->addLayout(grid);
    layout->addWidget(buttons);

    connect(help_, &QPushButton::clicked, this, &CSliceDlg::OnVelocityHelp);
    // The clicked signal comes from the user's action and not from setChecked, so UpdateData and
    // the handlers can set the buttons without calling the handlers again.
    connect(time_, &QRadioButton::clicked, this, [this] { OnUnitChanged(kUnitTime); });
    connect(distance_, &QRadioButton::clicked, this, [this] { OnUnitChanged(kUnitDistance); });
    connect(max_, &QRadioButton::clicked, this, [this] { OnDepthLimitMode(kDepthMax); });
    connect(user_, &QRadioButton::clicked, this, [this] { OnDepthLimitMode(kDepthUser); });
    // textEdited is sent for typing but not for setText, so filling the fields from the program
    // does not clear the count.
    for (QLineEdit* field : {thicknessField_, overlapField_, depthField_, velocityField_}) {
        // The count no longer matches what is typed; it comes back when the entry is taken.
        connect(field, &QLineEdit::textEdited, slicesField_, &QLineEdit::clear);
        field->installEventFilter(this);
    }

    const QString name = UnitName(distanceUnit_);
    // The velocity is per nanosecond in the distance unit whichever unit is chosen, so this label
    // is set once; the thickness and depth labels change with the choice.
    velocityLabel_->setText(velocityLabel_->text().replace(QLatin1Char('U'), name));
    distance_->setText(name);
    ReplaceUnitInLabels(QStringLiteral("U"),
                        unitChoice_ == kUnitTime ? UnitName(UNIT_TYPE::NANOSECOND) : name);
    UpdateData(false);
}

CSliceDlg::~CSliceDlg() = default;

double CSliceDlg::LightSpeed() const {
    return CMeasure::ConvertTo(kLightSpeedMetresPerNs, UNIT_TYPE::METER, distanceUnit_);
}

// The greatest depth in the chosen unit. The recorded time covers the way down and back, hence the
// half: 50 ns at a velocity of 0.1 gives 0.1 * 50 * 0.5 = 2.5. It uses the held velocity, which
// must be up to date before the call.
double CSliceDlg::Maximum() const {
    double maximum = slicer_.GetMaxTimeNs();
    if (unitChoice_ == kUnitDistance) maximum = velocity_ * maximum * 0.5;
    return RoundToPrecision(maximum, 15);
}

// Saving stops at the first refused field: the fields before it are already stored, those after it
// keep their held values.
bool CSliceDlg::UpdateData(bool save) {
    const bool wasExchanging = exchanging_;
    exchanging_ = true;
    // Puts the flag back on every return path, and to its earlier value rather than false, so a
    // nested call does not end the outer exchange's protection.
    struct Restore {
        bool& flag;
        bool value;
        ~Restore() { flag = value; }
    } restore{exchanging_, wasExchanging};

    if (save) {
        unitChoice_ = distance_->isChecked() ? kUnitDistance : kUnitTime;
        depthLimitMode_ = user_->isChecked() ? kDepthUser : kDepthMax;
    } else {
        (unitChoice_ == kUnitDistance ? distance_ : time_)->setChecked(true);
        (depthLimitMode_ == kDepthUser ? user_ : max_)->setChecked(true);
    }
    if (!ExchangeReal(save, validate_, velocityField_, velocity_, kMinVelocity, LightSpeed())) return false;
    // Computed after the velocity exchange, since in the distance unit the limit for thickness and
    // depth depends on the velocity just taken.
    const double maximum = Maximum();
    if (!ExchangeReal(save, validate_, thicknessField_, thickness_, kMinSlice, maximum)) return false;
    if (save) {
        CDataExchange exchange(true);
        long entry = overlap_;
        if (!DDX_Text_WholeNegative(exchange, overlapField_, entry)) return false;
        if (validate_) {
            overlap_ = std::clamp(overlap_, 0, kMaxOverlap);
            if (entry < 0 || entry > kMaxOverlap)
                return RefuseField(overlapField_, RangeMessage(0, kMaxOverlap));
        }
        overlap_ = static_cast<int>(entry);
    } else {
        overlapField_->setText(QString::number(overlap_));
    }
    // In Max mode the depth field is output only and its text is not read. On a switch to User the
    // field still holds the last maximum, which becomes the first entry.
    if (depthLimitMode_ == kDepthUser &&
        !ExchangeReal(save, validate_, depthField_, depthLimit_, kMinSlice, maximum))
        return false;
    depthField_->setReadOnly(depthLimitMode_ != kDepthUser);
    if (depthLimitMode_ == kDepthMax) {
        depthLimit_ = maximum;
        depthField_->setText(NumberText(depthLimit_));
    }
    // Runs when saving as well as loading, which brings back the count cleared by typing. The
    // overlap goes in as a fraction: 50 becomes 0.5.
    slicesField_->setText(QString::number(Slicer::NumSlices(thickness_, overlap_ / 100.0, depthLimit_)));
    return true;
}

// Matching the closing parenthesis as well keeps the change to the unit: a bare "m" would also hit
// the one in "Limit". When the old unit is not there, the label stays as it is.
void CSliceDlg::ReplaceUnitInLabels(const QString& from, const QString& to) {
    const QString old = from + QLatin1Char(')'), replacement = to + QLatin1Char(')');
    for (QLabel* label : {thicknessLabel_, depthLabel_})
        label->setText(label->text().replace(old, replacement));
}

// The unit must be set last, because the values before it are still in the slicer's old unit when
// the unit is switched.
void CSliceDlg::WriteToSlicer() {
    slicer_.SetThickness(thickness_);
    slicer_.SetOverlap(overlap_ / 100.0);
    slicer_.SetDepth(depthLimit_);
    slicer_.SetVelocity(velocity_);
    slicer_.SetUnit(unitChoice_ == kUnitDistance ? distanceUnit_ : Enum<UNIT_TYPE>(UNIT_TYPE::NANOSECOND));
}

void CSliceDlg::RecomputeFromSlicer() {
    // The buttons already show the new unit while the fields hold the old unit's numbers, so the
    // range check would compare unlike values: a thickness of 20 ns against a maximum of 2.5 in
    // distance.
    validate_ = false;
    UpdateData(true);
    // The switch takes entries unchecked, but the slicer divides by the velocity: it gets one in range.
    velocity_ = std::clamp(velocity_, kMinVelocity, LightSpeed());
    // The fields still hold the old unit's values, as the slicer does: given them and then the new unit,
    // it converts them (and a click on the unit already chosen changes nothing).
    WriteToSlicer();
    thickness_ = slicer_.GetThickness();
    overlap_ = static_cast<int>(std::lround(slicer_.GetOverlap() * 100));
    depthLimit_ = slicer_.GetDepth();
    velocity_ = slicer_.GetVelocity();
    validate_ = true;
    // In Max mode this load replaces the depth read back with the maximum computed in the new
    // unit.
    UpdateData(false);
}

// The button is set before the recomputation because UpdateData reads the unit choice from the
// buttons.
void CSliceDlg::OnUnitChanged(EUnitChoice choice) {
    const QString distance = UnitName(distanceUnit_), time = UnitName(UNIT_TYPE::NANOSECOND);
    (choice == kUnitDistance ? distance_ : time_)->setChecked(true);
    if (choice == kUnitTime)
        ReplaceUnitInLabels(distance, time);
    else
        ReplaceUnitInLabels(time, distance);
    RecomputeFromSlicer();
}

void CSliceDlg::OnDepthLimitMode(EDepthLimitMode mode) {
    (mode == kDepthUser ? user_ : max_)->setChecked(true);
    UpdateData(true);
}

// After a refusal the held values are loaded again, so the refused text gives way to a value
// pulled into range, or to the previous one if the text was no number.
void CSliceDlg::OnEditKillFocus() {
    if (!UpdateData(true)) UpdateData(false);
}

void CSliceDlg::OnVelocityHelp() {
    ShowMessageBox(this, QMessageBox::Information, windowTitle(), CSliceProcessingDlg::VelocityHelp());
}

void CSliceDlg::accept() {
    // A refused entry keeps the dialog open and the slicer unwritten.
    if (!UpdateData(true)) return;
    WriteToSlicer();
    QDialog::accept();
}

// Leaving a field takes all entries, not just that field's. The event is passed on in each case,
// so the field still handles its own loss of focus.
bool CSliceDlg::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusOut && !exchanging_) {
        // Another window coming to the front is not the user leaving the field.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        // A popup, such as the field's context menu, takes the focus only for a while, so it does
        // not count as leaving either.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) OnEditKillFocus();
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace Orlo
