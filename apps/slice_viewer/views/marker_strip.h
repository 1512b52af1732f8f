#pragma once
// The marks along the bottom edge of a cross-section image: a triangle at each fiducial of the line (with
// its comment above it when asked for) and a box at each skipped trace, placed by position along the
// line within the displayed range, whichever way the range runs.

#include <QColor>
#include <QRect>
#include <string>
#include <vector>

#include "utils/core/units/measure.h"

class QFont;
class QPainter;

namespace Orlo {
class CJqlDataBlockInterface_V110;
}

namespace Orlo::Kordel {

class CMarkerStrip {
public:
    /// What the strip marks on one line, in metres: the first file's start and end positions and trace
    /// count (for the skipped traces), and every file's fiducials with their comments.
    struct SLineMarks {
        double fileStart = 0;
        double fileEnd = 0;
        int traces = 0;
        std::vector<std::pair<double, std::string>> fiducials;
    };
    /// Where marks went, in strip pixels.
    struct SDrawn {
        std::vector<int> fiducials;
        std::vector<int> skipped;
    };

    void SetFlags(bool fids, bool fidText, bool skipped);
    void SetArea(const QRect& strip, const S2DMeasure& range);
    /// The font of the comments (not owned); none: no comments.
    void SetFont(const QFont* font) { font_ = font; }

    /// Reads the line's marks from the grid file's data block.
    static SLineMarks ReadMarks(const CJqlDataBlockInterface_V110& block, int line, int lineSet);
    /// Draws the marks of the line, placed in the display `unit`; `skipped` lists trace indexes of the
    /// first file.
    SDrawn Draw(QPainter& painter, bool reversed, QColor markColour, Enum<UNIT_TYPE> unit,
                const SLineMarks& marks, const std::vector<int>& skipped) const;

    bool ShowFiducials() const { return showFids_; }
    bool ShowFiducialText() const { return showFidText_; }
    bool ShowSkipped() const { return showSkipped_; }

private:
    bool showFids_ = true;
    bool showSkipped_ = false;
    bool showFidText_ = true;
    const QFont* font_ = nullptr;
    QRect strip_;
    S2DMeasure range_{0.0, 0.0, UNIT_TYPE::METER};
};

}  // namespace Orlo::Kordel
