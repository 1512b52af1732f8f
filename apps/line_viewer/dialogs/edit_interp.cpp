/*
 * Creates, edits or deletes one interpretation, and can turn its settings into a template. The
 * edited style lives in active_; changes in the controls lead to UpdateState, which normalises the
 * style, redraws the preview, compares the input with the stored state and switches OK and Cancel.
 * The interpretation itself is written only by accept through Commit, whereas making a template
 * and deleting act on the list at once. Two flags hold back signals: started_ until the dialog is
 * filled, applyingTemplate_ while code rather than the user changes the controls. The edit state
 * and the auto name flag are references to the caller's objects and must outlive the dialog.
 */
#include "apps/line_viewer/dialogs/edit_interp.h"

#include <strings.h>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "apps/line_viewer/interp/i_draw.h"
#include "apps/line_viewer/interp/interpretation_list.h"
#include "apps/viewer_common/core/general_helpers.h"
#include "apps/viewer_common/paint/colour_ref.h"
#include "apps/viewer_common/widgets/message_box.h"
#include "database/interp/interpretation.h"
#include "database/interp/template.h"
#include "dialogs/modal_run.h"
#include "utils/core/orlo_error.h"
#include "utils/files/orlo_file.h"

namespace Trevan {

namespace {

using Orlo::DB::SLineSettings;
using Shape = Orlo::DB::CShapeType;

constexpr int kDpi = 96;
// Only shown in messages. The test itself is done by SanitizeName, so this text has to be kept in
// step with it.
const QString kInvalidCharacters = QStringLiteral("<>:\"/\\|?*");

// Rounds halves away from zero, so 72 × -10 ÷ 96 = -7.5 becomes -8. A zero divisor answers -1.
int MulDiv(int a, int b, int c) {
    if (c == 0) return -1;
    const double v = static_cast<double>(a) * b / c;
    return static_cast<int>(v < 0 ? std::ceil(v - 0.5) : std::floor(v + 0.5));
}

// Ignores case, so names differing only in case count as the same; a null name matches nothing.
bool SameText(const std::string& a, const char* b) {
    return b && strcasecmp(a.c_str(), b) == 0;
}

// Blanks at both ends go, so a name made of blanks alone becomes empty and is treated as missing.
std::string Trimmed(const QString& text) {
    return text.trimmed().toStdString();
}

// The style a new interpretation starts with. The line type is not set here; ValidateStyle sets it
// to 2 before the preview is drawn.
SLineSettings DefaultStyle() {
    SLineSettings s;
    s.line_style = 0;
    s.line_color = 255;
    s.line_weight = 4;
    s.marker_style = 1;
    s.marker_color = 255;
    s.marker_bgcolor = 255;
    s.marker_size = 5;
    s.marker_type = 2;
    std::strcpy(s.font_name, "Arial");
    s.font_size = -98;
    s.font_color = 0;
    s.font_background_color = 16777215;
    return s;
}

// The whole name buffer is cleared first, because SameStyle compares bytes: remains of a longer
// name behind the terminator would make equal fonts look different.
void SetFont(SLineSettings& s, int size) {
    std::memset(s.font_name, 0, sizeof s.font_name);
    std::strcpy(s.font_name, "Arial");
    s.font_size = size;
}

// Compares the structures byte by byte, including what stands behind the end of the font name.
bool SameStyle(const SLineSettings& a, const SLineSettings& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

}  // namespace

// --- CMakeTemplate ---

CMakeTemplate::CMakeTemplate(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Create Template"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    edit_ = new QLineEdit(this);
    form->addRow(QStringLiteral("Template Name:"), edit_);
    layout->addLayout(form);
    auto_ = new QCheckBox(QStringLiteral("Auto Color Marker and Line (if applicable)"), this);
    auto_->setChecked(true);
    layout->addWidget(auto_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

// Closes the dialog only with a usable name; after a refusal it stays open with the focus in the
// edit. The name and the colour choice are stored at the very end, so they count only when the
// dialog was accepted.
void CMakeTemplate::accept() {
    const std::string name = Trimmed(edit_->text());
    std::string copy = name;
    Orlo::cfile::SanitizeName(copy, true);
    QString refusal;
    // SanitizeName works on a copy, and a copy that differs from the input by more than case shows
    // that something was not allowed. The user is told, rather than given a silently changed name.
    if (strcasecmp(copy.c_str(), name.c_str()) != 0)
        refusal = QStringLiteral("Unable to make template.\nThe following cannot be part of the name:\n") +
                  kInvalidCharacters;
    else if (!copy.empty() && copy[0] == '*')
        refusal = QStringLiteral("Unable to make template.\nThe name cannot start with \"*\".");
    else if (copy.empty())
        refusal = QStringLiteral("Unable to make template.\nThe name cannot be blank.");
    if (!refusal.isEmpty()) {
        AppMessageBox("Error", this, refusal, QMessageBox::Information);
        edit_->setFocus();
        return;
    }
    edit_->setText(QString::fromStdString(copy));
    name_ = copy;
    autoColour_ = auto_->isChecked();
    QDialog::accept();
}

// --- CEditInterp ---

CEditInterp::CEditInterp(QWidget* parent, std::string lastTemplate, std::shared_ptr<CInterpretationList> list,
                         std::shared_ptr<Orlo::DB::CInterpretation> interp, SInterpEditState& state,
                         bool& autoName)
    : QDialog(parent),
      list_(std::move(list)),
      interp_(std::move(interp)),
      lastTemplate_(std::move(lastTemplate)),
      state_(state),
      autoName_(autoName) {
    // Comes before the controls, as the font test and the first preview below already work on
    // active_.
    LoadStyles();

    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    name_ = new QLineEdit(this);
    form->addRow(QStringLiteral("Name:"), name_);
    layout->addLayout(form);

    auto* middle = new QHBoxLayout;
    auto* templateGroup = new QGroupBox(QStringLiteral("Apply Template"), this);
    auto* tg = new QVBoxLayout(templateGroup);
    templates_ = new QListWidget(templateGroup);
    tg->addWidget(templates_);
    autoNameBox_ = new QCheckBox(QStringLiteral("Auto Interpretation Name"), templateGroup);
    tg->addWidget(autoNameBox_);
    tg->addWidget(new QLabel(QStringLiteral("*Factory Templates"), templateGroup));
    middle->addWidget(templateGroup);

    auto* toolGroup = new QGroupBox(QStringLiteral("Drawing Tool"), this);
    auto* dg = new QGridLayout(toolGroup);
    tool_ = new QComboBox(toolGroup);
    dg->addWidget(new QLabel(QStringLiteral("Tool:"), toolGroup), 0, 0);
    dg->addWidget(tool_, 0, 1);
    preview_ = new CStyleSample(toolGroup);
    dg->addWidget(preview_, 1, 0, 1, 2);
    auto* styleButtons = new QHBoxLayout;
    colour_ = new QPushButton(QStringLiteral("Color..."), toolGroup);
    settings_ = new QPushButton(QStringLiteral("Settings..."), toolGroup);
    styleButtons->addWidget(colour_);
    styleButtons->addWidget(settings_);
    dg->addLayout(styleButtons, 2, 0, 1, 2);
    hide_ = new QCheckBox(QStringLiteral("Hide when not active"), toolGroup);
    report_ = new QCheckBox(QStringLiteral("Include in Report"), toolGroup);
    dg->addWidget(hide_, 3, 0, 1, 2);
    dg->addWidget(report_, 4, 0, 1, 2);
    middle->addWidget(toolGroup);
    layout->addLayout(middle);

    auto* descriptionForm = new QFormLayout;
    description_ = new QLineEdit(this);
    descriptionForm->addRow(QStringLiteral("Description:"), description_);
    layout->addLayout(descriptionForm);

    auto* bottom = new QHBoxLayout;
    makeTemplate_ = new QPushButton(QStringLiteral("Make into Template..."), this);
    delete_ = new QPushButton(QStringLiteral("Delete Interpretation"), this);
    bottom->addWidget(makeTemplate_);
    bottom->addWidget(delete_);
    bottom->addStretch();
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // UpdateState enables and disables these two buttons, so they are kept apart from their box.
    ok_ = buttons->button(QDialogButtonBox::Ok);
    cancel_ = buttons->button(QDialogButtonBox::Cancel);
    bottom->addWidget(buttons);
    layout->addLayout(bottom);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // OnInitDialog.
    autoNameBox_->setChecked(autoName_);
    // The items stand in the list's own order, because Tool passes the combo box index straight to
    // ShapeTypeAt. Sorting or filtering them would pair names with the wrong shapes.
    for (const char* shape : list_->GetShapeNames()) tool_->addItem(QString::fromUtf8(shape));
    FillTemplateList();
    // The controls are filled before their signals are connected, so none of these calls counts as
    // an edit.
    if (interp_) {
        const auto& values = interp_->Get();
        name_->setText(QString::fromUtf8(values.name ? values.name.get() : ""));
        description_->setText(QString::fromUtf8(values.description ? values.description.get() : ""));
        hide_->setChecked(!values.display);
        report_->setChecked(values.report);
        tool_->setCurrentText(QString::fromUtf8(interp_->GetShapeType()));
        setWindowTitle(QStringLiteral("%1 Properties").arg(name_->text()));
        // The shape of an existing interpretation is fixed here; Commit checks it once more
        // against the observations.
        tool_->setEnabled(false);
        delete_->setEnabled(true);
    } else {
        tool_->setCurrentIndex(0);
        delete_->hide();
        name_->clear();
        name_->setFocus();
        hide_->setChecked(false);
        report_->setChecked(true);
        LoadStyles();
        setWindowTitle(QStringLiteral("Create New Interpretation"));
    }
    if (FontTooSmall()) SetFont(active_, -90);

    connect(colour_, &QPushButton::clicked, this, [this] { OnColor(); });
    connect(settings_, &QPushButton::clicked, this, [this] { OnSettings(); });
    connect(name_, &QLineEdit::textChanged, this, [this] { UpdateState(); });
    connect(description_, &QLineEdit::textChanged, this, [this] { UpdateState(); });
    connect(hide_, &QCheckBox::clicked, this, [this] { UpdateState(); });
    connect(report_, &QCheckBox::clicked, this, [this] { UpdateState(); });
    connect(tool_, &QComboBox::currentIndexChanged, this, [this] { OnToolChange(); });
    connect(makeTemplate_, &QPushButton::clicked, this, [this] { OnMakeTemplate(); });
    connect(delete_, &QPushButton::clicked, this, [this] { OnDelete(); });
    // Clearing the selection also raises this signal, and an item can be current without being
    // selected, hence the test for both. The flag keeps out changes made by FillTemplateList and
    // UpdateState.
    connect(templates_, &QListWidget::itemSelectionChanged, this, [this] {
        if (!applyingTemplate_ && templates_->currentItem() && templates_->currentItem()->isSelected())
            ApplyTemplate();
    });
    // The automatic name is made inside ApplyTemplate, so ticking the box applies the selected
    // template again. That also puts the template's description back in place of one typed since.
    connect(autoNameBox_, &QCheckBox::clicked, this, [this](bool checked) {
        if (checked && templates_->currentItem() && templates_->currentItem()->isSelected()) ApplyTemplate();
    });
    // From here on UpdateState does its work; the call after it draws the first preview and sets
    // the buttons.
    started_ = true;
    UpdateState();
    modified_ = false;
}

CEditInterp::~CEditInterp() = default;

// The inactive style is no more than a starting value, as Commit derives it anew from the active
// one.
void CEditInterp::LoadStyles() {
    active_ = SLineSettings{};
    inactive_ = SLineSettings{};
    if (interp_) {
        active_ = interp_->LineSettings();
        inactive_ = interp_->LineSettings();
    } else {
        active_ = DefaultStyle();
    }
}

// Converts the pixel height at 96 dpi to points and asks for at least 8. A height of -10 gives
// 7.5, rounded to 8, and passes; -9 gives 6.75, rounded to 7, and is too small.
bool CEditInterp::FontTooSmall() const {
    Orlo::DB::LOGFONTA font;
    Orlo::DB::CLineSettings::SetLogfont(font, active_, kDpi);
    return -MulDiv(72, font.lfHeight, kDpi) < 8;
}

void CEditInterp::FillTemplateList() {
    // Clearing and refilling the list can raise selection signals, which must not apply a
    // template.
    applyingTemplate_ = true;
    templates_->clear();
    const auto names = list_->TemplateNames();
    for (unsigned i = 0; i < names.size(); ++i) {
        // An existing interpretation cannot change its shape, so it is offered templates of that
        // shape alone. Rows therefore do not match the list's template indices, and a template is
        // looked up by its text instead.
        if (interp_ && list_->TemplateShapeTypeAt(i) != interp_->ShapeType()) continue;
        templates_->addItem(QString::fromUtf8(names[i]));
    }
    templates_->clearSelection();
    templates_->setCurrentItem(nullptr);
    applyingTemplate_ = false;
}

// Without a selected tool the answer is shape value 0. Otherwise the combo box index serves as the
// list's shape index.
Shape::EShapeType CEditInterp::Tool() const {
    const int index = tool_->currentIndex();
    if (index < 0) return static_cast<Shape::EShapeType>(0);
    return list_->ShapeTypeAt(static_cast<unsigned>(index));
}

// Brings active_ into the ranges the dialog works with and fits it to the tool. A value out of
// range falls back to a fixed one, not to the nearest limit: a marker size of 25 becomes 1, a line
// weight of 25 becomes 0. Without a tool nothing is changed.
void CEditInterp::ValidateStyle() {
    if (tool_->currentIndex() < 0) return;
    if (FontTooSmall()) SetFont(active_, -98);
    SLineSettings& s = active_;
    // The four style bits (bold, italic, underline, strike-out) may come together.
    s.font_style &= 15;
    if (s.line_style < 0 || s.line_style > 5) s.line_style = 0;
    if (s.line_type != 0 && s.line_type != 2) s.line_type = 2;
    if (s.line_weight < 0 || s.line_weight > 20) s.line_weight = 0;
    if (s.marker_size < 1 || s.marker_size > 20) s.marker_size = 1;
    if (s.marker_style < 0 || s.marker_style > 7) s.marker_style = 0;
    if (s.marker_type < 0 || s.marker_type > 2) s.marker_type = 0;
    // The tool has the last word on markers: a box has none, and a point ends with type 1, even
    // when the settings dialog handed back 2.
    if (Tool() == Shape::Box) s.marker_type = 0;
    if (Tool() == Shape::Point) s.marker_type = 1;
    s.line_type = 2;
}

// Does more than draw: ValidateStyle changes active_ itself. Code that compares styles has to take
// its reference copy after this call, as ApplyTemplate does.
void CEditInterp::DrawPreview() {
    ValidateStyle();
    if (Tool() == Shape::Point && active_.marker_type == 0) active_.marker_type = 1;
    if (Tool() == Shape::Box) active_.marker_type = 0;
    // The marker colours of a box are blanked in a copy, so that they are still there in active_
    // when the user goes on to another tool.
    SLineSettings shown = active_;
    if (Tool() == Shape::Box) {
        shown.marker_type = 0;
        shown.marker_color = 0;
        shown.marker_bgcolor = 0;
    }
    preview_->SetStyle(shown, Tool());
}

// Run after each edit. It redraws the preview, drops the template selection when the settings no
// longer match the template, and works out whether there is something to save. The answer is
// computed afresh each time, so an edit taken back by hand disables OK again.
bool CEditInterp::UpdateState() {
    if (!started_) return false;
    DrawPreview();
    // While a template is being applied the controls are only partly set, and a comparison would
    // wrongly report a departure from it. ApplyTemplate calls again once it has finished.
    if (applyingTemplate_) return false;
    modified_ = false;
    QListWidgetItem* selected = templates_->currentItem();
    if (selected && selected->isSelected()) {
        const int index = list_->TemplateIdx(selected->text().toUtf8().constData());
        const Orlo::DB::CTemplate* pattern =
            index >= 0 ? list_->TemplateAt(static_cast<unsigned>(index)) : nullptr;
        if (pattern) {
            const auto& t = pattern->Get();
            const char* shapeName =
                list_->ShapeNameAt(static_cast<unsigned>(std::max(tool_->currentIndex(), 0)));
            // A tool index without a shape name counts as the same shape, so it does not cost the
            // template its selection.
            const bool sameShape =
                list_->TemplateShapeTypeAt(static_cast<unsigned>(index)) == Tool() || !shapeName;
            if (t.display != !hide_->isChecked() || t.report != report_->isChecked() || !sameShape ||
                !SameStyle(templateStyle_, active_)) {
                // The settings have moved away from the template. Taking the selection off also
                // means that accept will not remember this template as the last one used.
                modified_ = true;
                applyingTemplate_ = true;
                templates_->clearSelection();
                templates_->setCurrentItem(nullptr);
                applyingTemplate_ = false;
            }
        }
    }
    // An existing interpretation is compared field by field with what is stored; a new one counts
    // as changed as soon as it has a name.
    if (interp_) {
        const auto& values = interp_->Get();
        const std::string name = name_->text().toStdString();
        const std::string description = description_->text().toStdString();
        if (!SameStyle(active_, interp_->LineSettings()) || name != (values.name ? values.name.get() : "") ||
            description != (values.description ? values.description.get() : "") ||
            hide_->isChecked() != !values.display || report_->isChecked() != values.report ||
            tool_->currentText() != QString::fromUtf8(interp_->GetShapeType()))
            modified_ = true;
    } else if (!name_->text().isEmpty()) {
        modified_ = true;
    }
    // Without a name there is nothing that could be stored, whatever else was changed.
    if (name_->text().isEmpty()) modified_ = false;
    // A template already made cannot be taken back by Cancel. With a template made and nothing
    // else to save, OK is therefore the one button enabled; with unsaved changes as well, both
    // are. With neither, Cancel alone remains.
    ok_->setEnabled(modified_ || madeTemplate_);
    cancel_->setEnabled(modified_ || !madeTemplate_);
    return modified_;
}

// Also reached when ApplyTemplate sets the tool. Fitting the style to a tool is not undone by
// switching back: going from polyline to box sets the marker type to 0, and it is still 0 on
// returning to polyline.
void CEditInterp::OnToolChange() {
    ValidateStyle();
    UpdateState();
}

void CEditInterp::OnColor() {
    const Shape::EShapeType tool = Tool();
    // The dialog opens with the colour that stands out in the shape: the marker fill for a point,
    // the line for the others.
    QColorDialog dialog(CIDraw::ColourOf(tool == Shape::Point ? active_.marker_bgcolor : active_.line_color),
                        this);
    if (Orlo::RunModal(dialog) != Orlo::kDialogOk) return;
    const QColor c = dialog.currentColor();
    const uint32_t colour = Orlo::RefFromColour(c);
    // One colour is spread over the parts the shape draws: a box has just its line, a point just
    // its marker, and the others take it for both. The font colours stay as they are.
    switch (tool) {
        case Shape::Box:
            active_.line_color = colour;
            break;
        case Shape::Polyline:
        case Shape::TextBox:
            active_.line_color = active_.marker_color = active_.marker_bgcolor = colour;
            break;
        case Shape::Point:
            active_.marker_color = active_.marker_bgcolor = colour;
            break;
        default:
            break;
    }
    UpdateState();
}

void CEditInterp::OnSettings() {
    // The settings dialog edits a pair of its own. After Cancel that pair comes back unchanged but
    // for line type 2, which ValidateStyle sets in any case, so the result can be taken over
    // without asking how the dialog ended.
    SStylePair pair{active_, inactive_};
    DlgSetupLineColors dialog(this, pair, Tool());
    dialog.setWindowTitle(QStringLiteral("%1 Settings").arg(tool_->currentText()));
    Orlo::RunModal(dialog);
    active_ = pair.active;
    inactive_ = pair.inactive;
    UpdateState();
}

// Fills the controls and the style from the selected template, then lets UpdateState judge the
// finished result. A template no longer found in the list leaves everything as it was.
void CEditInterp::ApplyTemplate() {
    QListWidgetItem* item = templates_->currentItem();
    if (!item) return;
    // Each setter below raises its change signal. With the flag up these redraw the preview but
    // cannot clear the selection or switch the buttons.
    applyingTemplate_ = true;
    const std::string templateName = item->text().toStdString();
    const int index = list_->TemplateIdx(templateName.c_str());
    Orlo::DB::CTemplate* pattern = index >= 0 ? list_->TemplateAt(static_cast<unsigned>(index)) : nullptr;
    if (!pattern) {
        applyingTemplate_ = false;
        return;
    }
    // The name is the template's, without the factory star, plus the first free number: for
    // "*Pick", with "pick1" in the list, the result is "Pick2". A number that has become free in
    // between is used again.
    if (autoNameBox_->isChecked()) {
        std::string base = templateName;
        if (!base.empty() && base[0] == '*') base.erase(0, 1);
        for (int n = 1;; ++n) {
            const std::string candidate = base + std::to_string(n);
            bool taken = false;
            for (int i = 0; i < list_->InterpCount() && !taken; ++i)
                taken = SameText(candidate, list_->InterpNameAt(i));
            if (!taken) {
                name_->setText(QString::fromStdString(candidate));
                break;
            }
        }
    }
    const auto& t = pattern->Get();
    description_->setText(QString::fromUtf8(t.description ? t.description.get() : ""));
    hide_->setChecked(!t.display);
    report_->setChecked(t.report);
    const Shape::EShapeType shape = list_->TemplateShapeTypeAt(static_cast<unsigned>(index));
    // Changing the tool runs ValidateStyle on the style held so far, so the template's own style
    // is taken over after this.
    for (int i = 0; i < tool_->count(); ++i)
        if (list_->ShapeTypeAt(static_cast<unsigned>(i)) == shape) tool_->setCurrentIndex(i);
    if (const SLineSettings* style = pattern->LineSettings()) active_ = inactive_ = *style;
    // Clears the mark of an earlier template; otherwise accept would use up a colour that this one
    // never took.
    autoColour_ = false;
    if (t.auto_set) AutoColour();
    templateStyle_ = active_;
    DrawPreview();
    // Taken again because the preview may have normalised the style, for instance turned a point's
    // marker type 2 into 1. With the earlier copy, UpdateState would see a difference and drop the
    // selection straight away.
    templateStyle_ = active_;
    applyingTemplate_ = false;
    UpdateState();
}

// Asks for the next colour without using it up; accept does that, under the same "default" key,
// once the interpretation is stored. A cancelled dialog thus leaves the sequence where it was.
void CEditInterp::AutoColour() {
    autoColour_ = true;
    previewColour_ = list_->NextColourPreview("default");
    switch (Tool()) {
        case Shape::Polyline:
            active_.marker_color = 0;
            active_.marker_bgcolor = active_.line_color = previewColour_;
            break;
        case Shape::Point:
            active_.marker_color = 0;
            active_.marker_bgcolor = previewColour_;
            break;
        // A text box carries the colour in its line and marker border, and its text stays black on
        // white so that it can be read on any colour.
        case Shape::TextBox:
            active_.marker_color = previewColour_;
            active_.marker_bgcolor = 0;
            active_.font_color = 0;
            active_.font_background_color = 0xFFFFFF;
            active_.line_color = previewColour_;
            break;
        case Shape::Box:
            active_.line_color = previewColour_;
            break;
        default:
            break;
    }
}

// Saves the current settings as a template right away, independent of how this dialog ends later.
// A failure is shown and leaves madeTemplate_ unset.
void CEditInterp::OnMakeTemplate() {
    CMakeTemplate dialog(this);
    if (Orlo::RunModal(dialog) != Orlo::kDialogOk) return;
    try {
        const auto names = list_->TemplateNames();
        for (unsigned i = 0; i < names.size(); ++i) {
            // The comparison ignores case, so "fault" would replace "Fault". Replacing means
            // deleting the old template, after a Yes, and adding a new one.
            if (!SameText(dialog.Name(), names[i])) continue;
            const auto answer = AppMessageBox(
                {}, this,
                QStringLiteral(
                    "A template with the name %1 already exists.\n\nOverwrite existing template settings?")
                    .arg(QString::fromStdString(dialog.Name())),
                QMessageBox::Warning, QMessageBox::Yes | QMessageBox::No);
            if (answer != QMessageBox::Yes) return;
            list_->TemplateDelete(i, true);
            // The names and the index describe the list as it was before the deletion, so the loop
            // must not go on.
            break;
        }
        const std::string description = description_->text().toStdString();
        const int index =
            list_->TemplateNew(dialog.Name().c_str(), tool_->currentText().toUtf8().constData(), active_,
                               description.c_str(), hide_->isChecked(), report_->isChecked(), true);
        if (index >= 0) list_->TemplateSetAuto(static_cast<unsigned>(index), dialog.AutoColour());
    } catch (const Orlo::CError& e) {
        AppMessageBox("Error", this, QString::fromUtf8(e.what()), QMessageBox::Warning);
        return;
    }
    // Rebuilding the list makes the new template appear and leaves none selected.
    FillTemplateList();
    madeTemplate_ = true;
    UpdateState();
}

// The focus returns to the name in each case, even when the tool was the reason.
void CEditInterp::Refuse(const QString& text, const char* title) {
    AppMessageBox(title, this, text, QMessageBox::Information);
    name_->setFocus();
}

// Checks the input, then stores it. The refusals all come before the first write, so kStay from
// here means that the interpretation is unchanged.
CEditInterp::ECommit CEditInterp::Commit() {
    if (Tool() == Shape::Point && active_.marker_type == 0) active_.marker_type = 1;
    // An inactive interpretation is drawn one step weaker, but never below 1: weight 4 and marker
    // size 5 become 3 and 4, while 1 stays 1.
    inactive_ = active_;
    inactive_.line_weight = std::max(active_.line_weight - 1, 1);
    inactive_.marker_size = std::max(active_.marker_size - 1, 1);
    const std::string name = Trimmed(name_->text());
    // Reached with a name made of blanks, since UpdateState tests the text untrimmed, and with no
    // name at all after a template was made. Yes then closes the dialog without storing.
    if (name.empty()) {
        const auto answer = AppMessageBox(
            "Error", this, QStringLiteral("Unnamed interpretations cannot be saved.\nExit without saving?"),
            QMessageBox::Warning, QMessageBox::Yes | QMessageBox::No);
        if (answer == QMessageBox::Yes) return ECommit::kExitUnsaved;
        name_->setFocus();
        return ECommit::kStay;
    }
    std::string copy = name;
    if (!Orlo::cfile::SanitizeName(copy, false)) {
        Refuse(QStringLiteral(
            "That name is a reserved word.\n\nThe following words cannot be used:\nAUX, COM#, CON, "
            "LPT#, NUL, PRN\nwhere # is a number from 1..9"));
        return ECommit::kStay;
    }
    // A difference beyond case means that SanitizeName replaced or removed something.
    if (strcasecmp(copy.c_str(), name.c_str()) != 0) {
        Refuse(QStringLiteral("Invalid Characters entered.\nThe following cannot be part of the name.\n") +
               kInvalidCharacters);
        return ECommit::kStay;
    }
    // Counts UTF-8 bytes, not letters: 249 pass and 250 are refused, and a letter outside ASCII
    // takes two or more of them.
    if (name.size() >= 250) {
        Refuse(QStringLiteral("String too long.\nThe name cannot be longer than 249 characters.\n"));
        return ECommit::kStay;
    }
    if (interp_ && interp_->CountObservations() > 0 &&
        tool_->currentText() != QString::fromUtf8(interp_->GetShapeType())) {
        Refuse(QStringLiteral("Once observations have been created,\nyou cannot change the Tool Type."));
        return ECommit::kStay;
    }
    // The interpretation's own entry is passed over, so it may keep its name or change just the
    // case. For a new one the index is -1, which matches no entry.
    const int own = interp_ ? list_->GlobalInterpIdx(interp_) : -1;
    for (int i = 0; i < list_->InterpCount(); ++i) {
        if (i == own || !SameText(name, list_->InterpNameAt(i))) continue;
        Refuse(QStringLiteral(
                   "An interpretation with the name %1 already exists.\nPlease specify a unique name for "
                   "this interpretation.")
                   .arg(QString::fromStdString(name)),
               "Validation error");
        return ECommit::kStay;
    }
    const std::string description = description_->text().toStdString();
    if (Tool() == Shape::Box) active_.marker_type = active_.marker_color = active_.marker_bgcolor = 0;
    const std::string shapeName = tool_->currentText().toStdString();
    if (interp_) {
        interp_->SetShapeType(shapeName.c_str(), true);
        interp_->SetLineSettings(active_, &inactive_, true);
        interp_->SetName(name.c_str(), description.c_str(), nullptr, true);
        // The name may have changed, so the list is put in order again. Indices change with that,
        // which is why the index is looked up after this point and not carried over from the check
        // above.
        list_->SortGlobals();
    } else {
        // The new interpretation is kept in interp_; should the dialog stay open after this, the
        // next OK updates it instead of creating a second one.
        interp_ = list_->NewInterpretation(shapeName.c_str(), active_, &inactive_, name.c_str(),
                                           description.c_str());
    }
    const int index = list_->GlobalInterpIdx(interp_);
    SetActiveInterpIndex(state_, index);
    // Display and report are kept by the list under the index, so they can be set only once the
    // interpretation has a place in it.
    if (index >= 0) {
        list_->SetDisplay(index, !hide_->isChecked());
        list_->SetReport(index, report_->isChecked());
    }
    return ECommit::kStored;
}

// Stores first and then settles what follows from it: the remembered template, the auto name flag
// and the used colour. An error from the list is shown and keeps the dialog open, so the input is
// not lost.
void CEditInterp::accept() {
    ECommit result = ECommit::kStay;
    try {
        result = Commit();
    } catch (const Orlo::CError& e) {
        AppMessageBox("Error", this, QString::fromUtf8(e.what()), QMessageBox::Warning);
        return;
    }
    if (result == ECommit::kStay) return;
    // Leaving without saving neither remembers the template nor uses up the previewed colour.
    QListWidgetItem* selected = templates_->currentItem();
    // A template whose settings were altered has lost its selection by now and is not remembered;
    // nor is one applied with automatic naming off.
    if (result == ECommit::kStored && autoNameBox_->isChecked() && selected && selected->isSelected())
        lastTemplate_ = selected->text().toStdString();
    autoName_ = autoNameBox_->isChecked();
    if (result == ECommit::kStored && autoColour_) {
        try {
            list_->ColourIncrement(previewColour_, "default");
        } catch (const Orlo::CError& e) {
            AppMessageBox("Error", this, QString::fromUtf8(e.what()), QMessageBox::Warning);
            return;
        }
    }
    QDialog::accept();
}

// The auto name choice is a habit of the user rather than part of the interpretation, so it is
// handed back on Cancel too. OnDelete also ends here.
void CEditInterp::reject() {
    autoName_ = autoNameBox_->isChecked();
    QDialog::reject();
}

// Asks only when observations would be lost with the interpretation; one without any is deleted at
// once.
void CEditInterp::OnDelete() {
    if (!interp_) return;
    if (interp_->CountObservations() > 0) {
        const auto& values = interp_->Get();
        const auto answer = AppMessageBox(
            {}, this,
            QStringLiteral("The Interpretation has Observations which\nwill be lost if the Interpretation is "
                           "deleted.\n\nDelete %1 Interpretation?")
                .arg(QString::fromUtf8(values.name ? values.name.get() : "")),
            QMessageBox::Warning, QMessageBox::Yes | QMessageBox::No);
        if (answer != QMessageBox::Yes) return;
    }
    try {
        list_->InterpDelete(interp_);
    } catch (const Orlo::CError& e) {
        AppMessageBox("Error", this, QString::fromUtf8(e.what()), QMessageBox::Warning);
        return;
    }
    // The dialog gives up its share of the deleted interpretation and no interpretation is left
    // active. It then ends by reject, since there is nothing to store, so a caller gets the same
    // dialog result as for Cancel.
    interp_.reset();
    SetActiveInterpIndex(state_, -1);
    reject();
}

}  // namespace Trevan
