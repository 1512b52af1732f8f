/*
 * Edits the palette settings of a working copy and shows their effect as a colour bar. The box,
 * list and slider handlers store their value in the settings, bring the map and bar up to date,
 * mark the host as modified and, with the preview box ticked, ask the host for a preview. Typed
 * percentages go only to the setting and the matching slider. The frame merely points at a picture
 * held by the dialog's bitmap; a flag marks it out of date, and stays set until there is a bitmap
 * to render into.
 */
#include "apps/line_viewer/setup/setup_profile_dlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>
#include <algorithm>
#include <system_error>
#include <vector>

#include "apps/line_viewer/setup/edit_setup.h"

namespace Trevan {

namespace fs = std::filesystem;

CColourBarFrame::CColourBarFrame(QWidget* parent) : QFrame(parent) {
    setFrameShape(QFrame::Box);
    setLineWidth(1);
    setMinimumHeight(24);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void CColourBarFrame::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    if (!Picture) return;
    QPainter painter(this);
    painter.drawImage(contentsRect(), *Picture);
}

void CColourBarFrame::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    if (Resized) Resized();
}

CSetupGPRProfileDlg::CSetupGPRProfileDlg(CEditSetup& host, CViewParam& working, QWidget* parent)
    : CSetupDlg(host, working, parent) {
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    bipolar_ = new QCheckBox(QStringLiteral("Bipolar Color Palette"), this);
    maps_ = new QComboBox(this);
    maps_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    top->addWidget(bipolar_);
    top->addStretch(1);
    top->addWidget(maps_);
    layout->addLayout(top);

    auto* barRow = new QHBoxLayout;
    leftEnd_ = new QLabel(QStringLiteral("-"), this);
    bar_ = new CColourBarFrame(this);
    barRow->addWidget(leftEnd_);
    barRow->addWidget(bar_, 1);
    barRow->addWidget(new QLabel(QStringLiteral("+"), this));
    layout->addLayout(barRow);

    auto* grid = new QGridLayout;
    const QRegularExpression digits(QStringLiteral("^[0-9]*$"));
    const auto makeRow = [&](int row, const char* text, QSlider*& slider, QLineEdit*& edit) {
        grid->addWidget(new QLabel(QString::fromUtf8(text), this), row, 0);
        slider = new QSlider(Qt::Horizontal, this);
        slider->setRange(0, 100);
        slider->setPageStep(10);
        slider->setSingleStep(5);
        // The filter sees a key press before the slider does, which lets eventFilter choose the
        // step for that very press.
        slider->installEventFilter(this);
        edit = new QLineEdit(this);
        edit->setValidator(new QRegularExpressionValidator(digits, edit));
        edit->setMaximumWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("00000")) + 12);
        grid->addWidget(slider, row, 1);
        grid->addWidget(edit, row, 2);
    };
    makeRow(0, "Sensitivity %", sensitivitySlider_, sensitivityEdit_);
    makeRow(1, "Contrast %", contrastSlider_, contrastEdit_);
    grid->setColumnStretch(1, 1);
    layout->addLayout(grid);

    auto* bottom = new QHBoxLayout;
    normal_ = new QPushButton(QStringLiteral("Normal"), this);
    normal_->setAutoDefault(false);
    autoPreview_ = new QCheckBox(QStringLiteral("Auto Preview"), this);
    bottom->addWidget(normal_);
    bottom->addStretch(1);
    bottom->addWidget(autoPreview_);
    layout->addLayout(bottom);
    layout->addStretch(1);

    // Neither clicked nor activated is emitted when code sets the state, so DisplayFields can fill
    // the box and the list without running these handlers.
    connect(bipolar_, &QCheckBox::clicked, this, &CSetupGPRProfileDlg::OnBnClickedBipolarCheck);
    connect(maps_, &QComboBox::activated, this, &CSetupGPRProfileDlg::OnCbnSelchangeComboColourList);
    connect(normal_, &QPushButton::clicked, this, &CSetupGPRProfileDlg::OnBnClickedNormal);
    connect(autoPreview_, &QCheckBox::clicked, this, &CSetupGPRProfileDlg::OnBnClickedAutoPreview);
    connect(sensitivityEdit_, &QLineEdit::textChanged, this,
            [this] { EditChanged(sensitivityEdit_, sensitivitySlider_, Working().settings.sensitivity); });
    connect(contrastEdit_, &QLineEdit::textChanged, this,
            [this] { EditChanged(contrastEdit_, contrastSlider_, Working().settings.contrast); });
    // A setting follows its slider only once a scroll has ended: a drag when it is let go, a key step at
    // once.
    for (QSlider* slider : {sensitivitySlider_, contrastSlider_}) {
        connect(slider, &QSlider::valueChanged, this, [this, slider] {
            if (!slider->isSliderDown()) UpdateSliderEdits();
        });
        connect(slider, &QSlider::sliderReleased, this, &CSetupGPRProfileDlg::UpdateSliderEdits);
    }
    bar_->Picture = nullptr;
    bar_->Resized = [this] {
        InitColBar();
        redraw_ = true;
        DrawColourBar();
    };

    // Opening.
    folder_ = Host().SetupHost().FileContext().dataFolder / "COLMAP";
    // The list must be filled before DisplayFields, which looks the stored map name up in it.
    InitCMList(folder_);
    InitColBar();
    DisplayFields();
    UpdateColBar(true);
}

CSetupGPRProfileDlg::~CSetupGPRProfileDlg() {
    // The frame is a child widget, deleted by the QWidget base after this class's own members are
    // gone; a resize in between must not call back into them.
    bar_->Resized = nullptr;
}

// The error_code forms do not throw: a missing folder gives an empty list and 0. Directory order
// is unspecified, hence the sort, which goes by byte value and puts "Zebra.cmp" before
// "amber.cmp".
int CSetupGPRProfileDlg::InitCMList(const fs::path& folder) {
    maps_->clear();
    std::vector<std::string> names;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (it->is_regular_file(error) && IsBareColourMapName(name)) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) maps_->addItem(QString::fromStdString(name));
    return maps_->count();
}

// Until the bar has a size, nothing is created and Picture stays as it is. Setting the redraw flag
// is left to the caller.
void CSetupGPRProfileDlg::InitColBar() {
    const QRect area = bar_->contentsRect();
    if (area.width() < 1 || area.height() < 1) return;
    bitmap_.Create(bar_, area.width(), area.height());
    bar_->Picture = bitmap_.GetBitmap();
}

void CSetupGPRProfileDlg::SetRange() {
    map_.SetDataValueRange(Working().settings.bipolarMode ? -32768 : 0, 32767);
}

void CSetupGPRProfileDlg::LoadBarMap() {
    // The name comes from a line's settings file: only a bare ".cmp" name counts, and it names the file
    // of the colour-map folder that matches it without regard to case.
    const std::string& name = Working().settings.colourMap;
    if (!IsBareColourMapName(name)) return;
    std::string file = name;
    // With "Rainbow.cmp" in the folder and "rainbow.cmp" in the settings, the listed spelling is
    // opened, which matters where file names are case-sensitive. An unlisted name is tried as it
    // stands.
    const int listed = maps_->findText(QString::fromStdString(name), Qt::MatchFixedString);
    if (listed >= 0) file = maps_->itemText(listed).toStdString();
    const BoxShower& boxes = Host().SetupHost().FileContext().boxes;
    map_.LoadColourMap((folder_ / file).string(), 0, nullptr, [&boxes](const std::string& text) {
        if (!boxes) return;
        SBox box;
        box.text = text;
        box.title = "Error";
        box.icon = EBoxIcon::kCritical;
        boxes(box);
    });
}

void CSetupGPRProfileDlg::DisplayFields() {
    SViewParamSettings& s = Working().settings;
    {
        const QSignalBlocker block(maps_);
        const QString wanted = QString::fromStdString(s.colourMap);
        int at = maps_->findText(wanted, Qt::MatchFixedString);
        // A name that was cut to kMaxColourMapChars when stored can still find its entry by its
        // beginning. With no match the list keeps its selection.
        if (at < 0) at = maps_->findText(wanted, Qt::MatchStartsWith);
        if (at >= 0) maps_->setCurrentIndex(at);
    }
    const int sensitivity = s.sensitivity, contrast = s.contrast;
    {
        // Unblocked, the first setValue could run UpdateSliderEdits, which reads both sliders and
        // would overwrite the contrast setting with the contrast slider's old position.
        const QSignalBlocker a(sensitivitySlider_), b(contrastSlider_);
        sensitivitySlider_->setValue(sensitivity);
        contrastSlider_->setValue(contrast);
    }
    // The edits are not blocked: a changed text runs EditChanged, which also caps the setting. A
    // stored 150 is first shown as 150, then text and setting both become 100.
    sensitivityEdit_->setText(QString::number(sensitivity));
    contrastEdit_->setText(QString::number(contrast));
    bipolar_->setChecked(s.bipolarMode);
    leftEnd_->setText(s.bipolarMode ? QStringLiteral("-") : QStringLiteral("0"));
    SetRange();
    LoadBarMap();
    redraw_ = true;
    DrawColourBar();
}

// Runs for each change of an edit's text, typed or set by code. An empty edit counts as 0.
// `setting` refers into the working copy, so it changes at once, while the bar is not redrawn from
// here.
void CSetupGPRProfileDlg::EditChanged(QLineEdit* edit, QSlider* slider, int& setting) {
    int value = edit->text().toInt();
    if (value > 100) {
        {
            // Without the block, setText would enter this method again. Selecting the text
            // afterwards lets the next digit replace the 100 instead of being added to it.
            const QSignalBlocker block(edit);
            edit->setText(QStringLiteral("100"));
        }
        edit->selectAll();
        value = 100;
    }
    setting = value;
    {
        const QSignalBlocker block(slider);
        slider->setValue(value);
    }
    IsHostModified();
}

void CSetupGPRProfileDlg::UpdateColBar(bool force) {
    SViewParamSettings& s = Working().settings;
    // A change of range alone does not show in this comparison, so a caller that switched the
    // palette has to force the update.
    if (map_.Contrast() == s.contrast && map_.Sensitivity() == s.sensitivity && !force) return;
    map_.AdjustPercentages(&s.sensitivity, &s.contrast, false);
    SetRange();
    redraw_ = true;
    DrawColourBar();
}

void CSetupGPRProfileDlg::DrawColourBar() {
    if (redraw_ && bitmap_.GetBitmap()) {
        map_.DrawColourBar(&bitmap_);
        redraw_ = false;
        ++barRenders_;
    }
    bar_->update();
}

// Both settings are taken, whichever slider moved. Each setText can run EditChanged, which writes
// the same value back and sets its slider with signals blocked, so the chain ends there.
void CSetupGPRProfileDlg::UpdateSliderEdits() {
    SViewParamSettings& s = Working().settings;
    s.sensitivity = sensitivitySlider_->value();
    sensitivityEdit_->setText(QString::number(s.sensitivity));
    s.contrast = contrastSlider_->value();
    contrastEdit_->setText(QString::number(s.contrast));
    UpdateColBar(false);
    IsHostModified();
    OnBnClickedAutoPreview();
}

void CSetupGPRProfileDlg::OnBnClickedBipolarCheck() {
    Working().settings.bipolarMode = bipolar_->isChecked();
    // Forced, since the percentages are the same and only the range changed. The setting has to be
    // stored first, as SetRange and DisplayFields read it.
    UpdateColBar(true);
    DisplayFields();
    IsHostModified();
    OnBnClickedAutoPreview();
}

void CSetupGPRProfileDlg::OnCbnSelchangeComboColourList(int index) {
    Working().settings.colourMap = maps_->itemText(index).left(int(kMaxColourMapChars)).toStdString();
    LoadBarMap();
    redraw_ = true;
    DrawColourBar();
    IsHostModified();
    OnBnClickedAutoPreview();
}

void CSetupGPRProfileDlg::OnBnClickedNormal() {
    {
        // With signals on, the first setValue could already store and preview 100 together with
        // the old contrast. Blocked, the pair 100 and 0 is applied by one UpdateSliderEdits.
        const QSignalBlocker a(sensitivitySlider_), b(contrastSlider_);
        sensitivitySlider_->setValue(100);
        contrastSlider_->setValue(0);
    }
    UpdateSliderEdits();
}

void CSetupGPRProfileDlg::OnBnClickedAutoPreview() {
    if (autoPreview_->isChecked()) Host().OnBnClickedPreview();
}

bool CSetupGPRProfileDlg::eventFilter(QObject* watched, QEvent* event) {
    // The arrow keys step by 10 with Shift, by 1 with Ctrl, otherwise by 5.
    if (event->type() == QEvent::KeyPress && (watched == sensitivitySlider_ || watched == contrastSlider_)) {
        const Qt::KeyboardModifiers mods = static_cast<QKeyEvent*>(event)->modifiers();
        const int step = (mods & Qt::ShiftModifier) ? 10 : (mods & Qt::ControlModifier) ? 1 : 5;
        // From 50, the right arrow goes to 55, with Shift to 60 and with Ctrl to 51; Shift wins
        // when both are held. The key itself is still left to the slider.
        sensitivitySlider_->setSingleStep(step);
        contrastSlider_->setSingleStep(step);
    }
    return CSetupDlg::eventFilter(watched, event);
}

}  // namespace Trevan
