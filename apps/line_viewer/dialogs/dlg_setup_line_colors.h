#pragma once
// "Point Line Styles": the drawing style of one interpretation, its line (style, colour, weight), its
// markers (on or off, figure, border and fill colours, size) and, for text boxes, the font and the
// background. A live sample shows the style as the line view draws it; the properties dialog uses the
// same sample for its own preview.

#include <QDialog>
#include <QWidget>

#include "database/interp/shapes/shape_type.h"
#include "database/records/lines/line_settings.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPainter;
class QPushButton;

namespace Orlo {
class CNumSpinCtrl;
class CPickerLineStyle;
class CPickerLineWidth;
class CPickerMarkerStyle;
}  // namespace Orlo

namespace Trevan {

/// The two styles of an interpretation: drawn while it is active and while it is not.
struct SStylePair {
    Orlo::DB::SLineSettings active;
    Orlo::DB::SLineSettings inactive;
};

/// Draws a sample of the style for the shape into `client` on a white ground with a one-pixel frame:
/// a box, four markers, a polyline through four markers, or a text box with its pointer.
void DrawStyleSample(QPainter& painter, const QRect& client, const Orlo::DB::SLineSettings& style,
                     Orlo::DB::CShapeType::EShapeType shape, int dpi = 96);

/// A frame that shows the sample of a style.
class CStyleSample : public QWidget {
public:
    explicit CStyleSample(QWidget* parent = nullptr);
    void SetStyle(const Orlo::DB::SLineSettings& style, Orlo::DB::CShapeType::EShapeType shape);
    QSize sizeHint() const override { return {160, 60}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Orlo::DB::SLineSettings style_{};
    Orlo::DB::CShapeType::EShapeType shape_ = static_cast<Orlo::DB::CShapeType::EShapeType>(0);
};

/// The line style dialog. The caller's active style gets line type 2 at once; OK writes the edited
/// style into both styles of the caller's pair, Cancel leaves them.
class DlgSetupLineColors : public QDialog {
public:
    DlgSetupLineColors(QWidget* parent, SStylePair& styles, Orlo::DB::CShapeType::EShapeType shape);
    ~DlgSetupLineColors() override;

    /// The style being edited.
    const Orlo::DB::SLineSettings& Style() const { return copy_.active; }

    void accept() override;

    // The controls, for the view's tests.
    QCheckBox* MarkerBox() const { return marker_; }
    Orlo::CPickerLineStyle* LineStylePicker() const { return lineStyle_; }
    Orlo::CPickerLineWidth* LineWidthPicker() const { return lineWidth_; }
    Orlo::CPickerMarkerStyle* MarkerPicker() const { return markerStyle_; }
    QLineEdit* SizeEdit() const { return sizeEdit_; }
    QPushButton* LineColourButton() const { return lineColourButton_; }
    QPushButton* FontButton() const { return fontButton_; }
    QPushButton* BackgroundButton() const { return backgroundButton_; }
    QLabel* FontSample() const { return fontSample_; }
    /// The swatches: 0 line, 1 border, 2 fill, 3 background; their colour.
    QColor SwatchColour(int swatch) const;

private:
    void UpdateControls();
    void DrawSwatches();
    void OnSizeChange();
    void ChooseColour(uint32_t& field);
    void OnFont();

    SStylePair& caller_;
    SStylePair copy_;
    Orlo::DB::CShapeType::EShapeType shape_;
    QCheckBox* marker_ = nullptr;
    Orlo::CPickerMarkerStyle* markerStyle_ = nullptr;
    Orlo::CPickerLineStyle* lineStyle_ = nullptr;
    Orlo::CPickerLineWidth* lineWidth_ = nullptr;
    Orlo::CNumSpinCtrl* sizeSpin_ = nullptr;
    QLineEdit* sizeEdit_ = nullptr;
    QLabel* swatches_[4] = {};
    QPushButton* lineColourButton_ = nullptr;
    QPushButton* borderButton_ = nullptr;
    QPushButton* fillButton_ = nullptr;
    QPushButton* fontButton_ = nullptr;
    QPushButton* backgroundButton_ = nullptr;
    QCheckBox* shadow_ = nullptr;
    QLabel* fontSample_ = nullptr;
    CStyleSample* sample_ = nullptr;
    QList<QWidget*> lineControls_;
    QList<QWidget*> markerControls_;
    QList<QWidget*> textControls_;
    bool updating_ = false;
};

}  // namespace Trevan
