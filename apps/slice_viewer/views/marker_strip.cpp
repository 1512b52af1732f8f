/*
 * Places a line's fiducials and skipped traces along the bottom of a cross-section by
 * interpolating their positions between the ends of the displayed range. The flags, strip, range
 * and font are kept in the object and must be set before drawing, while the marks are read
 * separately, in metres, and handed in. Drawing converts range and marks to one unit, drops what
 * falls outside, and returns the pixel columns it used without changing the object.
 */
#include "apps/slice_viewer/views/marker_strip.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPolygon>
#include <algorithm>
#include <cmath>

#include "apps/slice_viewer/views/cursor.h"
#include "gridfile/blocks/jql_data_block_interface.h"

namespace Orlo::Kordel {

void CMarkerStrip::SetFlags(bool fids, bool fidText, bool skipped) {
    showFids_ = fids;
    // Comments depend on the fiducials: switching those off switches the text off too, whatever
    // was asked for it.
    showFidText_ = fids && fidText;
    showSkipped_ = skipped;
}

void CMarkerStrip::SetArea(const QRect& strip, const S2DMeasure& range) {
    strip_ = strip;
    range_ = range;
}

CMarkerStrip::SLineMarks CMarkerStrip::ReadMarks(const CJqlDataBlockInterface_V110& block, int line,
                                                 int lineSet) {
    SLineMarks marks;
    CJqlDataBlockInterface::SFileInfo info;
    // When this lookup fails the marks keep their zeros, and a trace count of 0 stops Draw from
    // placing skipped traces.
    if (block.GetFileInfo(info, 0, line, -1, lineSet, 1) == 1) {
        marks.fileStart = info.odometerStart;
        marks.fileEnd = info.odometerEnd;
        marks.traces = info.dim2;
    }
    const int files = block.GetFileCount(line, lineSet, -1, 1);
    for (int file = 0; file < files; ++file) {
        CJqlDataBlockInterface::SFidComment fid;
        // The index restarts at 0 for each file and runs until the block has no further fiducial,
        // so the list is in file order, not sorted by position.
        for (int k = 0; block.GetFidComment(fid, lineSet, line, file, k, -1, 0); ++k) {
            // A distance without a unit is taken to be in metres already.
            const double metres = fid.m_Units == UNIT_TYPE::NONE
                                      ? fid.m_OdoDist
                                      : CMeasure::ConvertTo(fid.m_OdoDist, fid.m_Units, UNIT_TYPE::METER);
            marks.fiducials.emplace_back(metres, fid.m_Comment);
        }
    }
    return marks;
}

CMarkerStrip::SDrawn CMarkerStrip::Draw(QPainter& painter, bool reversed, QColor markColour,
                                        Enum<UNIT_TYPE> unit, const SLineMarks& marks,
                                        const std::vector<int>& skipped) const {
    SDrawn drawn;
    // The displayed range in the unit of the distances handed in; inside means between its edges,
    // whichever is the larger.
    const double b = CMeasure::ConvertTo(range_.x, range_.units, unit);
    const double c = CMeasure::ConvertTo(range_.y, range_.units, unit);
    const auto inside = [b, c](double p) { return p >= std::min(b, c) && p <= std::max(b, c); };
    // These edges are left plus width and top plus height, one pixel beyond QRect::right() and
    // bottom(): a strip at 10 of width 200 maps the range onto 10 to 210.
    const double left = strip_.left(), right = strip_.left() + strip_.width();
    const int bottom = strip_.top() + strip_.height();
    painter.save();
    // A single trace would make the index range 0 to 0, which leaves nothing to interpolate over.
    if (showSkipped_ && marks.traces > 1) {
        painter.setPen(QPen(Qt::white, 1));
        painter.setBrush(markColour);
        const double last = marks.traces - 1;
        for (const int u : skipped) {
            // Reversing swaps the index ends, not the positions. For 101 traces over 0 to 50 m, u
            // = 19 lies at 10 m forwards and at 40 m reversed.
            const double metres = reversed
                                      ? LinearInterpolate(u + 1, last, 0, marks.fileStart, marks.fileEnd)
                                      : LinearInterpolate(u + 1, 0, last, marks.fileStart, marks.fileEnd);
            const double p = CMeasure::ConvertTo(metres, UNIT_TYPE::METER, unit);
            if (!inside(p)) continue;
            const int x = int(std::lround(LinearInterpolate(p, b, c, left, right)));
            const int y = bottom - 8;
            painter.drawRect(QRect(QPoint(x - 2, y - 6), QPoint(x + 2, y + 6)));
            // Only marks inside the range are recorded, so this list can be shorter than the input
            // and its indexes need not match.
            drawn.skipped.push_back(x);
        }
    }
    // The font is borrowed, so it must still exist at this point; without one the triangles are
    // drawn alone.
    const bool comments = showFidText_ && font_ != nullptr;
    if (showFids_ || comments) {
        if (font_) painter.setFont(*font_);
        painter.setBrush(markColour);
        for (const auto& [metres, comment] : marks.fiducials) {
            const double p = CMeasure::ConvertTo(metres, UNIT_TYPE::METER, unit);
            if (!inside(p)) continue;
            // The cast cuts off the fraction, whereas skipped traces are rounded, so the two kinds
            // of mark at one position can differ by a pixel.
            const int x = int(LinearInterpolate(p, b, c, left, right));
            const int y = bottom - 6;
            if (showFids_) {
                painter.setPen(QPen(Qt::white, 1));
                painter.drawPolygon(QPolygon({QPoint(x, y - 4), QPoint(x + 4, y + 4), QPoint(x - 4, y + 4)}));
                drawn.fiducials.push_back(x);
            }
            if (comments) {
                const QFontMetrics metrics(*font_);
                const QString text = QString::fromStdString(comment);
                const int w = metrics.horizontalAdvance(text), h = metrics.height();
                painter.setPen(Qt::black);
                // Bottom-aligned at (x - w / 2, y - h / 2 - 3).
                painter.drawText(QPoint(x - w / 2, y - h / 2 - 3 - metrics.descent()), text);
            }
        }
    }
    painter.restore();
    return drawn;
}

}  // namespace Orlo::Kordel
