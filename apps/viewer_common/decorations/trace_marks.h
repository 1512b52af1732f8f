#pragma once
// Marks along the bottom edge of a section's data area: traces the acquisition skipped, as small filled
// bars, and fiducial markers, as small filled triangles with their comment above. Only the marks inside
// the displayed position range are looked at: they are found by search in the trace file's lists (which
// hold their traces in ascending order), so a long line zoomed in costs what a short one does.

#include <QColor>
#include <QPoint>
#include <QString>
#include <cstdint>
#include <utility>

#include "apps/viewer_common/decorations/frame_decoration.h"
#include "apps/viewer_common/linefiles/hd_file.h"
#include "utils/core/units/measure.h"

class CDT1File;
class QPainter;

namespace Orlo {

class CPrgFont;

class CTraceMarks {
public:
    void SetFont(const CPrgFont* font) { font_ = font; }
    /// Both stay the caller's (those of the view's raw line).
    void SetFiles(const ::CDT1File* dt1, const Trevan::SHDHeader* header) {
        dt1_ = dt1;
        hd_ = header;
    }
    /// The data rectangle and the positions at its left and right edges.
    void SetRange(int left, int top, int right, int bottom, double atLeft, double atRight,
                  Enum<UNIT_TYPE> unit) {
        rc_ = {left, top, right, bottom};
        range_ = S2DMeasure(atLeft, atRight, unit);
    }
    /// Fiducials need both their switch and the text switch.
    void SetFlags(bool showFiducials, bool showSkips, bool showFidText) {
        showFiducials_ = showFiducials;
        showSkips_ = showSkips;
        showFidText_ = showFiducials && showFidText;
    }
    /// Draws the marks in `markColour`. A line of one trace or a displayed range of no length has no
    /// mapping of traces to the screen: nothing is marked then.
    void Draw(QPainter& painter, QColor markColour) const;

    /// The position of the line's last trace: start + step x (n - 1); half a step for a line of one trace.
    static double GetLineEndPosition(const Trevan::SHDHeader& header);

    /// The x of trace `index` on the screen, and whether the trace lies in the displayed range (ends
    /// included); false also when there is no mapping.
    bool TraceX(int32_t index, double& x) const;
    /// The range [first, last] of trace indexes that can lie in the displayed range; empty (first > last)
    /// when there is no mapping.
    std::pair<int32_t, int32_t> CandidateTraces() const;

private:
    struct SMapping {
        double start = 0, perTrace = 0;  ///< trace position = start + i x perTrace, in the step's unit
        double from = 0, to = 0;         ///< the displayed range in that unit
        bool valid = false;
    };
    SMapping Mapping() const;

    const ::CDT1File* dt1_ = nullptr;
    const Trevan::SHDHeader* hd_ = nullptr;
    bool showFiducials_ = true;
    bool showSkips_ = false;
    bool showFidText_ = true;
    const CPrgFont* font_ = nullptr;
    SFrameRect rc_;
    S2DMeasure range_{0.0, 0.0, UNIT_TYPE::METER};
};

}  // namespace Orlo
