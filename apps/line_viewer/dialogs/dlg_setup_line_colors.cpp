/*
 * Edits a working copy of a style pair in a dialog and draws the sample that shows the result. The
 * controls write into copy_.active; after that either DrawSwatches repaints the colours and the
 * sample, or UpdateControls first loads the controls again and enables those that suit the shape.
 * While UpdateControls loads them, updating_ keeps the size edit from writing back. OK copies the
 * result into the caller's pair, which is held by reference and must outlive the dialog. The
 * sample is drawn by a free function on a given painter, so CStyleSample is only a thin widget
 * around it.
 */
#include "apps/line_viewer/dialogs/dlg_setup_line_colors.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFontDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "apps/line_viewer/interp/i_draw.h"
#include "apps/viewer_common/paint/colour_ref.h"
#include "dialogs/modal_run.h"
#include "dialogs/widgets/edit_validation.h"
#include "dialogs/widgets/num_spin_ctrl.h"
#include "dialogs/widgets/picker_buttons.h"

namespace Trevan {

namespace {

using Orlo::POINT;
using Orlo::DB::SLineSettings;
using Shape = Orlo::DB::CShapeType;

// The sample, the font dialog and both font size conversions use this one resolution; with
// different values a point size would not survive the way to a pixel height and back.
constexpr int kDpi = 96;

/// a × b ÷ c rounded half away from zero.
int MulDiv(int a, int b, int c) {
    // A zero divisor answers -1 instead of dividing.
    if (c == 0) return -1;
    // The product is formed in double, so it cannot overflow an int. For 72, -13 and 96 the value
    // is -9.75, and ceil(-10.25) gives -10.
    const double v = static_cast<double>(a) * b / c;
    return static_cast<int>(v < 0 ? std::ceil(v - 0.5) : std::floor(v + 0.5));
}

// The button colour of the application's palette, used for swatches whose colour does not apply,
// so that they look empty rather than black or stale.
QColor Face() {
    return QPalette().color(QPalette::Button);
}

}  // namespace

// The sample is drawn by CIDraw, with the painter attached to it, inside a save and restore pair,
// so the caller gets its painter back with the pen, brush and other state it had. A shape without
// a case below gets just the white ground and the frame.
void DrawStyleSample(QPainter& painter, const QRect& client, const SLineSettings& style,
                     Shape::EShapeType shape, int dpi) {
    painter.save();
    painter.fillRect(client, Qt::white);
    CIDraw draw(dpi, dpi);
    draw.Attach(&painter);
    draw.SetLineSettings(&style);
    const int w = client.width();
    // A quarter of the width, less two pixels: a client 160 wide gives 39, so the box runs from 39
    // to 117 pixels right of the left edge.
    const int c = (w - 2) / 4;
    const int middle = client.top() + client.height() / 2;
    switch (shape) {
        case Shape::Box:
            draw.DrawRect({POINT{client.left() + c, client.top() + 10},
                           POINT{client.left() + 3 * c, client.bottom() - 10}},
                          false, true);
            break;
        case Shape::Point:
        case Shape::Polyline: {
            // Four points a third of the width apart, inset so that the end markers show whole.
            const int inset = 12;
            // At 160 pixels the span is 136 and the step 45, which puts the points at 12, 57, 102
            // and 147. The minimum of 3 keeps the step at one pixel or more in a very narrow
            // client.
            const int span = std::max(w - 2 * inset, 3);
            std::vector<POINT> points;
            for (int k = 0; k < 4; ++k)
                points.push_back(POINT{client.left() + inset + k * (span / 3), middle});
            // The line goes first and the markers after it, so that they lie on top of it. A point
            // shape skips the line and shows the same four markers.
            if (shape == Shape::Polyline) draw.DrawPolyline(points, false, 0, false, false);
            for (const POINT& p : points) draw.DrawMarker(p, false, false);
            break;
        }
        case Shape::TextBox: {
            const std::vector<POINT> pointer{POINT{client.left() + c, middle},
                                             POINT{client.left() + c + 20, middle}};
            Orlo::DB::Rect box;
            // The box is measured from the text and the pointer first, because DrawTextBox takes
            // the finished rectangle.
            draw.MeasureTextBox("Text", pointer, box);
            draw.DrawTextBox(pointer, box, "Text", false, true);
            break;
        }
        default:
            break;
    }
    // The frame comes last, so that nothing of the sample covers it. drawRect with a one-pixel pen
    // reaches one pixel beyond the given width and height, hence the rectangle reduced by 1.
    painter.setPen(QPalette().color(QPalette::Dark));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(client.adjusted(0, 0, -1, -1));
    painter.restore();
}

CStyleSample::CStyleSample(QWidget* parent) : QWidget(parent) {
    setMinimumSize(120, 50);
}

// Keeps its own copy of the style, so the caller may change or drop its own afterwards; the
// drawing itself waits for the next paint event.
void CStyleSample::SetStyle(const SLineSettings& style, Shape::EShapeType shape) {
    style_ = style;
    shape_ = shape;
    update();
}

void CStyleSample::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    DrawStyleSample(painter, rect(), style_, shape_, kDpi);
}

// Expects a pair that lives as long as the dialog, since accept writes through the reference. The
// controls are built and connected first; UpdateControls at the end fills them from copy_.
DlgSetupLineColors::DlgSetupLineColors(QWidget* parent, SStylePair& styles, Shape::EShapeType shape)
    : QDialog(parent), caller_(styles), shape_(shape) {
    // Set before the copy is made, so that the caller's style and the edited one both carry it;
    // DrawSwatches shows the line colour only for a line type other than 0.
    caller_.active.line_type = 2;
    copy_ = caller_;
    // A point consists of its marker, so a style without one gets type 2 here, while a box never
    // has one. Both changes are made in the copy alone and reach the caller only with OK.
    if (shape_ == Shape::Point && copy_.active.marker_type == 0) copy_.active.marker_type = 2;
    if (shape_ == Shape::Box) copy_.active.marker_type = 0;
    setWindowTitle(QStringLiteral("Point Line Styles"));

    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    layout->addLayout(top);

    // Markers.
    auto* markerGroup = new QGroupBox(this);
    auto* mg = new QGridLayout(markerGroup);
    marker_ = new QCheckBox(QStringLiteral("Marker"), markerGroup);
    markerGroup->setTitle(QString());
    mg->addWidget(marker_, 0, 0, 1, 3);
    auto* styleLabel = new QLabel(QStringLiteral("Style:"), markerGroup);
    markerStyle_ = new Orlo::CPickerMarkerStyle(markerGroup);
    markerStyle_->setAccessibleName(QStringLiteral("line style"));
    markerStyle_->SetRowCount(8);
    mg->addWidget(styleLabel, 1, 0);
    mg->addWidget(markerStyle_, 1, 1, 1, 2);
    auto* borderLabel = new QLabel(QStringLiteral("Border:"), markerGroup);
    swatches_[1] = new QLabel(markerGroup);
    borderButton_ = new QPushButton(QStringLiteral("..."), markerGroup);
    mg->addWidget(borderLabel, 2, 0);
    mg->addWidget(swatches_[1], 2, 1);
    mg->addWidget(borderButton_, 2, 2);
    auto* fillLabel = new QLabel(QStringLiteral("Fill:"), markerGroup);
    swatches_[2] = new QLabel(markerGroup);
    fillButton_ = new QPushButton(QStringLiteral("..."), markerGroup);
    mg->addWidget(fillLabel, 3, 0);
    mg->addWidget(swatches_[2], 3, 1);
    mg->addWidget(fillButton_, 3, 2);
    auto* sizeLabel = new QLabel(QStringLiteral("Size (pts):"), markerGroup);
    auto* sizeRow = new QHBoxLayout;
    sizeEdit_ = new QLineEdit(markerGroup);
    sizeSpin_ = new Orlo::CNumSpinCtrl(markerGroup);
    sizeSpin_->SetBuddy(sizeEdit_);
    sizeSpin_->SetRangeAndDelta(1, 20, 1);
    sizeRow->addWidget(sizeEdit_);
    sizeRow->addWidget(sizeSpin_);
    mg->addWidget(sizeLabel, 4, 0);
    mg->addLayout(sizeRow, 4, 1, 1, 2);
    // The group box and the Marker check box are left out on purpose: disabling either together
    // with the rest would leave no way to switch the markers on again.
    markerControls_ = {markerStyle_, styleLabel,  borderLabel, swatches_[1], borderButton_, fillLabel,
                       swatches_[2], fillButton_, sizeLabel,   sizeEdit_,    sizeSpin_};
    top->addWidget(markerGroup);

    // The line.
    auto* lineGroup = new QGroupBox(QStringLiteral("Line"), this);
    auto* lg = new QGridLayout(lineGroup);
    auto* lineStyleLabel = new QLabel(QStringLiteral("Style:"), lineGroup);
    lineStyle_ = new Orlo::CPickerLineStyle(lineGroup);
    lineStyle_->setAccessibleName(QStringLiteral("line style"));
    lineStyle_->SetRowCount(5);
    lg->addWidget(lineStyleLabel, 0, 0);
    lg->addWidget(lineStyle_, 0, 1, 1, 2);
    auto* colourLabel = new QLabel(QStringLiteral("Color:"), lineGroup);
    swatches_[0] = new QLabel(lineGroup);
    lineColourButton_ = new QPushButton(QStringLiteral("..."), lineGroup);
    lg->addWidget(colourLabel, 1, 0);
    lg->addWidget(swatches_[0], 1, 1);
    lg->addWidget(lineColourButton_, 1, 2);
    auto* weightLabel = new QLabel(QStringLiteral("Weight:"), lineGroup);
    lineWidth_ = new Orlo::CPickerLineWidth(lineGroup);
    lineWidth_->setAccessibleName(QStringLiteral("line weight"));
    lg->addWidget(weightLabel, 2, 0);
    lg->addWidget(lineWidth_, 2, 1, 1, 2);
    lineControls_ = {lineStyle_,     lineWidth_,  lineColourButton_, swatches_[0],
                     lineStyleLabel, colourLabel, weightLabel,       lineGroup};
    top->addWidget(lineGroup);

    // The text.
    auto* textGroup = new QGroupBox(QStringLiteral("Text"), this);
    auto* tg = new QGridLayout(textGroup);
    auto* fontLabel = new QLabel(QStringLiteral("Font:"), textGroup);
    fontSample_ = new QLabel(QStringLiteral("Sample"), textGroup);
    fontButton_ = new QPushButton(QStringLiteral("..."), textGroup);
    tg->addWidget(fontLabel, 0, 0);
    tg->addWidget(fontSample_, 0, 1);
    tg->addWidget(fontButton_, 0, 2);
    auto* backgroundLabel = new QLabel(QStringLiteral("Background:"), textGroup);
    swatches_[3] = new QLabel(textGroup);
    backgroundButton_ = new QPushButton(QStringLiteral("..."), textGroup);
    tg->addWidget(backgroundLabel, 1, 0);
    tg->addWidget(swatches_[3], 1, 1);
    tg->addWidget(backgroundButton_, 1, 2);
    // The background swatch is missing here, so UpdateControls does not touch its own enabled
    // state; for shapes other than text boxes it is disabled once, further down.
    textControls_ = {fontButton_, fontSample_, fontLabel, backgroundLabel, textGroup};
    layout->addWidget(textGroup);

    shadow_ = new QCheckBox(QStringLiteral("Shadow"), this);
    shadow_->hide();
    sample_ = new CStyleSample(this);
    layout->addWidget(sample_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    for (QLabel* swatch : swatches_) {
        swatch->setMinimumSize(36, 18);
        swatch->setFrameShape(QFrame::Box);
        // A swatch shows its colour as the Window role of its palette, and a label paints that
        // role only when it fills its background.
        swatch->setAutoFillBackground(true);
    }
    for (QPushButton* button :
         {borderButton_, fillButton_, lineColourButton_, fontButton_, backgroundButton_})
        button->setMaximumWidth(button->fontMetrics().horizontalAdvance(QStringLiteral("...")) * 3 + 12);

    // Only text boxes have a background.
    if (shape_ != Shape::TextBox) {
        swatches_[3]->setEnabled(false);
        backgroundButton_->setEnabled(false);
    }

    // The pickers report several events through one signal; only a real change is stored.
    // DrawSwatches is enough afterwards, since no other control depends on the line style.
    connect(lineStyle_, &Orlo::CGenericPicker::notified, this, [this](int code) {
        if (code != Orlo::CGenericPicker::kChanged) return;
        copy_.active.line_style = lineStyle_->GetStyle();
        DrawSwatches();
    });
    connect(lineWidth_, &Orlo::CGenericPicker::notified, this, [this](int code) {
        if (code != Orlo::CGenericPicker::kChanged) return;
        // The picker counts in tenths: whole part × 10 + tenths.
        copy_.active.line_weight = static_cast<int>(lineWidth_->GetWidth());
        DrawSwatches();
    });
    connect(markerStyle_, &Orlo::CGenericPicker::notified, this, [this](int code) {
        if (code != Orlo::CGenericPicker::kChanged) return;
        copy_.active.marker_style = markerStyle_->GetMarker();
        DrawSwatches();
    });
    connect(lineColourButton_, &QPushButton::clicked, this,
            [this] { ChooseColour(copy_.active.line_color); });
    connect(borderButton_, &QPushButton::clicked, this, [this] { ChooseColour(copy_.active.marker_color); });
    connect(fillButton_, &QPushButton::clicked, this, [this] { ChooseColour(copy_.active.marker_bgcolor); });
    connect(backgroundButton_, &QPushButton::clicked, this,
            [this] { ChooseColour(copy_.active.font_background_color); });
    connect(fontButton_, &QPushButton::clicked, this, [this] { OnFont(); });
    connect(sizeEdit_, &QLineEdit::textChanged, this, [this] { OnSizeChange(); });
    // clicked comes from the user and not from setChecked, so UpdateControls can set the box
    // without ending up here. The controls must be updated as a whole, because the marker type
    // decides which of them are enabled.
    connect(marker_, &QCheckBox::clicked, this, [this](bool checked) {
        copy_.active.marker_type = checked ? 2 : 0;
        UpdateControls();
    });
    connect(shadow_, &QCheckBox::clicked, this, [this] {
        copy_.active.marker_draw_type = copy_.active.marker_draw_type == 0 ? 1 : 0;
        DrawSwatches();
    });
    UpdateControls();
}

DlgSetupLineColors::~DlgSetupLineColors() = default;

// Loads the controls from copy_.active and enables them by shape and marker type. It has to run
// after a change that affects more than colours and the sample, such as a new font or the marker
// switch.
void DlgSetupLineColors::UpdateControls() {
    // Setting the size changes the text of the edit, which calls OnSizeChange; with this flag up
    // that call returns at once instead of storing a half-loaded state.
    updating_ = true;
    const SLineSettings& s = copy_.active;
    lineStyle_->SetStyle(s.line_style);
    lineWidth_->SetWidth(static_cast<float>(s.line_weight));
    markerStyle_->SetMarker(s.marker_style);
    sizeSpin_->SetPos(s.marker_size);
    marker_->setChecked(s.marker_type == 2);
    marker_->setEnabled(shape_ != Shape::Box && shape_ != Shape::Point);
    // A point may arrive with marker type 1, which the comparison with 2 above shows as unchecked.
    // Its marker cannot be switched off, so the box is shown checked and disabled.
    if (shape_ == Shape::Point) marker_->setChecked(true);
    for (QWidget* w : lineControls_) w->setEnabled(shape_ != Shape::Point);
    for (QWidget* w : markerControls_) w->setEnabled(shape_ != Shape::Box && s.marker_type != 0);
    for (QWidget* w : textControls_) w->setEnabled(shape_ == Shape::TextBox);
    if (shape_ == Shape::TextBox) {
        Orlo::DB::LOGFONTA font;
        Orlo::DB::CLineSettings::SetLogfont(font, s, kDpi);
        // Turns the pixel height back into points: a height of -13 at 96 dpi gives 10. The minus
        // sign is there because a LOGFONT states the character height as a negative number.
        const int size = -MulDiv(72, font.lfHeight, kDpi);
        fontSample_->setText(QString::asprintf("%s, size=%.0f", font.lfFaceName, static_cast<double>(size)));
    }
    shadow_->setChecked(s.marker_draw_type != 0);
    updating_ = false;
    DrawSwatches();
}

// Reads back the palette role that DrawSwatches sets. The index must be from 0 to 3.
QColor DlgSetupLineColors::SwatchColour(int swatch) const {
    return swatches_[swatch]->palette().color(QPalette::Window);
}

// Last step of each edit: colours that do not apply to the shape or to the marker type are shown
// in the button colour, and the sample gets the current style.
void DlgSetupLineColors::DrawSwatches() {
    const SLineSettings& s = copy_.active;
    const auto paint = [](QLabel* swatch, const QColor& colour) {
        QPalette palette = swatch->palette();
        palette.setColor(QPalette::Window, colour);
        swatch->setPalette(palette);
    };
    paint(swatches_[0], shape_ != Shape::Point && s.line_type != 0 ? CIDraw::ColourOf(s.line_color) : Face());
    paint(swatches_[1], s.marker_type != 0 ? CIDraw::ColourOf(s.marker_color) : Face());
    paint(swatches_[2], s.marker_type != 0 ? CIDraw::ColourOf(s.marker_bgcolor) : Face());
    paint(swatches_[3], shape_ == Shape::TextBox ? CIDraw::ColourOf(s.font_background_color) : Face());
    sample_->SetStyle(s, shape_);
}

// Runs on each keystroke in the size edit. The text is checked against 1 to 20, and the size is
// then taken from the spin control that has the edit as its buddy, not parsed here.
void DlgSetupLineColors::OnSizeChange() {
    if (updating_) return;
    Orlo::ValidateEditNo(sizeEdit_, false, 1, 20, 0);
    copy_.active.marker_size = static_cast<int>(sizeSpin_->GetPos());
    DrawSwatches();
}

// The field is a reference into copy_.active, so a chosen colour is still dropped when the style
// dialog itself is cancelled. Cancelling the colour dialog leaves the field as it was.
void DlgSetupLineColors::ChooseColour(uint32_t& field) {
    QColorDialog dialog(CIDraw::ColourOf(field), this);
    if (Orlo::RunModal(dialog) != Orlo::kDialogOk) return;
    const QColor c = dialog.currentColor();
    field = Orlo::RefFromColour(c);
    DrawSwatches();
}

void DlgSetupLineColors::OnFont() {
    QFontDialog dialog(CIDraw::FontOf(copy_.active, kDpi), this);
    if (Orlo::RunModal(dialog) != Orlo::kDialogOk) return;
    const QFont chosen = dialog.currentFont();
    Orlo::DB::LOGFONTA font;
    // The cut at 31 bytes leaves room for the terminator in a face name of 32 bytes, the size it
    // has in a Windows LOGFONT.
    const QByteArray face = chosen.family().toLatin1().left(31);
    std::memcpy(font.lfFaceName, face.constData(), static_cast<size_t>(face.size()));
    // pixelSize is -1 for a font that was set in points; its point size is then converted, 10
    // points at 96 dpi giving 13.33 and so a height of -13. UpdateControls shows that as size 10
    // again.
    font.lfHeight = chosen.pixelSize() > 0
                        ? -chosen.pixelSize()
                        : -MulDiv(static_cast<int>(std::lround(chosen.pointSizeF())), kDpi, 72);
    // Just two weights are kept: whatever Qt counts as bold becomes 700, anything lighter 400.
    font.lfWeight = chosen.bold() ? 700 : 400;
    font.lfItalic = chosen.italic() ? 1 : 0;
    font.lfUnderline = chosen.underline() ? 1 : 0;
    font.lfStrikeOut = chosen.strikeOut() ? 1 : 0;
    Orlo::DB::CLineSettings::SetFontStyle(copy_.active, font, kDpi);
    UpdateControls();
}

void DlgSetupLineColors::accept() {
    // Both styles become equal here. A caller that wants the inactive one to look weaker has to
    // derive it afterwards, as CEditInterp does when it stores.
    copy_.inactive = copy_.active;
    caller_ = copy_;
    QDialog::accept();
}

}  // namespace Trevan
