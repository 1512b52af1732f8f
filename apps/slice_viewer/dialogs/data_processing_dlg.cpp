/*
 * Edits the processing settings of a grid in a dialog and gives the outcome to the document.
 * RunDataProcessing wraps the document in callbacks, so the dialog reaches it through these alone,
 * and keeps the dialog's state as a child object of the document. Values move between the settings
 * in state_.working, the numbers in shown_ (in the displayed unit) and the controls: loading goes
 * outward, Exchange or UpdateEditBoxes(false) followed by SaveDialogValuesToStruct goes back.
 * loading_ marks text the program writes itself. A velocity calibration closes the dialog, and the
 * next run continues from the kept state.
 */
#include "apps/slice_viewer/dialogs/data_processing_dlg.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextStream>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "apps/slice_viewer/document/drn_doc.h"
#include "apps/slice_viewer/grid/line_set_checks.h"
#include "apps/viewer_common/paint/ini_access.h"
#include "dialogs/modal_run.h"
#include "dialogs/widgets/data_exchange.h"
#include "dialogs/widgets/edit_validation.h"
#include "utils/core/units/number_text.h"
#include "utils/core/units/numeric.h"

namespace Orlo::Kordel {

namespace {

// The ids of the dialog's controls, as the settings and the tests name them.
enum EId : int {
    kLimitGroup = 1118,
    kOuter = 1089,
    kClipped = 1091,
    kInner = 1090,
    kUser = 1092,
    kUpper = 1085,
    kLeft = 1087,
    kLower = 1086,
    kRight = 1088,
    kMetric = 1093,
    kImperial = 1094,
    kBackground = 1101,
    kTotal = 1102,
    kLocal = 1103,
    kLocalWindow = 1055,
    kHyperbola = 1097,
    kVelocityLabel = 1122,
    kVelocity = 1056,
    kReadMe = 1120,
    kSliceProcessing = 1048,
    kDepth = 1099,
    kTime = 1100,
    kResolutionGroup = 1116,
    kResolution = 1108,
    kSamples = 1114,
    kThicknessLabel = 1117,
    kThickness = 1109,
    kOverlap = 1110,
    kDepthLimitLabel = 1119,
    kDepthMax = 1037,
    kDepthUser = 1038,
    kDepthLimit = 1111,
    kIntLimitLabel = 1115,
    kIntAuto = 1034,
    kIntUser = 1035,
    kIntLimit = 1036,
    kAmpEq = 1104,
    kAmpEqAuto = 1105,
    kAmpEqLevel = 1049,
    kAmpEqUser = 1106,
    kLevelList = 1131,
    kStartGain = 1127,
    kAttenuation = 1107,
    kMaxGain = 1113,
    kDewow = 1112,
    kMigration = 1098,
    kEnvelope = 1121,
    kPcdAuto = 1133,
    kPcdUser = 1134,
    kPcdScale = 1135,
    kDefaults = 1023,
    kPreview = 1078,
    kAutoOpen = 1047,
};

// Bound for the position limits and the interpolation limit, taken in whichever unit is displayed;
// it is not converted between metres and feet.
constexpr double kLimitRange = 1000000.0;

bool Near(double a, double b) {
    return ApproximatelyEqualDbl(a, b);
}

// The opening parenthesis belongs to the text because UpdateLabelUnits searches for it: "(m" is
// found in "(m)" as well as in "(m/ns)", but not in other words of a label.
const char* UnitShort(Enum<UNIT_TYPE> unit) {
    return unit == UNIT_TYPE::FOOT ? "(ft" : "(m";
}

}  // namespace

/// The values the controls show, one for each control group.
struct CDataProcessingDlg::SShown {
    // 0 is outer, 1 clipped, 2 inner and 3 typed by the user. The first three are also the types
    // passed to dataBounds.
    int limitType = 0;
    bool sliceProcessing = false, migration = false, dewow = false, envelope = false, sliceByTime = false;
    bool background = false, local = false, ampEq = false, depthUser = false, intAuto = true,
         autoOpen = false;
    // 0 is automatic, 1 a level from the list, 2 the user's own gains.
    int ampEqMode = 0;
    double upper = 0, left = 0, lower = 0, right = 0, resolution = 0;
    // Thickness and depth limit are in nanoseconds while sliceByTime is set, else in the displayed
    // unit. The velocity is in the displayed unit per nanosecond.
    double attenuation = 0, startGain = 0, maxGain = 0, velocity = 0, thickness = 0, overlap = 0;
    double depthLimit = 0, intLimit = 0, localWindow = 0;
    // The settings have no separate flag for the automatic scale: they store 0 for it, and this
    // field then shows 100.
    int pcdScale = 100;
    bool pcdAuto = true;
    Enum<UNIT_TYPE> unit = UNIT_TYPE::NONE;
};

// ---- the document's answers ----

SProcessingGridAnswers ProcessingAnswersFor(CDRNDoc& document, INIAccess* ini) {
    // The callbacks hold a bare pointer to the document, so they must not be used after it is
    // gone. They look up the line manager and the data block at the time of the call, and answer
    // with an empty or false result while there is none.
    SProcessingGridAnswers a;
    CDRNDoc* doc = &document;
    auto firstLine = [doc]() -> const CProcessedGridLine* {
        CProcessedLineMng* mng = doc->GetProcessedLineMng();
        if (!mng) return nullptr;
        if (const CProcessedGridLine* x = mng->GetProcessedLine(0, ELineType(2))) return x;
        return mng->GetProcessedLine(0, ELineType(3));
    };
    a.maxResolution = [doc] {
        return doc->GetProcessedLineMng() ? doc->GetProcessedLineMng()->GetMaxResolution() : SMeasure();
    };
    a.maxDepth = [doc](double velocity) {
        return doc->GetProcessedLineMng() ? doc->GetProcessedLineMng()->GetMaxDepth(velocity) : SMeasure();
    };
    // Without a line the caller's value is left untouched and false comes back, so the caller can
    // keep what it had.
    a.depthToTime = [firstLine](double depth, double velocity, double& time) {
        const CProcessedGridLine* line = firstLine();
        if (line) time = line->Depth2Time(depth, velocity);
        return line != nullptr;
    };
    a.timeToDepth = [firstLine](double time, double velocity, double& depth) {
        const CProcessedGridLine* line = firstLine();
        if (line) depth = line->Time2Depth(time, velocity);
        return line != nullptr;
    };
    a.dataBounds = [doc](SRectMeasure& bounds, int type) {
        const CJqlDataBlockInterface_V110* block = doc->DataFiles().Block();
        CJqlGprLines lines;
        return block && lines.GetDataBounds(bounds, block, CJqlGprLines::EDataLimitType(type), -1);
    };
    a.averageLineSeparation = [doc](SMeasure& separation) {
        const CJqlDataBlockInterface_V110* block = doc->DataFiles().Block();
        CProcessedLineMng* mng = doc->GetProcessedLineMng();
        CJqlGprLines lines;
        // The separation is asked for the manager's line set, or with -1 when there is no manager
        // yet.
        return block && lines.GetAvgLineSeparation(separation, block, mng ? mng->GetLineSetIndex() : -1);
    };
    a.stepSize = [doc] {
        const CProcessedLineMng* mng = doc->GetProcessedLineMng();
        const CProcessedGridLine::SGPRParam* p = mng ? mng->GetGPRParam() : nullptr;
        return p ? p->stepSize : SMeasure();
    };
    a.samplingInterval = [doc] {
        const CProcessedLineMng* mng = doc->GetProcessedLineMng();
        const CProcessedGridLine::SGPRParam* p = mng ? mng->GetGPRParam() : nullptr;
        // With no radar parameters the interval is 0 ns, which brings MinimumThickness down to 0.
        return p ? p->samplingInterval : SMeasure(0.0, UNIT_TYPE::NANOSECOND);
    };
    a.rangeAvailable = [doc] {
        return doc->GetProcessedLineMng() && doc->GetProcessedLineMng()->IsRangeAvailable();
    };
    // The explicit return type keeps this a reference; a lambda without it would return a copy.
    a.current = [doc]() -> const SDRNSettings& { return doc->GetSettings(); };
    a.loadDefaults = [doc](SDRNSettings& settings) { return doc->LoadProcessingDlgParamsFromINI(settings); };
    a.apply = [doc](const SDRNSettings& settings) {
        doc->SaveViewSettings(settings.view);
        doc->SaveProcessParams(settings.process);
    };
    if (ini) {
        // These three counts become the "low", "med" and "high" entries of the resolution list.
        // Without a settings file the values the struct starts with stay.
        a.sampleCounts = {ini->ReadIni("Processing", "LowResolution", 250),
                          ini->ReadIni("Processing", "MediumResolution", 500),
                          ini->ReadIni("Processing", "HighResolution", 1000)};
        // Both bounds are in metres per nanosecond. The file can narrow the range but not take it
        // below 0 or above 0.3: an entry of -1 becomes 0, one of 0.5 becomes 0.3.
        a.minimumVelocity = std::max(0.0, ini->ReadIni("ProcessingDialog", "MinimumVelocity", 0.01));
        a.maximumVelocity = std::min(0.3, ini->ReadIni("ProcessingDialog", "MaximumVelocity", 0.3));
    }
    return a;
}

// ---- building ----

CDataProcessingDlg::CDataProcessingDlg(SProcessingGridAnswers answers, SDataProcessingState& state,
                                       QWidget* parent)
    : QDialog(parent), answers_(std::move(answers)), state_(state), shown_(std::make_unique<SShown>()) {
    // Builds the controls and loads no values: that happens at the first show, so a caller that
    // wants fresh settings must call LoadSettings between the two.
    setObjectName(QStringLiteral("DataProcessingDlg"));
    setWindowTitle(QStringLiteral("Data Processing"));
    Build();
}

CDataProcessingDlg::~CDataProcessingDlg() = default;

void CDataProcessingDlg::CalculateSuggestedResolutions(const SRectMeasure& extent, const int counts[3],
                                                       const SMeasure& finest, SMeasure& suggested,
                                                       SMeasure* out) {
    Kordel::CalculateSuggestedResolutions(extent, counts, finest, suggested, out);
}

QWidget* CDataProcessingDlg::Control(int id) const {
    const auto it = controls_.find(id);
    return it == controls_.end() ? nullptr : it->second;
}

QLineEdit* CDataProcessingDlg::Edit(int id) const {
    // The resolution is an editable combo box, so its inner line edit stands for it. Other ids
    // give null unless they belong to a line edit, and callers use the result unchecked.
    if (id == kResolution) return resolution_->lineEdit();
    return qobject_cast<QLineEdit*>(Control(id));
}

void CDataProcessingDlg::Check(int id, bool checked) {
    // setChecked does not emit clicked, and the handlers are connected to clicked. A button can
    // therefore be set or put back from code without its handler running.
    if (auto* button = qobject_cast<QAbstractButton*>(Control(id))) button->setChecked(checked);
}

void CDataProcessingDlg::Enable(int id, bool enabled) {
    if (QWidget* w = Control(id)) w->setEnabled(enabled);
}

void CDataProcessingDlg::Build() {
    // Files a control under its id and names it after it, "c1089" for kOuter. The control has no
    // parent until a layout takes it in.
    auto add = [this](int id, QWidget* w) {
        controls_[id] = w;
        w->setObjectName(QStringLiteral("c%1").arg(id));
        return w;
    };
    auto radio = [&](int id, const char* text) {
        return static_cast<QRadioButton*>(add(id, new QRadioButton(QString::fromUtf8(text))));
    };
    auto check = [&](int id, const char* text) {
        return static_cast<QCheckBox*>(add(id, new QCheckBox(QString::fromUtf8(text))));
    };
    auto edit = [&](int id) {
        auto* e = static_cast<QLineEdit*>(add(id, new QLineEdit));
        e->setMaximumWidth(fontMetrics().horizontalAdvance(QStringLiteral("0000000.000")));
        return e;
    };
    auto label = [&](int id, const char* text) {
        auto* l = new QLabel(QString::fromUtf8(text));
        if (id > 0) {
            add(id, l);
            unitLabels_[id] = l;
        }
        return l;
    };
    auto group = [&](int id, const char* text) {
        auto* g = new QGroupBox(QString::fromUtf8(text));
        if (id > 0) add(id, g);
        return g;
    };

    // Data limits: the four sides arranged as they lie, the types beside them.
    QGroupBox* limits = group(kLimitGroup, "Data position limits (m)");
    auto* limitsLayout = new QGridLayout(limits);
    limitsLayout->addWidget(radio(kOuter, "&Outer"), 0, 0);
    limitsLayout->addWidget(radio(kClipped, "&Clipped"), 1, 0);
    limitsLayout->addWidget(radio(kInner, "I&nner"), 2, 0);
    limitsLayout->addWidget(radio(kUser, "U&ser"), 3, 0);
    limitsLayout->addWidget(edit(kUpper), 0, 2);
    limitsLayout->addWidget(edit(kLeft), 1, 1);
    limitsLayout->addWidget(edit(kRight), 1, 3);
    limitsLayout->addWidget(edit(kLower), 2, 2);

    QGroupBox* units = group(0, "Units");
    auto* unitsLayout = new QVBoxLayout(units);
    unitsLayout->addWidget(radio(kMetric, "&Metric (m)"));
    unitsLayout->addWidget(radio(kImperial, "&Imperial (ft)"));

    auto* backgroundBox = new QWidget;
    auto* bgLayout = new QGridLayout(backgroundBox);
    bgLayout->setContentsMargins(0, 0, 0, 0);
    bgLayout->addWidget(check(kBackground, "&Background Subtraction"), 0, 0, 1, 2);
    bgLayout->addWidget(radio(kTotal, "&Total background"), 1, 0, 1, 2);
    QRadioButton* local = radio(kLocal, "Local  background (m)");
    unitLabels_[kLocal] = nullptr;
    bgLayout->addWidget(local, 2, 0);
    bgLayout->addWidget(edit(kLocalWindow), 2, 1);
    // Total and Local are one choice, apart from the other radios.
    auto* bgGroup = new QButtonGroup(this);
    bgGroup->addButton(static_cast<QRadioButton*>(Control(kTotal)));
    bgGroup->addButton(local);

    auto* velocityRow = new QHBoxLayout;
    velocityRow->addWidget(label(kVelocityLabel, "Signal &velocity (m/ns):"));
    velocityRow->addWidget(edit(kVelocity));
    auto* readMe = static_cast<QPushButton*>(add(kReadMe, new QPushButton(QStringLiteral("&?"))));
    // Push buttons in a dialog are auto-default unless told otherwise; this keeps Enter in a field
    // from pressing this one instead of OK.
    readMe->setAutoDefault(false);
    velocityRow->addWidget(readMe);
    auto* hyperbola = static_cast<QPushButton*>(
        add(kHyperbola, new QPushButton(QStringLiteral("&Hyperbola Velocity Estimate"))));
    hyperbola->setAutoDefault(false);

    auto* sliceRow = new QHBoxLayout;
    sliceRow->addWidget(check(kSliceProcessing, "Slice &Processing"));
    sliceRow->addWidget(radio(kDepth, "&Depth"));
    sliceRow->addWidget(radio(kTime, "Time"));
    // Depth and Time sit directly in the dialog without a box of their own, so a group makes them
    // one choice.
    auto* byGroup = new QButtonGroup(this);
    byGroup->addButton(static_cast<QRadioButton*>(Control(kDepth)));
    byGroup->addButton(static_cast<QRadioButton*>(Control(kTime)));

    QGroupBox* resolutionGroup = group(kResolutionGroup, "Slice &Resolution (m)");
    unitLabels_[kResolutionGroup] = nullptr;
    auto* resLayout = new QHBoxLayout(resolutionGroup);
    resolution_ = new QComboBox;
    resolution_->setEditable(true);
    // A typed resolution must not become a list entry: the list holds the entries
    // PopulateResolutionOptions computes.
    resolution_->setInsertPolicy(QComboBox::NoInsert);
    add(kResolution, resolution_);
    resLayout->addWidget(resolution_, 1);
    samples_ = label(0, "Samples: 1234 x 5678");
    add(kSamples, samples_);
    resLayout->addWidget(samples_);

    QGroupBox* slice = group(0, "Slice");
    auto* sliceLayout = new QGridLayout(slice);
    sliceLayout->addWidget(label(kThicknessLabel, "Thic&kness (m):"), 0, 0);
    sliceLayout->addWidget(edit(kThickness), 0, 3);
    auto* overlapLabel = new QLabel(QStringLiteral("Over&lap (%):"));
    sliceLayout->addWidget(overlapLabel, 1, 0);
    sliceLayout->addWidget(edit(kOverlap), 1, 3);
    overlapLabel->setBuddy(Edit(kOverlap));
    sliceLayout->addWidget(label(kDepthLimitLabel, "Depth limit (m):"), 2, 0);
    sliceLayout->addWidget(radio(kDepthMax, "Ma&x"), 2, 1);
    sliceLayout->addWidget(radio(kDepthUser, "User"), 2, 2);
    sliceLayout->addWidget(edit(kDepthLimit), 2, 3);
    sliceLayout->addWidget(label(kIntLimitLabel, "Interpolation limit (m):"), 3, 0);
    sliceLayout->addWidget(radio(kIntAuto, "&Auto"), 3, 1);
    sliceLayout->addWidget(radio(kIntUser, "User"), 3, 2);
    sliceLayout->addWidget(edit(kIntLimit), 3, 3);
    // These four radios share one box, where Qt would let just one of them be checked. A group for
    // each pair makes the depth limit and the interpolation limit separate choices.
    for (const auto& [a, b] : {std::pair{kDepthMax, kDepthUser}, std::pair{kIntAuto, kIntUser}}) {
        auto* g = new QButtonGroup(this);
        g->addButton(static_cast<QRadioButton*>(Control(a)));
        g->addButton(static_cast<QRadioButton*>(Control(b)));
    }

    QGroupBox* gain = group(0, "");
    auto* gainLayout = new QGridLayout(gain);
    gainLayout->addWidget(check(kAmpEq, "Amplitude E&qualization Gain"), 0, 0, 1, 3);
    gainLayout->addWidget(radio(kAmpEqAuto, "A&uto"), 1, 0);
    gainLayout->addWidget(radio(kAmpEqLevel, "Level"), 1, 1);
    level_ = new QComboBox;
    add(kLevelList, level_);
    gainLayout->addWidget(level_, 1, 2);
    gainLayout->addWidget(radio(kAmpEqUser, "User"), 2, 0);
    gainLayout->addWidget(new QLabel(QStringLiteral("Start Gain:")), 3, 0);
    gainLayout->addWidget(edit(kStartGain), 3, 1);
    gainLayout->addWidget(new QLabel(QStringLiteral("Attenuation:")), 4, 0);
    gainLayout->addWidget(edit(kAttenuation), 4, 1);
    gainLayout->addWidget(new QLabel(QStringLiteral("(dB/m)")), 4, 2);
    gainLayout->addWidget(new QLabel(QStringLiteral("Max Gain:")), 5, 0);
    gainLayout->addWidget(edit(kMaxGain), 5, 1);
    auto* modes = new QButtonGroup(this);
    for (const int id : {kAmpEqAuto, kAmpEqLevel, kAmpEqUser})
        modes->addButton(static_cast<QRadioButton*>(Control(id)));

    QGroupBox* dme = group(0, "DME Processing");
    auto* dmeLayout = new QVBoxLayout(dme);
    dmeLayout->addWidget(check(kDewow, "De&wow"));
    dmeLayout->addWidget(check(kMigration, "Mi&gration"));
    dmeLayout->addWidget(check(kEnvelope, "&Envelope"));

    QGroupBox* pcd = group(0, "PCD Scale");
    auto* pcdLayout = new QHBoxLayout(pcd);
    pcdLayout->addWidget(radio(kPcdAuto, "Auto"));
    pcdLayout->addWidget(radio(kPcdUser, "User"));
    pcdLayout->addWidget(edit(kPcdScale));

    // The labels' mnemonics lead to their fields.
    static_cast<QLabel*>(Control(kVelocityLabel))->setBuddy(Edit(kVelocity));
    static_cast<QLabel*>(Control(kThicknessLabel))->setBuddy(Edit(kThickness));
    readMe->setMaximumWidth(readMe->sizeHint().height() * 2);

    auto* left = new QVBoxLayout;
    left->addWidget(limits);
    left->addWidget(backgroundBox);
    left->addLayout(velocityRow);
    left->addWidget(hyperbola);
    left->addLayout(sliceRow);
    left->addWidget(resolutionGroup);
    left->addWidget(slice);
    left->addStretch();
    auto* right = new QVBoxLayout;
    right->addWidget(units);
    right->addWidget(gain);
    right->addWidget(dme);
    right->addWidget(pcd);
    right->addStretch();
    auto* columns = new QHBoxLayout;
    columns->addLayout(left, 3);
    columns->addLayout(right, 2);

    auto* buttons = new QDialogButtonBox;
    // Buttons of the reset and apply roles trigger neither accepted nor rejected, so Defaults and
    // Preview leave the dialog open and are connected by hand below.
    auto* defaults = buttons->addButton(QStringLiteral("Defaults"), QDialogButtonBox::ResetRole);
    add(kDefaults, defaults);
    preview_ = buttons->addButton(QStringLiteral("Preview"), QDialogButtonBox::ApplyRole);
    add(kPreview, preview_);
    buttons->addButton(QDialogButtonBox::Ok);
    buttons->addButton(QDialogButtonBox::Cancel);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(columns);
    layout->addWidget(check(kAutoOpen, "Always open this dialog when loading un-processed data."));
    layout->addWidget(buttons);

    // ---- the handlers ----
    auto clicked = [this](int id, auto handler) {
        connect(static_cast<QAbstractButton*>(Control(id)), &QAbstractButton::clicked, this, handler);
    };
    // textChanged fires for text set from code too, which is why handlers connected here look at
    // loading_ where a write by the program must not count as an edit.
    auto changed = [this](int id, auto handler) {
        connect(Edit(id), &QLineEdit::textChanged, this, handler);
    };
    clicked(kOuter, [this] { OnDataLimit(0); });
    clicked(kClipped, [this] { OnDataLimit(1); });
    clicked(kInner, [this] { OnDataLimit(2); });
    clicked(kUser, [this] { OnDataLimit(3); });
    for (const int id : {kUpper, kLeft, kLower, kRight}) changed(id, [this, id] { OnLimitEdited(id); });
    clicked(kMetric, [this] { OnUnit(UNIT_TYPE::METER); });
    clicked(kImperial, [this] { OnUnit(UNIT_TYPE::FOOT); });
    // A change of the background processing makes the automatic cross-section gain be computed again.
    auto clearGain = [this] { state_.working.process.secGainAuto.valid = false; };
    // The handlers of the check boxes flip the flag instead of reading the box, so flag and box
    // must start out equal; UpdateDialogControlsFromValues sees to that.
    clicked(kBackground, [this, clearGain] {
        shown_->background = !shown_->background;
        clearGain();
        EnableControls();
        EnablePreview();
    });
    // Dewow decides whether background subtraction takes effect at all, so it makes the automatic
    // gain stale as well.
    clicked(kDewow, [this, clearGain] {
        shown_->dewow = !shown_->dewow;
        clearGain();
        EnableControls();
        EnablePreview();
    });
    clicked(kLocal, [this, clearGain] {
        // A radio button also emits clicked when it is already checked; returning here keeps the
        // gain valid and Preview as it was.
        if (shown_->local) return;
        clearGain();
        shown_->local = true;
        EnableControls();
        EnablePreview();
    });
    clicked(kTotal, [this] { OnTotalBackground(); });
    changed(kLocalWindow, [this, clearGain] {
        if (loading_) return;
        clearGain();
        EnablePreview();
    });
    clicked(kSliceProcessing, [this] { OnSliceProcessing(); });
    clicked(kEnvelope, [this] {
        shown_->envelope = !shown_->envelope;
        EnableControls();
        EnablePreview();
    });
    clicked(kMigration, [this] {
        shown_->migration = !shown_->migration;
        EnablePreview();
    });
    clicked(kAmpEq, [this] {
        shown_->ampEq = !shown_->ampEq;
        EnablePreview();
        EnableControls();
    });
    clicked(kAutoOpen, [this] {
        shown_->autoOpen = !shown_->autoOpen;
        EnablePreview();
    });
    clicked(kDepthMax, [this] {
        if (!shown_->depthUser) return;
        EnablePreview();
        shown_->depthUser = false;
        EnableControls();
        // The fields are read back first, so that the maximum depth is worked out from the
        // velocity in its field. The limit read along with it is then replaced.
        UpdateEditBoxes(false);
        shown_->depthLimit = GetMaxDepth();
        UpdateEditBoxes(true);
    });
    clicked(kDepthUser, [this] {
        if (shown_->depthUser) return;
        shown_->depthUser = true;
        EnableControls();
        EnablePreview();
    });
    clicked(kIntAuto, [this] {
        if (shown_->intAuto) return;
        shown_->intAuto = true;
        EnableControls();
        EnablePreview();
        UpdateEditBoxes(false);
        // The spacing is computed anew from the grid's lines, so a limit the user typed before is
        // dropped here.
        shown_->intLimit = InterpolationAuto();
        UpdateEditBoxes(true);
    });
    clicked(kIntUser, [this] {
        if (!shown_->intAuto) return;
        shown_->intAuto = false;
        EnableControls();
        EnablePreview();
    });
    for (const int id : {kThickness, kOverlap, kDepthLimit, kIntLimit, kAttenuation, kStartGain, kMaxGain})
        changed(id, [this] {
            if (!loading_) EnablePreview();
        });
    changed(kVelocity, [this] { OnVelocityEdited(); });
    clicked(kDepth, [this] { OnSliceByTime(false); });
    clicked(kTime, [this] { OnSliceByTime(true); });
    // textEdited reports typing alone, unlike textChanged, so filling the list or setting the text
    // from code does not come back as an edit.
    connect(resolution_->lineEdit(), &QLineEdit::textEdited, this, [this] {
        CDataExchange dx(true);
        DDX_Text_Formatted(dx, resolution_->lineEdit(), shown_->resolution, nullptr, "%lf");
        PopulateResolutionSamples();
        EnablePreview();
    });
    connect(resolution_, &QComboBox::activated, this, [this](int index) {
        // The number is taken from the front of the entry, as in "0.0500 (med)*", so an entry must
        // keep starting with its value.
        shown_->resolution = NumberText::ToDouble(resolution_->itemText(index).toStdString());
        PopulateResolutionSamples();
        EnablePreview();
    });
    clicked(kAmpEqAuto, [this] { OnAmpEqMode(0); });
    clicked(kAmpEqLevel, [this] { OnAmpEqMode(1); });
    clicked(kAmpEqUser, [this] { OnAmpEqMode(2); });
    connect(level_, &QComboBox::activated, this, [this] { OnLevelChanged(); });
    clicked(kPcdAuto, [this] { OnPcdAuto(true); });
    clicked(kPcdUser, [this] { OnPcdAuto(false); });
    changed(kPcdScale, [this] {
        // Preview is offered just for a scale Exchange would accept: 99 disables it, 100 enables
        // it, and an empty field counts as 0. This runs during loading too, but Initialize sets
        // the button last.
        const int scale = std::atoi(Edit(kPcdScale)->text().toLatin1().constData());
        EnablePreview(scale >= 100 && scale <= 40000);
    });
    clicked(kHyperbola, [this] { RequestHyperbola(); });
    clicked(kReadMe, [this] { ShowVelocityReadMe(); });
    connect(defaults, &QPushButton::clicked, this, [this] { Defaults(); });
    connect(preview_, &QPushButton::clicked, this, [this] { Apply(); });
    connect(buttons, &QDialogButtonBox::accepted, this, &CDataProcessingDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CDataProcessingDlg::reject);
}

void CDataProcessingDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A dialog can get more than one show event, for example when it is hidden and shown again.
    // Loading again would throw away the edits made so far.
    if (initialized_) return;
    initialized_ = true;
    Initialize(false);
}

// ---- showing ----

void CDataProcessingDlg::LoadSettings(const SDRNSettings& settings) {
    // The working copy takes the edits. The loaded copy stays as it is, for comparing and for
    // giving back to the document on Cancel.
    state_.working = settings;
    state_.loaded = settings;
}

void CDataProcessingDlg::Initialize(bool reset) {
    SDRNSettings& w = state_.working;
    // Defaults go into the working copy alone, so Cancel still returns to the settings the dialog
    // was opened with.
    if (reset && answers_.loadDefaults) answers_.loadDefaults(w);
    // State 2 asks for this switch once: the message is shown, total background becomes local, and
    // the window gets the longer side of the data limits, so sides of 20 and 35 give 35. Leaving
    // the state at 1 stops a second message, while OnTotalBackground still asks before going back.
    if (state_.firstBreakState == 2 && w.process.backgroundSubtraction &&
        !w.process.backgroundSubtractionLocal) {
        ShowMessageBox(
            this, QMessageBox::Information, {},
            QStringLiteral("Some of the grid lines have different first break offsets.\r\nUsing a total "
                           "background subtraction may create artifacts in the depth slice "
                           "images.\r\n\r\nDefaulting to local background subtraction."));
        w.process.backgroundSubtractionLocal = true;
        const SRectMeasure& d = w.process.dataLimit;
        w.process.bgrSubLocalValue.value = std::max(std::fabs(d.right - d.left), std::fabs(d.bottom - d.top));
        state_.firstBreakState = 1;
    }
    loading_ = true;
    LoadDialogValuesFromStruct(w);
    // The list must be filled before UpdateDialogControlsFromValues, which selects a level in it
    // when the gain works by level. Clearing it first keeps a second call from adding another
    // twelve entries.
    level_->clear();
    for (int i = 1; i <= 12; ++i) level_->addItem(QString::number(i));
    level_->setCurrentIndex(0);
    UpdateDialogControlsFromValues();
    PopulateResolutionSamples();
    UpdateLabelUnits();
    UpdateEditBoxes(true);
    loading_ = false;
    // Preview starts enabled after a reset, or when the working settings already differ from the
    // loaded ones, as after the switch to local background above or a return with a new calibrated
    // velocity.
    EnablePreview(reset || w.process != state_.loaded.process || w.view != state_.loaded.view);
}

Enum<UNIT_TYPE> CDataProcessingDlg::SpeedUnit() const {
    // A speed unit is packed from two units: the distance in the upper 16 bits, the time in the
    // lower 16.
    return Enum<UNIT_TYPE>(int32_t(shown_->unit) << 16 | int32_t(UNIT_TYPE::NANOSECOND));
}

double CDataProcessingDlg::InterpolationAuto() const {
    SMeasure separation(0.0, shown_->unit);
    if (answers_.averageLineSeparation) answers_.averageLineSeparation(separation);
    return 1.5 * CMeasure::ConvertTo(separation.value, separation.units, shown_->unit);
}

void CDataProcessingDlg::LoadDialogValuesFromStruct(const SDRNSettings& settings) {
    const SProcessParams& p = settings.process;
    SShown& s = *shown_;
    s.unit = settings.view.displayUnit;
    // The unit has to be settled before anything else is loaded, because SpeedUnit and the
    // conversions below build on it. A stored unit that is no distance falls back to metres.
    if (!CMeasure::IsDistanceUnit(s.unit)) s.unit = UNIT_TYPE::METER;
    const Enum<UNIT_TYPE> u = s.unit;
    auto in = [](const SMeasure& m, Enum<UNIT_TYPE> to) { return CMeasure::ConvertTo(m.value, m.units, to); };
    s.limitType = p.dataLimitType;
    s.sliceProcessing = p.sliceProcessing;
    s.migration = p.migration;
    s.dewow = p.dewow;
    s.envelope = p.envelope;
    s.sliceByTime = p.sliceByTime;
    s.background = p.backgroundSubtraction;
    s.local = p.backgroundSubtractionLocal;
    s.ampEq = p.amplitudeEqualization;
    s.ampEqMode = p.ampEqMode;
    s.depthUser = p.maxSliceDepthUser;
    s.intAuto = !p.interpolationLimitUser;
    s.autoOpen = p.autoProcessingDlgOpen;
    s.upper = CMeasure::ConvertTo(p.dataLimit.top, p.dataLimit.units, u);
    s.left = CMeasure::ConvertTo(p.dataLimit.left, p.dataLimit.units, u);
    s.lower = CMeasure::ConvertTo(p.dataLimit.bottom, p.dataLimit.units, u);
    s.right = CMeasure::ConvertTo(p.dataLimit.right, p.dataLimit.units, u);
    s.resolution = in(p.sliceResolution, u);
    s.attenuation = p.ampEqAttenuation;
    s.startGain = p.ampEqStartGain;
    s.maxGain = p.ampEqMaxGain;
    s.velocity = in(p.gprVelocity, SpeedUnit());
    // The thickness and the depth limit share one unit, which depends on whether slices are cut by
    // time or by depth.
    const Enum<UNIT_TYPE> slice = s.sliceByTime ? Enum<UNIT_TYPE>(UNIT_TYPE::NANOSECOND) : u;
    s.thickness = in(p.sliceThickness, slice);
    s.overlap = p.sliceOverlap;
    s.depthLimit = in(p.maxSliceDepth, slice);
    // In automatic mode the stored limit is ignored and worked out afresh, since it depends on the
    // grid's lines.
    s.intLimit = s.intAuto ? InterpolationAuto() : in(p.interpolationLimit, u);
    s.localWindow = in(p.bgrSubLocalValue, u);
    // A stored 0 means automatic; the field then shows 100, the lowest value Exchange accepts.
    s.pcdAuto = p.pcdScale == 0;
    s.pcdScale = p.pcdScale == 0 ? 100 : p.pcdScale;
}

void CDataProcessingDlg::SaveDialogValuesToStruct(SDRNSettings& settings) {
    // Expects shown_ to hold the fields already, through Exchange or UpdateEditBoxes(false).
    // Measures are compared in the displayed unit and overwritten just when they differ, so one
    // that still matches keeps the unit it was stored in.
    SProcessParams& p = settings.process;
    SShown& s = *shown_;
    const Enum<UNIT_TYPE> u = s.unit;
    auto in = [](const SMeasure& m, Enum<UNIT_TYPE> to) { return CMeasure::ConvertTo(m.value, m.units, to); };
    settings.view.displayUnit = u;
    const SRectMeasure& d = p.dataLimit;
    // The four sides share one unit, so a change of one side rewrites the whole rectangle.
    if (!Near(s.upper, CMeasure::ConvertTo(d.top, d.units, u)) ||
        !Near(s.lower, CMeasure::ConvertTo(d.bottom, d.units, u)) ||
        !Near(s.left, CMeasure::ConvertTo(d.left, d.units, u)) ||
        !Near(s.right, CMeasure::ConvertTo(d.right, d.units, u)))
        p.dataLimit = SRectMeasure(s.left, s.upper, s.right, s.lower, u);
    p.dataLimitType = s.limitType;
    p.maxSliceDepthUser = s.depthUser;
    p.interpolationLimitUser = !s.intAuto;
    // With equalization off the gain fields are not read, so the stored gains are left alone.
    if (s.ampEq) {
        if (!Near(p.ampEqAttenuation, s.attenuation)) p.ampEqAttenuation = s.attenuation;
        if (!Near(p.ampEqStartGain, s.startGain)) p.ampEqStartGain = s.startGain;
        if (!Near(p.ampEqMaxGain, s.maxGain)) p.ampEqMaxGain = s.maxGain;
    }
    if (!Near(in(p.interpolationLimit, u), s.intLimit)) p.interpolationLimit = SMeasure(s.intLimit, u);
    // A stored length cannot be compared with a shown time, or the reverse, without a velocity. A
    // measure of the wrong kind is therefore replaced outright: with slices by time, a stored 0.5
    // m and a shown 10 become 10 ns.
    auto slice = [&](SMeasure& m, double shownValue) {
        if (s.sliceByTime) {
            if (m.units != UNIT_TYPE::NANOSECOND || !Near(m.value, shownValue))
                m = SMeasure(shownValue, UNIT_TYPE::NANOSECOND);
        } else if (CMeasure::IsTimeUnit(m.units) || !Near(in(m, u), shownValue)) {
            m = SMeasure(shownValue, u);
        }
    };
    slice(p.maxSliceDepth, s.depthLimit);
    if (!Near(p.sliceOverlap, s.overlap)) p.sliceOverlap = s.overlap;
    slice(p.sliceThickness, s.thickness);
    if (!Near(in(p.gprVelocity, SpeedUnit()), s.velocity)) p.gprVelocity = SMeasure(s.velocity, SpeedUnit());
    if (!Near(in(p.sliceResolution, u), s.resolution)) {
        // A changed resolution finer than the grid's data allows is raised to the finest one: 0.01
        // with a finest of 0.02 becomes 0.02, in the shown value as well.
        const double finest = answers_.maxResolution ? in(answers_.maxResolution(), u) : 0.0;
        if (s.resolution < finest) s.resolution = finest;
        p.sliceResolution = SMeasure(s.resolution, u);
    }
    if (!Near(in(p.bgrSubLocalValue, u), s.localWindow)) p.bgrSubLocalValue = SMeasure(s.localWindow, u);
    p.sliceProcessing = s.sliceProcessing;
    p.migration = s.migration;
    p.dewow = s.dewow;
    p.envelope = s.envelope;
    p.sliceByTime = s.sliceByTime;
    // Background subtraction works on dewowed data only.
    p.backgroundSubtraction = s.background && s.dewow;
    p.backgroundSubtractionLocal = s.local;
    p.amplitudeEqualization = s.ampEq;
    p.ampEqMode = s.ampEqMode;
    // The level is not part of the shown values; it comes straight from the list, counted from 0.
    // A list without a selection reports -1, which becomes 0.
    p.ampEqLevel = std::max(0, level_->currentIndex());
    p.autoProcessingDlgOpen = s.autoOpen;
    p.pcdScale = s.pcdAuto ? 0 : s.pcdScale;
}

void CDataProcessingDlg::UpdateEditBoxes(bool toControls) {
    // CDataExchange takes true for reading out of the controls, the opposite sense of toControls.
    // No range is checked in either direction; that is left to Exchange.
    CDataExchange dx(!toControls);
    SShown& s = *shown_;
    auto number = [&](int id, double& value, int decimals = 2) {
        const std::string format = "%." + std::to_string(decimals) + "f";
        DDX_Text_Formatted(dx, Edit(id), value, format.c_str(), "%lf");
    };
    number(kUpper, s.upper);
    number(kLeft, s.left);
    number(kLower, s.lower);
    number(kRight, s.right);
    // The window is read just while local background is in force; otherwise its field is disabled
    // and the value stays as it was.
    if (toControls || (s.background && s.local)) number(kLocalWindow, s.localWindow);
    number(kVelocity, s.velocity);
    if (toControls) {
        // A resolution of 0 means none is chosen, so the text the list shows is left in place.
        if (!Near(s.resolution, 0.0))
            resolution_->setEditText(QString::fromStdString(NumberText::Fixed(s.resolution, 6)));
    } else {
        DDX_Text_Formatted(dx, resolution_->lineEdit(), s.resolution, nullptr, "%lf");
    }
    number(kThickness, s.thickness);
    number(kDepthLimit, s.depthLimit);
    number(kIntLimit, s.intLimit);
    if (toControls && s.ampEqMode == 0 && Near(s.maxGain, 0.0)) {
        // Automatic gains not computed yet: nothing to show.
        for (const int id : {kAttenuation, kStartGain, kMaxGain}) Edit(id)->clear();
    } else if (toControls || s.ampEq) {
        number(kAttenuation, s.attenuation);
        number(kStartGain, s.startGain);
        number(kMaxGain, s.maxGain);
    }
    number(kOverlap, s.overlap);
    if (toControls)
        Edit(kPcdScale)->setText(QString::number(s.pcdScale));
    else
        s.pcdScale = std::atoi(Edit(kPcdScale)->text().toLatin1().constData());
}

void CDataProcessingDlg::UpdateDialogControlsFromValues() {
    PopulateResolutionOptions();
    // Called with the type already set, OnDataLimit fetches no new bounds but runs EnableControls,
    // which may move the type away from limits the grid lacks. The radios are set after it so that
    // they show the type that came out.
    OnDataLimit(shown_->limitType);
    for (const auto& [id, t] :
         {std::pair{kOuter, 0}, std::pair{kClipped, 1}, std::pair{kInner, 2}, std::pair{kUser, 3}})
        Check(id, shown_->limitType == t);
    const SShown& s = *shown_;
    Check(kMetric, s.unit == UNIT_TYPE::METER);
    Check(kImperial, s.unit != UNIT_TYPE::METER);
    Check(s.depthUser ? kDepthUser : kDepthMax, true);
    Check(s.intAuto ? kIntAuto : kIntUser, true);
    Check(s.sliceByTime ? kTime : kDepth, true);
    Check(s.local ? kLocal : kTotal, true);
    Check(kAmpEqAuto, s.ampEqMode == 0);
    Check(kAmpEqLevel, s.ampEqMode == 1);
    Check(kAmpEqUser, s.ampEqMode == 2);
    Check(kSliceProcessing, s.sliceProcessing);
    Check(kMigration, s.migration);
    Check(kDewow, s.dewow);
    Check(kEnvelope, s.envelope);
    Check(kBackground, s.background);
    Check(kAmpEq, s.ampEq);
    Check(kAutoOpen, s.autoOpen);
    Check(s.pcdAuto ? kPcdAuto : kPcdUser, true);
    EnableControls();
}

void CDataProcessingDlg::UpdateLabelUnits() {
    // Works on the texts as they stand, swapping the unit behind the opening parenthesis, so a
    // label must keep its "(m" or "(ft". The velocity label changes the same way, from "(m/ns)" to
    // "(ft/ns)".
    const bool metre = shown_->unit == UNIT_TYPE::METER;
    auto textOf = [](QWidget* w) {
        if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
        if (auto* g = qobject_cast<QGroupBox*>(w)) return g->title();
        if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->text();
        return QString();
    };
    auto setText = [](QWidget* w, const QString& t) {
        if (auto* l = qobject_cast<QLabel*>(w)) l->setText(t);
        if (auto* g = qobject_cast<QGroupBox*>(w)) g->setTitle(t);
        if (auto* b = qobject_cast<QAbstractButton*>(w)) b->setText(t);
    };
    for (const int id : {kLimitGroup, kLocal, kResolutionGroup, kThicknessLabel, kDepthLimitLabel,
                         kIntLimitLabel, kVelocityLabel}) {
        QWidget* w = Control(id);
        QString t = textOf(w);
        if (metre)
            t.replace(QLatin1String("(ft"), QLatin1String("(m"));
        else
            t.replace(QLatin1String("(m"), QLatin1String("(ft"));
        setText(w, t);
    }
    const QLatin1String unit(UnitShort(shown_->unit));
    // These two labels can also read "(ns". The first pass leaves such a label alone, having no
    // length unit to replace, and this one puts the displayed unit back when slices are cut by
    // depth.
    for (const int id : {kThicknessLabel, kDepthLimitLabel}) {
        QWidget* w = Control(id);
        QString t = textOf(w);
        if (shown_->sliceByTime)
            t.replace(unit, QLatin1String("(ns"));
        else
            t.replace(QLatin1String("(ns"), unit);
        setText(w, t);
    }
}

void CDataProcessingDlg::EnableControls() {
    // Runs first because it may change the limit type, on which the next lines depend. It also
    // disables the radios of limits the grid does not have.
    CheckAvailableDataLimits();
    const SShown& s = *shown_;
    const bool slicing = s.sliceProcessing;
    for (const int id : {kUpper, kLower, kLeft, kRight}) Enable(id, s.limitType == 3);
    Enable(kBackground, s.dewow);
    Enable(kTotal, s.dewow && s.background);
    Enable(kLocal, s.dewow && s.background);
    Enable(kLocalWindow, s.dewow && s.background && s.local);
    for (const int id : {kDepth, kTime, kResolution, kMigration, kDewow, kEnvelope, kThickness, kOverlap,
                         kDepthMax, kDepthUser, kIntAuto, kIntUser, kAmpEq})
        Enable(id, slicing);
    Enable(kDepthLimit, slicing && s.depthUser);
    Enable(kIntLimit, slicing && !s.intAuto);
    Enable(kAmpEqAuto, slicing && s.ampEq);
    Enable(kAmpEqUser, slicing && s.ampEq);
    // The gain fields and the level list start out disabled; the mode branches below open them
    // again where they apply.
    for (const int id : {kAttenuation, kStartGain, kMaxGain}) Enable(id, false);
    const bool pcd = slicing && answers_.rangeAvailable && answers_.rangeAvailable();
    Enable(kPcdAuto, pcd);
    Enable(kPcdUser, pcd);
    Enable(kPcdScale, pcd && !s.pcdAuto);
    Enable(kLevelList, false);
    if (!(slicing && s.ampEq)) return;
    SShown& m = *shown_;
    // The gains shown are those the document holds, so that after Preview the dialog picks up what
    // the document has then. They go into the working settings too, which keeps the two from
    // drifting apart.
    if (answers_.current) {
        const SProcessParams& now = answers_.current().process;
        SProcessParams& w = state_.working.process;
        w.ampEqAttenuation = m.attenuation = now.ampEqAttenuation;
        w.ampEqStartGain = m.startGain = now.ampEqStartGain;
        w.ampEqMaxGain = m.maxGain = now.ampEqMaxGain;
    }
    // This method runs both inside a load and by itself. Restoring the former value instead of
    // writing false keeps it from ending an outer load early.
    const bool wasLoading = loading_;
    loading_ = true;
    auto write = [this](int id, double v) { Edit(id)->setText(QString::asprintf("%.2f", v)); };
    if (m.ampEqMode == 2) {
        // Right after a switch from automatic to user gains the working mode is still 0. The
        // fields then keep their text, so the user starts from the automatic gains if these were
        // shown.
        if (state_.working.process.ampEqMode != 0) {
            write(kAttenuation, m.attenuation);
            write(kStartGain, m.startGain);
            write(kMaxGain, m.maxGain);
        }
        for (const int id : {kAttenuation, kStartGain, kMaxGain}) Enable(id, true);
    } else if (m.ampEqMode == 1) {
        Enable(kLevelList, true);
        Check(kAmpEqLevel, true);
        // The twelve levels are rows 0 to 11; a stored level outside that is brought to the
        // nearest one before OnLevelChanged fills the fields from it.
        level_->setCurrentIndex(std::clamp(state_.working.process.ampEqLevel, 0, 11));
        OnLevelChanged();
    } else if (state_.working.process.ampEqMode == 0 && !Near(m.maxGain, 0.0)) {
        write(kAttenuation, m.attenuation);
        write(kStartGain, m.startGain);
        write(kMaxGain, m.maxGain);
    } else {
        // Automatic gains are not known here: either the maximum gain is still 0, or the working
        // settings have not yet been switched to automatic, so the numbers belong to another mode.
        for (const int id : {kAttenuation, kStartGain, kMaxGain}) Edit(id)->clear();
    }
    loading_ = wasLoading;
}

// ---- resolution and data limits ----

void CDataProcessingDlg::PopulateResolutionOptions() {
    // Rebuilds the list for the present limits and unit, so it has to run again whenever one of
    // these changes. The entries are the three suggested resolutions and the finest one, marked
    // "(max)".
    SShown& s = *shown_;
    const SRectMeasure extent(s.left, s.upper, s.right, s.lower, s.unit);
    const SMeasure finest = answers_.maxResolution ? answers_.maxResolution() : SMeasure(0.0, s.unit);
    SMeasure suggested;
    SMeasure r[3];
    const int counts[3] = {answers_.sampleCounts[0], answers_.sampleCounts[1], answers_.sampleCounts[2]};
    CalculateSuggestedResolutions(extent, counts, finest, suggested, r);
    resolution_->clear();
    const char* labels[3] = {"low", "med", "high"};
    int selected = 0;
    for (int i = 0; i < 3; ++i) {
        const double value = CMeasure::ConvertTo(r[i].value, r[i].units, s.unit);
        QString text = QString::asprintf("%.4f (%s)", value, labels[i]);
        // The star marks the entry equal to the suggested resolution. Should more than one match,
        // the last of them is selected.
        if (Near(CMeasure::ConvertTo(suggested.value, suggested.units, s.unit), value)) {
            text += QLatin1Char('*');
            selected = i;
        }
        resolution_->addItem(text);
    }
    resolution_->addItem(
        QString::asprintf("%.4f (max)", CMeasure::ConvertTo(finest.value, finest.units, s.unit)));
    // A resolution of 0 takes over the suggestion. One already chosen is kept even when the new
    // list does not contain it, and is written back because clearing the list also emptied the
    // field.
    if (Near(s.resolution, 0.0)) {
        resolution_->setCurrentIndex(selected);
        s.resolution = CMeasure::ConvertTo(suggested.value, suggested.units, s.unit);
    } else {
        resolution_->setEditText(QString::fromStdString(NumberText::Fixed(s.resolution, 6)));
    }
}

void CDataProcessingDlg::PopulateResolutionSamples() {
    const SShown& s = *shown_;
    const double d = s.resolution;
    // Without a positive resolution there is nothing to divide by, so the label loses its numbers.
    if (Near(d, 0.0) || d < 0) {
        samples_->setText(QStringLiteral("Samples:"));
        return;
    }
    // The sides are moved to the nearest multiples of the resolution before counting: with 0.5, a
    // left of 0.2 and a right of 10.3 become 0 and 10.5, which makes 21 samples across.
    auto snap = [d](double x) { return Round(x / d, 0) * d; };
    const double left = snap(s.left), right = snap(s.right), lower = snap(s.lower), upper = snap(s.upper);
    const int nx = int(Round((right - left) / d, 0));
    const int ny = int(Round((upper - lower) / d, 0));
    samples_->setText(QString::asprintf("Samples: %d x %d", nx, ny));
}

void CDataProcessingDlg::CheckAvailableDataLimits() {
    auto bounds = [this](SRectMeasure& r, int type) {
        return answers_.dataBounds && answers_.dataBounds(r, type);
    };
    // Refreshes the three stored rectangles as well, from which OnDataLimit copies the sides.
    // Without a bounds answer they all count as missing.
    const bool inner = bounds(inner_, 2);
    const bool outer = bounds(outer_, 0);
    const bool clipped = bounds(clipped_, 1);
    int& type = shown_->limitType;
    // The order of these checks forms a chain: a missing inner limit falls to clipped, that to
    // outer, and that to the user's own. A grid with no bounds thus ends at type 3 in one pass.
    // Radios are disabled here but not enabled again.
    if (!inner) {
        Enable(kInner, false);
        if (type == 2) type = 1;
    }
    if (!clipped) {
        Enable(kClipped, false);
        if (type == 1) type = 0;
    }
    if (!outer) {
        Enable(kOuter, false);
        if (type == 0) type = 3;
    }
}

double CDataProcessingDlg::GetMaxDepth() const {
    const SShown& s = *shown_;
    // The document's answers expect metres per nanosecond, whatever the dialog displays.
    const double v = CMeasure::ConvertTo(
        s.velocity, SpeedUnit(),
        Enum<UNIT_TYPE>(int32_t(UNIT_TYPE::METER) << 16 | int32_t(UNIT_TYPE::NANOSECOND)));
    // Written as a negated comparison so that a velocity that is not a number also gives 0.
    if (!(v > 0) || !answers_.maxDepth) return 0.0;
    const SMeasure deepest = answers_.maxDepth(v);
    double result = CMeasure::ConvertTo(deepest.value, deepest.units, s.unit);
    // The depth limit field holds a time when slices are cut by time, so the deepest depth is
    // converted to match it.
    if (s.sliceByTime && answers_.depthToTime) {
        double time = result;
        if (answers_.depthToTime(CMeasure::ConvertTo(result, s.unit, UNIT_TYPE::METER), v, time))
            result = time;
    }
    return result > 0 ? result : 0.0;
}

double CDataProcessingDlg::MinimumThickness() const {
    // A slice thinner than one sample holds no sample: the slice count would divide by nothing.
    const SShown& s = *shown_;
    const SMeasure dt =
        answers_.samplingInterval ? answers_.samplingInterval() : SMeasure(0.0, UNIT_TYPE::NANOSECOND);
    const double ns = CMeasure::ConvertTo(dt.value, dt.units, UNIT_TYPE::NANOSECOND);
    if (s.sliceByTime) return ns;
    // Half the way counts, as the signal goes down and back: 0.4 ns at 0.1 m/ns is a slice of 0.02
    // m. The velocity is in the displayed unit, and so is the result.
    return ns * s.velocity / 2.0;
}

// ---- handlers ----

void CDataProcessingDlg::EnablePreview(bool enable) {
    preview_->setEnabled(enable);
}

void CDataProcessingDlg::OnDataLimit(int type) {
    SShown& s = *shown_;
    if (s.limitType != type) {
        // The user type brings no rectangle of its own: the sides stay as they are and become the
        // starting point for typing.
        if (type < 3) {
            CheckAvailableDataLimits();
            const SRectMeasure& r = type == 0 ? outer_ : type == 1 ? clipped_ : inner_;
            s.upper = CMeasure::ConvertTo(r.top, r.units, s.unit);
            s.lower = CMeasure::ConvertTo(r.bottom, r.units, s.unit);
            s.left = CMeasure::ConvertTo(r.left, r.units, s.unit);
            s.right = CMeasure::ConvertTo(r.right, r.units, s.unit);
        }
        s.limitType = type;
        if (!loading_) EnablePreview();
        PopulateResolutionOptions();
        PopulateResolutionSamples();
    }
    EnableControls();
    if (s.limitType < 3) {
        CDataExchange dx(false);
        // The sides are written with two decimals. Without the flag OnLimitEdited would read the
        // rounded text back over the exact bounds.
        const bool wasLoading = loading_;
        loading_ = true;
        DDX_Text_Formatted(dx, Edit(kUpper), s.upper, "%.2f", "%lf");
        DDX_Text_Formatted(dx, Edit(kLeft), s.left, "%.2f", "%lf");
        DDX_Text_Formatted(dx, Edit(kLower), s.lower, "%.2f", "%lf");
        DDX_Text_Formatted(dx, Edit(kRight), s.right, "%.2f", "%lf");
        loading_ = wasLoading;
    }
}

void CDataProcessingDlg::OnLimitEdited(int id) {
    if (loading_) return;
    SShown& s = *shown_;
    CDataExchange dx(true);
    double* value = id == kUpper ? &s.upper : id == kLeft ? &s.left : id == kLower ? &s.lower : &s.right;
    // The value is taken over while the user types, but the text is not rewritten, so the cursor
    // stays where it is.
    DDX_Text_Formatted(dx, Edit(id), *value, nullptr, "%lf");
    const SRectMeasure& d = state_.working.process.dataLimit;
    const double stored = CMeasure::ConvertTo(id == kUpper   ? d.top
                                              : id == kLeft  ? d.left
                                              : id == kLower ? d.bottom
                                                             : d.right,
                                              d.units, s.unit);
    // A side equal to the stored one is no change, so neither Preview nor the resolution list is
    // touched.
    if (Near(*value, stored)) return;
    EnablePreview();
    PopulateResolutionOptions();
    PopulateResolutionSamples();
}

void CDataProcessingDlg::OnUnit(Enum<UNIT_TYPE> unit) {
    // A click on the unit in force must not run the conversion; the button is just kept checked.
    if (shown_->unit == unit) {
        Check(unit == UNIT_TYPE::METER ? kMetric : kImperial, true);
        return;
    }
    loading_ = true;
    // The order matters: the fields are read and saved in the old unit, which also writes that
    // unit into the settings. Only then is the new unit set and everything loaded again,
    // converted; a thickness of 1 m comes back as 3.28 ft.
    UpdateEditBoxes(false);
    SaveDialogValuesToStruct(state_.working);
    state_.working.view.displayUnit = unit;
    LoadDialogValuesFromStruct(state_.working);
    UpdateDialogControlsFromValues();
    UpdateEditBoxes(true);
    UpdateLabelUnits();
    loading_ = false;
    if (answers_.unitChanged) answers_.unitChanged();
}

void CDataProcessingDlg::OnSliceByTime(bool time) {
    SShown& s = *shown_;
    if (s.sliceByTime == time) return;
    // The conversions below start from the shown values, so what is typed in the fields has to be
    // fetched first.
    UpdateEditBoxes(false);
    // Without a velocity there is no time for a depth, nor a depth for a time.
    if (!(s.velocity > 0)) {
        // The click has already moved the radio, so a refusal has to move it back.
        Check(time ? kDepth : kTime, true);
        ShowMessageBox(this, QMessageBox::Warning, {}, QString::fromLatin1(kNoVelocityText));
        return;
    }
    s.sliceByTime = time;
    const double v = CMeasure::ConvertTo(
        s.velocity, SpeedUnit(),
        Enum<UNIT_TYPE>(int32_t(UNIT_TYPE::METER) << 16 | int32_t(UNIT_TYPE::NANOSECOND)));
    if (time) {
        // The time covers the way down and back: 0.5 m at 0.1 m/ns is 10 ns, and the other branch
        // turns 10 ns into 0.5 m again. Thickness and velocity use the same displayed unit, so no
        // conversion is needed.
        s.thickness = s.thickness / s.velocity * 2.0;
        // The depth limit goes through the conversion of the grid's own line instead of the plain
        // formula, which wants metres and metres per nanosecond.
        double t = s.depthLimit;
        if (answers_.depthToTime &&
            answers_.depthToTime(CMeasure::ConvertTo(s.depthLimit, s.unit, UNIT_TYPE::METER), v, t))
            s.depthLimit = t;
    } else {
        s.thickness = s.thickness / 2.0 * s.velocity;
        double d = 0;
        if (answers_.timeToDepth && answers_.timeToDepth(s.depthLimit, v, d))
            s.depthLimit = CMeasure::ConvertTo(d, UNIT_TYPE::METER, s.unit);
    }
    loading_ = true;
    UpdateEditBoxes(true);
    loading_ = false;
    UpdateLabelUnits();
    EnablePreview();
}

void CDataProcessingDlg::OnSliceProcessing() {
    SShown& s = *shown_;
    // Switching slices on needs a velocity, switching them off does not. The box has already been
    // ticked by the click, so a refusal unticks it.
    if (!s.sliceProcessing) {
        UpdateEditBoxes(false);
        if (!(s.velocity > 0)) {
            Check(kSliceProcessing, false);
            ShowMessageBox(this, QMessageBox::Warning, {}, QString::fromLatin1(kNoVelocityText));
            return;
        }
    }
    s.sliceProcessing = !s.sliceProcessing;
    EnablePreview();
    EnableControls();
}

void CDataProcessingDlg::OnTotalBackground() {
    SShown& s = *shown_;
    if (!s.local) return;
    // State 0 means no known difference in first breaks, so the switch goes through unasked.
    // Otherwise the user has to confirm, with No as the default answer, and anything but Yes puts
    // the radio back to Local.
    if (state_.firstBreakState != 0) {
        state_.firstBreakState = 1;
        const auto answer = ShowMessageBox(
            this, QMessageBox::Question, {},
            QStringLiteral(
                "Some of the grid lines have different first break offsets.\r\nUsing a total background "
                "subtraction may create artifacts in the depth slice images.\r\n\r\nIt is recommended "
                "that a local background subtraction be applied to this grid.\r\n\r\nAre you sure you "
                "want to apply total background subtraction?"),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        if (answer != QMessageBox::Yes) {
            Check(kLocal, true);
            return;
        }
    }
    state_.working.process.secGainAuto.valid = false;
    s.local = false;
    EnableControls();
    EnablePreview();
}

void CDataProcessingDlg::OnVelocityEdited() {
    if (loading_) return;
    SShown& s = *shown_;
    CDataExchange dx(true);
    DDX_Text_Formatted(dx, Edit(kVelocity), s.velocity, nullptr, "%lf");
    const SMeasure& stored = state_.working.process.gprVelocity;
    // While the depth limit is set to the maximum it follows the velocity. A velocity of 0, as
    // after typing just "0.", leaves the limit alone.
    if (!Near(s.velocity, CMeasure::ConvertTo(stored.value, stored.units, SpeedUnit())) && !s.depthUser &&
        s.velocity > 0) {
        s.depthLimit = GetMaxDepth();
        CDataExchange write(false);
        // Just the depth limit is written, not the velocity, so the field being typed in is left
        // alone.
        loading_ = true;
        DDX_Text_Formatted(write, Edit(kDepthLimit), s.depthLimit, "%.2f", "%lf");
        loading_ = false;
    }
    EnablePreview();
}

void CDataProcessingDlg::OnPcdAuto(bool automatic) {
    SShown& s = *shown_;
    if (s.pcdAuto == automatic) return;
    s.pcdAuto = automatic;
    if (automatic) {
        // Exchange checks the scale in automatic mode too. A bad number left in the disabled field
        // would keep the dialog from closing with no way to correct it, so it is replaced by the
        // stored scale, or by 100 when that is 0.
        const int typed = std::atoi(Edit(kPcdScale)->text().toLatin1().constData());
        if (typed < 100 || typed > 40000) {
            const int stored = state_.working.process.pcdScale;
            Edit(kPcdScale)->setText(QString::number(stored > 0 ? stored : 100));
        }
    }
    Enable(kPcdScale, !automatic);
    EnablePreview();
}

void CDataProcessingDlg::OnAmpEqMode(int mode) {
    SShown& s = *shown_;
    if (s.ampEqMode == mode) return;
    s.ampEqMode = mode;
    if (mode == 1) {
        // Choosing the level mode puts the gains of the selected preset into the working settings
        // at once; EnableControls then shows that level in the list and its gains in the fields.
        SProcessParams& w = state_.working.process;
        w.ampEqLevel = std::max(0, level_->currentIndex());
        const SGainLevelPreset& row = GainLevelPresets[size_t(std::clamp(w.ampEqLevel, 0, 11))];
        w.ampEqAttenuation = NumberText::ToDouble(row.attenuation);
        w.ampEqStartGain = NumberText::ToDouble(row.startGain);
        w.ampEqMaxGain = NumberText::ToDouble(row.maxGain);
    }
    EnablePreview();
    EnableControls();
}

void CDataProcessingDlg::OnLevelChanged() {
    const int index = std::clamp(level_->currentIndex(), 0, 11);
    const SGainLevelPreset& row = GainLevelPresets[size_t(index)];
    // The gains are passed on as text through the fields, from where Exchange reads them. When the
    // user picks a level, a changed text also enables Preview; a call from EnableControls runs
    // under loading_ and does not.
    Edit(kAttenuation)->setText(QString::fromLatin1(row.attenuation));
    Edit(kStartGain)->setText(QString::fromLatin1(row.startGain));
    Edit(kMaxGain)->setText(QString::fromLatin1(row.maxGain));
}

// ---- leaving ----

bool CDataProcessingDlg::Exchange() {
    SShown& s = *shown_;
    // Fields are read one after another up to the first that fails. Those before it are in shown_
    // by then, but the settings are not touched, because callers save after success.
    CDataExchange dx(true);
    // A field out of its range keeps the dialog open on that field, with the range named.
    auto ranged = [&](int id, double& value, double lo, double hi, int decimals) {
        QLineEdit* e = Edit(id);
        if (!ValidateEditNo(e, true, lo, hi, decimals)) {
            e->setFocus();
            e->selectAll();
            return false;
        }
        DDX_Text_Formatted(dx, e, value, nullptr, "%lf");
        return true;
    };
    // OnLimitEdited has kept this side up to date while typing, so the upper side can be checked
    // against it before the lower field is read here.
    const double lowerBefore = s.lower;
    if (!ranged(kUpper, s.upper, lowerBefore, kLimitRange, 2)) return false;
    if (!ranged(kLeft, s.left, -kLimitRange, kLimitRange, 2)) return false;
    if (!ranged(kLower, s.lower, -kLimitRange, kLimitRange, 2)) return false;
    if (!ranged(kRight, s.right, s.left, kLimitRange, 2)) return false;
    // Automatic gains are not the user's input, and their fields may be empty, so they are not
    // checked.
    if (s.ampEq && s.ampEqMode != 0) {
        const double maxBefore = std::max(0.0, s.maxGain);
        if (!ranged(kAttenuation, s.attenuation, 0, 100, 2)) return false;
        if (!ranged(kStartGain, s.startGain, 0, maxBefore, 2)) return false;
        if (!ranged(kMaxGain, s.maxGain, 0, 32767, 2)) return false;
    }
    const Enum<UNIT_TYPE> mps(int32_t(UNIT_TYPE::METER) << 16 | int32_t(UNIT_TYPE::NANOSECOND));
    // The bounds are rounded outward to six decimals, so a velocity right at the limit survives
    // the change to feet: 0.01 and 0.3 m/ns become 0.032808 and 0.984252 ft/ns.
    const double vMin = RoundDown(CMeasure::ConvertTo(answers_.minimumVelocity, mps, SpeedUnit()), 6);
    const double vMax = RoundUp(CMeasure::ConvertTo(answers_.maximumVelocity, mps, SpeedUnit()), 6);
    if (!ranged(kVelocity, s.velocity, vMin, vMax, 6)) return false;
    // The settings file may allow a minimum velocity of 0, which passes the range check; slices
    // still need more than that.
    if (s.sliceProcessing && !(s.velocity > 0)) {
        ShowMessageBox(this, QMessageBox::Warning, {}, QString::fromLatin1(kNoVelocityText));
        Edit(kVelocity)->setFocus();
        return false;
    }
    const double deepest = GetMaxDepth();
    // The upper bound comes from the velocity just read above, so the velocity must be checked
    // first. With slices off the field is disabled, and its value is read without a check so that
    // it cannot block closing.
    if (s.sliceProcessing && !ranged(kThickness, s.thickness, MinimumThickness(), deepest, 2)) return false;
    if (!s.sliceProcessing) DDX_Text_Formatted(dx, Edit(kThickness), s.thickness, nullptr, "%lf");
    if (!ranged(kOverlap, s.overlap, 0, 99, 2)) return false;
    if (s.depthUser && s.sliceProcessing) {
        if (!ranged(kDepthLimit, s.depthLimit, 0, deepest, 2)) return false;
    } else {
        DDX_Text_Formatted(dx, Edit(kDepthLimit), s.depthLimit, nullptr, "%lf");
    }
    if (!ranged(kIntLimit, s.intLimit, 0, kLimitRange, 2)) return false;
    if (s.background && s.local) DDX_Text_Formatted(dx, Edit(kLocalWindow), s.localWindow, nullptr, "%lf");
    const SMeasure finest = answers_.maxResolution ? answers_.maxResolution() : SMeasure();
    const double r = CMeasure::ConvertTo(finest.value, finest.units, s.unit);
    // A resolution of 0 gives no cells; the floor is at least the smallest step the field shows.
    const double rLow = std::max(RoundDown(r, 3), 0.001);
    // The coarsest resolution is half the shorter side, which leaves two cells across it: limits
    // of 20 by 35 allow up to 10. It is not allowed below the finest resolution, so a very small
    // area still has a valid range.
    const double rHigh = RoundUp(std::max(std::min((s.right - s.left) / 2, (s.upper - s.lower) / 2), r), 3);
    if (!ranged(kResolution, s.resolution, rLow, std::max(rHigh, rLow), 3)) return false;
    // The range check works on a double, so the scale takes a detour through one and is then read
    // again as an integer.
    double pcd = s.pcdScale;
    if (!ranged(kPcdScale, pcd, 100, 40000, 0)) return false;
    s.pcdScale = std::atoi(Edit(kPcdScale)->text().toLatin1().constData());
    return true;
}

bool CDataProcessingDlg::ValidateLocalBackground() {
    const SShown& s = *shown_;
    const SMeasure step = answers_.stepSize ? answers_.stepSize() : SMeasure();
    const double size = CMeasure::ConvertTo(step.value, step.units, s.unit);
    if (!s.local) return true;
    // The window must span at least one step between traces: with a step of 0.05, a window of 0.02
    // is refused. With no known step the size is 0, and then a window of 0 is refused by itself.
    // None of this matters while background subtraction is off.
    if (!(size > s.localWindow) && !Near(s.localWindow, 0.0)) return true;
    if (!s.background) return true;
    const QString text =
        !Near(size, 0.0) ? QString::asprintf("Local Background invalid.\nRange=%.4f to %ld", size, 1000000L)
                         : QString::asprintf("Local Background cannot be 0.\nRange=.0001 to %ld", 1000000L);
    ShowMessageBox(this, QMessageBox::NoIcon, {}, text);
    return false;
}

bool CDataProcessingDlg::Apply() {
    if (!Exchange() || !ValidateLocalBackground()) return false;
    // Preview saves to the document with the dialog still open. The loaded copy is left alone, so
    // a later Cancel can undo it.
    SaveDialogValuesToStruct(state_.working);
    if (answers_.apply) answers_.apply(state_.working);
    // The button goes off until the next edit. EnableControls comes after the apply to fetch the
    // gains the document has now, and writes them under loading_, so it does not enable Preview
    // again.
    EnablePreview(false);
    EnableControls();
    return true;
}

void CDataProcessingDlg::accept() {
    // A failed check returns without closing the dialog. On success the settings go no further
    // than the working copy; RunDataProcessing gives them to the document once the dialog has
    // closed.
    if (!Exchange() || !ValidateLocalBackground()) return;
    state_.hyperbolaRequested = false;
    SaveDialogValuesToStruct(state_.working);
    QDialog::accept();
}

void CDataProcessingDlg::reject() {
    // Escape and the window's close button come through here as well. The working copy keeps its
    // edits, but the caller goes by the result and uses the loaded one.
    state_.hyperbolaRequested = false;
    QDialog::reject();
}

void CDataProcessingDlg::RequestHyperbola() {
    // The edits are stored without range checks, since the dialog comes back for them after the
    // calibration. done is called directly because accept and reject would clear the request.
    state_.hyperbolaRequested = true;
    UpdateEditBoxes(false);
    SaveDialogValuesToStruct(state_.working);
    done(kHyperbolaResult);
}

void CDataProcessingDlg::ShowVelocityReadMe() {
    const std::filesystem::path path = answers_.programFolder / kReadMeName;
    QFile file(QString::fromStdString(path.string()));
    // A file that cannot be opened ends in a message; the dialog goes on as before.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        ShowMessageBox(
            this, QMessageBox::Warning, {},
            QStringLiteral("An error occurred while attempting to access file:\n") +
                QString::fromStdString(path.string()) +
                QStringLiteral("\nOperation aborted.\nReinstalling application may fix this problem."));
        return;
    }
    QString text;
    QTextStream in(&file);
    while (!in.atEnd()) text += in.readLine() + QLatin1Char('\n');
    ShowMessageBox(this, QMessageBox::Information, {}, text);
}

// ---- the command ----

namespace {

/// Keeps the dialog's state with the document: a child of it, gone with it.
class CStateHolder : public QObject {
public:
    explicit CStateHolder(QObject* parent) : QObject(parent) {}
    SDataProcessingState state;
};

}  // namespace

SDataProcessingState& DataProcessingState(CDRNDoc& document) {
    // The holder is found by dynamic_cast because it has no Q_OBJECT, which qobject_cast would
    // need.
    for (QObject* child : document.children())
        if (auto* holder = dynamic_cast<CStateHolder*>(child)) return holder->state;
    // The first request creates the state. The document owns the holder as its parent, so the
    // reference stays valid as long as the document does.
    return (new CStateHolder(&document))->state;
}

// Runs the dialog once and returns OK, Cancel or the hyperbola result. The first two write
// settings to the document; the third starts the calibration, after which this function is to be
// called again to continue.
int RunDataProcessing(CDRNDoc& document, int startMode, QWidget* parent, INIAccess* ini,
                      const std::filesystem::path& programFolder,
                      const std::function<void(CDRNDoc&, const SMeasure&)>& startCalibration) {
    SDataProcessingState& state = DataProcessingState(document);
    // Start mode 2 makes Initialize replace a total background subtraction by a local one, with a
    // message.
    if (startMode == 2) state.firstBreakState = 2;
    SProcessingGridAnswers answers = ProcessingAnswersFor(document, ini);
    answers.programFolder = programFolder;
    CDataProcessingDlg dialog(std::move(answers), state, parent);
    // The settings are not loaded again on this path. The loaded copy is still the one from before
    // the calibration, so Cancel returns to that.
    if (state.calibrating) {
        // Back from the velocity estimate: only the velocity changes, to the one the document's
        // calibration ended with, in the unit the dialog had; every other edit stays.
        const Enum<UNIT_TYPE> mps(int32_t(UNIT_TYPE::METER) << 16 | int32_t(UNIT_TYPE::NANOSECOND));
        SMeasure& v = state.working.process.gprVelocity;
        const Enum<UNIT_TYPE> unit = CMeasure::IsSpeedUnit(v.units) ? v.units : mps;
        v = SMeasure(CMeasure::ConvertTo(document.CalibratedVelocity(), mps, unit), unit);
    } else {
        // A spread in time zero raises the state from 0 to 1, which makes OnTotalBackground ask
        // first; a state of 2 set above is kept.
        if (HasTimeZeroSpread(document.TimeZeroSpread()) && state.firstBreakState == 0)
            state.firstBreakState = 1;
        dialog.LoadSettings(document.GetSettings());
    }
    RunModal(dialog);
    // Results other than the hyperbola one and Accepted count as Cancel.
    const int result = dialog.result() == CDataProcessingDlg::kHyperbolaResult
                           ? CDataProcessingDlg::kHyperbolaResult
                       : dialog.result() == QDialog::Accepted ? kDialogOk
                                                              : kDialogCancel;
    if (result == CDataProcessingDlg::kHyperbolaResult) {
        // Tells the next run to go on from the kept state. The document's settings are not written
        // here, and the calibration starts from the velocity as it stood in the dialog.
        state.calibrating = true;
        if (startCalibration) startCalibration(document, state.working.process.gprVelocity);
        return result;
    }
    state.calibrating = false;
    // Cancel writes the loaded settings back instead of doing nothing, because Preview may have
    // applied others in the meantime.
    const SDRNSettings& chosen = result == kDialogOk ? state.working : state.loaded;
    document.SaveViewSettings(chosen.view);
    document.SaveProcessParams(chosen.process);
    return result;
}

}  // namespace Orlo::Kordel
