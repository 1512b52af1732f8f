/*
 * Lets the user change how slices and GPR line sections look and are processed, keeping three
 * copies of the settings: the state at opening, the working one and the one last applied.
 * LoadControls fills the controls from the working copy and UpdateValues reads them back; loading_
 * keeps the first from setting off the second. A 200 ms timer runs ApplyIfChanged, which reads the
 * fields, enables Preview and, with Auto Preview on, writes to the document. OK and Preview save
 * through SaveSettings, and Cancel writes the opening state back. Init must run before the dialog
 * is shown.
 */
#include "apps/slice_viewer/dialogs/settings_dlg.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "apps/slice_viewer/document/drn_doc.h"
#include "apps/viewer_common/paint/colour_ref.h"
#include "apps/viewer_common/paint/orlo_bitmap.h"
#include "dialogs/modal_run.h"
#include "utils/core/chelper.h"
#include "utils/core/units/number_text.h"
#include "utils/core/units/numeric.h"

namespace Orlo::Kordel {

namespace fs = std::filesystem;

namespace {

using Level = CProcessedGridLine::EProcessLevel;

// The length is bounded by the array, so a name that fills all 260 bytes without a terminator is
// still read within it.
std::string NameOf(const std::array<char, 260>& name) {
    return std::string(name.data(), strnlen(name.data(), name.size()));
}

// Copies at most 259 bytes; the zero fill supplies the terminator and clears what a longer earlier
// name would leave behind.
void SetName(std::array<char, 260>& name, const std::string& text) {
    name.fill('\0');
    std::memcpy(name.data(), text.data(), std::min(text.size(), name.size() - 1));
}

/// A field's number, which the dialog writes with a decimal point whatever the user's locale.
double Number(const QString& text, double fallback) {
    // A count of 0 means no number could be read, which tells an empty field (the fallback) from a
    // typed 0.
    std::size_t used = 0;
    const double v = NumberText::ToDouble(text.toStdString(), &used);
    return used == 0 ? fallback : v;
}

}  // namespace

// Searches the folder instead of appending the name, so that "ColMap" or "colmap" is found on a
// case-sensitive file system too. The result is empty when there is no such subfolder or the
// program folder cannot be opened.
fs::path ColourMapFolder(const fs::path& programFolder) {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(programFolder, ec))
        if (entry.is_directory(ec) && EqualsIgnoringAsciiCase(entry.path().filename().string(), "COLMAP"))
            return entry.path();
    return {};
}

CSettingsDlg::CSettingsDlg(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("SettingsDlg"));
    setWindowTitle(QStringLiteral("Settings"));
    Build();
    // Most text fields have no handler of their own; this tick is what carries typed numbers into
    // the working settings. It starts in showEvent, once the controls are filled.
    timer_.setInterval(200);
    connect(&timer_, &QTimer::timeout, this, [this] { ApplyIfChanged(); });
}

CSettingsDlg::~CSettingsDlg() = default;

// Null for an id that Build did not register.
QWidget* CSettingsDlg::Control(int id) const {
    const auto it = controls_.find(id);
    return it == controls_.end() ? nullptr : it->second;
}

QLineEdit* CSettingsDlg::Edit(int id) const {
    // Attenuation is an editable combo box, so its text lives in the embedded line edit; a plain
    // cast to QLineEdit would give null.
    if (id == kAttenuation) return static_cast<QComboBox*>(Control(id))->lineEdit();
    return qobject_cast<QLineEdit*>(Control(id));
}

void CSettingsDlg::Check(int id, bool on) {
    if (auto* b = qobject_cast<QAbstractButton*>(Control(id))) b->setChecked(on);
}

void CSettingsDlg::Build() {
    // Registers a control under its id, which is how the other methods reach it. The widgets are
    // made without a parent here; they become the dialog's children when their layouts are
    // installed at the end of Build.
    auto add = [this](int id, QWidget* w) {
        controls_[id] = w;
        w->setObjectName(QStringLiteral("c%1").arg(id));
        return w;
    };
    auto radio = [&](int id, const char* text) {
        return static_cast<QRadioButton*>(add(id, new QRadioButton(QString::fromUtf8(text))));
    };
    auto edit = [&](int id) {
        auto* e = static_cast<QLineEdit*>(add(id, new QLineEdit));
        e->setMaximumWidth(fontMetrics().horizontalAdvance(QStringLiteral("00000000.00")));
        return e;
    };

    auto* pages = new QHBoxLayout;
    for (const auto& [id, text] :
         {std::pair{kSlicePage, "Slice"}, std::pair{kCrossSectionPage, "GPR Line >>"}}) {
        auto* b = static_cast<QPushButton*>(add(id, new QPushButton(QString::fromUtf8(text))));
        // Checkable and exclusive, the two buttons act as page tabs. Without autoDefault, Enter in
        // a field does not press one of them.
        b->setCheckable(true);
        b->setAutoExclusive(true);
        b->setAutoDefault(false);
        pages->addWidget(b);
    }
    connect(static_cast<QPushButton*>(Control(kSlicePage)), &QPushButton::clicked, this,
            [this] { ShowPage(false); });
    connect(static_cast<QPushButton*>(Control(kCrossSectionPage)), &QPushButton::clicked, this,
            [this] { ShowPage(true); });

    auto* levelRow = new QHBoxLayout;
    auto* levelLabel = add(1073, new QLabel(QStringLiteral("GPR PROCESSING")));
    levelRow->addWidget(levelLabel);
    levelRow->addWidget(add(kLevelList, new QComboBox), 1);

    auto* xyRow = new QHBoxLayout;
    // The page buttons are auto-exclusive too and end up under the same parent. The group keeps
    // the two sets apart, so that choosing X does not uncheck the page button.
    auto* xyGroup = new QButtonGroup(this);
    for (const auto& [id, text] : {std::pair{kMixed, "Mixed"}, std::pair{kX, "X"}, std::pair{kY, "Y"}}) {
        QRadioButton* r = radio(id, text);
        xyGroup->addButton(r);
        xyRow->addWidget(r);
        // The id is captured by an initialiser because C++17 does not let a lambda capture a
        // structured binding directly.
        connect(r, &QRadioButton::clicked, this, [this, id = id] {
            // The stored codes are 0 for X, 1 for Y and 2 for Mixed; LoadControls maps them back
            // to the radio buttons.
            working_.process.xySlice = id == kMixed ? 2 : id == kX ? 0 : 1;
            LoadControls();
            ApplyIfChanged();
        });
    }

    auto* palette = new QGroupBox(QStringLiteral("Color Palette"));
    auto* paletteLayout = new QGridLayout(palette);
    auto* list = static_cast<QComboBox*>(add(kColourList, new QComboBox));
    paletteLayout->addWidget(list, 0, 0, 1, 3);
    bar_ = static_cast<QLabel*>(add(kColourBar, new QLabel));
    bar_->setMinimumHeight(fontMetrics().height() + 4);
    bar_->setFrameShape(QFrame::Box);
    // The bar is drawn at the label's size of the moment; scaling stretches the picture if the
    // layout changes that size later.
    bar_->setScaledContents(true);
    paletteLayout->addWidget(bar_, 1, 0, 1, 3);
    int row = 2;
    for (const auto& [slider, value, label, text] :
         {std::tuple{kSensitivitySlider, kSensitivity, 1124, "Sensitivity (%)"},
          std::tuple{kContrastSlider, kContrast, 1125, "Contrast (%)"}}) {
        paletteLayout->addWidget(add(label, new QLabel(QString::fromUtf8(text))), row, 0);
        auto* s = static_cast<QSlider*>(add(slider, new QSlider(Qt::Horizontal)));
        s->setRange(0, 100);
        paletteLayout->addWidget(s, row, 1);
        QLineEdit* e = edit(value);
        e->setMaxLength(3);
        paletteLayout->addWidget(e, row, 2);
        ++row;
        // Dragging the slider writes the field, and setText does not emit textEdited, so the
        // change does not come back through OnPercentEdit. While loading_ is set the handler does
        // nothing, because LoadControls and OnPercentEdit move the slider themselves.
        connect(s, &QSlider::valueChanged, this, [this, value = value](int v) {
            if (loading_) return;
            Edit(value)->setText(QString::number(v));
            SyncColourPercentages();
            ApplyIfChanged();
        });
        connect(e, &QLineEdit::textEdited, this, [this, value = value] { OnPercentEdit(value); });
    }
    // The activated signal comes only from a choice by the user, so the setCurrentIndex in
    // LoadControls does not land here.
    connect(list, &QComboBox::activated, this, [this] { OnColourList(); });

    auto* colours = new QGridLayout;
    int column = 0;
    for (const auto& [id, text] :
         {std::pair{kCursor, "Cursor"}, std::pair{kScale, "Scale"}, std::pair{kLines, "Lines"}}) {
        auto* b = static_cast<QPushButton*>(add(id, new QPushButton(QString::fromUtf8(text))));
        b->setAutoDefault(false);
        // The swatch's id is its button's id plus 10; PaintColourSwatches and ShowPage count on
        // that offset.
        auto* swatch = add(id + 10, new QLabel);
        swatch->setMinimumSize(fontMetrics().height() * 2, fontMetrics().height());
        // Without this the label would not paint its palette's Window colour, which is the colour
        // shown.
        swatch->setAutoFillBackground(true);
        colours->addWidget(b, 0, column);
        colours->addWidget(swatch, 1, column++);
        connect(b, &QPushButton::clicked, this, [this, id = id] { ChooseColour(id); });
    }

    auto* depth = new QGroupBox(QStringLiteral("Depth Limit"));
    // The ids 1200 and 1201 name the two group boxes that ShowPage hides on the slice page.
    add(1200, depth);
    auto* depthLayout = new QGridLayout(depth);
    auto* depthGroup = new QButtonGroup(this);
    for (const int id : {kDepthMax, kDepthUser, kDepthFactorRadio}) {
        QRadioButton* r = radio(id, id == kDepthMax    ? "Max"
                                    : id == kDepthUser ? "User"
                                                       : "Slice Depth \nLimit");
        depthGroup->addButton(r);
        connect(r, &QRadioButton::clicked, this, [this, id] { OnDepthRadio(id); });
    }
    depthLayout->addWidget(Control(kDepthMax), 0, 0);
    depthLayout->addWidget(Control(kDepthUser), 1, 0);
    depthLayout->addWidget(edit(kDepthEdit), 1, 1);
    depthLayout->addWidget(add(kDepthUnit, new QLabel), 1, 2);
    depthLayout->addWidget(Control(kDepthFactorRadio), 2, 0);
    depthLayout->addWidget(edit(kDepthFactor), 2, 1);
    depthLayout->addWidget(new QLabel(QStringLiteral("x")), 2, 2);

    auto* gain = new QGroupBox;
    add(1201, gain);
    auto* gainLayout = new QGridLayout(gain);
    auto* gainCheck = static_cast<QCheckBox*>(add(kGain, new QCheckBox(QStringLiteral("Gain"))));
    gainLayout->addWidget(gainCheck, 0, 0);
    connect(gainCheck, &QCheckBox::clicked, this, [this] { OnGainCheck(); });
    auto* modeGroup = new QButtonGroup(this);
    int modeColumn = 0;
    for (const auto& [id, text, mode] : {std::tuple{kGainAuto, "Auto", 0}, std::tuple{kGainLevel, "Level", 1},
                                         std::tuple{kGainUser, "User", 2}}) {
        QRadioButton* r = radio(id, text);
        modeGroup->addButton(r);
        gainLayout->addWidget(r, 1, modeColumn++);
        connect(r, &QRadioButton::clicked, this, [this, mode = mode] { OnGainMode(mode); });
    }
    auto* levels = static_cast<QComboBox*>(add(kGainLevelList, new QComboBox));
    // Twelve entries, shown as 1 to 12 but stored by index: gainLevel 0 is the entry "1" and 11 is
    // the entry "12".
    for (int i = 1; i <= 12; ++i) levels->addItem(QString::number(i));
    gainLayout->addWidget(levels, 1, 3);
    // Only the three texts change here. UpdateValues takes them, and the chosen index, into the
    // working settings at the next tick, since it reads the gain fields in every mode but Auto.
    connect(levels, &QComboBox::activated, this, [this](int k) {
        const SGainLevelPreset& p = GainLevelPresets[size_t(std::clamp(k, 0, 11))];
        Edit(kAttenuation)->setText(QString::fromLatin1(p.attenuation));
        Edit(kStartGain)->setText(QString::fromLatin1(p.startGain));
        Edit(kMaxGain)->setText(QString::fromLatin1(p.maxGain));
    });
    auto* attenuation = static_cast<QComboBox*>(add(kAttenuation, new QComboBox));
    attenuation->setEditable(true);
    // A typed attenuation is used as it stands and does not join the offered values.
    attenuation->setInsertPolicy(QComboBox::NoInsert);
    for (const char* a : {"0.00", "1.00", "2.00", "5.00", "10.00", "20.00", "50.00"})
        attenuation->addItem(QString::fromLatin1(a));
    gainLayout->addWidget(add(1126, new QLabel(QStringLiteral("Attenuation: (dB/m)"))), 2, 0);
    gainLayout->addWidget(attenuation, 2, 1);
    gainLayout->addWidget(new QLabel(QStringLiteral("Start Gain:")), 3, 0);
    gainLayout->addWidget(edit(kStartGain), 3, 1);
    gainLayout->addWidget(new QLabel(QStringLiteral("Maximum Gain:")), 4, 0);
    gainLayout->addWidget(edit(kMaxGain), 4, 1);

    auto* buttons = new QDialogButtonBox;
    // Buttons with the reset and apply roles raise neither accepted nor rejected, so each is
    // connected through its own click and leaves the dialog open.
    auto* defaults = buttons->addButton(QStringLiteral("Defaults"), QDialogButtonBox::ResetRole);
    add(kDefaults, defaults);
    auto* preview = buttons->addButton(QStringLiteral("Preview"), QDialogButtonBox::ApplyRole);
    add(kPreview, preview);
    buttons->addButton(QDialogButtonBox::Ok);
    buttons->addButton(QDialogButtonBox::Cancel);
    connect(defaults, &QPushButton::clicked, this, [this] { Defaults(); });
    connect(preview, &QPushButton::clicked, this, [this] { Preview(); });
    connect(buttons, &QDialogButtonBox::accepted, this, &CSettingsDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CSettingsDlg::reject);
    auto* autoPreview =
        static_cast<QCheckBox*>(add(kAutoPreview, new QCheckBox(QStringLiteral("Auto Preview"))));
    // ApplyIfChanged saves the working parameters without working out this flag, so it is set from
    // the gain's state as soon as the box is clicked.
    connect(autoPreview, &QCheckBox::clicked, this,
            [this] { working_.process.autoGainPending = IsGainChanged(); });

    // The slice page on the left; the cross-section page's depth and gain on the right.
    auto* left = new QVBoxLayout;
    left->addLayout(pages);
    left->addLayout(levelRow);
    left->addLayout(xyRow);
    left->addWidget(palette);
    left->addLayout(colours);
    left->addWidget(autoPreview);
    left->addStretch();
    auto* right = new QVBoxLayout;
    right->addWidget(depth);
    right->addWidget(gain);
    right->addStretch();
    auto* columns = new QHBoxLayout;
    columns->addLayout(left);
    columns->addLayout(right);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(columns);
    layout->addWidget(buttons);
    // Holds the window at its layout's preferred size, so that it shrinks and grows as ShowPage
    // hides or shows the depth and gain boxes.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

// Takes the opening state from the document; the controls are filled later, by the first
// showEvent.
void CSettingsDlg::Init(CDRNDoc* document, SSettingsViewSeam seam, bool crossSectionPage,
                        const fs::path& folder) {
    crossSectionPage_ = crossSectionPage;
    seam_ = std::move(seam);
    folder_ = folder;
    document_ = document;
    // Envelope data have no negative values, so the slice map then spans 0 to 32767 instead of
    // both signs.
    sliceMap_.SetDataValueRange(document_->GetProcessParams().envelope ? 0 : -32767, 32767);
    xsMap_.SetDataValueRange(-32767, 32767);
    // Without the callback, or with a negative answer, the three level members keep the values
    // they had.
    const int level = seam_.crossSectionLevel ? seam_.crossSectionLevel() : -1;
    if (level >= 0) shownLevel_ = initialLevel_ = appliedLevel_ = level;
    // All three copies start equal: initial_ is what Cancel restores, and working_ is compared
    // with applied_ to find changes.
    initial_ = working_ = applied_ = document_->GetSettings();
}

void CSettingsDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The set-up runs at the first showing only; a second run would connect the level list twice
    // and discard the edits made so far. Without a document there is nothing to fill in.
    if (started_ || !document_) return;
    started_ = true;
    // The map list has to exist before LoadControls looks the stored name up in it.
    InitCMList();
    auto* levels = static_cast<QComboBox*>(Control(kLevelList));
    levels->clear();
    if (CProcessedLineMng* mng = document_->GetProcessedLineMng()) {
        // The list is read right after it has been worked out for the document's parameters. Each
        // item carries its level number as data, since a row number says nothing about the level
        // when some are absent.
        mng->DetermineProcessingLevels(&document_->GetProcessParams());
        for (const auto& info : mng->Levels())
            levels->addItem(QString::fromStdString(info.name), int(info.level));
    }
    connect(levels, &QComboBox::activated, this, [this](int index) {
        // Reads the controls while shownLevel_ still names the old level. Afterwards the sliders
        // might be stored for the wrong look, because SlicePercentsShown depends on the level.
        ApplyIfChanged();
        shownLevel_ = static_cast<QComboBox*>(Control(kLevelList))->itemData(index).toInt();
        LoadControls();
    });
    static_cast<QComboBox*>(Control(kGainLevelList))->setCurrentIndex(0);
    LoadControls();
    ShowPage(crossSectionPage_);
    PaintColourSwatches();
    timer_.start();
    ApplyIfChanged();
}

// Lists the colour map files of folder_ and returns their number; a folder that cannot be opened
// leaves the list empty.
int CSettingsDlg::InitCMList() {
    auto* list = static_cast<QComboBox*>(Control(kColourList));
    list->clear();
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder_, ec)) {
        const std::string name = entry.path().filename().string();
        // Any case of the extension: maps made on other systems keep theirs.
        if (entry.is_regular_file(ec) && name.size() > 4 &&
            EqualsIgnoringAsciiCase(name.substr(name.size() - 4), ".cmp"))
            names.push_back(name);
    }
    // Sorted without regard to case, so that "Bone.cmp" stands before "jet.cmp" although directory
    // order is arbitrary.
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return QString::fromStdString(a).compare(QString::fromStdString(b), Qt::CaseInsensitive) < 0;
    });
    for (const std::string& n : names) list->addItem(QString::fromStdString(n));
    return list->count();
}

// True when the sliders and the bar show the slice display's look: on the slice page, and on the
// cross-section page at the reduced and slice levels.
bool CSettingsDlg::SlicePercentsShown() const {
    return !crossSectionPage_ || shownLevel_ == Level::eReduc || shownLevel_ == Level::eSlice;
}

Trevan::CColourMap& CSettingsDlg::GetCurrentColourMap() {
    return SlicePercentsShown() ? sliceMap_ : xsMap_;
}

// The decimals of the depth fields: three in metres, two in other units. UpdateValues compares at
// the same precision.
int CSettingsDlg::GetPrecision() const {
    return working_.view.displayUnit == UNIT_TYPE::METER ? 3 : 2;
}

// The deepest slice in the unit the depth field uses. When slicing by time the value goes out
// unconverted, as the field then shows ns.
double CSettingsDlg::MaxSliceDepthShown() const {
    const SMeasure& m = working_.process.maxSliceDepth;
    if (working_.process.sliceByTime) return m.value;
    return CMeasure::ConvertTo(m.value, m.units, working_.view.displayUnit);
}

// Fills every control from the working settings and then reloads the map and the swatches. Until
// loading_ is cleared, slider signals are ignored and ApplyIfChanged does not read half-filled
// controls back.
void CSettingsDlg::LoadControls() {
    loading_ = true;
    SViewSettings& v = working_.view;
    SProcessParams& p = working_.process;
    // The level shown, or the nearest lower one the list offers.
    auto* levels = static_cast<QComboBox*>(Control(kLevelList));
    // Steps down one level at a time, except that eSecGain is followed by eBgrSub. At eRaw or
    // below the first row is taken, which ends the loop even with an empty list. Only the row
    // changes; shownLevel_ keeps the level asked for.
    for (int level = shownLevel_;; level = level == Level::eSecGain ? int(Level::eBgrSub) : level - 1) {
        const int index = levels->findData(level);
        if (index >= 0) {
            levels->setCurrentIndex(index);
            break;
        }
        if (level <= Level::eRaw) {
            levels->setCurrentIndex(0);
            break;
        }
    }
    Check(crossSectionPage_ ? kCrossSectionPage : kSlicePage, true);
    Check(p.xySlice == 2 ? kMixed : p.xySlice == 0 ? kX : kY, true);
    const CProcessedLineMng* mng = document_->GetProcessedLineMng();
    const int xs = mng ? mng->GetLineCount(ELineType(2)) : 0, ys = mng ? mng->GetLineCount(ELineType(3)) : 0;
    for (const int id : {kMixed, kX, kY}) Control(id)->setVisible(!crossSectionPage_);
    // Mixed needs lines of both kinds, while X and Y each need lines of their own.
    Control(kMixed)->setEnabled(xs > 0 && ys > 0);
    Control(kX)->setEnabled(xs > 0);
    Control(kY)->setEnabled(ys > 0);

    // The colour list: the page's own map, or a fallback that becomes the page's name.
    auto* list = static_cast<QComboBox*>(Control(kColourList));
    // At these two levels the cross-section page borrows the slice display's map and percentages.
    // They are shown but locked, since they are edited on the slice page.
    const bool sliceLook =
        crossSectionPage_ && (shownLevel_ == Level::eReduc || shownLevel_ == Level::eSlice);
    std::array<char, 260>& own = crossSectionPage_ && !sliceLook ? v.xsColourMap : v.sliceColourMap;
    auto find = [list](const std::string& name) {
        // A stored name counts only as a bare map file name: a settings file cannot point elsewhere.
        if (name.size() < 5 || name.find_first_of("/\\") != std::string::npos ||
            !EqualsIgnoringAsciiCase(name.substr(name.size() - 4), ".cmp"))
            return -1;
        for (int i = 0; i < list->count(); ++i)
            if (list->itemText(i).startsWith(QString::fromStdString(name), Qt::CaseInsensitive)) return i;
        return -1;
    };
    int index = find(NameOf(own));
    // The defaults are tried only when the page's stored name is not in the list; after them the
    // first map is taken. An empty list leaves the index at -1, and OnColourList then loads
    // nothing.
    if (index < 0 && !sliceLook) index = find(crossSectionPage_ ? "bone.cmp" : "jet.cmp");
    if (index < 0 && list->count() > 0) index = 0;
    list->setCurrentIndex(index);
    if (index >= 0 &&
        !list->itemText(index).startsWith(QString::fromStdString(NameOf(own)), Qt::CaseInsensitive))
        SetName(own, list->itemText(index).toStdString());
    for (const int id :
         {int(kSensitivitySlider), int(kSensitivity), int(kContrastSlider), int(kContrast), 1124, 1125})
        Control(id)->setEnabled(!sliceLook);

    static_cast<QLabel*>(Control(kDepthUnit))
        ->setText(p.sliceByTime ? QStringLiteral("ns")
                                : QString::fromStdString(CMeasure::UnitToString(v.displayUnit)));
    const int precision = GetPrecision();
    // Three states share two members: fullDepth wins, otherwise a limit with unit NONE is a factor
    // of the maximum slice depth, and any other unit makes it a depth or time.
    if (v.fullDepth) {
        Check(kDepthMax, true);
    } else if (v.depthLimit.units == UNIT_TYPE::NONE) {
        Check(kDepthFactorRadio, true);
    } else {
        Check(kDepthUser, true);
    }
    Edit(kDepthEdit)->setEnabled(!v.fullDepth && v.depthLimit.units != UNIT_TYPE::NONE);
    Edit(kDepthFactor)->setEnabled(!v.fullDepth && v.depthLimit.units == UNIT_TYPE::NONE);
    // With a factor the depth field shows the product: factor 1.5 and a maximum slice depth of 2 m
    // give "1.500" and "3.000".
    if (v.depthLimit.units == UNIT_TYPE::NONE) {
        Edit(kDepthFactor)->setText(QString::asprintf("%.*f", precision, v.depthLimit.value));
        Edit(kDepthEdit)
            ->setText(QString::asprintf("%.*f", precision, v.depthLimit.value * MaxSliceDepthShown()));
    } else {
        Edit(kDepthFactor)->clear();
        const double shown = p.sliceByTime
                                 ? v.depthLimit.value
                                 : CMeasure::ConvertTo(v.depthLimit.value, v.depthLimit.units, v.displayUnit);
        Edit(kDepthEdit)->setText(QString::asprintf("%.*f", precision, shown));
    }

    if (p.gain) {
        Check(kGain, true);
        const bool user = p.gainMode == 2, level = p.gainMode == 1;
        Check(user ? kGainUser : level ? kGainLevel : kGainAuto, true);
        for (const int id : {kAttenuation, kStartGain, kMaxGain}) Control(id)->setEnabled(user);
        Control(kGainLevelList)->setEnabled(level);
        // Auto mode shows its own computed gains, and blanks while these are not valid or their
        // maximum is 0. The blanks do no harm to the stored numbers, because UpdateValues skips
        // these fields in Auto mode.
        const SGainParams& g = p.gainMode == 0 ? p.secGainAuto : p.secGain;
        const bool show = p.gainMode != 0 || (g.valid && g.maxGain != 0);
        Edit(kAttenuation)->setText(show ? QString::asprintf("%.2f", g.attenuation) : QString());
        Edit(kStartGain)->setText(show ? QString::asprintf("%.2f", g.startGain) : QString());
        Edit(kMaxGain)->setText(show ? QString::asprintf("%.2f", g.maxGain) : QString());
        if (level)
            static_cast<QComboBox*>(Control(kGainLevelList))->setCurrentIndex(std::clamp(p.gainLevel, 0, 11));
    }

    const bool slice = SlicePercentsShown();
    const int sensitivity = slice ? v.sliceSensitivity : v.xsSensitivity;
    const int contrast = slice ? v.sliceContrast : v.xsContrast;
    static_cast<QSlider*>(Control(kSensitivitySlider))->setValue(sensitivity);
    static_cast<QSlider*>(Control(kContrastSlider))->setValue(contrast);
    Edit(kSensitivity)->setText(QString::number(sensitivity));
    Edit(kContrast)->setText(QString::number(contrast));
    Control(kLevelList)->setVisible(crossSectionPage_);
    Control(1073)->setVisible(crossSectionPage_);
    // Cleared before OnColourList, whose ApplyIfChanged may now read the controls, as all of them
    // match the working settings.
    loading_ = false;
    OnColourList();
    PaintColourSwatches();
    SyncColourPercentages();
}

// Stores the chosen name for the page, loads that map and sets its value range. LoadControls also
// calls it, so a change of page or level refreshes the bar in the same way.
void CSettingsDlg::OnColourList() {
    auto* list = static_cast<QComboBox*>(Control(kColourList));
    const bool sliceLook =
        crossSectionPage_ && (shownLevel_ == Level::eReduc || shownLevel_ == Level::eSlice);
    // Cut to 259 characters, as the stored array has to keep a byte for the terminator.
    const std::string name = list->currentText().left(259).toStdString();
    if (!sliceLook && !name.empty())
        SetName(crossSectionPage_ ? working_.view.xsColourMap : working_.view.sliceColourMap, name);
    list->setEnabled(!sliceLook);
    Trevan::CColourMap& map = GetCurrentColourMap();
    if (!name.empty()) {
        map.LoadColourMap((folder_ / name).string(), 0, nullptr, [this](const std::string& text) {
            ShowMessageBox(this, QMessageBox::Warning, {}, QString::fromStdString(text));
        });
    }
    if (crossSectionPage_) {
        // Slices, and the envelope and equalised levels while the envelope is on, hold no negative
        // values, so the whole map is spread over 0 to 32767.
        const bool positive = sliceLook || ((shownLevel_ == Level::eEnvelo || shownLevel_ == Level::eAmpEq) &&
                                            working_.process.envelope);
        map.SetDataValueRange(positive ? 0 : -32768, 32767);
    }
    RedrawColourBar();
    ApplyIfChanged();
}

void CSettingsDlg::RedrawColourBar() {
    // At least 64 by 8 pixels, because the label may have no useful size before it has been laid
    // out.
    const QSize size = bar_->contentsRect().size().expandedTo(QSize(64, 8));
    ORLOCBitmap bitmap;
    if (bitmap.Create(bar_, size.width(), size.height()) != 0) return;
    GetCurrentColourMap().DrawColourBar(&bitmap, false);
    if (QImage* image = bitmap.GetBitmap()) bar_->setPixmap(QPixmap::fromImage(*image));
}

// Brings the current map to the percentages in the fields. It returns early when they already
// agree, which saves a redraw on each call; a field without a number counts as 0.
void CSettingsDlg::SyncColourPercentages() {
    const int sensitivity = std::atoi(Edit(kSensitivity)->text().toLatin1().constData());
    const int contrast = std::atoi(Edit(kContrast)->text().toLatin1().constData());
    Trevan::CColourMap& map = GetCurrentColourMap();
    if (map.Sensitivity() == sensitivity && map.Contrast() == contrast) return;
    // The call takes pointers, so it gets copies and nothing is read back from them.
    int s = sensitivity, c = contrast;
    map.AdjustPercentages(&s, &c, false);
    RedrawColourBar();
}

// Follows typing in a percentage field: 250 becomes 100 and is selected, so that the next key
// replaces it.
void CSettingsDlg::OnPercentEdit(int id) {
    QLineEdit* e = Edit(id);
    int value = std::atoi(e->text().toLatin1().constData());
    if (value > 100) {
        e->setText(QStringLiteral("100"));
        e->setSelection(0, 3);
        value = 100;
    }
    // Moving the slider would otherwise write its value back into the field: a field just emptied
    // would turn into "0" under the cursor.
    loading_ = true;
    static_cast<QSlider*>(Control(id == kSensitivity ? kSensitivitySlider : kContrastSlider))
        ->setValue(value);
    loading_ = false;
    SyncColourPercentages();
}

void CSettingsDlg::PaintColourSwatches() {
    const SViewSettings& v = working_.view;
    for (const auto& [id, colour] : {std::pair{kCursor, v.cursorColour}, std::pair{kScale, v.scaleColour},
                                     std::pair{kLines, v.linesColour}}) {
        QWidget* swatch = Control(id + 10);
        QPalette palette = swatch->palette();
        palette.setColor(QPalette::Window, ColourFromRef(colour));
        swatch->setPalette(palette);
    }
}

// Reads the controls into the working settings. What it stores depends on the page, level, gain
// mode and kind of depth limit now in working_, so it has to run before any of these is switched.
void CSettingsDlg::UpdateValues() {
    SProcessParams& p = working_.process;
    SViewSettings& v = working_.view;
    p.gain = static_cast<QAbstractButton*>(Control(kGain))->isChecked();
    if (p.gainMode != 0) {
        p.secGain.attenuation = Number(Edit(kAttenuation)->text(), p.secGain.attenuation);
        p.secGain.startGain = Number(Edit(kStartGain)->text(), p.secGain.startGain);
        p.secGain.maxGain = Number(Edit(kMaxGain)->text(), p.secGain.maxGain);
        if (p.gainMode == 1) p.gainLevel = static_cast<QComboBox*>(Control(kGainLevelList))->currentIndex();
    }
    // The sliders are read rather than the fields, since OnPercentEdit has already limited what
    // was typed to 100.
    const int sensitivity = static_cast<QSlider*>(Control(kSensitivitySlider))->value();
    const int contrast = static_cast<QSlider*>(Control(kContrastSlider))->value();
    if (!crossSectionPage_) {
        v.sliceSensitivity = sensitivity;
        v.sliceContrast = contrast;
    } else if (!SlicePercentsShown()) {
        v.xsSensitivity = sensitivity;
        v.xsContrast = contrast;
    }
    const int precision = GetPrecision();
    if (v.depthLimit.units == UNIT_TYPE::NONE) {
        const double factor = Number(Edit(kDepthFactor)->text(), v.depthLimit.value);
        // Compared after rounding, because the field shows only the rounded number. A factor of
        // 1.23456 appears as "1.235" in metres; taking that back unasked would lose the rest at
        // the first tick.
        if (Round(factor, precision) != Round(v.depthLimit.value, precision)) {
            v.depthLimit.value = factor;
            // Keeps the depth field in step with the factor just typed, as no full reload follows.
            Edit(kDepthEdit)->setText(QString::asprintf("%.*f", precision, factor * MaxSliceDepthShown()));
        }
    } else if (!v.fullDepth) {
        const double now = p.sliceByTime
                               ? v.depthLimit.value
                               : CMeasure::ConvertTo(v.depthLimit.value, v.depthLimit.units, v.displayUnit);
        // The fallback is the present limit, so a field emptied while typing changes nothing.
        const double typed = Number(Edit(kDepthEdit)->text(), now);
        if (Round(typed, precision) != Round(now, precision))
            v.depthLimit =
                SMeasure(typed, p.sliceByTime ? Enum<UNIT_TYPE>(UNIT_TYPE::NANOSECOND) : v.displayUnit);
    }
}

// Runs on each tick and after most handlers: reads the controls unless they are being filled,
// compares the working state with the last applied one and enables Preview to match. With Auto
// Preview on, a difference goes straight to the document and becomes the new applied state.
bool CSettingsDlg::ApplyIfChanged() {
    if (!document_) return false;
    if (!loading_) UpdateValues();
    const bool changed = working_.process != applied_.process || working_.view != applied_.view ||
                         shownLevel_ != appliedLevel_;
    if (changed) ++changedTicks_;
    Control(kPreview)->setEnabled(changed);
    if (changed && static_cast<QAbstractButton*>(Control(kAutoPreview))->isChecked()) {
        SaveProcessingType(shownLevel_);
        document_->SaveProcessParams(working_.process);
        document_->SaveViewSettings(working_.view);
        applied_ = working_;
        appliedLevel_ = shownLevel_;
    }
    return changed;
}

// Tells whether the gain in the working settings differs from the applied one. With gain off in
// both, differing numbers do not count, as they have no effect.
bool CSettingsDlg::IsGainChanged() const {
    const SProcessParams& w = working_.process;
    const SProcessParams& a = applied_.process;
    if (w.gain != a.gain) return true;
    if (!w.gain) return false;
    if (w.gainMode != a.gainMode) return true;
    auto same = [](const SGainParams& x, const SGainParams& y) {
        return DEquals(x.attenuation, y.attenuation, 2) && DEquals(x.startGain, y.startGain, 2) &&
               DEquals(x.maxGain, y.maxGain, 2);
    };
    if (w.gainMode != 0) return !same(w.secGain, a.secGain);
    // In Auto mode a start gain of about 0 counts as a change even when both copies agree.
    return !same(w.secGainAuto, a.secGainAuto) || ApproximatelyEqualDbl(w.secGainAuto.startGain, 0.0);
}

void CSettingsDlg::SaveProcessingType(int level) {
    if (seam_.setLevel) seam_.setLevel(level);
}

// Reads the controls once more, so that typing since the last tick is included, and writes level,
// processing and view to the document.
void CSettingsDlg::SaveSettings() {
    UpdateValues();
    // The document receives the cross-section look from the dialog's opening, while the working
    // copy gets its own values back after the save and the page goes on showing them.
    SViewSettings kept = working_.view;
    // The slice display's look shown on the cross-section page is not the cross-section's own.
    if (shownLevel_ == Level::eReduc || shownLevel_ == Level::eSlice) {
        working_.view.xsContrast = initial_.view.xsContrast;
        working_.view.xsSensitivity = initial_.view.xsSensitivity;
        working_.view.xsColourMap = initial_.view.xsColourMap;
    }
    SaveProcessingType(shownLevel_);
    document_->SaveProcessParams(working_.process);
    document_->SaveViewSettings(working_.view);
    working_.view.xsContrast = kept.xsContrast;
    working_.view.xsSensitivity = kept.xsSensitivity;
    working_.view.xsColourMap = kept.xsColourMap;
}

// Stops at the first field outside 0 to 32767, says why and puts the cursor there. An empty field
// counts as 0 and passes, 40000 is too large and -1 is negative.
bool CSettingsDlg::ValidateFields() {
    for (const int id : {kDepthEdit, kDepthFactor, kStartGain, kMaxGain, kAttenuation}) {
        QLineEdit* e = Edit(id);
        const double v = Number(e->text(), 0.0);
        const char* text = v < 0 ? kNegativeText : v > 32767 ? kTooLargeText : nullptr;
        if (!text) continue;
        ShowMessageBox(this, QMessageBox::Warning, {}, QString::fromLatin1(text));
        if (id != kAttenuation) e->selectAll();
        e->setFocus();
        return false;
    }
    return true;
}

void CSettingsDlg::accept() {
    // Set before SaveSettings, which hands the flag to the document together with the other
    // parameters.
    working_.process.autoGainPending = IsGainChanged();
    SaveSettings();
    timer_.stop();
    if (!ValidateFields()) return;
    QDialog::accept();
}

// Preview and Auto Preview may already have changed the document, so the opening state is written
// back instead of just dropping the edits. Closing the window or pressing Escape comes here too.
// The timer is stopped first, or a tick could apply the working settings again.
void CSettingsDlg::reject() {
    timer_.stop();
    if (document_) {
        SaveProcessingType(initialLevel_);
        document_->SaveProcessParams(initial_.process);
        document_->SaveViewSettings(initial_.view);
    }
    QDialog::reject();
}

void CSettingsDlg::Preview() {
    working_.process.autoGainPending = IsGainChanged();
    SaveSettings();
    // From here on the working state counts as applied: the closing ApplyIfChanged finds no
    // difference and disables Preview, unless reloading the controls altered a setting.
    applied_ = working_;
    appliedLevel_ = shownLevel_;
    LoadControls();
    ApplyIfChanged();
}

// Fills only the working copy; the document changes with Preview, OK or Auto Preview, and Cancel
// still returns to the opening state.
void CSettingsDlg::Defaults() {
    document_->LoadViewDlgSettingsFromINI(working_);
    LoadControls();
}

void CSettingsDlg::ShowPage(bool crossSection) {
    // The sliders still belong to the old page here, and UpdateValues picks their target by
    // crossSectionPage_; reading them after the switch would store one page's percentages as the
    // other's.
    if (crossSection != crossSectionPage_) UpdateValues();
    crossSectionPage_ = crossSection;
    for (const int id : {1200, 1201}) Control(id)->setVisible(crossSection);
    Control(kLines)->setVisible(!crossSection);
    Control(kLines + 10)->setVisible(!crossSection);
    LoadControls();
}

void CSettingsDlg::ChooseColour(int id) {
    // Refers into the working settings, so an accepted colour is stored there at once, while a
    // cancelled chooser leaves the old one.
    uint32_t& colour = id == kCursor  ? working_.view.cursorColour
                       : id == kScale ? working_.view.scaleColour
                                      : working_.view.linesColour;
    QColorDialog chooser(ColourFromRef(colour), this);
    if (RunModal(chooser) == kDialogOk) {
        colour = RefFromColour(chooser.currentColor());
        PaintColourSwatches();
    }
    ApplyIfChanged();
}

void CSettingsDlg::OnDepthRadio(int id) {
    SViewSettings& v = working_.view;
    const SProcessParams& p = working_.process;
    if (id == kDepthMax) {
        // The greatest depth is stored as the limit along with the flag, so a later change to User
        // starts from that number.
        v.fullDepth = true;
        const CProcessedLineMng* mng = document_->GetProcessedLineMng();
        SMeasure deepest =
            mng ? const_cast<CProcessedLineMng*>(mng)->GetMaxDepth(p.gprVelocity(
                      Enum<UNIT_TYPE>(int32_t(UNIT_TYPE::METER) << 16 | int32_t(UNIT_TYPE::NANOSECOND))))
                : SMeasure();
        v.depthLimit =
            SMeasure(CMeasure::ConvertTo(deepest.value, deepest.units, v.displayUnit), v.displayUnit);
    } else if (id == kDepthUser) {
        v.fullDepth = false;
        // A factor becomes the depth it stood for: 1.5 times a maximum slice depth of 2 gives 3.
        const double shown = v.depthLimit.units == UNIT_TYPE::NONE ? v.depthLimit.value * MaxSliceDepthShown()
                                                                   : v.depthLimit.value;
        v.depthLimit =
            SMeasure(shown, p.sliceByTime ? Enum<UNIT_TYPE>(UNIT_TYPE::NANOSECOND) : v.displayUnit);
    } else {
        // Already a factor, so there is nothing to convert; dividing it by the maximum again would
        // change it.
        if (v.depthLimit.units == UNIT_TYPE::NONE && !v.fullDepth) return;
        // Takes in a depth typed since the last tick before it is turned into a factor.
        UpdateValues();
        const double maximum = MaxSliceDepthShown();
        const double shown = p.sliceByTime
                                 ? v.depthLimit.value
                                 : CMeasure::ConvertTo(v.depthLimit.value, v.depthLimit.units, v.displayUnit);
        // The reverse of the User case: a limit of 3 over a maximum slice depth of 2 gives 1.5.
        // Without a maximum above 0 the factor is 1. The unit NONE is what marks the value as a
        // factor.
        v.depthLimit = SMeasure(maximum > 0 ? shown / maximum : 1.0, UNIT_TYPE::NONE);
        v.fullDepth = false;
    }
    LoadControls();
    ApplyIfChanged();
}

void CSettingsDlg::OnGainCheck() {
    working_.process.gain = !working_.process.gain;
    LoadControls();
    ApplyIfChanged();
}

// Switches the gain mode and picks the numbers that go with it; a click on the mode already chosen
// must not reset them.
void CSettingsDlg::OnGainMode(int mode) {
    SProcessParams& p = working_.process;
    if (p.gainMode == mode) return;
    p.gainMode = mode;
    if (mode == 0) {
        // Auto copies the automatic gains into secGain as well, so a later change to User starts
        // from them.
        p.secGain = applied_.process.gainMode != 0 ? p.secGainAuto : applied_.process.secGainAuto;
    } else if (mode == 1) {
        const int k = static_cast<QComboBox*>(Control(kGainLevelList))->currentIndex();
        ApplyGainLevel(p.secGain, k);
        p.gainLevel = k;
    } else if (applied_.process.gainMode == 2) {
        p.secGain = applied_.process.secGain;
    }
    // The fields still show the old mode's numbers, and reading them now would overwrite the gains
    // just chosen. LoadControls fills them anew and clears the flag.
    loading_ = true;
    ApplyIfChanged();
    LoadControls();
}

// The dialog's result is not needed: OK and Cancel have each written their state to the document
// by the time the dialog ends.
void RunSettingsDialog(CDRNDoc& document, QWidget* parent, bool crossSectionPage, SSettingsViewSeam seam,
                       const fs::path& colourMapFolder) {
    CSettingsDlg dialog(parent);
    dialog.Init(&document, std::move(seam), crossSectionPage, colourMapFolder);
    RunModal(dialog);
}

}  // namespace Orlo::Kordel
