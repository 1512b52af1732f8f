/*
 * Edits the title, display, colour and font settings straight in the dialog's working copy of the
 * view parameters. The constructor builds the controls, connects them, and only then fills them
 * from the working copy. Most handlers write one setting and call DisplayFields, which redraws the
 * controls from the settings and so keeps their enabled states in step. The connections use
 * clicked, which Qt does not emit for setChecked, so refreshing the buttons does not run their
 * handlers again. The title edit uses textChanged, which does fire from code, so DisplayFields
 * sets its text only when it differs.
 */
#include "apps/line_viewer/setup/setup_gen_dlg.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QFontDialog>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "apps/viewer_common/paint/colour_ref.h"
#include "apps/viewer_common/paint/log_font.h"
#include "dialogs/modal_run.h"
#include "utils/core/units/numeric.h"

namespace Trevan {

// A negative height gives a positive size: -12 at 96 dpi is -72 x -12 / 96 = 9 points. The
// constant is a double, so the division keeps its fraction until Round. A dpi of zero or less
// gives 0 instead of a division by zero.
double FontPointSize(int height, int dpi) {
    if (dpi <= 0) return 0;
    return Orlo::Round(-72.0 * height / dpi, 0);
}

CSetupGenDlg::CSetupGenDlg(CEditSetup& host, CViewParam& working, QWidget* parent)
    : CSetupDlg(host, working, parent) {
    auto* layout = new QVBoxLayout(this);

    auto* titleBox = new QGroupBox(QStringLiteral("Title"), this);
    auto* titleLayout = new QGridLayout(titleBox);
    title_ = new QCheckBox(QStringLiteral("&Title"), titleBox);
    titleGroup_ = new QButtonGroup(this);
    const char* titleTexts[] = {"&User Title", "&Line", "File && Li&ne"};
    for (int i = 0; i < 3; ++i) {
        titleRadios_[i] = new QRadioButton(QString::fromUtf8(titleTexts[i]), titleBox);
        // The ids run against the array: user title is 3, line is 2, file and line is 1. They
        // equal the size of titleOption, so the constructor can find the button to check by that
        // number.
        titleGroup_->addButton(titleRadios_[i], 3 - i);
    }
    titleEdit_ = new QLineEdit(titleBox);
    titleEdit_->setMaxLength(50);
    titleLayout->addWidget(title_, 0, 0);
    titleLayout->addWidget(titleRadios_[2], 1, 0);
    titleLayout->addWidget(titleRadios_[1], 2, 0);
    titleLayout->addWidget(titleRadios_[0], 3, 0);
    titleLayout->addWidget(titleEdit_, 3, 1);
    titleLayout->setColumnStretch(1, 1);
    layout->addWidget(titleBox);

    auto* displayBox = new QGroupBox(QStringLiteral("Display"), this);
    auto* displayLayout = new QGridLayout(displayBox);
    colourScale_ = new QCheckBox(QStringLiteral("&Color Scale"), displayBox);
    interpolation_ = new QCheckBox(QStringLiteral("&Interpolation"), displayBox);
    wiggle_ = new QCheckBox(QStringLiteral("Wiggle Tr&ace"), displayBox);
    const char* shadeTexts[] = {"Shading L&eft", "Shading &Right", "No &Shading"};
    // A group of its own makes the three shading buttons exclusive among themselves; each id is
    // the value stored in wiggleTraceShade.
    auto* shadeGroup = new QButtonGroup(this);
    for (int i = 0; i < 3; ++i) {
        shading_[i] = new QRadioButton(QString::fromUtf8(shadeTexts[i]), displayBox);
        shadeGroup->addButton(shading_[i], i);
        displayLayout->addWidget(shading_[i], i, 1);
    }
    displayLayout->addWidget(colourScale_, 0, 0);
    displayLayout->addWidget(interpolation_, 1, 0);
    displayLayout->addWidget(wiggle_, 2, 0);
    layout->addWidget(displayBox);

    auto* coloursBox = new QGroupBox(QStringLiteral("Colors and Font"), this);
    auto* coloursLayout = new QGridLayout(coloursBox);
    const char* buttonTexts[] = {"&Marker", "&Grid", "&Wiggle Trace", "&Font"};
    for (int i = 0; i < 4; ++i) {
        buttons_[i] = new QPushButton(QString::fromUtf8(buttonTexts[i]), coloursBox);
        // Inside a dialog a push button is an auto-default button, so without this the Enter key
        // could open a colour or font chooser.
        buttons_[i]->setAutoDefault(false);
        swatches_[i] = new QFrame(coloursBox);
        swatches_[i]->setFrameShape(QFrame::Box);
        // The frame then paints itself with its palette's Window colour, which is the role
        // DrawColorFrame sets.
        swatches_[i]->setAutoFillBackground(true);
        swatches_[i]->setMinimumWidth(buttons_[i]->sizeHint().height());
        coloursLayout->addWidget(swatches_[i], i, 0);
        coloursLayout->addWidget(buttons_[i], i, 1);
    }
    fontLabel_ = new QLabel(QStringLiteral("Font Name & Size"), coloursBox);
    coloursLayout->addWidget(fontLabel_, 3, 2);
    coloursLayout->setColumnStretch(2, 1);
    layout->addWidget(coloursBox);
    layout->addStretch(1);

    connect(buttons_[0], &QPushButton::clicked, this, &CSetupGenDlg::OnBnClickedCursorColor);
    connect(buttons_[1], &QPushButton::clicked, this, &CSetupGenDlg::OnBnClickedScaleColor);
    connect(buttons_[2], &QPushButton::clicked, this, &CSetupGenDlg::OnBnClickedLinesColor);
    connect(buttons_[3], &QPushButton::clicked, this, &CSetupGenDlg::OnBnClickedFont);
    // Builds one handler for each on/off setting from a pointer to its member. It flips the stored
    // flag instead of reading the check box; DisplayFields then sets the box from the flag, so the
    // setting stays the one source of truth.
    const auto toggle = [this](bool SViewParamSettings::*field) {
        return [this, field] {
            Working().settings.*field = !(Working().settings.*field);
            DisplayFields();
            IsHostModified();
        };
    };
    connect(colourScale_, &QCheckBox::clicked, this, toggle(&SViewParamSettings::colorMap));
    connect(interpolation_, &QCheckBox::clicked, this, toggle(&SViewParamSettings::interpolationMode));
    connect(wiggle_, &QCheckBox::clicked, this, toggle(&SViewParamSettings::wiggleTrace));
    // The sign of titleOption says whether the title is on and its size says which title. Negating
    // it keeps the choice while the title is off: 2 (line) becomes -2, and the next click brings
    // back 2.
    connect(title_, &QCheckBox::clicked, this, [this] {
        int8_t& option = Working().settings.titleOption;
        option = static_cast<int8_t>(-option);
        DisplayFields();
        IsHostModified();
    });
    for (int i = 0; i < 3; ++i)
        connect(titleRadios_[i], &QRadioButton::clicked, this, [this, i] { SetTitleOption(3 - i); });
    // Runs for typing and also for a setText from DisplayFields; in that case it writes the same
    // title back. The text is cut by characters before it is turned into UTF-8, so the stored
    // string may hold more bytes than the limit.
    connect(titleEdit_, &QLineEdit::textChanged, this, [this](const QString& text) {
        Working().settings.userTitle = text.left(int(kMaxUserTitleChars)).toStdString();
        IsHostModified();
    });
    for (int i = 0; i < 3; ++i)
        connect(shading_[i], &QRadioButton::clicked, this, [this, i] {
            Working().settings.wiggleTraceShade = i;
            DisplayFields();
        });

    // Opening.
    DisplayFields();
    // DisplayFields does not check a title radio, so the stored choice is shown here. A
    // titleOption of -2 gives magnitude 2 and checks "Line" although the radios are disabled.
    // setChecked emits no clicked, so SetTitleOption does not run and the minus sign survives.
    // Outside 1 to 3 the group has no such button, and button() would return null.
    const SViewParamSettings& s = Working().settings;
    const int magnitude = s.titleOption < 0 ? -s.titleOption : s.titleOption;
    if (magnitude >= 1 && magnitude <= 3) titleGroup_->button(magnitude)->setChecked(true);
}

CSetupGenDlg::~CSetupGenDlg() = default;

// Takes a button id of 1 to 3 and stores it as a positive option, meaning the title is on. That
// fits the callers, since the radios are enabled only while titleOption is above zero. Just option
// 3 opens the text field.
void CSetupGenDlg::SetTitleOption(int option) {
    Working().settings.titleOption = static_cast<int8_t>(option);
    titleEdit_->setEnabled(option == 3);
    IsHostModified();
}

// Copies the working copy into the controls and sets what depends on what: interpolation needs the
// colour image, shading needs the wiggle traces, and the title radios need the title switched on.
// Disabled controls still show their stored values.
void CSetupGenDlg::DisplayFields() {
    const SViewParamSettings& s = Working().settings;
    interpolation_->setEnabled(s.colorMap);
    interpolation_->setChecked(s.interpolationMode);
    wiggle_->setChecked(s.wiggleTrace);
    colourScale_->setChecked(s.colorMap);
    title_->setChecked(s.titleOption > 0);
    titleEdit_->setEnabled(s.titleOption == 3);
    for (QRadioButton* radio : titleRadios_) radio->setEnabled(s.titleOption > 0);
    const QString user = QString::fromStdString(s.userTitle);
    // Setting an unchanged text again would move the user's cursor to the end, so the field is
    // left alone when it already matches.
    if (titleEdit_->text() != user) titleEdit_->setText(user);
    for (int i = 0; i < 3; ++i) {
        shading_[i]->setEnabled(s.wiggleTrace);
        // Checking one button is enough, as the exclusive group unchecks the others. A stored
        // shade outside 0 to 2 matches none and leaves the buttons as they were.
        if (i == s.wiggleTraceShade) shading_[i]->setChecked(true);
    }
    DrawColorFrame();
    DisplayFont();
}

void CSetupGenDlg::DrawColorFrame() {
    const SViewParamSettings& s = Working().settings;
    // This order must match the buttons: marker, grid, wiggle trace, font. The fourth swatch shows
    // scaleColor, the colour of the texts, which is chosen after the font.
    const std::array<uint32_t, 4> colours{s.cursorColor, s.gridColor, s.wiggleColor, s.scaleColor};
    for (std::size_t i = 0; i < swatches_.size(); ++i) {
        QPalette palette = swatches_[i]->palette();
        palette.setColor(QPalette::Window, Orlo::ColourFromRef(colours[i]));
        swatches_[i]->setPalette(palette);
        swatches_[i]->update();
    }
}

void CSetupGenDlg::DisplayFont() {
    const Orlo::SLogFont& font = Working().settings.font;
    const double size = FontPointSize(font.height, logicalDpiY());
    fontLabel_->setText(QString::asprintf("%s, size=%.0f", font.faceName.c_str(), size));
}

// The reference points into the working copy, and it is written only when the chooser ends with
// OK; a cancel leaves both colour and swatch as they were. The dialog is asked about changes in
// both cases.
void CSetupGenDlg::ChooseColour(uint32_t& colour) {
    QColorDialog dialog(Orlo::ColourFromRef(colour), this);
    dialog.setOption(QColorDialog::DontUseNativeDialog);
    if (Orlo::RunModal(dialog) == Orlo::kDialogOk) {
        colour = Orlo::RefFromColour(dialog.selectedColor());
        DrawColorFrame();
    }
    IsHostModified();
}

void CSetupGenDlg::OnBnClickedCursorColor() {
    ChooseColour(Working().settings.cursorColor);
}

// Changes gridColor, the colour of the "Grid" button and second swatch, and not scaleColor, which
// is set by OnBnClickedFont.
void CSetupGenDlg::OnBnClickedScaleColor() {
    ChooseColour(Working().settings.gridColor);
}

void CSetupGenDlg::OnBnClickedLinesColor() {
    ChooseColour(Working().settings.wiggleColor);
}

void CSetupGenDlg::OnBnClickedFont() {
    SViewParamSettings& s = Working().settings;
    QFontDialog fonts(Orlo::FontFromLogFont(s.font), this);
    fonts.setOption(QFontDialog::DontUseNativeDialog);
    // Cancelling the font ends the whole step, so the text colour is not asked for. Once the font
    // is accepted it is stored before the colour chooser opens, and cancelling that one keeps the
    // new font.
    if (Orlo::RunModal(fonts) != Orlo::kDialogOk) return;
    s.font = Orlo::LogFontFromFont(fonts.selectedFont());
    // The font chooser here has no colour of its own: the colour of the texts is asked next, and a
    // cancelled colour keeps the one they had.
    QColorDialog colours(Orlo::ColourFromRef(s.scaleColor), this);
    colours.setOption(QColorDialog::DontUseNativeDialog);
    colours.setWindowTitle(QStringLiteral("Text Color"));
    if (Orlo::RunModal(colours) == Orlo::kDialogOk)
        s.scaleColor = Orlo::RefFromColour(colours.selectedColor());
    DisplayFont();
    DrawColorFrame();
    update();
}

}  // namespace Trevan
