// The line view's navigation and display commands: fit and zoom, the rubber band, panning, the frame's
// scroll bars, the wheel and the keys, the tool cursors, the display unit, the font and the show toggles,
// and the linked range the views share.

#include <QCursor>
#include <QFontDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "apps/line_viewer/document/vadro_view_doc.h"
#include "apps/line_viewer/frame/child_frame.h"
#include "apps/line_viewer/interp/interp_commands.h"
#include "apps/line_viewer/interp/interp_view_link.h"
#include "apps/line_viewer/view/gpr_trevan.h"
#include "apps/line_viewer/view/tool_cursors.h"
#include "dialogs/modal_run.h"
#include "utils/core/numeric.h"

namespace Trevan {

namespace {

// OnCommand and OnUpdateCommand both switch on these numbers. Some appear in only one of them: the
// ID_SETUP_ commands only act, and ID_GAIN_COMBO only has a state. The numbers are written out one
// by one and follow no order, so inserting a line shifts none of the others.
enum ECommand : int {
    ID_UNIT_FEET = 1029,
    ID_UNIT_METER = 1030,
    ID_ZOOM_IN = 32782,
    ID_ZOOM_FIT = 32783,
    ID_PAN = 32784,
    ID_MEASURE = 32786,
    ID_SENSITIVITY_DECREASE = 32792,
    ID_SENSITIVITY_INCREASE = 32793,
    ID_CONTRAST_DECREASE = 32794,
    ID_CONTRAST_INCREASE = 32795,
    ID_SHOW_GRID = 32796,
    ID_ZOOM_OUT = 32797,
    ID_SELECT_AREA = 32807,
    ID_SHOW_LEGEND = 32812,
    ID_FONT = 32813,
    ID_SHOW_AXES = 32814,
    ID_COPY_IMAGE = 32816,
    ID_EXPORT_IMAGE = 32817,
    ID_PRINT_IMAGE = 32819,
    ID_SHOW_FIDUCIALS = 32827,
    ID_SHOW_FIDUCIAL_TEXT = 32828,
    ID_SHOW_COLOUR_IMAGE = 32829,
    ID_SHOW_WIGGLES = 32830,
    ID_SHOW_SKIP_TRACES = 32842,
    ID_HYPERBOLA_CALIBRATION = 32825,
    ID_TIME_SHIFT = 33134,
    ID_TIME_SHIFT_BUTTON = 33135,
    ID_TIME_SHIFT_MENU = 33136,
    ID_SMART_POINT = 33131,
    ID_ASSISTED_PICK = 33132,
    ID_GAIN_COMBO = 104,
    ID_GAIN_DECREASE = 32851,
    ID_GAIN_INCREASE = 32831,
    ID_BACKGROUND_SUBTRACTION = 33129,
    ID_SAVE_VIEW = 33141,
    ID_SETUP_APPLIED = 1152,
    ID_SETUP_RESTORED = 1153,
    ID_SETUP_UNCHANGED = 1154,
    ID_SETTINGS = 32799,
    ID_COLOUR_PALETTE_SETTINGS = 33106,
    ID_GAIN_FILTER_SETTINGS = 32984,
    ID_CHANGE_VELOCITY = 33105,
    ID_PRINT = 57607,
    ID_NORMAL_SETTINGS = 32804,
    ID_COPY_INTERPRETATION = 33070,
};

/// Elevation at `t` on the line through (t0, e0) and (t1, e1); e0 when the times coincide.
double Interpolate(double t, double t0, double t1, double e0, double e1) {
    // Written as a negated comparison so that a NaN time also returns e0, as equal times do, and
    // the division below never sees a zero span. Outside t0..t1 the line is simply continued. For
    // example, t = 25 between (0, 100) and (50, 90) gives 100 - 10 * 25 / 50 = 95.
    if (!(std::abs(t1 - t0) > 0)) return e0;
    return e0 + (e1 - e0) * (t - t0) / (t1 - t0);
}

/// A window [s, e] (ascending) brought by a thumb move of `d` with a page `p` into the range [l, r]: a
/// window already past an end keeps to that side, one inside stays a page wide inside the range.
void ThumbRule(double& s, double& e, double l, double r, double d, double p) {
    // Past the right end the sign of the move is dropped, so dragging either way brings the window
    // back. With r = 100, p = 10 and a window of 95..105, a move of +2 or of -2 gives 93..103.
    if (e > r) {
        const double end = e - std::abs(d);
        s = end - p;
        e = end;
    } else if (s < l) {
        // For a window exactly one page long this test is true just when d is negative, so here
        // too both directions lead back inside. With l = 0, p = 10 and a window of -5..5, d = -2
        // takes this branch and d = 2 the other, and both give -3..7.
        if (s < e - d - p) {
            s = s - d;
            e = s + p;
        } else {
            const double end = e + d;
            s = end - p;
            e = end;
        }
    } else {
        // The length becomes the page, whatever the window had before. In a range of 0..100 with a
        // page of 20, moving 70..90 by 15 first gives 85..105, which the check against r turns
        // into 80..100.
        const double end = e + d;
        s = end - p;
        e = end;
        if (e > r) {
            s = r - p;
            e = r;
        }
        // The lower end is checked last and so wins: a page longer than the range starts at l and
        // runs on past r.
        if (s < l) {
            s = l;
            e = l + p;
        }
    }
}

// Translates Qt's slider actions into the view's own scroll codes. Anything else, such as
// SliderNoAction, becomes SCROLL_END, which the actionTriggered handler ignores because the end of
// a drag is reported by sliderReleased instead.
int ScrollFromSlider(int action) {
    switch (action) {
        case QAbstractSlider::SliderSingleStepSub:
            return CGprTrevan::SCROLL_LINE_BACK;
        case QAbstractSlider::SliderSingleStepAdd:
            return CGprTrevan::SCROLL_LINE_FORWARD;
        case QAbstractSlider::SliderPageStepSub:
            return CGprTrevan::SCROLL_PAGE_BACK;
        case QAbstractSlider::SliderPageStepAdd:
            return CGprTrevan::SCROLL_PAGE_FORWARD;
        case QAbstractSlider::SliderToMinimum:
            return CGprTrevan::SCROLL_TO_START;
        case QAbstractSlider::SliderToMaximum:
            return CGprTrevan::SCROLL_TO_END;
        case QAbstractSlider::SliderMove:
            return CGprTrevan::SCROLL_THUMB_TRACK;
        default:
            return CGprTrevan::SCROLL_END;
    }
}

}  // namespace

void CGprTrevan::ConnectScrollBars() {
    // The bars only report what the user asked for; the view moves its window and sets them back.
    for (QScrollBar* bar : {horizontalScrollBar(), verticalScrollBar()}) {
        const bool horizontal = bar == horizontalScrollBar();
        // Qt emits actionTriggered after moving sliderPosition() but before value() follows. The
        // scroll methods rely on this: the difference between the position passed here and
        // bar->value() is how far the thumb has moved since the last report.
        connect(bar, &QAbstractSlider::actionTriggered, this, [this, bar, horizontal](int action) {
            const int scroll = ScrollFromSlider(action);
            if (scroll == SCROLL_END) return;
            if (horizontal)
                OnHScroll(scroll, bar->sliderPosition());
            else
                OnVScroll(scroll, bar->sliderPosition());
        });
        // During a drag UpdateScrollBars leaves the held bar alone and OnHScroll puts off
        // CheckRenderedRange. Both are made up for here, where Qt already reports the slider as no
        // longer down.
        connect(bar, &QAbstractSlider::sliderReleased, this, [this, horizontal] {
            if (horizontal)
                OnHScroll(SCROLL_END);
            else
                OnVScroll(SCROLL_END);
            CheckRenderedRange();
            UpdateScrollBars();
            viewport()->update();
        });
    }
}

// QAbstractScrollArea calls this when a bar's value changes, which includes changes made by the
// program. The empty body stops such a change from moving or repainting anything by itself; the
// scroll methods ask for the repaint.
void CGprTrevan::scrollContentsBy(int /*dx*/, int /*dy*/) {
    // The picture follows the window, never the bars' pixels.
}

void CGprTrevan::SetPane(int pane, const std::string& text) {
    frame_.Host().SetStatusPaneText(pane, text);
}

// The mode is kept in shared_, beside the link mode and the linked range, and not in the view
// itself. The cursor is not touched here, so a caller follows up with UpdateCursor.
void CGprTrevan::SetViewMode(int mode) {
    shared_->viewMode = mode;
    // Leaving the tools clears the read-out pane's hint.
    if (mode == VIEW_MODE_NONE) SetPane(1, std::string());
}

QPoint CGprTrevan::ClampToImage(QPoint point) const {
    // An empty rectangle has its right edge left of its left edge, and std::clamp must not be
    // given such limits. For a real image the last pixel is included: with left 100 and width 400,
    // an x of 620 becomes 499.
    if (rcImage_.isEmpty()) return point;
    point.setX(std::clamp(point.x(), rcImage_.left(), rcImage_.right()));
    point.setY(std::clamp(point.y(), rcImage_.top(), rcImage_.bottom()));
    return point;
}

// Sets the window's lower end from a time while keeping the unit the end is held in. Zooming,
// panning and vertical scrolling compute in time and come through here, because the bottom may be
// a depth whereas the top is used as a time directly.
void CGprTrevan::SetBottomTime(double time) {
    if (window_.bottom.units == Orlo::UNIT_TYPE::NANOSECOND) {
        window_.bottom.value = time;
        return;
    }
    double depth = conversions_.Time2Depth(time, 0, true, viewParam_.processing.applyTopo);
    // A time without a finite depth puts the bottom at depth 0, so that no NaN or infinity is
    // stored in the window.
    if (!std::isfinite(depth)) depth = 0;
    const Orlo::Enum<Orlo::UNIT_TYPE> unit = window_.bottom.units;
    window_.bottom = Orlo::SMeasure(Orlo::SMeasure(depth, Orlo::UNIT_TYPE::METER)(unit), unit);
}

// Reads the window's elevations off the straight line between the top and bottom of home_. The
// window's top and bottom must be set first. With home times 0..100 and elevations 50..40, a
// window of 20..60 gets 48 and 44; times outside home continue the same line.
void CGprTrevan::ReinterpolateElevation() {
    const double homeTop = home_.top.value, homeBottom = WindowTime(home_.bottom);
    const double top = window_.top.value, bottom = WindowTime(window_.bottom);
    window_.elevation =
        Orlo::S2DMeasure(Interpolate(top, homeTop, homeBottom, home_.elevation.x, home_.elevation.y),
                         Interpolate(bottom, homeTop, homeBottom, home_.elevation.x, home_.elevation.y),
                         home_.elevation.units);
}

void CGprTrevan::UpdateScrollBars() {
    // A thumb being dragged stays where the mouse holds it.
    if (!horizontalScrollBar()->isSliderDown())
        frame_.ModifyHorizontalScrollBar(window_.position, home_.position);
    // The vertical bar works in time even when the bottoms are depths, hence the conversion of
    // both. If either has no finite time the bar keeps its last setting. The 0 and 1 only fill the
    // rectangle's horizontal side.
    if (!verticalScrollBar()->isSliderDown()) {
        const double top = window_.top.value, bottom = WindowTime(window_.bottom);
        const double homeTop = home_.top.value, homeBottom = WindowTime(home_.bottom);
        if (std::isfinite(bottom) && std::isfinite(homeBottom))
            frame_.ModifyVerticalScrollBar(
                Orlo::SRectMeasure(0, top, 1, bottom, Orlo::UNIT_TYPE::NANOSECOND),
                Orlo::SRectMeasure(0, homeTop, 1, homeBottom, Orlo::UNIT_TYPE::NANOSECOND));
    }
}

// Choosing the tool a second time switches it off. The band and its origin are dropped either way,
// so a half-finished drag cannot be completed by a later release.
void CGprTrevan::OnZoomSelectarea() {
    SetViewMode(ViewMode() == VIEW_MODE_SELECT_AREA ? VIEW_MODE_NONE : VIEW_MODE_SELECT_AREA);
    UpdateCursor();
    rcDrag_ = QRect();
    dragOrigin_.reset();
}

void CGprTrevan::OnViewPan() {
    // A drag in progress has the mode VIEW_MODE_PANNING, which does not count as already chosen:
    // the command then goes to VIEW_MODE_PAN and not to VIEW_MODE_NONE.
    SetViewMode(ViewMode() == VIEW_MODE_PAN ? VIEW_MODE_NONE : VIEW_MODE_PAN);
    UpdateCursor();
}

void CGprTrevan::OnZoomArea(const QRect& dragArea) {
    // The band's edges are the pixels where the drag started and ended, whichever corner came first.
    const QRect drag(
        QPoint(std::min(dragArea.left(), dragArea.right()), std::min(dragArea.top(), dragArea.bottom())),
        QPoint(std::max(dragArea.left(), dragArea.right()), std::max(dragArea.top(), dragArea.bottom())));
    const double il = rcImage_.left(), width = rcImage_.width();
    const double it = rcImage_.top(), height = rcImage_.height();
    // Everything below divides by the image's size, so without an image the window stays as it is.
    if (width <= 0 || height <= 0) return;
    // Positions in display order: the drag's left edge is the window's start on screen either way.
    const double ws = window_.position.x, we = window_.position.y;
    // Both new ends are computed from the saved ws and we, since the first assignment already
    // overwrites the start. With the image at left 100, width 400 and a window of 0..40, a band
    // from pixel 200 to 300 gives 10..20. A window of 40..0 gives 30..20 and so keeps its
    // direction.
    window_.position.x = ws + (drag.left() - il) * (we - ws) / width;
    window_.position.y = ws + (drag.right() - il) * (we - ws) / width;
    const double t = window_.top.value, b = WindowTime(window_.bottom);
    double top = t + (drag.top() - it) * (b - t) / height;
    double bottom = t + (drag.bottom() - it) * (b - t) / height;
    // A plain click at time 30 becomes 30..30.001, or 29.999..30 if the whole line ends at 30.
    // Without this the window would have no height, and later divisions by its time span would
    // fail.
    if (bottom - top < 0.001) {
        // A band of no height still shows a sliver, inside the whole line's window.
        bottom = top + 0.001;
        const double homeBottom = WindowTime(home_.bottom);
        if (std::isfinite(homeBottom) && bottom > homeBottom) {
            bottom = homeBottom;
            top = bottom - 0.001;
        }
    }
    // Elevations are taken by pixel share from the current window, not from home_ as
    // ReinterpolateElevation does. The old pair is saved first because x is replaced before y is
    // computed.
    const double e0 = window_.elevation.x, e1 = window_.elevation.y;
    window_.elevation.x = e0 + (drag.top() - it) * (e1 - e0) / height;
    window_.elevation.y = e0 + (drag.bottom() - it) * (e1 - e0) / height;
    window_.top.value = top;
    SetBottomTime(bottom);
    zoomed_ = true;
    // This comes after position, top and bottom are all set, so that the section is made, or its
    // range checked, for the new window and not the old one.
    if (display_.ReducedImage())
        CreateCrossSection(false, false, true);
    else
        CheckRenderedRange();
    UpdateScrollBars();
    viewport()->update();
}

// Moves the window against the drag so the picture follows the pointer. Its length is kept, and it
// is not held inside home_, so it can be dragged past the line's ends.
void CGprTrevan::OnPanArea(const QPoint& from, const QPoint& to) {
    const double width = rcImage_.width(), height = rcImage_.height();
    if (width <= 0 || height <= 0) return;
    // Pixels times units per pixel. Dragging 100 pixels to the right over a width of 400 with a
    // window of 0..40 gives -10, so the window becomes -10..30. For a window of 40..0 the span is
    // negative, the shift is +10 and the result is 50..10, which still follows the pointer.
    const double shift = (from.x() - to.x()) * (window_.position.y - window_.position.x) / width;
    window_.position.x += shift;
    window_.position.y += shift;
    const double t = window_.top.value, b = WindowTime(window_.bottom);
    const double down = (from.y() - to.y()) * (b - t) / height;
    window_.top.value = t + down;
    SetBottomTime(b + down);
    // Needs the new top and bottom, so it must stay after SetBottomTime.
    ReinterpolateElevation();
    CheckRenderedRange();
    zoomed_ = true;
    UpdateScrollBars();
    viewport()->update();
}

// Works on an ascending pair s..e and writes it back in the direction the window is displayed. The
// bar counts in thousandths of the position unit, hence the divisions by 1000. `track` matters
// only for thumb moves; SCROLL_END just blanks the read-out and leaves the window alone.
void CGprTrevan::OnHScroll(int action, std::int64_t track) {
    QScrollBar* bar = horizontalScrollBar();
    if (action == SCROLL_END) {
        SetPane(0, " ");
        return;
    }
    const bool reversed = window_.position.x > window_.position.y;
    double s = std::min(window_.position.x, window_.position.y);
    double e = std::max(window_.position.x, window_.position.y);
    const double l = std::min(home_.position.x, home_.position.y);
    const double r = std::max(home_.position.x, home_.position.y);
    // On a reversed line, going forward means going to lower positions. A window of 40..30 stepped
    // forward by 1 is held as 30..40, becomes 29..39 and is written back as 39..29.
    const double sign = reversed ? -1.0 : 1.0;
    const double page = bar->pageStep() / 1000.0;
    switch (action) {
        case SCROLL_LINE_BACK:
        case SCROLL_LINE_FORWARD: {
            const double step = axis_.GetPositionStep() * sign * (action == SCROLL_LINE_BACK ? -1 : 1);
            s += step;
            e += step;
            break;
        }
        case SCROLL_PAGE_BACK:
        case SCROLL_PAGE_FORWARD: {
            const double step = page * sign * (action == SCROLL_PAGE_BACK ? -1 : 1);
            s += step;
            e += step;
            break;
        }
        // Only the edge at the displayed start moves, so the window stretches instead of sliding:
        // 40..60 in a home range of 0..100 becomes 0..60. SCROLL_TO_END does the same with the
        // other edge.
        case SCROLL_TO_START:
            (reversed ? e : s) = reversed ? r : l;
            break;
        case SCROLL_TO_END:
            (reversed ? s : e) = reversed ? l : r;
            break;
        default: {
            const std::int64_t position = bar->value();
            if (track == position) return;
            // The bar runs in display order while s and e ascend, so the sign turns over on a
            // reversed line. Moving the thumb from 5000 to 7000 is +2 normally and -2 when
            // reversed.
            const double d = (reversed ? position - track : track - position) / 1000.0;
            ThumbRule(s, e, l, r, d, page);
            break;
        }
    }
    // Six decimals keep rounding noise from building up over many small steps, and match the
    // precision at which SyncLinkedRange compares windows.
    s = Orlo::Round(s, 6);
    e = Orlo::Round(e, 6);
    window_.position.x = reversed ? e : s;
    window_.position.y = reversed ? s : e;
    zoomed_ = true;
    const bool dragging = bar->isSliderDown();
    UpdateScrollBars();
    // Skipped while the thumb is held, so that a drag only repaints; the sliderReleased handler
    // makes the check once at the end.
    if (!dragging) CheckRenderedRange();
    viewport()->update();
    SetPane(0, QString::asprintf("Position:%.3f %s", (s + e) / 2,
                                 Orlo::CMeasure::UnitToString(window_.position.units).c_str())
                   .toStdString());
}

// Scrolls in time, whatever unit the bottom is held in, and takes its limits from the settings'
// time range, not from home_. Time has no reversed direction, so no sign is needed as in
// OnHScroll. A bottom without a finite time ends the call with nothing changed.
void CGprTrevan::OnVScroll(int action, std::int64_t track) {
    QScrollBar* bar = verticalScrollBar();
    if (action == SCROLL_END) {
        SetPane(0, " ");
        return;
    }
    double t = window_.top.value, b = WindowTime(window_.bottom);
    if (!std::isfinite(b)) return;
    const double start = viewParam_.settings.timeRange.x, limit = viewParam_.settings.timeRange.y;
    const double page = bar->pageStep() / 1000.0;
    switch (action) {
        case SCROLL_LINE_BACK:
        case SCROLL_LINE_FORWARD: {
            const double step = axis_.GetTimeStep() * (action == SCROLL_LINE_BACK ? -1 : 1);
            t += step;
            b += step;
            break;
        }
        case SCROLL_PAGE_BACK:
            // Compared at four decimals so that a tiny calculation error does not count as passing
            // the start. With start 0 and a page of 20, a window beginning at 15 would reach -5
            // and is set to 0..20 instead.
            if (Orlo::Round(t - page, 4) < Orlo::Round(start, 4)) {
                t = start;
                b = start + page;
            } else {
                t -= page;
                b -= page;
            }
            break;
        case SCROLL_PAGE_FORWARD:
            // Stops at the limit with a full page showing: with a limit of 100 and a page of 20, a
            // window ending at 90 becomes 80..100.
            if (b + page > limit) {
                b = limit;
                t = limit - page;
            } else {
                t += page;
                b += page;
            }
            break;
        // The jump actions do nothing vertically: the window, the read-out and zoomed_ stay as
        // they were.
        case SCROLL_TO_START:
        case SCROLL_TO_END:
            return;
        default: {
            const std::int64_t position = bar->value();
            if (track == position) return;
            ThumbRule(t, b, start, limit, (track - position) / 1000.0, page);
            break;
        }
    }
    window_.top.value = Orlo::Round(t, 6);
    // The order matters: the elevations are read from the new top and bottom, and the bars are set
    // from the finished window.
    SetBottomTime(Orlo::Round(b, 6));
    ReinterpolateElevation();
    zoomed_ = true;
    UpdateScrollBars();
    viewport()->update();
    SetPane(0, QString::asprintf("Time:%.3f", (t + b) / 2).toStdString());
}

void CGprTrevan::UpdateCursor() {
    // Starting from the current cursor lets the hyperbola modes, and an interpretation whose
    // ToolCursor() returns 0, keep what is already showing.
    int cursor = toolCursor_;
    switch (ViewMode()) {
        case VIEW_MODE_SELECT_AREA:
            cursor = 5;
            break;
        case VIEW_MODE_PAN:
            cursor = 2;
            break;
        case VIEW_MODE_PANNING:
            cursor = 3;
            break;
        case VIEW_MODE_MEASURE:
            cursor = 4;
            break;
        case VIEW_MODE_HYPERBOLA:
        case VIEW_MODE_HYPERBOLA_HANDLE:
            // The calibration chooses its own cursor.
            break;
        case VIEW_MODE_INTERPRETATION:
            // By the edit mode, what lies under the pointer and the active interpretation's shape.
            if (interpLink_ && interpLink_->Commands())
                if (const int edit = interpLink_->Commands()->ToolCursor(); edit != 0) cursor = edit;
            break;
        default:
            cursor = 0;
    }
    // Shapes numbered below 11 are set on each call, even if unchanged, which also replaces a
    // shape put on the viewport elsewhere. From 11 up the shape is set only when the number
    // changes.
    if (cursor != toolCursor_ || cursor < 11) viewport()->setCursor(ToolCursorShape(cursor));
    toolCursor_ = cursor;
    std::string hint = "Press F8 or Shift+F8 to copy coordinates";
    if (ViewMode() == VIEW_MODE_INTERPRETATION && interpLink_ && interpLink_->Commands())
        if (std::string edit = interpLink_->Commands()->CursorHint(); !edit.empty()) hint = std::move(edit);
    // While measuring, pane 0 is left alone so that the hint does not overwrite what it shows.
    if (ViewMode() != VIEW_MODE_MEASURE) SetPane(0, hint);
}

void CGprTrevan::mousePressEvent(QMouseEvent* event) {
    // The calibration sees the mouse first, here with 0 and on release with 2. When it returns
    // true the event is used up and no other tool gets it.
    if (CalibrationMouse(0, event)) return;
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    // Clamped, so a press in the margin beside the image starts the band or the pan at the nearest
    // image pixel.
    const QPoint point = ClampToImage(event->position().toPoint());
    switch (ViewMode()) {
        case VIEW_MODE_SELECT_AREA:
            dragOrigin_ = point;
            rcDrag_ = QRect(point, point);
            viewport()->update();
            break;
        case VIEW_MODE_PAN:
        // A press is also accepted while the mode is still VIEW_MODE_PANNING, as after a release
        // that never arrived; the pan then starts afresh from this point.
        case VIEW_MODE_PANNING:
            SetViewMode(VIEW_MODE_PANNING);
            UpdateCursor();
            dragOrigin_ = point;
            break;
        case VIEW_MODE_MEASURE:
            MeasurePress(point);
            break;
        default:
            break;
    }
}

void CGprTrevan::mouseReleaseEvent(QMouseEvent* event) {
    if (CalibrationMouse(2, event)) return;
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mouseReleaseEvent(event);
        return;
    }
    const QPoint point = ClampToImage(event->position().toPoint());
    switch (ViewMode()) {
        case VIEW_MODE_SELECT_AREA:
            // The mode is shared, so a release can reach this view without a press having started
            // here. Without an origin there is no band and nothing is zoomed.
            if (dragOrigin_) {
                rcDrag_ = QRect(*dragOrigin_, point);
                dragOrigin_.reset();
                // The area tool works once: the mode is cleared before the zoom. Panning differs
                // and returns to VIEW_MODE_PAN, ready for the next drag. The rectangle may have
                // its corners in any order, since OnZoomArea sorts them.
                SetViewMode(VIEW_MODE_NONE);
                UpdateCursor();
                OnZoomArea(rcDrag_);
                rcDrag_ = QRect();
            }
            break;
        case VIEW_MODE_PANNING:
            if (dragOrigin_) {
                const QPoint from = *dragOrigin_;
                dragOrigin_.reset();
                OnPanArea(from, point);
            }
            SetViewMode(VIEW_MODE_PAN);
            UpdateCursor();
            break;
        case VIEW_MODE_MEASURE:
            MeasureRelease();
            break;
        case VIEW_MODE_INTERPRETATION:
            // The smart point gets the pointer's true position, not the clamped one, so a click
            // outside the image is not moved onto its edge.
            if (SmartPointOn()) AddSmartPoint(event->position().toPoint());
            break;
        default:
            break;
    }
    viewport()->update();
}

void CGprTrevan::wheelEvent(QWheelEvent* event) {
    // The wheel scrolls along the line: away from you towards its start.
    const int delta = event->angleDelta().y() != 0 ? event->angleDelta().y() : event->angleDelta().x();
    // One event moves one line step, however large its delta. The SCROLL_END that follows blanks
    // the position read-out again, as no slider release will do it.
    OnHScroll(delta > 0 ? SCROLL_LINE_BACK : SCROLL_LINE_FORWARD);
    OnHScroll(SCROLL_END);
    event->accept();
}

// ConvertFields takes care of the settings, but the window, the home range and the rendered range
// are kept outside them and must change unit together, or later comparisons would mix metres and
// feet.
void CGprTrevan::OnUnit(Orlo::Enum<Orlo::UNIT_TYPE> unit) {
    if (viewParam_.settings.unitOfMeasure == unit) return;
    CViewConversions::ConvertFields(&viewParam_, unit, &display_);
    auto inUnit = [unit](Orlo::S2DMeasure& pair) {
        // Each pair is judged by its own unit, so one already converted is not converted twice. A
        // pair of 10..20 m becomes about 32.81..65.62 ft.
        if (pair.units == unit) return;
        pair = Orlo::S2DMeasure(Orlo::SMeasure(pair.x, pair.units)(unit),
                                Orlo::SMeasure(pair.y, pair.units)(unit), unit);
    };
    inUnit(window_.position);
    inUnit(home_.position);
    inUnit(rendered_);
    font_.CreateFromLogFont(viewParam_.settings.font);
    UpdateScrollBars();
    viewport()->update();
}

void CGprTrevan::SaveSettings() {
    if (!viewFile_.empty()) SettingsToSave().Save(context_, viewFile_);
}

// A copy of the settings with the file's own colours put back, used for each save made here. If
// the file had sensitivity 250 and contrast 40 and ApplyNormalColours shows 100 and 0, the copy
// holds 250 and 40 while the screen keeps 100 and 0.
CViewParam CGprTrevan::SettingsToSave() const {
    CViewParam kept = viewParam_;
    if (fileColours_) {
        kept.settings.sensitivity = (*fileColours_)[0];
        kept.settings.contrast = (*fileColours_)[1];
    }
    return kept;
}

void CGprTrevan::SaveSettingsOnClose() {
    // Settings that were never loaded must not be written, as they would replace the file's
    // contents on closing.
    if (viewFile_.empty() || !loaded_) return;
    // The processing section is taken again from the file: the view may have changed it for the screen
    // alone (assisted picking), and whatever it kept was written to the file when it was made.
    CViewParam kept = SettingsToSave();
    kept.LoadProcessing(context_, viewFile_, &display_);
    kept.Save(context_, viewFile_);
}

void CGprTrevan::OnViewFont() {
    QFontDialog dialog(font_.Font(), this);
    dialog.setWindowTitle(QStringLiteral("Font"));
    // Cancelling leaves the settings, the file and the font in use untouched.
    if (Orlo::RunModal(dialog) != Orlo::kDialogOk) return;
    viewParam_.settings.font = Orlo::LogFontFromFont(dialog.selectedFont());
    SaveSettings();
    font_.CreateFromLogFont(viewParam_.settings.font);
    viewport()->update();
}

// `setting` must be a field of viewParam_, because SaveSettings writes that object and not the
// reference. The flip has to come first so that the new value reaches the file.
void CGprTrevan::ToggleAndSave(bool& setting) {
    setting = !setting;
    SaveSettings();
    viewport()->update();
}

void CGprTrevan::OnViewShowscale() {
    ToggleAndSave(viewParam_.settings.scaleDisplay);
}

void CGprTrevan::OnViewShowlines() {
    ToggleAndSave(viewParam_.settings.gridLinesDisplay);
}

void CGprTrevan::OnViewShowlegend() {
    ToggleAndSave(viewParam_.settings.legendDisplay);
}

void CGprTrevan::OnViewShowcolormap() {
    ToggleAndSave(viewParam_.settings.colorMap);
    // Switching the colour image or the wiggles needs the section made again; for the other
    // toggles the repaint in ToggleAndSave is enough.
    CreateCrossSection(false, false, true);
}

void CGprTrevan::OnViewShowwiggletrace() {
    ToggleAndSave(viewParam_.settings.wiggleTrace);
    CreateCrossSection(false, false, false);
}

void CGprTrevan::OnViewShowfiducials() {
    ToggleAndSave(viewParam_.settings.showFiducials);
}

void CGprTrevan::OnViewShowfiducialtext() {
    ToggleAndSave(viewParam_.settings.showFiducialText);
}

void CGprTrevan::OnViewShowSkipTraces() {
    ToggleAndSave(viewParam_.settings.skipTraces);
}

// With `apply` the view takes over the shared range; without it, the view publishes its own window
// and emits the hint. The result is true only if the two differed, and equal ranges do nothing,
// which keeps linked views from answering each other without end.
bool CGprTrevan::SyncLinkedRange(bool apply) {
    const int mode = shared_->linkMode;
    if (mode == LINK_NONE) return false;
    SViewWindow& linked = shared_->linkedRange;
    const Orlo::Enum<Orlo::UNIT_TYPE> unit = window_.position.units;
    auto ascending = [](Orlo::S2DMeasure pair) {
        if (pair.x > pair.y) std::swap(pair.x, pair.y);
        return pair;
    };
    // Compared in ascending order and in this view's unit, so 0..10 and 10..0 count as the same
    // range and a view in feet can match one in metres.
    const Orlo::S2DMeasure mine = ascending(window_.position);
    const Orlo::S2DMeasure theirs = ascending(linked.position);
    const double start = Orlo::SMeasure(theirs.x, theirs.units)(unit);
    const double end = Orlo::SMeasure(theirs.y, theirs.units)(unit);
    bool differ =
        Orlo::Round(start, 6) != Orlo::Round(mine.x, 6) || Orlo::Round(end, 6) != Orlo::Round(mine.y, 6);
    if (mode == LINK_POSITION_AND_TIME)
        differ = differ || Orlo::Round(linked.top.value, 6) != Orlo::Round(window_.top.value, 6) ||
                 Orlo::Round(linked.bottom.Meters(), 6) != Orlo::Round(window_.bottom.Meters(), 6);
    if (!differ) return false;
    if (apply) {
        // Only the extent is taken over, never the direction: a linked range of 10..20 becomes
        // 20..10 in a reversed view.
        const bool reversed = window_.position.x > window_.position.y;
        window_.position.x = reversed ? end : start;
        window_.position.y = reversed ? start : end;
        if (mode == LINK_POSITION_AND_TIME) {
            window_.top = linked.top;
            const Orlo::Enum<Orlo::UNIT_TYPE> bottomUnit = window_.bottom.units;
            const double bottom = linked.bottom(bottomUnit);
            // The bottom keeps this view's unit if the conversion gives a finite number; otherwise
            // the linked value is taken together with its own unit.
            window_.bottom = Orlo::SMeasure(std::isfinite(bottom) ? bottom : linked.bottom.value,
                                            std::isfinite(bottom) ? bottomUnit : linked.bottom.units);
        }
        zoomed_ = true;
        CreateCrossSection(false, false, true);
        viewport()->update();
    } else {
        linked = window_;
        emit Hint(this, HINT_SYNC_LINKED_RANGE, nullptr);
    }
    return true;
}

bool CGprTrevan::OnCommand(int id) {
    // The interpretation commands are asked first and can claim any id, including those handled
    // below. False at the end means that nobody here knew the id.
    if (interpLink_ && interpLink_->Commands() && interpLink_->Commands()->OnCommand(id)) return true;
    const Qt::KeyboardModifiers keys = QGuiApplication::keyboardModifiers();
    const bool shift = keys & Qt::ShiftModifier, control = keys & Qt::ControlModifier;
    switch (id) {
        case ID_ZOOM_FIT:
            OnZoomGrid();
            return true;
        case ID_SELECT_AREA:
            OnZoomSelectarea();
            return true;
        case ID_ZOOM_IN:
            OnZoomZoomin();
            return true;
        case ID_ZOOM_OUT:
            OnZoomZoomout();
            return true;
        case ID_PAN:
            OnViewPan();
            return true;
        case ID_MEASURE:
            OnBtnMeasure();
            return true;
        case ID_SENSITIVITY_INCREASE:
        case ID_SENSITIVITY_DECREASE:
            StepSensitivity(id == ID_SENSITIVITY_INCREASE, shift, control);
            return true;
        case ID_CONTRAST_INCREASE:
        case ID_CONTRAST_DECREASE:
            StepContrast(id == ID_CONTRAST_INCREASE, shift, control);
            return true;
        case ID_FONT:
            OnViewFont();
            return true;
        case ID_UNIT_FEET:
            OnUnit(Orlo::UNIT_TYPE::FOOT);
            return true;
        case ID_UNIT_METER:
            OnUnit(Orlo::UNIT_TYPE::METER);
            return true;
        case ID_SHOW_AXES:
            OnViewShowscale();
            return true;
        case ID_SHOW_GRID:
            OnViewShowlines();
            return true;
        case ID_SHOW_LEGEND:
            OnViewShowlegend();
            return true;
        case ID_SHOW_COLOUR_IMAGE:
            OnViewShowcolormap();
            return true;
        case ID_SHOW_WIGGLES:
            OnViewShowwiggletrace();
            return true;
        case ID_SHOW_FIDUCIALS:
            OnViewShowfiducials();
            return true;
        case ID_SHOW_FIDUCIAL_TEXT:
            OnViewShowfiducialtext();
            return true;
        case ID_SHOW_SKIP_TRACES:
            OnViewShowSkipTraces();
            return true;
        case ID_COPY_IMAGE:
            CopyImageToClipboard();
            return true;
        case ID_EXPORT_IMAGE:
            OnExportimageSaveasfile();
            return true;
        case ID_PRINT_IMAGE:
        case ID_PRINT:
            OnExportimagePrint();
            return true;
        case ID_HYPERBOLA_CALIBRATION:
            OnToolHyperbolavelocitycalibration();
            return true;
        case ID_TIME_SHIFT:
        case ID_TIME_SHIFT_BUTTON:
        case ID_TIME_SHIFT_MENU:
            OnTimeShift();
            return true;
        case ID_SMART_POINT:
            ToggleSmartPoint();
            return true;
        case ID_ASSISTED_PICK:
            OnAssistedPickProcessing();
            return true;
        case ID_GAIN_DECREASE:
        case ID_GAIN_INCREASE:
            StepGain(id == ID_GAIN_INCREASE);
            return true;
        case ID_BACKGROUND_SUBTRACTION:
            ToggleBackgroundSubtraction();
            return true;
        case ID_SAVE_VIEW:
            OnSaveView();
            return true;
        // This id is not in the list above but comes from an included header; it must stay
        // different from the numbers there, or the switch will not compile.
        case ID_INTERP_SHOW_IN_GOOGLE_EARTH:
            ExportPositionKml();
            return true;
        case ID_SETUP_APPLIED:
            UpdateViewSettings();
            return true;
        case ID_SETUP_RESTORED:
            RestoreViewSettings();
            return true;
        case ID_SETUP_UNCHANGED:
            RestoreViewSettingsNoChange();
            return true;
        case ID_SETTINGS:
            DisplaySettingsDlg(0, 0);
            return true;
        case ID_COLOUR_PALETTE_SETTINGS:
            DisplaySettingsDlg(1, 0);
            return true;
        case ID_GAIN_FILTER_SETTINGS:
            DisplaySettingsDlg(2, 0);
            return true;
        case ID_CHANGE_VELOCITY:
            DisplaySettingsDlg(3, CEditSetup::kVelocityFocus);
            return true;
        case ID_NORMAL_SETTINGS:
            ApplyNormalColours();
            return true;
        case ID_COPY_INTERPRETATION:
            OnCopyInterpretation();
            return true;
        default:
            return false;
    }
}

// Fills in the state of a command's button or menu item, asking the interpretation first as
// OnCommand does. Returning true without touching `state` leaves it as the caller prepared it,
// which is what the zoom, copy, export and print commands rely on.
bool CGprTrevan::OnUpdateCommand(int id, Orlo::Ui::SCommandState& state) {
    if (interpLink_ && interpLink_->Commands() && interpLink_->Commands()->OnUpdateCommand(id, state))
        return true;
    const SViewParamSettings& s = viewParam_.settings;
    const bool fiducials = document_.RawLine().GetDT1File().GetFiducialCount() > 0;
    switch (id) {
        case ID_ZOOM_FIT:
            // Scrolling, panning, area zoom and a linked range taken over all set zoomed_, so
            // fitting becomes available after any of them.
            state.enabled = zoomed_;
            return true;
        case ID_SELECT_AREA:
            state.checked = ViewMode() == VIEW_MODE_SELECT_AREA;
            return true;
        case ID_ZOOM_IN:
        case ID_ZOOM_OUT:
        case ID_COPY_IMAGE:
        case ID_EXPORT_IMAGE:
        case ID_PRINT_IMAGE:
        case ID_PRINT:
        case ID_SAVE_VIEW:
            return true;
        case ID_FONT:
            state.enabled = !setupDlg_;
            return true;
        case ID_PAN:
            state.enabled = !setupDlg_;
            state.checked = ViewMode() == VIEW_MODE_PAN || ViewMode() == VIEW_MODE_PANNING;
            return true;
        case ID_MEASURE:
            state.enabled = CanMeasure();
            state.checked = state.enabled && ViewMode() == VIEW_MODE_MEASURE;
            return true;
        case ID_SENSITIVITY_INCREASE:
        case ID_SENSITIVITY_DECREASE:
            state.enabled = CanStepSensitivity(id == ID_SENSITIVITY_INCREASE);
            return true;
        case ID_CONTRAST_INCREASE:
        case ID_CONTRAST_DECREASE:
            state.enabled = CanStepContrast(id == ID_CONTRAST_INCREASE);
            return true;
        case ID_UNIT_FEET:
            state.enabled = !setupDlg_;
            state.checked = s.unitOfMeasure == Orlo::UNIT_TYPE::FOOT;
            return true;
        case ID_UNIT_METER:
            state.enabled = !setupDlg_;
            state.checked = s.unitOfMeasure == Orlo::UNIT_TYPE::METER;
            return true;
        case ID_SHOW_AXES:
            state.checked = s.scaleDisplay;
            return true;
        case ID_SHOW_GRID: {
            const bool any =
                std::any_of(s.enableGrid.begin(), s.enableGrid.end(), [](bool on) { return on; });
            // With no kind of grid line enabled there is nothing to show, so the command is greyed
            // and unchecked even if gridLinesDisplay is on.
            state.enabled = any;
            state.checked = any && s.gridLinesDisplay;
            return true;
        }
        case ID_SHOW_LEGEND:
            state.enabled =
                std::any_of(s.legend.begin(), s.legend.end(), [](const auto& item) { return item.shown; });
            state.checked = s.legendDisplay;
            return true;
        case ID_SHOW_COLOUR_IMAGE:
            state.checked = s.colorMap;
            return true;
        case ID_SHOW_WIGGLES:
            state.checked = s.wiggleTrace;
            return true;
        case ID_SHOW_FIDUCIALS:
            state.enabled = fiducials;
            state.checked = fiducials && s.showFiducials;
            return true;
        case ID_SHOW_FIDUCIAL_TEXT:
            // The text depends on the fiducials being shown, so hiding them greys this command,
            // but its check mark still tells the stored choice.
            state.enabled = fiducials && s.showFiducials;
            state.checked = fiducials && s.showFiducialText;
            return true;
        case ID_SHOW_SKIP_TRACES:
            state.checked = s.skipTraces;
            return true;
        case ID_HYPERBOLA_CALIBRATION:
            state.enabled = CanCalibrate();
            state.checked = calibration_.mode == 1;
            return true;
        case ID_TIME_SHIFT:
        case ID_TIME_SHIFT_MENU:
            // The plain command and the menu are closed during assisted picking; the button below
            // stays open as long as TimeShiftUnit() is positive.
            state.enabled = !assistedPick_ && TimeShiftUnit() > 0;
            return true;
        case ID_TIME_SHIFT_BUTTON:
            state.enabled = TimeShiftUnit() > 0;
            return true;
        case ID_SMART_POINT:
            state.enabled = CanSmartPoint();
            state.checked = SmartPointOn();
            // The data are ready before the first click.
            if (state.checked) PreparePickData(0);
            return true;
        case ID_ASSISTED_PICK:
            state.enabled = CanAssistedPick();
            state.checked = assistedPick_;
            return true;
        case ID_GAIN_DECREASE:
        case ID_GAIN_INCREASE:
            // With five rows, numbered from 0, CanStepGain allows an increase at levels 1 to 3 and
            // a decrease at 2 to 4. Level 0 can be left only through the gain list.
            state.enabled = CanStepGain(id == ID_GAIN_INCREASE);
            return true;
        case ID_GAIN_COMBO:
            state.enabled = !gainRows_.empty() && !setupDlg_;
            return true;
        case ID_SETTINGS:
        case ID_COLOUR_PALETTE_SETTINGS:
        case ID_GAIN_FILTER_SETTINGS:
            state.enabled = calibration_.mode == 0;
            return true;
        case ID_CHANGE_VELOCITY:
            state.enabled = !setupDlg_ && calibration_.mode == 0;
            return true;
        case ID_BACKGROUND_SUBTRACTION: {
            const SHDHeader* header = document_.RawLine().GetHDFile().GetHeader();
            // A line without a header still allows the switch; only a header marked for CMP
            // velocity analysis forbids it. The position export below is the other way round and
            // needs a header.
            state.enabled = !(header && header->cmpVelocityAnalysis) && !setupDlg_;
            state.checked = viewParam_.processing.backgroundSubtraction;
            return true;
        }
        case ID_NORMAL_SETTINGS:
            state.enabled = !setupDlg_;
            return true;
        case ID_COPY_INTERPRETATION:
            state.enabled = CanCopyInterpretation();
            return true;
        case ID_INTERP_SHOW_IN_GOOGLE_EARTH: {
            const SHDHeader* header = document_.RawLine().GetHDFile().GetHeader();
            state.enabled = header && header->positionMode != 0;
            return true;
        }
        default:
            return false;
    }
}

}  // namespace Trevan
