/*
 * Opens a grid file with its data block, keeps the list of highlighted lines, draws a set's lines
 * and answers questions about their geometry. DrawLines gathers the positions through GetLinesData
 * into flat arrays, with one index range and one rectangle per line, and keeps them in data_.
 * GetTracePoint and GetPosition read those arrays, so they describe the last drawing and need one
 * first. HitTestLines works on the rectangles DrawLines hands out. The arrays hold pointers to
 * positions obtained from the block, so they must not be used once those positions are gone.
 */
#include "apps/slice_viewer/grid/grid_lines.h"

#include <QFont>
#include <QFontMetrics>
#include <QPaintDevice>
#include <QPainter>
#include <QPolygon>
#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

#include "apps/viewer_common/paint/colour_ref.h"
#include "utils/core/units/numeric.h"

namespace Orlo::Kordel {
namespace {

using SPosition = CJqlDataBlockInterface::SPosition;
using SFileInfo = CJqlDataBlockInterface::SFileInfo;

// Addresses of lines and files follow the data block's own lists, as its line counts do.
constexpr int kOrder = 2;

/// Logical units of the painter in `mm` millimetres of its device.
int MmToLogical(const QPainter& painter, double mm) {
    // Without a device 96 dots per inch are assumed. There 2 mm make 7.56 pixels: 8 units under a
    // plain painter, 4 under one that enlarges twice.
    const double dpi = painter.device() ? painter.device()->logicalDpiX() : 96.0;
    const double pixels = mm / 25.4 * dpi;
    // The determinant is the factor by which areas grow, so its root is the factor for lengths. It
    // is negative when the drawing has y upwards, hence fabs; at zero the pixel count is used as
    // it is, which avoids a division by zero.
    const double det = std::fabs(painter.worldTransform().determinant());
    return int(std::lround(det > 0 ? pixels / std::sqrt(det) : pixels));
}

QPoint Logical(double x, double y, Enum<UNIT_TYPE> unit, const SMeasure& scale) {
    // The scale's value is logical units per one of its own units: 1.5 m at 100 per metre becomes
    // 150.
    return {int(std::lround(CMeasure::ConvertTo(x, unit, scale.units) * scale.value)),
            int(std::lround(CMeasure::ConvertTo(y, unit, scale.units) * scale.value))};
}

/// A line's own rectangle from its positions (left, top, right, bottom; y grows upwards); each later
/// position reaches one trace step further.
bool LineRect(const CJqlDataBlockInterface_V110& block, int set, int line, SRectMeasure& r) {
    // False means that the line has no usable rectangle: a file could not be read, units differ,
    // or no radar file gave a position.
    const int files = block.GetFileCount(line, set, -1, kOrder);
    bool first = true;
    double prevY = 0, prevPlace = 0;
    for (int f = 0; f < files; ++f) {
        SFileInfo info;
        if (block.GetFileInfo(info, f, line, -1, set, kOrder) <= 0) return false;
        // This test comes before the one on the extension, so a file of another kind without
        // positions also fails the whole line instead of being passed over.
        if (info.positionCount <= 0 || !info.positions || info.dim2 < 0) return false;
        if (!CJqlDataBlockInterface_V110::IsGPRData(info.extension)) continue;
        for (int k = 0; k < info.positionCount; ++k) {
            const SPosition& p = info.positions[k];
            if (first) {
                r = SRectMeasure(p.m_X, p.m_Y, p.m_X, p.m_Y, p.m_Units);
                first = false;
            } else {
                // Units are compared, not converted; the caller converts whole rectangles between
                // lines.
                if (p.m_Units != r.units) return false;
                double y = p.m_Y;
                // A place that does not move (or a file without traces) gives no step to reach on by.
                const double dp = p.m_NormalizedFilePos - prevPlace;
                // Adds the y distance covered in one trace, 1 / dim2 of the file. With 100 traces
                // and y going from 0 to 10 while the place goes from 0 to 1, the step is 10 * 0.01
                // / 1 = 0.1, so the line reaches 10.1.
                if (dp != 0 && info.dim2 > 0) y += (p.m_Y - prevY) * (1.0 / info.dim2) / dp;
                r.left = std::min(r.left, p.m_X);
                r.right = std::max(r.right, p.m_X);
                r.top = std::max(r.top, y);
                r.bottom = std::min(r.bottom, y);
            }
            prevY = p.m_Y;
            prevPlace = p.m_NormalizedFilePos;
        }
    }
    return !first;
}

// The pen of a stored line style, as the style pickers of the shared dialogs draw it (their PenStyleOf):
// 0 solid, 1 dash, 2 dot, 3 dash-dot, 4 dash-dot-dot, 5 no line, anything else solid. Kept here so that
// the grid draws without the widget library.
Qt::PenStyle StoredPenStyle(int style) {
    switch (style) {
        case 1:
            return Qt::DashLine;
        case 2:
            return Qt::DotLine;
        case 3:
            return Qt::DashDotLine;
        case 4:
            return Qt::DashDotDotLine;
        case 5:
            return Qt::NoPen;
        default:
            return Qt::SolidLine;
    }
}

}  // namespace

QPen PenOf(uint32_t colour, int style, int width) {
    QPen pen(ColourFromRef(colour));
    pen.setStyle(StoredPenStyle(style));
    // Qt draws a width of 0 as one device pixel whatever the painter's scale.
    pen.setWidth(width);
    return pen;
}

// ---- The grid file ----

int CJqlGprDataFiles::LoadJqlXmlFile(const std::string* path) {
    // Closing first means that a failed load leaves nothing open, not the previous grid. A null
    // path is therefore a plain close that returns 0.
    Close();
    if (!path) return 0;
    file_ = std::make_unique<CJQLXmlFile>();
    // The order matters: making the block moves the file's position, so the walk to the "Data"
    // node comes last and is where a successful load leaves the file.
    if (file_->Initialize(*path) == 1 && UpdateJqlDataBlockPtr() == 1 && file_->GotoRootNode() == 1 &&
        file_->GotoChildNode("Data") == 1)
        return 1;
    Close();
    return 0;
}

int CJqlGprDataFiles::UpdateJqlDataBlockPtr() {
    block_.reset();
    if (!file_) return 0;
    auto made = CJqlDataBlockInterface::CreateAndInit(file_.get(), 1, nullptr);
    file_->PopPosition();
    // Ownership passes from `made` to block_ only for a block of this version. Any other kind
    // stays in `made`, is destroyed on return, and the result is 0. The release has to come before
    // the reset, or two owners would hold the same object.
    if (auto* v110 = dynamic_cast<CJqlDataBlockInterface_V110*>(made.get())) {
        made.release();
        block_.reset(v110);
    }
    return block_ ? 1 : 0;
}

int CJqlGprDataFiles::SaveJqlXmlFile(const std::string* path) {
    if (!file_) return -1;
    // A null path goes on as an empty name.
    return file_->Save(path ? *path : std::string());
}

std::string CJqlGprDataFiles::GetFilePathName() const {
    return file_ ? file_->GetFilePathName() : std::string();
}

void CJqlGprDataFiles::Close() {
    // The block was created on a plain pointer to the file, so it has to go first.
    block_.reset();
    file_.reset();
}

// ---- The focus list ----

CFocusEntryList::CFocusEntryList() : pen_(PenOf(colour_, 0, 1)) {}

bool CFocusEntryList::Normalise(int& set, int& line) const {
    const CJqlDataBlockInterface_V110* block = files_ ? files_->Block() : nullptr;
    if (!block) return false;
    // Works on copies so that the caller's numbers stay untouched when the address does not exist.
    // Adding, deleting and asking all pass through here, which makes their numbers comparable.
    int l = line, s = set;
    if (block->GetLineAddress(&l, nullptr, &s, kOrder) != 1) return false;
    set = s;
    line = l;
    return true;
}

void CFocusEntryList::AddFocusEntry(int set, int line, const void* view, bool update) {
    // An address the block does not know is dropped without a message, and so is any address while
    // no grid is open.
    if (!Normalise(set, line)) return;
    // No test for duplicates: a line added twice stands in the list twice, and DeleteFocusEntry
    // removes both at once.
    entries_.push_back({set, line});
    if (update && notify_) notify_(view, kFocusChangedHint);
}

void CFocusEntryList::DeleteFocusEntry(int set, int line, const void* view, bool update) {
    if (!Normalise(set, line)) return;
    std::erase_if(entries_, [&](const CRowSelect& e) { return e.set == set && e.line == line; });
    if (update && notify_) notify_(view, kFocusChangedHint);
}

bool CFocusEntryList::IsSelected(int set, int line) const {
    if (!Normalise(set, line)) return false;
    return std::any_of(entries_.begin(), entries_.end(),
                       [&](const CRowSelect& e) { return e.set == set && e.line == line; });
}

void CFocusEntryList::SetFocusPen(uint32_t colour, const int* style, const int* width) {
    colour_ = colour;
    style_ = style ? *style : 0;
    pen_ = PenOf(colour, style_, width ? *width : 1);
}

// ---- The lines ----

CJqlGprLines::CJqlGprLines() : pen_(PenOf(0xFF0000, 0, 1)) {}

void CJqlGprLines::SetPenStyle(uint32_t colour, const int* style, const int* width) {
    style_ = style ? *style : 0;
    width_ = width ? *width : 1;
    pen_ = PenOf(colour, style_, width_);
}

void CJqlGprLines::SetFiducialDisplay(bool marks, bool comments, const QFont* font) {
    showMarks_ = marks;
    showComments_ = comments;
    // Keeps the pointer, not a copy, so the font must outlive the drawing. A null font turns the
    // comments off even when they are asked for.
    font_ = font;
}

std::vector<SFiducialPlace> FiducialPlaces(const CJqlDataBlockInterface_V110& block, int set, int line,
                                           int file, const SFileInfo& info) {
    std::vector<SFiducialPlace> places;
    if (info.positionCount <= 0 || !info.positions) return places;
    // A line is taken as straight along one axis, so its last position supplies the coordinate
    // that stays the same for its marks.
    const SPosition& last = info.positions[info.positionCount - 1];
    const double x = CMeasure::ConvertTo(last.m_X, last.m_Units, UNIT_TYPE::METER);
    const double y = CMeasure::ConvertTo(last.m_Y, last.m_Units, UNIT_TYPE::METER);
    for (int k = 0;; ++k) {
        CJqlDataBlockInterface::SFidComment fid;
        // The count of marks is not asked for; the loop ends at the first index the block refuses.
        if (!block.GetFidComment(fid, set, line, file, k, -1, kOrder)) break;
        // The mark's distance is used directly as the coordinate along the line, in metres. On a
        // line of type 2 at y = 3 m, a mark at 1.5 lands at (1.5, 3); on another type whose x is 3
        // m it lands at (3, 1.5).
        if (info.lineType == 2)
            places.push_back({fid.m_OdoDist, y, fid.m_Comment});
        else
            places.push_back({x, fid.m_OdoDist, fid.m_Comment});
    }
    return places;
}

std::vector<SFiducialPlace> AllFiducialPlaces(const CJqlDataBlockInterface_V110* block) {
    std::vector<SFiducialPlace> places;
    if (!block) return places;
    for (int set = 0; set < block->GetSetCount(); ++set)
        for (int line = 0; line < block->GetNumLines(set, -1); ++line)
            for (int f = 0; f < block->GetFileCount(line, set, -1, kOrder); ++f) {
                SFileInfo info;
                // A file that cannot be read is left out and the search goes on, so the result may
                // be partial.
                if (block->GetFileInfo(info, f, line, -1, set, kOrder) <= 0) continue;
                if (!CJqlDataBlockInterface_V110::IsGPRData(info.extension)) continue;
                for (SFiducialPlace& place : FiducialPlaces(*block, set, line, f, info))
                    places.push_back(std::move(place));
            }
    return places;
}

void CJqlGprLines::GetLinesData(SLinesData& data, const CJqlDataBlockInterface_V110* block,
                                const SMeasure& scale, int set, int markSize, int type) {
    // Cleared before the block is tested, so a null block leaves empty arrays rather than those of
    // an earlier call.
    data = {};
    data.scale = scale;
    if (!block) return;
    const int half = int(std::lround(markSize / 2.0));
    const int lines = block->GetNumLines(set, -1);
    for (int line = 0; line < lines; ++line) {
        QRect rect;
        bool any = false;
        // Where this line's points begin in the shared array. A line that adds none gets a range
        // ending before it starts, for example (12, 11) after twelve points.
        const int first = int(data.points.size());
        const int files = block->GetFileCount(line, set, -1, kOrder);
        for (int f = 0; f < files; ++f) {
            SFileInfo info;
            if (block->GetFileInfo(info, f, line, -1, set, kOrder) <= 0) continue;
            if (!CJqlDataBlockInterface_V110::IsGPRData(info.extension)) continue;
            // Here 0 keeps lines of type 2, 1 keeps lines of type 3, and other values keep both.
            // The lines themselves are still counted with -1, so a filtered line leaves an empty
            // range and the indexes of the others do not shift.
            if ((type == 0 && info.lineType != 2) || (type == 1 && info.lineType != 3)) continue;
            for (int k = 0; k < info.positionCount && info.positions; ++k) {
                const SPosition& p = info.positions[k];
                const QPoint q = Logical(p.m_X, p.m_Y, p.m_Units, scale);
                // A rectangle from a point to itself is one unit wide and high in Qt, so a
                // perfectly straight line still has an area that can be hit.
                rect = any ? rect.united(QRect(q, q)) : QRect(q, q);
                any = true;
                data.points.push_back(q);
                data.addresses.push_back({set, line, f});
                // Kept beside the rounded point because GetPosition needs the original coordinates
                // and the place in the file.
                data.positions.push_back(&p);
            }
            for (SFiducialPlace& place : FiducialPlaces(*block, set, line, f, info))
                data.marks.push_back(
                    {Logical(place.x, place.y, UNIT_TYPE::METER, scale), std::move(place.text)});
        }
        // Widened by half a mark on each side, which makes a thin line easier to pick. A line
        // without points gets a null rectangle, so that index and line number stay the same.
        data.rects.push_back(any ? rect.adjusted(-half, -half, half, half) : QRect());
        data.ranges.emplace_back(first, int(data.points.size()) - 1);
    }
}

bool CJqlGprLines::DrawLines(const CJqlDataBlockInterface_V110* block, QPainter& painter,
                             const SMeasure& scale, int set, std::vector<QRect>* rects,
                             const SMeasure* arrowSize, int type) {
    if (!block) return false;
    // The 2 mm stand in when no arrows are wanted, since the size also sets the margin of the
    // rectangles.
    const double arrowMm =
        arrowSize ? CMeasure::ConvertTo(arrowSize->value, arrowSize->units, UNIT_TYPE::MILLIMETER) : 2.0;
    const int markSize = MmToLogical(painter, arrowMm);
    GetLinesData(data_, block, scale, set, markSize, type);
    if (rects) {
        rects->clear();
        // Handed out in device pixels, so the point given to HitTestLines must be in device pixels
        // too.
        for (const QRect& r : data_.rects) rects->push_back(painter.worldTransform().mapRect(r).normalized());
    }
    painter.save();
    painter.setBrush(Qt::NoBrush);
    painter.setPen(pen_);
    // Remembers which pen is set, so the pen changes only where a highlighted line meets an
    // ordinary one. It starts false because pen_ was set just above.
    bool focused = false;
    bool extremes = false;
    int minX = 0, maxX = 0, minY = 0, maxY = 0;
    for (size_t i = 0; i < data_.ranges.size(); ++i) {
        const auto [first, last] = data_.ranges[i];
        if (last < first) continue;
        if (focus_) {
            const auto& a = data_.addresses[size_t(first)];
            const bool selected = focus_->IsSelected(a.set, a.line);
            if (selected != focused) painter.setPen(selected ? focus_->FocusPen() : pen_);
            focused = selected;
        }
        // With an invisible pen neither line nor arrow is drawn, yet the line's ends still count
        // for the extent below.
        if (painter.pen().style() != Qt::NoPen) {
            painter.drawPolyline(&data_.points[size_t(first)], last - first + 1);
            if (arrowSize && last > first) {
                const QPoint tip = data_.points[size_t(last)];
                // The arrow takes its direction from the last segment alone. If the last two
                // points coincide there is no direction, and the test on the length prevents a
                // division by zero.
                const QPoint d = tip - data_.points[size_t(last - 1)];
                const double length = std::hypot(d.x(), d.y());
                if (length > 0) {
                    const QPoint step(int(std::lround(d.x() * markSize / length)),
                                      int(std::lround(d.y() * markSize / length)));
                    const QPoint base = tip - step;
                    // The two rear corners lie half a step to either side, at right angles to the
                    // line. For d = (30, 40) and a mark size of 10 the step is (6, 8), and the
                    // corners are base + (-4, 3) and base + (4, -3).
                    const QPoint head[4] = {tip, base + QPoint(-step.y() / 2, step.x() / 2),
                                            base + QPoint(step.y() / 2, -step.x() / 2), tip};
                    painter.drawPolyline(head, 4);
                }
            }
        }
        // The extent is built from the first and last point of a line; it serves to keep the
        // comments inside the drawing.
        for (int k : {first, last}) {
            const QPoint& p = data_.points[size_t(k)];
            if (!extremes) {
                minX = maxX = p.x();
                minY = maxY = p.y();
                extremes = true;
            }
            minX = std::min(minX, p.x());
            maxX = std::max(maxX, p.x());
            minY = std::min(minY, p.y());
            maxY = std::max(maxY, p.y());
        }
    }
    const bool comments = showComments_ && font_;
    if (showMarks_ || comments) {
        if (font_) painter.setFont(*font_);
        painter.setPen(pen_);
        const int s = MmToLogical(painter, 2.0);
        // Half the side of a mark. With s = 8 this is 2, which gives a square of 5 units on a
        // white one of 9; the white one goes first so that it remains as a border.
        const int k = s / 3;
        for (const SFidMark& m : data_.marks) {
            const QPoint& p = m.point;
            if (showMarks_) {
                painter.fillRect(
                    QRect(QPoint(p.x() - k - 2, p.y() - k - 2), QPoint(p.x() + k + 2, p.y() + k + 2)),
                    ColourFromRef(0xFFFFFF));
                painter.fillRect(QRect(QPoint(p.x() - k, p.y() - k), QPoint(p.x() + k, p.y() + k)),
                                 ColourFromRef(0x800000));
            }
        }
        // Comments come after the loop, so no later mark can cover the text of an earlier one.
        if (comments) DrawFiducialComments(painter, s, QRect(QPoint(minX, minY), QPoint(maxX, maxY)));
    }
    painter.restore();
    return true;
}

void CJqlGprLines::DrawFiducialComments(QPainter& painter, int markSize, const QRect& extent) {
    // The plan's drawing has y up; text drawn through it would stand on its head. Each comment is placed
    // in device pixels beside its mark, below it where there is room above the lines' lowest edge.
    const QTransform toDevice = painter.worldTransform();
    // The transform has to be taken before it is reset below: from here on everything is measured
    // in device pixels.
    const QRectF area = toDevice.mapRect(QRectF(extent)).normalized();
    const double scale = std::sqrt(std::fabs(toDevice.determinant()));
    // Clears the mark, whose half side is about a third of its size, by some pixels more. A mark
    // size of 8 at scale 1 gives 8 / 3 + 6, about 8.7 pixels.
    const double gap = markSize * scale / 3.0 + 6;
    painter.save();
    painter.resetTransform();
    painter.setFont(*font_);
    painter.setPen(ColourFromRef(0xAAAAAA));
    const QFontMetricsF metrics(*font_, painter.device());
    for (const SFidMark& m : data_.marks) {
        const QString text = QString::fromStdString(m.text);
        const QPointF at = toDevice.map(QPointF(m.point));
        const double width = metrics.horizontalAdvance(text), height = metrics.height();
        double top = at.y() + gap;
        if (top + height >= area.bottom()) top = at.y() - gap - height;
        // Centred on the mark, but not starting left of the lines' extent.
        double x = std::max(at.x() - width / 2, area.left());
        if (x + width / 2 > area.right()) x = area.right() - width;
        // Qt places text by its baseline, so the ascent is added to the top edge.
        painter.drawText(QPointF(x, top + metrics.ascent()), text);
    }
    painter.restore();
}

bool CJqlGprLines::GetDataBounds(SRectMeasure& bounds, const CJqlDataBlockInterface_V110* block,
                                 EDataLimitType type, int set) const {
    if (!block || type == eUser || type < eOuter || type > eUser) return false;
    const int lines = block->GetNumLines(set, -1);
    if (lines <= 0) return false;
    constexpr double kMax = INT_MAX, kMin = INT_MIN;
    // Starts inside out, left at the maximum and right at the minimum, so that the first real side
    // replaces it in both the outer and the clipped case.
    SRectMeasure acc(kMax, kMin, kMin, kMax);
    bool unitFixed = false;
    if (type == eInner) {
        // The inner bounds are found by narrowing, which needs a real rectangle to start from; the
        // outer one also brings its unit.
        if (!GetDataBounds(acc, block, eOuter, set)) return false;
        unitFixed = true;
    }
    for (int line = 0; line < lines; ++line) {
        SRectMeasure r;
        // One line without a rectangle fails the whole set.
        if (!LineRect(*block, set, line, r)) return false;
        if (!unitFixed) {
            acc.units = r.units;
            unitFixed = true;
        } else if (acc.units != r.units) {
            // Keep the empty marks as they are: only real sides change unit.
            auto convert = [&](double& v) {
                if (v != kMax && v != kMin) v = CMeasure::ConvertTo(v, acc.units, r.units);
            };
            convert(acc.left);
            convert(acc.top);
            convert(acc.right);
            convert(acc.bottom);
            acc.units = r.units;
        }
        // A flat rectangle tells which way the line runs. A slanted line is neither, so it counts
        // for the outer bounds but not for the clipped or inner ones.
        const bool alongX = ApproximatelyEqual(r.bottom, r.top);
        const bool alongY = ApproximatelyEqual(r.left, r.right);
        switch (type) {
            case eOuter:
                acc.left = std::min(acc.left, r.left);
                acc.right = std::max(acc.right, r.right);
                acc.top = std::max(acc.top, r.top);
                acc.bottom = std::min(acc.bottom, r.bottom);
                break;
            case eClipped:
                // Sides come from the crossing lines: with lines along y at x = 0 and x = 5, the
                // clipped width is 0 to 5 even if the lines along x run from -1 to 6.
                if (alongY) {
                    acc.left = std::min(acc.left, r.left);
                    acc.right = std::max(acc.right, r.right);
                }
                if (alongX) {
                    acc.bottom = std::min(acc.bottom, r.bottom);
                    acc.top = std::max(acc.top, r.top);
                }
                break;
            case eInner:
                // Each line pulls the sides to what it covers itself: lines along x over -1 to 6
                // and 0 to 5 leave 0 to 5.
                if (alongX) {
                    acc.left = std::max(acc.left, r.left);
                    acc.right = std::min(acc.right, r.right);
                }
                if (alongY) {
                    acc.bottom = std::max(acc.bottom, r.bottom);
                    acc.top = std::min(acc.top, r.top);
                }
                break;
            default:
                return false;
        }
    }
    // Written even when the answer is false, so callers must test the result. Clipped bounds of a
    // set with lines in one direction still hold a starting mark on two sides and fail here.
    bounds = acc;
    return acc.top >= acc.bottom && acc.right >= acc.left;
}

bool CJqlGprLines::GetAvgLineSeparation(SMeasure& separation, const CJqlDataBlockInterface_V110* block,
                                        int set) const {
    if (!block || set < 0 || set >= block->GetSetCount()) return false;
    double sum = 0;
    int count = 0;
    Enum<UNIT_TYPE> unit = UNIT_TYPE::METER;
    // Type 2 is compared by y and type 3 by x; the gaps of both go into one sum and one count, so
    // the direction with more lines weighs more.
    for (int type : {2, 3}) {
        // Where each line lies across the grid. The data block lists its lines by name (Line1, Line10,
        // Line100, ...), which says nothing of where they lie: neighbours are found by place.
        struct SPlace {
            double place;
            Enum<UNIT_TYPE> unit;
        };
        std::vector<SPlace> places;
        const int lines = block->GetNumLines(set, type);
        places.reserve(size_t(std::max(lines, 0)));
        for (int line = 0; line < lines; ++line) {
            if (block->GetFileCount(line, set, type, kOrder) < 1) return false;
            SFileInfo info;
            if (block->GetFileInfo(info, 0, line, type, set, kOrder) <= 0) return false;
            const bool gpr = CJqlDataBlockInterface_V110::IsGPRData(info.extension);
            // A radar line without positions makes the average unknowable and fails; a line of
            // another kind is passed over.
            if (info.positionCount <= 0 || !info.positions) {
                if (gpr) return false;
                continue;
            }
            // The first position of the first file stands for the whole line.
            const SPosition& p = info.positions[0];
            places.push_back({type == 2 ? p.m_Y : p.m_X, p.m_Units});
        }
        if (places.empty()) continue;
        std::stable_sort(places.begin(), places.end(),
                         [](const SPlace& a, const SPlace& b) { return a.place < b.place; });
        // The unit of the type's first line across the grid; the Y lines' wins.
        unit = places.front().unit;
        for (size_t k = 1; k < places.size(); ++k) {
            // Lines at the same place (a line recorded twice, a line in two parts) are passed over.
            if (ApproximatelyEqual(places[k].place, places[k - 1].place)) continue;
            // Places 0, 0.5, 0.5 and 1.5 give the gaps 0.5 and 1.0, so the average is 1.5 / 2 =
            // 0.75.
            sum += places[k].place - places[k - 1].place;
            ++count;
        }
    }
    // Without two lines at different places the separation is 0 and the call still succeeds.
    separation = SMeasure(count ? sum / count : 0.0, unit);
    return true;
}

std::pair<int, double> CJqlGprLines::HitTestLines(const QPoint& point, const std::vector<QRect>& rects) {
    std::pair<int, double> best{-1, -1.0};
    for (size_t i = 0; i < rects.size(); ++i) {
        const QRect& r = rects[i];
        if (r.isNull() || !r.contains(point)) continue;
        const QPointF centre = QRectF(r).center();
        // For a long thin rectangle the smaller distance is the one across the line, which is what
        // counts. With the centre at (50, 14) and the point at (90, 12) it is 2, not 40, and 4 is
        // stored because distances are kept squared. On a tie the earlier line stays.
        const double d = std::min(std::fabs(point.x() - centre.x()), std::fabs(point.y() - centre.y()));
        if (best.first < 0 || d * d < best.second) best = {int(i), d * d};
    }
    return best;
}

QPoint CJqlGprLines::GetTracePoint(int line, int offset) const {
    if (line < 0 || line >= int(data_.ranges.size())) return {};
    // The offset counts from the line's first point, while the check below covers the whole array.
    // A refused index gives the point (0, 0), which can also be a real one.
    const int at = data_.ranges[size_t(line)].first + offset;
    if (at < 0 || at >= int(data_.points.size())) return {};
    return data_.points[size_t(at)];
}

bool CJqlGprLines::GetPosition(double& x, double& y, double& z, int line, double place) const {
    if (line < 0 || line >= int(data_.ranges.size())) return false;
    const auto [first, last] = data_.ranges[size_t(line)];
    // Two positions are needed to interpolate; this also turns away lines with an empty range.
    if (last - first + 1 < 2) return false;
    int k = first;
    while (k < last && data_.positions[size_t(k)]->m_NormalizedFilePos <= place) ++k;
    if (k == first) k = first + 1;  // before the first position: from the first two
    const SPosition& a = *data_.positions[size_t(k - 1)];
    const SPosition& b = *data_.positions[size_t(k)];
    const double span = b.m_NormalizedFilePos - a.m_NormalizedFilePos;
    // Beyond either end t falls below 0 or above 1, so the nearest segment is extended. With
    // places 0.5 and 1 and x values 2 and 6, place 0.75 gives t = 0.5 and x = 4. Equal places
    // would divide by zero, so the first of the two is used.
    const double t = span != 0 ? (place - a.m_NormalizedFilePos) / span : 0.0;
    // The result is in the positions' own unit, not in the logical units of the drawing.
    x = a.m_X + (b.m_X - a.m_X) * t;
    y = a.m_Y + (b.m_Y - a.m_Y) * t;
    z = a.m_Z + (b.m_Z - a.m_Z) * t;
    return true;
}

}  // namespace Orlo::Kordel
