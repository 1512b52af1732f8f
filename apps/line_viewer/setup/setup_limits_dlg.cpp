/*
 * Lets the user choose where the shown data starts and ends, and keeps the working settings, the
 * boxes and the fit flag in step. A radio click goes through Choose, typing through Edited, and
 * leaving a box through Left. These store into Working().settings, and ShowFields then writes the
 * settings back to the controls. The flag updating_ separates text set by the page from text typed
 * by the user: it must be on while the page fills boxes, and ShowFields turns it off at its end.
 * UpdateFitViewCheck compares the working copy with the view's own settings to decide whether
 * fitting has any meaning.
 */
#include "apps/line_viewer/setup/setup_limits_dlg.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QVBoxLayout>
#include <cfloat>

#include "apps/line_viewer/settings/view_conversions.h"
#include "apps/line_viewer/setup/edit_setup.h"
#include "dialogs/widgets/edit_validation.h"
#include "utils/core/units/numeric.h"

namespace Trevan {

namespace {

// The gap between 1 and the next double, 2 to the power -52. Limits are therefore compared at the
// full precision of a double, not at the three decimals the boxes show.
constexpr double kTolerance = 2.220446049250313e-16;
constexpr double kTypedLimit = 10000000;

// Three decimals match the 0.001 by which a wrong limit is moved past the other one, so a
// correction is visible in the box. The decimal point does not depend on the locale, which Read
// needs to get the number back.
QString Fixed(double value) {
    return QString::asprintf("%.3f", value);
}

QLineEdit* MakeEdit(QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->setAlignment(Qt::AlignRight);
    // The width is measured with the edit's own font, so a long negative number with three
    // decimals fits at other font sizes too.
    edit->setMaximumWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("-0000000.000")) + 12);
    return edit;
}

}  // namespace

CSetupLimitsDlg::CSetupLimitsDlg(CEditSetup& host, CViewParam& working, QWidget* parent)
    : CSetupDlg(host, working, parent) {
    auto* layout = new QVBoxLayout(this);
    auto* box = new QGroupBox(QStringLiteral("Data Limits"), this);
    auto* grid = new QGridLayout(box);
    grid->addWidget(new QLabel(QStringLiteral("Top"), box), 0, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Bottom"), box), 0, 3, 1, 2);
    // The nine radio buttons share one parent and would otherwise exclude each other as a single
    // set. Two groups let one top and one bottom choice be checked at the same time.
    topGroup_ = new QButtonGroup(this);
    bottomGroup_ = new QButtonGroup(this);
    // The texts stand in the order of ETop, so the loop index is at once the array index, the
    // group id and the choice stored in startLimit. The bottom texts follow EBottom in the same
    // way.
    const char* topTexts[] = {"Zero", "Min.", "User", "User", "User"};
    for (int i = 0; i < 5; ++i) {
        top_[i] = new QRadioButton(QString::fromUtf8(topTexts[i]), box);
        topGroup_->addButton(top_[i], i);
    }
    const char* bottomTexts[] = {"Max.", "User", "User", "User"};
    for (int i = 0; i < 4; ++i) {
        bottom_[i] = new QRadioButton(QString::fromUtf8(bottomTexts[i]), box);
        bottomGroup_->addButton(bottom_[i], i);
    }
    topTime_ = MakeEdit(box);
    topDepth_ = MakeEdit(box);
    topElevation_ = MakeEdit(box);
    bottomTime_ = MakeEdit(box);
    bottomDepth_ = MakeEdit(box);
    bottomElevation_ = MakeEdit(box);
    depthLabel_ = new QLabel(QStringLiteral("Depth"), box);
    elevationLabel_ = new QLabel(QStringLiteral("Elevation (ft)"), box);
    grid->addWidget(new QLabel(QStringLiteral("Time (ns)"), box), 1, 0);
    grid->addWidget(top_[kTopZero], 1, 1);
    grid->addWidget(top_[kTopMin], 2, 1);
    grid->addWidget(top_[kTopTime], 3, 1);
    grid->addWidget(topTime_, 3, 2);
    grid->addWidget(bottom_[kBottomMax], 1, 3);
    grid->addWidget(bottom_[kBottomTime], 3, 3);
    grid->addWidget(bottomTime_, 3, 4);
    grid->addWidget(depthLabel_, 4, 0);
    grid->addWidget(top_[kTopDepth], 4, 1);
    grid->addWidget(topDepth_, 4, 2);
    grid->addWidget(bottom_[kBottomDepth], 4, 3);
    grid->addWidget(bottomDepth_, 4, 4);
    grid->addWidget(elevationLabel_, 5, 0);
    grid->addWidget(top_[kTopElevation], 5, 1);
    grid->addWidget(topElevation_, 5, 2);
    grid->addWidget(bottom_[kBottomElevation], 5, 3);
    grid->addWidget(bottomElevation_, 5, 4);
    grid->addWidget(new QLabel(QStringLiteral("Available Data Range:"), box), 6, 0, 1, 5);
    range_ = new QPlainTextEdit(box);
    range_->setReadOnly(true);
    range_->setMaximumHeight(range_->fontMetrics().height() * 4);
    grid->addWidget(range_, 7, 0, 1, 5);
    fitView_ = new QCheckBox(QStringLiteral("Fit view to limits"), box);
    grid->addWidget(fitView_, 8, 0, 1, 5);
    layout->addWidget(box);
    layout->addStretch(1);

    // The signal clicked comes from the user and not from setChecked, so the radios that
    // ShowFields checks do not run Choose again.
    for (int i = 0; i < 5; ++i)
        connect(top_[i], &QRadioButton::clicked, this, [this, i] { Choose(true, i); });
    for (int i = 0; i < 4; ++i)
        connect(bottom_[i], &QRadioButton::clicked, this, [this, i] { Choose(false, i); });
    for (QLineEdit* edit :
         {topTime_, topDepth_, topElevation_, bottomTime_, bottomDepth_, bottomElevation_}) {
        // Unlike clicked, textChanged is also sent when the page itself sets a text. Edited has to
        // test updating_ for that reason.
        connect(edit, &QLineEdit::textChanged, this, [this, edit] { Edited(edit); });
        connect(edit, &QLineEdit::editingFinished, this, [this, edit] { Left(edit); });
    }
    connect(fitView_, &QCheckBox::clicked, this, [this] {
        Working().settings.fitView = fitView_->isChecked();
        UpdateFitViewCheck();
    });

    // Opening.
    InitControls();
    // This fills the boxes and ends the phase in which text changes are ignored, so it has to come
    // after InitControls.
    ShowFields(nullptr);
    // Fitting starts out as wanted, but the next call stores it as true only if the limits already
    // differ from the view's.
    fitView_->setChecked(true);
    UpdateFitViewCheck();
}

CSetupLimitsDlg::~CSetupLimitsDlg() = default;

// True when topography is to be applied or the recorded data is already shifted by it. In both
// cases the page works with elevations.
bool CSetupLimitsDlg::Topography() const {
    const SHDHeader* header = Header();
    return Working().processing.applyTopo || (header && header->topographyShifted);
}

bool CSetupLimitsDlg::VelocityAnalysis() const {
    const SHDHeader* header = Header();
    return header && header->cmpVelocityAnalysis;
}

// Text that is not a number, such as an empty box or "N/A", reads as 0. Callers for which 0 would
// be a wrong limit must test the text first.
double CSetupLimitsDlg::Read(const QLineEdit* edit) {
    return edit->text().toDouble();
}

// Sets up which boxes and radios the line allows, starting from a line without topography and then
// adjusting for topography and for CMP data. It leaves updating_ on, so ShowFields must follow.
void CSetupLimitsDlg::InitControls() {
    const QString unit =
        QString::fromStdString(Orlo::CMeasure::UnitToString(Working().settings.unitOfMeasure));
    depthLabel_->setText(QStringLiteral("Depth (%1)").arg(unit));
    elevationLabel_->setText(QStringLiteral("Elevation (%1)").arg(unit));
    for (QLineEdit* on : {topTime_, bottomTime_, bottomDepth_}) on->setEnabled(true);
    for (QLineEdit* off : {topDepth_, topElevation_, bottomElevation_}) off->setEnabled(false);
    updating_ = true;
    topElevation_->setText(QStringLiteral("N/A"));
    bottomElevation_->setText(QStringLiteral("N/A"));
    // With topography the elevation controls take the place of the depth ones, since the shown
    // part is then bounded by heights and not by depths.
    if (Topography()) {
        top_[kTopDepth]->hide();
        bottom_[kBottomDepth]->hide();
        bottomDepth_->setEnabled(false);
        top_[kTopElevation]->show();
        bottom_[kBottomElevation]->show();
        topElevation_->setEnabled(true);
        bottomElevation_->setEnabled(true);
        topDepth_->setText(QStringLiteral("N/A"));
        bottomDepth_->setText(QStringLiteral("N/A"));
    }
    const SHDHeader* header = Header();
    // This comes after the topography step because it must win over it: the elevation box enabled
    // above is disabled again for a CMP line. The end is fixed at the last sample, and endLimit is
    // set by hand because setChecked does not reach Choose.
    if (header && (header->cmpVelocityAnalysis || header->cmpSurvey)) {
        Working().settings.endLimit = kBottomMax;
        bottomDepth_->setEnabled(false);
        bottomElevation_->setEnabled(false);
        bottom_[kBottomDepth]->hide();
        bottom_[kBottomElevation]->hide();
        bottom_[kBottomMax]->setChecked(true);
    }
}

// Writes the settings to the controls. The time boxes are compared by value, so a typed "12.5"
// stays as it is while the setting is 12.5 and is not turned into "12.500". The depth and
// elevation boxes are skipped by comparing them with the box being edited.
void CSetupLimitsDlg::ShowFields(QLineEdit* editing) {
    updating_ = true;
    SViewParamSettings& s = Working().settings;
    // The time boxes: a value that breaks the order of top and bottom is put right at once.
    const auto boxValue = [](const QLineEdit* edit) {
        // An empty box must count as different from every real limit so that it gets filled. Read
        // would give 0 for it, and a limit of 0 would then look as if it were already shown.
        return edit->text().isEmpty() ? -DBL_MAX : Read(edit);
    };
    if (!Orlo::ApproximatelyEqual(boxValue(topTime_), s.timeRange.x, kTolerance)) {
        // A top of 60 against a bottom of 50 becomes 49.999. The bottom is tested afterwards,
        // against the top as corrected here.
        if (Orlo::GreaterThan(s.timeRange.x, s.timeRange.y, 3)) s.timeRange.x = s.timeRange.y - 0.001;
        topTime_->setText(Fixed(s.timeRange.x));
    }
    if (!Orlo::ApproximatelyEqual(boxValue(bottomTime_), s.timeRange.y, kTolerance)) {
        if (Orlo::LessThan(s.timeRange.y, s.timeRange.x, 3)) s.timeRange.y = s.timeRange.x + 0.001;
        bottomTime_->setText(Fixed(s.timeRange.y));
    }
    // The range tests keep a stored choice outside the enum from indexing past the array; the
    // radios then stay as they were.
    if (s.startLimit >= 0 && s.startLimit < 5) top_[static_cast<std::size_t>(s.startLimit)]->setChecked(true);
    if (s.endLimit >= 0 && s.endLimit < 4) bottom_[static_cast<std::size_t>(s.endLimit)]->setChecked(true);
    const bool topo = Topography();
    if (topo) {
        if (editing != topElevation_) topElevation_->setText(Fixed(s.datumStart.value));
        if (editing != bottomElevation_) bottomElevation_->setText(Fixed(s.elevationRange.y));
    }
    if (!Working().processing.applyTopo && !VelocityAnalysis()) {
        // A negative top depth is shown as "N/A" instead of a number.
        if (editing != topDepth_)
            topDepth_->setText(s.depthRange.x < 0 ? QStringLiteral("N/A") : Fixed(s.depthRange.x));
        if (editing != bottomDepth_) bottomDepth_->setText(Fixed(s.depthRange.y));
    }
    range_->setPlainText(RangeText());
    // Taking the focus can change the selection, so selection and cursor are read first and put
    // back afterwards. Typing then goes on where it was.
    if (editing) {
        const int start = editing->selectionStart(), length = editing->selectedText().size();
        const int cursor = editing->cursorPosition();
        editing->setFocus();
        // A start of -1 means that nothing is selected, and only the cursor is restored.
        if (start >= 0)
            editing->setSelection(start, length);
        else
            editing->setCursorPosition(cursor);
    }
    updating_ = false;
}

QString CSetupLimitsDlg::RangeText() const {
    const SHDHeader* header = Header();
    if (!header) return {};
    const CViewParam& p = Working();
    const bool topo = p.processing.applyTopo;
    // Applied topography can change the number of samples in a trace, so its own count is used
    // then; -1 means there is none and the recorded count serves.
    const int samples =
        topo && p.processing.topoSamples != -1 ? p.processing.topoSamples : header->pointsPerTrace;
    const CViewConversions conversions(p, Host().SetupHost().DisplaySource());
    const double t0 = conversions.SampleIdx2Time(0, topo);
    const double tN = conversions.SampleIdx2Time(samples, topo);
    const double velocity = conversions.VelocityInMeters();
    const auto unit = p.settings.unitOfMeasure;
    const auto inUnit = [unit](double metres) {
        return Orlo::SMeasure(metres, Orlo::UNIT_TYPE::METER)(unit);
    };
    const double depth = inUnit(conversions.SampleIdx2Depth(header->pointsPerTrace, velocity, false, false));
    const QByteArray unitName = QByteArray::fromStdString(Orlo::CMeasure::UnitToString(unit));
    // An elevation range of -1 to -1 marks a line without elevations. The time shown here ends
    // half a sample interval before tN: an interval of 0.8 and a tN of 100 give 99.600.
    if ((header->elevationRange.x == -1 && header->elevationRange.y == -1) || header->cmpVelocityAnalysis)
        return QString::asprintf("Time:%.3f to %.3f ns\nDepth:%.3f to %.3f %s", t0,
                                 tN - header->sampleInterval / 2, 0.0, depth, unitName.constData());
    const double top = Orlo::SMeasure(header->elevationRange.x, header->elevationRange.units)(unit);
    // The lowest elevation is the top less the depth covered by the topography samples: a top of
    // 120 and a span of 15 give 105.
    const double span = inUnit(conversions.SampleIdx2Depth(p.processing.topoSamples, velocity, false, true));
    return QString::asprintf("Time:%.3f to %.3f ns\nDepth:%.3f to %.3f %s\tElevation:%.3f to %.3f %s", t0, tN,
                             0.0, depth, unitName.constData(), top, top - span, unitName.constData());
}

void CSetupLimitsDlg::Choose(bool top, int choice) {
    SViewParamSettings& s = Working().settings;
    if (top) {
        s.startLimit = choice;
        // These two choices need no typed value, so the limits can be derived at once. The other
        // top choices only record the kind of limit, and the number follows when its box is
        // edited.
        if (choice == kTopZero || choice == kTopMin) {
            UpdateLimits();
            IsHostModified();
            ShowFields(nullptr);
        } else {
            IsHostModified();
        }
        UpdateFitViewCheck();
        return;
    }
    s.endLimit = choice;
    if (choice == kBottomMax) {
        UpdateLimits();
        IsHostModified();
        ShowFields(nullptr);
        UpdateFitViewCheck();
    } else if (choice == kBottomElevation) {
        EnableUserEdit(bottomElevation_);
        IsHostModified();
        UpdateFitViewCheck();
    } else {
        IsHostModified();
        UpdateFitViewCheck();
        ShowFields(nullptr);
    }
}

// Typing in a box also selects its kind of limit, which ShowFields then shows on the radio. The
// choice and the value must both be stored before UpdateLimits, and the box is passed to
// ShowFields so that the user's text is not replaced while typing.
void CSetupLimitsDlg::Edited(QLineEdit* edit) {
    if (updating_) return;
    Orlo::ValidateEditNo(edit, true, -kTypedLimit, kTypedLimit, 0);
    if (updating_) return;
    const double value = Read(edit);
    SViewParamSettings& s = Working().settings;
    if (edit == topTime_) {
        s.startLimit = kTopTime;
        s.timeRange.x = value;
        UpdateLimits();
        IsHostModified();
        UpdateFitViewCheck();
        ShowFields(edit);
    } else if (edit == bottomTime_) {
        s.endLimit = kBottomTime;
        s.timeRange.y = value;
        UpdateLimits();
        IsHostModified();
        UpdateFitViewCheck();
        ShowFields(edit);
    } else if (edit == bottomDepth_) {
        s.endLimit = kBottomDepth;
        s.depthRange.y = value;
        UpdateLimits();
        IsHostModified();
        ShowFields(edit);
        UpdateFitViewCheck();
    } else if (edit == topElevation_) {
        s.datumStart.value = value;
        s.startLimit = kTopElevation;
        UpdateLimits();
        ShowFields(edit);
        UpdateFitViewCheck();
    } else if (edit == bottomElevation_) {
        s.endLimit = kBottomElevation;
        s.elevationRange.y = value;
        UpdateLimits();
        ShowFields(edit);
    } else if (edit == topDepth_) {
        s.depthRange.x = value;
    }
}

// Puts the order of the two limits right once the user has finished with a box. While typing, a
// number often passes through values that are out of order, as 120 does through 1 and 12.
void CSetupLimitsDlg::Left(QLineEdit* edit) {
    SViewParamSettings& s = Working().settings;
    // A corrected value is written back, which the box's change handler then takes as typed.
    if (edit == topTime_) {
        if (s.timeRange.y < s.timeRange.x) {
            s.timeRange.x = s.timeRange.y - 0.001;
            edit->setText(Fixed(s.timeRange.x));
        }
    } else if (edit == bottomTime_) {
        if (Orlo::LessThan(s.timeRange.y, s.timeRange.x, 3)) {
            s.timeRange.y = s.timeRange.x + 0.001;
            edit->setText(Fixed(s.timeRange.y));
        }
    } else if (edit == bottomDepth_) {
        bool corrected = false;
        if (Orlo::LessThan(s.depthRange.y, s.depthRange.x, 3)) {
            s.depthRange.y = s.depthRange.x + 0.001;
            corrected = true;
        }
        // This runs after the order test because that correction can still leave a negative depth:
        // a top of -2 and a bottom of -5 give -1.999 first and then 0.
        if (Orlo::LessThan(s.depthRange.y, 0, 3)) {
            s.depthRange.y = 0;
            corrected = true;
        }
        if (corrected) edit->setText(Fixed(s.depthRange.y));
    } else if (edit == topElevation_) {
        // "N/A" would be read as 0 and stored as a real elevation.
        if (edit->text() == QStringLiteral("N/A")) return;
        s.datumStart.value = Read(edit);
        // Both values carry their own unit, so they are compared in metres.
        const double top = s.datumStart.Meters();
        const double bottom = Orlo::SMeasure(s.elevationRange.y, s.elevationRange.units).Meters();
        if (Orlo::LessThan(top, bottom, 3)) {
            s.datumStart.value = s.elevationRange.y + 0.001;
            edit->setText(Fixed(s.datumStart.value));
        }
    } else if (edit == bottomElevation_) {
        if (edit->text() == QStringLiteral("N/A")) return;
        if (Orlo::GreaterThan(s.elevationRange.y, s.datumStart.value, 3)) {
            s.elevationRange.y = s.datumStart.value - 0.001;
            edit->setText(Fixed(s.elevationRange.y));
        }
        // Typing in this box does not tell the host or refresh the fit flag in Edited, so both are
        // done on leaving it.
        IsHostModified();
        UpdateFitViewCheck();
    }
}

// Compares the choices, the time values and the units; depth and elevation values are not
// compared. Changed processing in the view counts as a difference too. Without a difference the
// stored flag is false even if the box is checked, and the check mark stays for the next change.
bool CSetupLimitsDlg::UpdateFitViewCheck() {
    const CViewParam& view = Host().SetupHost().ViewParams();
    SViewParamSettings& a = Working().settings;
    const SViewParamSettings& b = view.settings;
    const bool same = a.startLimit == b.startLimit && a.endLimit == b.endLimit &&
                      Orlo::ApproximatelyEqual(a.timeRange.x, b.timeRange.x, kTolerance) &&
                      Orlo::ApproximatelyEqual(a.timeRange.y, b.timeRange.y, kTolerance) &&
                      a.timeRange.units == b.timeRange.units && a.depthRange.units == b.depthRange.units &&
                      a.elevationRange.units == b.elevationRange.units && !view.processing.processingChanged;
    const bool changed = !same;
    fitView_->setEnabled(changed);
    a.fitView = fitView_->isChecked() && changed;
    return changed;
}

}  // namespace Trevan
