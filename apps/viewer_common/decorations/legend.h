#pragma once
// The framed legend box below a line's section picture: label/value pairs laid out in centred rows that
// wrap to the box's width, labels in the legend colour and values in dark grey, and the special value
// "colbar" drawn as a picture of the current colour map.
//
// The text is lines separated by "\n"; a line's first character B, C, L, R or V is a style letter and is
// dropped; a line is fields separated by "\t" (empty fields skipped), read in pairs: label, then value.

#include <QColor>
#include <QSize>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "apps/viewer_common/decorations/frame_decoration.h"

class QPaintDevice;

namespace Orlo {

class CPrgFont;
class ORLOCBitmap;

class CLegend : public CFrameDecoration {
public:
    /// Colour of the values.
    static constexpr QRgb kValueColour = 0xFF4B5050;

    CLegend();
    CLegend(const CLegend&) = delete;
    CLegend& operator=(const CLegend&) = delete;
    virtual ~CLegend();

    /// The font and the text stay the owner's.
    void Init(const CPrgFont* font, const QString* text, int32_t position);
    /// Colour of the frame; the labels' colour is set with SetTextColour.
    void SetPenColour(QColor colour) { penColour_ = colour; }
    void SetTextColour(QColor colour) { textColour_ = colour; }
    void SetFlow(bool flow) { flow_ = flow; }
    /// Makes the colour-bar picture (right - left) x (bottom - top) for `device` (null: 96 dpi) and lets
    /// `drawBar` paint the colour map into it. False, and no picture, without a drawer or when the picture
    /// cannot be made.
    bool SetColourBar(const std::function<void(ORLOCBitmap*)>& drawBar, const QPaintDevice* device, int left,
                      int top, int right, int bottom);
    void SetLegendRect(const SFrameRect& rect) { rcLegend_ = rect; }
    const SFrameRect& LegendRect() const { return rcLegend_; }

    QString GetText() const { return text_ ? *text_ : QString(); }
    QSize GetSize(QPainter& painter) override;
    /// Draws the box and its rows, clipped to the box; 1.
    int Draw(QPainter& painter) override;

    /// The widths of the rows of the last layout, in row order.
    const std::vector<int>& RowWidths() const { return rowWidths_; }
    const CPrgFont* Font() const { return font_; }

private:
    struct SPiece {
        QString label, value;
        int row = 0;
        int x = 0;      ///< from the row's start
        int width = 0;  ///< label and value, or the bar (squeezed or cut)
        int labelWidth = 0;
        bool bar = false;
    };
    struct SLayout {
        std::vector<SPiece> pieces;
        int rowHeight = 0;  ///< one text line
        int height = 0;     ///< of the content
    };

    void Parse();
    SFrameRect Inner(const CDeviceUnits& units, const SFrameRect& box) const;
    SLayout Measure(QPainter& painter, int innerWidth);

    const CPrgFont* font_ = nullptr;
    const QString* text_ = nullptr;
    bool flow_ = true;
    QColor penColour_{0, 128, 0};
    QColor textColour_{0, 128, 0};
    std::unique_ptr<ORLOCBitmap> colourBar_;
    SFrameRect rcColourBar_;
    SFrameRect rcLegend_;
    QString parsed_;
    bool parsedOnce_ = false;
    QStringList lines_;
    std::vector<uint32_t> lineStyles_;
    std::vector<int> rowWidths_;
};

}  // namespace Orlo
