/*
 * Lets the user edit the axes, their titles, increments and grids, the display unit and the
 * velocity. A user's edit runs a handler that writes straight into the dialog's working copy.
 * DisplayFields carries values the other way, and the refreshing_ flag stops its own changes from
 * coming back through the guarded handlers. The depth and elevation boxes share one enable flag,
 * with applyTopo telling which of them is meant, so their handlers ask for confirmation first and
 * only then write. Velocity and vertical axis edits also recompute the limits, which depend on
 * values they have just stored.
 */
#include "apps/line_viewer/setup/setup_axes_dlg.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "apps/line_viewer/settings/display_processing.h"
#include "apps/line_viewer/settings/view_conversions.h"
#include "apps/line_viewer/setup/edit_setup.h"
#include "apps/line_viewer/setup/velocity_help_dlg.h"
#include "apps/viewer_common/core/general_helpers.h"
#include "dialogs/modal_run.h"
#include "dialogs/widgets/edit_validation.h"
#include "utils/core/units/numeric.h"

namespace Trevan {

namespace {

constexpr const char* kVerticalWarning =
    "Warning:\nChanging the vertical axis between depth and elevation,\nthe elevation velocity, or the "
    "topography information\nwill change the location of all interpretation observations\non the current "
    "cross-section and report.\n\nThis is not recommended, unless changed back later.\nPress Cancel to "
    "prevent these changes.";

QString UnitName(Orlo::Enum<Orlo::UNIT_TYPE> unit) {
    return QString::fromStdString(Orlo::CMeasure::UnitToString(unit));
}

}  // namespace

// opened_ is a snapshot of the working copy at the moment the page is built, so it already holds
// edits made earlier on other tabs. CheckZeroValueForInc takes its fallback increment from it.
CSetupAxesDlg::CSetupAxesDlg(CEditSetup& host, CViewParam& working, QWidget* parent)
    : CSetupDlg(host, working, parent), opened_(working) {
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    auto* unitBox = new QGroupBox(QStringLiteral("Display Unit"), this);
    auto* unitLayout = new QHBoxLayout(unitBox);
    metric_ = new QRadioButton(QStringLiteral("Metric (m) "), unitBox);
    feet_ = new QRadioButton(QStringLiteral("US Standard (ft)"), unitBox);
    auto* unitGroup = new QButtonGroup(this);
    unitGroup->addButton(metric_);
    unitGroup->addButton(feet_);
    unitLayout->addWidget(metric_);
    unitLayout->addWidget(feet_);
    top->addWidget(unitBox);
    reverse_ = new QCheckBox(QStringLiteral("&Reverse Direction"), this);
    top->addWidget(reverse_);
    top->addStretch(1);
    layout->addLayout(top);

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Axis"), this), 0, 0);
    defaultTitle_ = new QCheckBox(QStringLiteral("Default Title"), this);
    grid->addWidget(defaultTitle_, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Increment"), this), 0, 2, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Grid Lines"), this), 0, 5);
    const char* axisTexts[] = {"Position", "Time", "Depth"};
    for (int i = 0; i < kAxisCount; ++i) {
        axisBoxes_[i] = new QCheckBox(QString::fromUtf8(axisTexts[i]), this);
        titles_[i] = new QLineEdit(this);
        titles_[i]->setMaxLength(35);
        titles_[i]->setMinimumWidth(titles_[i]->fontMetrics().averageCharWidth() * 28);
        autos_[i] = new QCheckBox(QStringLiteral("Auto"), this);
        increments_[i] = new QLineEdit(this);
        increments_[i]->setMaximumWidth(
            increments_[i]->fontMetrics().horizontalAdvance(QStringLiteral("0000.000")) + 12);
        units_[i] = new QLabel(QStringLiteral("unit"), this);
        grids_[i] = new QCheckBox(this);
        grid->addWidget(axisBoxes_[i], i + 1, 0);
        grid->addWidget(titles_[i], i + 1, 1);
        grid->addWidget(autos_[i], i + 1, 2);
        grid->addWidget(increments_[i], i + 1, 3);
        grid->addWidget(units_[i], i + 1, 4);
        grid->addWidget(grids_[i], i + 1, 5, Qt::AlignHCenter);
    }
    elevation_ = new QCheckBox(QStringLiteral("Elevation"), this);
    grid->addWidget(elevation_, 4, 0);
    auto* velocityRow = new QHBoxLayout;
    velocityLabel_ = new QLabel(QStringLiteral("Velocity(ft/ns):"), this);
    velocity_ = new QLineEdit(this);
    velocity_->setObjectName(QStringLiteral("velocity"));
    velocity_->setMaximumWidth(velocity_->fontMetrics().horizontalAdvance(QStringLiteral("000.0000")) + 12);
    help_ = new QPushButton(QStringLiteral(".."), this);
    help_->setAutoDefault(false);
    help_->setMaximumWidth(help_->fontMetrics().horizontalAdvance(QStringLiteral(" .. ")) + 16);
    velocityRow->addWidget(velocityLabel_);
    velocityRow->addWidget(velocity_);
    velocityRow->addWidget(help_);
    velocityRow->addStretch(1);
    grid->addLayout(velocityRow, 4, 1, 1, 5);
    grid->setColumnStretch(1, 1);
    layout->addLayout(grid);
    layout->addStretch(1);

    // Qt emits textChanged for setText as well as for typing, so DisplayFields would trigger the
    // edit handlers without this guard. A stored velocity of 0.32808 is shown as 0.328, and that
    // shortened text would then be read back as the new value.
    const auto unless = [this](auto handler) {
        return [this, handler] {
            if (!refreshing_) handler();
        };
    };
    // The handlers keep this pointer, so the working copy must stay at the same address while the
    // page exists. Assigning new contents to it does no harm.
    SViewParamSettings* s = &Working().settings;
    connect(metric_, &QRadioButton::clicked, this, unless([this] { SetUnit(Orlo::UNIT_TYPE::METER); }));
    connect(feet_, &QRadioButton::clicked, this, unless([this] { SetUnit(Orlo::UNIT_TYPE::FOOT); }));
    connect(defaultTitle_, &QCheckBox::clicked, this, unless([this, s] {
                s->defaultTitle = defaultTitle_->isChecked();
                IsHostModified();
                DisplayFields();
            }));
    // The loop covers position and time only. The vertical axis has two boxes for one flag and may
    // need confirmation, so it gets handlers of its own.
    for (int i = 0; i < 2; ++i)
        connect(axisBoxes_[i], &QCheckBox::clicked, this, unless([this, s, i] {
                    s->enableAxis[i] = axisBoxes_[i]->isChecked();
                    IsHostModified();
                }));
    connect(axisBoxes_[2], &QCheckBox::clicked, this, unless([this] { OnBnClickedAxisEnable3(); }));
    connect(elevation_, &QCheckBox::clicked, this, unless([this] { OnBnClickedAxisEnable4(); }));
    for (int i = 0; i < kAxisCount; ++i) {
        connect(titles_[i], &QLineEdit::textChanged, this, unless([this, s, i] {
                    s->title[i] = titles_[i]->text().left(int(kMaxTitleChars)).toStdString();
                    IsHostModified();
                }));
        connect(autos_[i], &QCheckBox::clicked, this, unless([this, s, i] {
                    s->autoInc[i] = autos_[i]->isChecked();
                    IsHostModified();
                    DisplayFields();
                }));
        // The decimals are stored with the value so that DisplayFields can print the number as it
        // was typed: 0.25 is kept as 0.25 with 2 decimals. Empty text parses as 0 and is stored
        // too, until CheckZeroValueForInc deals with it.
        connect(increments_[i], &QLineEdit::textChanged, this, unless([this, s, i] {
                    Orlo::ValidateEditNo(increments_[i], false, -1, -1, 0);
                    const QString text = increments_[i]->text();
                    s->incDecimals[i] = Orlo::CountDecimals(text.toStdString());
                    s->inc[i].value = text.toDouble();
                    IsHostModified();
                }));
        // The zero check waits for the end of editing, because typing 0.5 passes through 0 and an
        // earlier check would interrupt the user.
        connect(increments_[i], &QLineEdit::editingFinished, this,
                unless([this, i] { CheckZeroValueForInc(i); }));
    }
    connect(grids_[0], &QCheckBox::clicked, this, unless([this, s] {
                s->enableGrid[kAxisPosition] = grids_[0]->isChecked();
                IsHostModified();
            }));
    // The time and depth grids exclude each other.
    for (int i : {int(kAxisTime), int(kAxisDepth)})
        connect(grids_[i], &QCheckBox::clicked, this, unless([this, s, i] {
                    // Switching one grid on clears the other, while both may be off. The other
                    // flag has to be written here, since setChecked does not emit clicked and the
                    // other box's handler will not run.
                    const int other = i == kAxisTime ? kAxisDepth : kAxisTime;
                    s->enableGrid[i] = grids_[i]->isChecked();
                    if (s->enableGrid[i]) {
                        s->enableGrid[other] = false;
                        grids_[other]->setChecked(false);
                    }
                    IsHostModified();
                }));
    connect(velocity_, &QLineEdit::textChanged, this, unless([this] { OnEnChangeEditVelocity(); }));
    connect(velocity_, &QLineEdit::editingFinished, this, unless([this] { OnEnKillfocusEditVelocity(); }));
    connect(reverse_, &QCheckBox::clicked, this,
            unless([this, s] { s->reverseData = reverse_->isChecked(); }));
    connect(help_, &QPushButton::clicked, this, &CSetupAxesDlg::OnBnClickedBtnVelocityHelp);

    // Opening.
    if (const SHDHeader* header = Header()) {
        // If both survey flags are set, velocity analysis decides the caption.
        if (header->cmpVelocityAnalysis)
            axisBoxes_[0]->setText(QStringLiteral("Velocity"));
        else if (header->cmpSurvey)
            axisBoxes_[0]->setText(QStringLiteral("Ant."));
    }
    DisplayFields();
}

CSetupAxesDlg::~CSetupAxesDlg() = default;

// Only a range with both ends at -1 counts as absent: (-1, -1) gives false, (-1, 12) gives true.
// Without a header the answer is false.
bool CSetupAxesDlg::HasElevations() const {
    const SHDHeader* header = Header();
    return header && !(header->elevationRange.x == -1 && header->elevationRange.y == -1);
}

bool CSetupAxesDlg::TopographyShifted() const {
    const SHDHeader* header = Header();
    return header && header->topographyShifted;
}

bool CSetupAxesDlg::Cmp() const {
    const SHDHeader* header = Header();
    return header && (header->cmpVelocityAnalysis || header->cmpSurvey);
}

// Besides filling the widgets, this writes to the working copy when default titles are on, because
// the titles are rebuilt there. The enabled states are settled in order: first by topography, then
// by the CMP override, and last for the help button, which follows the velocity field.
void CSetupAxesDlg::DisplayFields() {
    refreshing_ = true;
    SViewParamSettings& s = Working().settings;
    IDisplaySource& source = Host().SetupHost().DisplaySource();
    (s.unitOfMeasure == Orlo::UNIT_TYPE::METER ? metric_ : feet_)->setChecked(true);
    for (int i = 0; i < kAxisCount; ++i) {
        axisBoxes_[i]->setChecked(s.enableAxis[i]);
        // Must come before the title is read below, or the field would show the previous title.
        if (s.defaultTitle) CViewParam::BuildAxisTitles(i, &source, Working());
        titles_[i]->setEnabled(!s.defaultTitle);
        titles_[i]->setText(QString::fromStdString(s.title[i]));
        titles_[i]->setCursorPosition(0);
        autos_[i]->setChecked(s.autoInc[i]);
        increments_[i]->setText(QString::asprintf("%.*f", s.incDecimals[i], s.inc[i].value));
        increments_[i]->setEnabled(!s.autoInc[i]);
        units_[i]->setText(UnitName(s.inc[i].units));
        grids_[i]->setChecked(s.enableGrid[i]);
    }
    defaultTitle_->setChecked(s.defaultTitle);
    velocity_->setText(QString::asprintf("%.*f", 3, s.currentVelocity.value));
    velocityLabel_->setText(QStringLiteral("Velocity(%1/ns):").arg(UnitName(s.unitOfMeasure)));
    elevation_->setChecked(s.enableAxis[kAxisDepth]);
    const bool cmp = Cmp();
    // With shifted topography the vertical axis can only be elevation, so the depth box is cleared
    // and locked and the velocity can't be edited. The elevation box keeps the state taken from
    // the enable flag above.
    if (TopographyShifted() && !cmp) {
        axisBoxes_[kAxisDepth]->setChecked(false);
        axisBoxes_[kAxisDepth]->setEnabled(false);
        elevation_->setEnabled(true);
        velocity_->setEnabled(false);
    } else if (!HasElevations() || cmp) {
        elevation_->setChecked(false);
        elevation_->setEnabled(false);
        axisBoxes_[kAxisDepth]->setEnabled(true);
        velocity_->setEnabled(true);
    } else {
        // Here both kinds of axis are possible, and applyTopo picks the box to check. With the
        // axis enabled and applyTopo true, depth is unchecked and elevation checked; with
        // applyTopo false it is the other way round.
        axisBoxes_[kAxisDepth]->setEnabled(true);
        elevation_->setEnabled(true);
        axisBoxes_[kAxisDepth]->setChecked(!Working().processing.applyTopo && s.enableAxis[kAxisDepth]);
        elevation_->setChecked(Working().processing.applyTopo);
    }
    // Has to follow the branches above, because the second one enables the depth box and the
    // velocity for CMP lines as well.
    if (cmp) {
        for (QWidget* w : std::initializer_list<QWidget*>{axisBoxes_[kAxisDepth], grids_[kAxisDepth],
                                                          autos_[kAxisDepth], increments_[kAxisDepth],
                                                          titles_[kAxisDepth], velocity_, elevation_})
            w->setEnabled(false);
        elevation_->setChecked(false);
    }
    reverse_->setChecked(s.reverseData);
    help_->setEnabled(velocity_->isEnabled());
    refreshing_ = false;
}

// The refresh comes after the conversion so that the numbers and unit labels are both read from
// the converted working copy.
void CSetupAxesDlg::SetUnit(Orlo::Enum<Orlo::UNIT_TYPE> unit) {
    CViewConversions::ConvertFields(&Working(), unit, &Host().SetupHost().DisplaySource());
    DisplayFields();
    IsHostModified();
}

void CSetupAxesDlg::FocusVelocity() {
    velocity_->setFocus();
    velocity_->selectAll();
}

// Empty or unreadable text parses as 0 and is refused like a typed zero. Value and decimals go
// back together: if the page opened with 0.25 and 2 decimals, the field reads 0.25 again. With no
// box function set, the value is restored silently.
void CSetupAxesDlg::CheckZeroValueForInc(int axis) {
    SViewParamSettings& s = Working().settings;
    const std::size_t i = static_cast<std::size_t>(axis);
    if (increments_[i]->text().toDouble() == 0) {
        const BoxShower& boxes = Host().SetupHost().FileContext().boxes;
        if (boxes)
            boxes({"Invalid increment value\nResetting to previous value.", "Error", EBoxIcon::kInformation});
        s.incDecimals[i] = opened_.settings.incDecimals[i];
        s.inc[i] = opened_.settings.inc[i];
        DisplayFields();
    }
    IsHostModified();
}

// Qt has already toggled the clicked box when this runs, but the working copy is still unchanged.
// The choice is compared with applyTopo of the view, not of the working copy, so going back to
// what the view shows asks nothing. Without observations, or without a box function, the change
// goes ahead unasked.
bool CSetupAxesDlg::ConfirmVerticalAxisChange(int clicked) {
    if (!Host().SetupHost().HasObservations()) return true;
    bool elevation = elevation_->isChecked();
    // Both boxes are checked for a moment when the user moves from one to the other, so the click
    // decides. With depth on and elevation just clicked, clicked is 1 and the choice is elevation.
    if (elevation && axisBoxes_[kAxisDepth]->isChecked()) elevation = clicked == 1;
    if (elevation == Host().SetupHost().ViewParams().processing.applyTopo) return true;
    const BoxShower& boxes = Host().SetupHost().FileContext().boxes;
    if (!boxes) return true;
    // The boxes of this program ask Yes or No; Yes goes ahead, No is the default.
    return boxes({kVerticalWarning, "", EBoxIcon::kWarning, kBoxYes | kBoxNo, kBoxNo}) == kBoxYes;
}

void CSetupAxesDlg::OnBnClickedAxisEnable3() {
    if (!ConfirmVerticalAxisChange(0)) {
        axisBoxes_[kAxisDepth]->setChecked(false);
        return;
    }
    SViewParamSettings& s = Working().settings;
    bool& topo = Working().processing.applyTopo;
    const bool before = topo;
    s.enableAxis[kAxisDepth] = axisBoxes_[kAxisDepth]->isChecked();
    // Choosing depth on a line that offers both kinds of axis switches elevation off. Limit modes
    // 3 (end) and 4 (start) become 2, but this lasts only if applyTopo was already false;
    // otherwise the next step sets both modes to 0.
    if (HasElevations() && !TopographyShifted() && axisBoxes_[kAxisDepth]->isChecked()) {
        elevation_->setChecked(false);
        topo = false;
        if (s.endLimit == 3) s.endLimit = 2;
        if (s.startLimit == 4) s.startLimit = 2;
    }
    if (topo != before) s.startLimit = s.endLimit = 0;
    if (s.defaultTitle) {
        CViewParam::BuildAxisTitles(kAxisDepth, &Host().SetupHost().DisplaySource(), Working());
    }
    // The limits are recomputed before the comparison, so IsHostModified sees the working copy in
    // its final state.
    UpdateLimits();
    IsHostModified();
}

// Counterpart of OnBnClickedAxisEnable3, writing the same enable flag from the elevation box.
// applyTopo and the limit modes change only where depth and elevation are both possible; with
// shifted topography just the flag changes. Checking the box while applyTopo is false turns end
// mode 2 into 3, and then the change of applyTopo resets both modes to 0.
void CSetupAxesDlg::OnBnClickedAxisEnable4() {
    if (!ConfirmVerticalAxisChange(1)) {
        elevation_->setChecked(false);
        return;
    }
    SViewParamSettings& s = Working().settings;
    bool& topo = Working().processing.applyTopo;
    const bool before = topo;
    s.enableAxis[kAxisDepth] = elevation_->isChecked();
    if (HasElevations() && !TopographyShifted()) {
        if (elevation_->isChecked()) {
            axisBoxes_[kAxisDepth]->setChecked(false);
            topo = true;
            if (s.endLimit == 2) s.endLimit = 3;
        } else {
            topo = false;
            if (s.endLimit == 3) s.endLimit = 2;
            if (s.startLimit == 4) s.startLimit = 2;
        }
        if (topo != before) s.startLimit = s.endLimit = 0;
    }
    UpdateLimits();
    IsHostModified();
}

// The depth of a given time depends on the velocity, so after a velocity change the end of the
// time range may convert to a depth below zero. In that case it is moved to the time that belongs
// to depth 0. The velocity goes in as metres whatever the display unit.
void CSetupAxesDlg::ApplyBottomTimeRule() {
    SViewParamSettings& s = Working().settings;
    const CViewConversions conversions(Working(), Host().SetupHost().DisplaySource());
    const double velocity = s.currentVelocity.Meters();
    const double depth = conversions.Time2Depth(s.timeRange.y, velocity, false, false);
    if (Orlo::RoundUp(depth, 3) < 0)
        s.timeRange.y = Orlo::RoundUp(conversions.Depth2Time(0, velocity, Working().processing.applyTopo), 3);
}

// Runs on each change of the text. A zero is not corrected here, because it may be the start of
// 0.1; OnEnKillfocusEditVelocity handles it when editing ends.
void CSetupAxesDlg::OnEnChangeEditVelocity() {
    SViewParamSettings& s = Working().settings;
    if (Orlo::ValidateEditNo(velocity_, true, -1, -1, 0)) {
        const double typed = velocity_->text().toDouble();
        const SHDHeader* header = Header();
        if (typed != 0 && header) {
            const Orlo::SMeasure asTyped(typed, s.currentVelocity.units);
            const double least =
                SDisplayProcessing::GetMinimumVelocity(Host().SetupHost().ViewParams(), *header, asTyped);
            // The minimum is compared with the typed number rounded to 3 decimals, but the number
            // is stored unrounded: for 0.1234 and a returned 0.123, 0.1234 is kept. If 0.15 comes
            // back for a typed 0.1, the field changes to 0.150 and 0.15 is stored.
            if (least == Orlo::Round(typed, 3)) {
                s.currentVelocity.value = typed;
            } else {
                // refreshing_ is false here, so without the blocker this setText would call the
                // same handler again from within itself.
                const QSignalBlocker block(velocity_);
                velocity_->setText(QString::asprintf("%.*f", 3, least));
                s.currentVelocity.value = least;
            }
            if (s.defaultTitle) {
                CViewParam::BuildAxisTitles(kAxisDepth, &Host().SetupHost().DisplaySource(), Working());
                const QSignalBlocker block(titles_[kAxisDepth]);
                titles_[kAxisDepth]->setText(QString::fromStdString(s.title[kAxisDepth]));
            }
        }
        // Keeps the topography velocity equal to the display velocity. After a typed zero,
        // currentVelocity still holds the previous value, and that is what gets copied.
        Working().processing.topoVelocity = s.currentVelocity;
        IsHostModified();
    }
    // Needs the velocity stored above, and must precede UpdateLimits so that the limits are
    // computed from the corrected time range.
    ApplyBottomTimeRule();
    UpdateLimits();
}

// A field left empty or at zero gets the minimum velocity for an input of 0, and the user is told
// if a box function is set. The final refresh also tidies valid input, so 0.1 is shown as 0.100.
void CSetupAxesDlg::OnEnKillfocusEditVelocity() {
    SViewParamSettings& s = Working().settings;
    const SHDHeader* header = Header();
    if (velocity_->text().toDouble() == 0 && header) {
        s.currentVelocity.value = SDisplayProcessing::GetMinimumVelocity(
            Host().SetupHost().ViewParams(), *header, Orlo::SMeasure(0.0, s.currentVelocity.units));
        const std::string text =
            QString::asprintf("Incorrect Velocity.\nSetting to %.*f.", 3, s.currentVelocity.value)
                .toStdString();
        const BoxShower& boxes = Host().SetupHost().FileContext().boxes;
        if (boxes) boxes({text, "Error", EBoxIcon::kInformation});
        const QSignalBlocker block(velocity_);
        velocity_->setText(QString::asprintf("%.*f", 3, s.currentVelocity.value));
    }
    UpdateLimits();
    DisplayFields();
}

void CSetupAxesDlg::OnBnClickedBtnVelocityHelp() {
    ISetupHost& host = Host().SetupHost();
    CVelocityHelpDlg dialog(Working().settings.currentVelocity, host.Velocities(),
                            host.FileContext().dataFolder, host.FileContext().boxes, this);
    // The fields are read again from the working copy only after OK; with another result the page
    // stays as it was.
    if (Orlo::RunModal(dialog) == Orlo::kDialogOk) DisplayFields();
}

}  // namespace Trevan
