#pragma once
// The screen back end's text: one string laid out once per text, drawn centred on a device point (on a
// filled and framed box if asked) or as a label beside the anchor of a leader.

#include <QColor>
#include <QFont>
#include <QPointF>
#include <QRectF>
#include <QTextLayout>
#include <memory>

#include "drawing/gdc/gdc_drawable.h"

namespace Orlo::Gdc::WinDirect2D {

class D2DResource;

/// A text style on the screen; sizes in points.
class GdcTextD2D : public Orlo::Gdc::IGdcText {
public:
    GdcTextD2D(D2DResource& resource, const char* text, const float& size);
    ~GdcTextD2D() override;
    GdcTextD2D(const GdcTextD2D&) = delete;
    GdcTextD2D& operator=(const GdcTextD2D&) = delete;

    void Opacity(const float opacity) override;
    using IGdcText::Opacity;
    /// Sizes of 0 or less change nothing; a new size lays the text out again.
    void Size(const float size) override;
    using IGdcText::Size;
    /// A null text empties the text and keeps the last layout; any other lays it out.
    void Text(const char* text) override;
    using IGdcText::Text;
    /// Face, weight (0 keeps the normal weight), italic, underline and strike-out for every later layout.
    void Font(const Orlo::DB::LOGFONTA& font) override;
    void TextColor(float red, float green, float blue) override;
    using IGdcText::TextColor;
    void BorderColor(float red, float green, float blue) override;
    using IGdcText::BorderColor;
    void FillColor(float red, float green, float blue) override;
    using IGdcText::Draw;
    using IGdcText::FillColor;
    void Draw(const Orlo::IPosition& device, bool framed, bool filled) override;
    /// Centred on (x, y), device coordinates; nothing for an empty text.
    void Draw(double x, double y, bool framed, bool filled) override;
    void DrawAnnotation(const Orlo::IPosition& from, const Orlo::IPosition& anchor) override;
    /// A label on a filled, framed box beside the anchor (x2, y2), placed by the leader's direction.
    void DrawAnnotation(const double x1, const double y1, const double x2, const double y2) override;
    /// Where `DrawAnnotation` puts its box and its text for a layout of w x h.
    static void AnnotationPlacement(double x1, double y1, double x2, double y2, double w, double h,
                                    QRectF& box, QPointF& text);
    /// The last layout's width (without trailing spaces) and height; 0 x 0 before any.
    void TextBound(float& width, float& height) override;

    /// Pixel size of the font the layout uses (device-independent pixels).
    double DeviceFontSize() const;
    const Orlo::DB::LOGFONTA& LogFont() const { return font_; }
    /// How often a text was laid out.
    int LayoutCount() const { return layouts_; }
    const QTextLayout* Layout() const { return layout_.get(); }

private:
    void Relayout();
    void Box(QPainter& p, const QRectF& box, bool outline) const;

    D2DResource& screen_;
    Orlo::DB::LOGFONTA font_;
    QColor textColour_{0, 0, 0};
    std::unique_ptr<QTextLayout> layout_;
    double pixelSize_ = 0;
    float width_ = 0;
    float height_ = 0;
    int layouts_ = 0;
};

}  // namespace Orlo::Gdc::WinDirect2D
