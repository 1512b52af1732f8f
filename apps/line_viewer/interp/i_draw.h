#pragma once
// The line viewer's drawing sink for interpretations: the records call it with their style and their
// screen points, and it paints on the view's painter. It lives for one repaint (or one measurement of a
// text box) and paints nothing by itself.

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QPen>
#include <QPolygon>
#include <QRegion>
#include <cstdint>
#include <vector>

#include "database/interp/shapes/draw_context.h"
#include "database/records/lines/line_settings.h"

class QPainter;

namespace Trevan {

/// Paints markers, polylines, boxes, text boxes and handles with the style last set. Sizes in points
/// become pixels at the resolution given at construction (the screen's, injected so that drawings do
/// not depend on the machine). Pens, brushes and the font are made when the style changes and reused
/// while the records set the same style again.
class CIDraw : public Orlo::DB::IDrawContext {
public:
    explicit CIDraw(int dpiX = 96, int dpiY = 96);

    /// Paints on `painter` from now on (not owned; may be null to only measure). Shapes that lie wholly
    /// outside the painter's clip at this moment are skipped.
    Orlo::DB::IDrawContext& Attach(QPainter* painter);

    void SetLineSettings(const Orlo::DB::SLineSettings* settings) override;
    void DrawMarker(const Orlo::POINT& point, bool selected, bool withHandle) override;
    void DrawPolyline(const std::vector<Orlo::POINT>& points, bool selected, int unused, bool withHandle,
                      bool unused2) override;
    void DrawTextBox(const std::vector<Orlo::POINT>& pointer, const Orlo::DB::Rect& box, const char* text,
                     bool selected, bool withHandle) override;
    void DrawRect(const std::vector<Orlo::POINT>& corners, bool selected, bool withHandle) override;
    void MeasureTextBox(const char* text, const std::vector<Orlo::POINT>& pointer,
                        Orlo::DB::Rect& box) override;
    void DrawHandle(const Orlo::POINT& point, int selected) override;

    /// A colour reference (red in the lowest byte) as an opaque colour.
    static QColor ColourOf(uint32_t reference);
    /// The colour handles of a marker colour are drawn in: each channel inverted, except that a middle
    /// channel (98 to 160) goes to the far end, so that grey markers still get a visible handle.
    static QColor ContrastColour(uint32_t reference);
    /// Half the side of a square `points` wide, in whole pixels at `dpi`.
    static int HalfExtent(int points, int dpi);
    /// The font of a style at `dpi` (face, height from the tenths of a point, the four style bits).
    static QFont FontOf(const Orlo::DB::SLineSettings& style, int dpi);

    /// How many times pens, brushes and the font were made: once per change of style.
    int StyleBuilds() const { return styleBuilds_; }
    /// How many polylines were handed to the painter (those outside the clip are not).
    int PolylinesDrawn() const { return polylinesDrawn_; }
    /// The half extent of the handle drawn at the current style.
    int HandleReach() const;

private:
    void BuildStyle();
    void DrawMarkerFigure(const Orlo::POINT& point);
    /// Whether anything drawn within `bounds` can show through the clip.
    bool Visible(const QRect& bounds) const;

    QPainter* painter_ = nullptr;
    const Orlo::DB::SLineSettings* style_ = nullptr;
    Orlo::DB::SLineSettings built_{};
    bool haveBuilt_ = false;
    QPen linePen_;
    QPen markerPen_;
    QPen handlePen_;
    QBrush markerBrush_;
    QBrush textBrush_;
    QBrush textFillBrush_;
    QFont font_;
    int dpiX_ = 96;
    int dpiY_ = 96;
    int styleBuilds_ = 0;
    int polylinesDrawn_ = 0;
    bool cull_ = false;
    QRegion clip_;
    QPolygon polygon_;
};

}  // namespace Trevan
