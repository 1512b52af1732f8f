// The line view's navigation and display commands: fit and zoom, the rubber band, panning, the frame's
// scroll bars, the wheel and the keys, the tool cursors, the display unit and the linked range the views
// share; and the view's commands handed to the interpretations' and then to the line's command table.

#include <QCursor>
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
#include "apps/line_viewer/views/gpr_trevan.h"
#include "apps/line_viewer/views/gpr_trevan_port.h"
#include "apps/line_viewer/views/tools/tool_cursors.h"
#include "dialogs/modal_run.h"
#include "utils/core/units/numeric.h"

namespace Trevan {

namespace {

/// A window [s, e] (ascending) brought by a thumb move of `d` with a page `p` into the range [l, r]: a
/// window already past an end keeps to that side, one inside stays a page wide inside the range.
void ThumbRule(double& s, double& e, double l, double r, double d, double p) {
    // A window past the far end moves back by the size of `d`, whatever its sign, and comes out a
    // page wide. In the range 0 to 100 with a page of 10, a window of 95 to 105 and a move of 3
    // give 92 to 102.
    if (e > r) {
        const double end = e - std::abs(d);
        s = end - p;
        e = end;
    } else if (s < l) {
        // For a window one page wide this asks whether `d` is negative; either way the window
        // moves up towards the range. From -20 to -10 with a page of 10, moves of -4 and of 4 both
        // give -16 to -6.
        if (s < e - d - p) {
            s = s - d;
            e = s + p;
        } else {
            const double end = e + d;
            s = end - p;
            e = end;
        }
    } else {
        // The start is rebuilt from the end, so the width becomes the page and not the old `e -
        // s`. In the range 0 to 100 with a page of 10, moving 80 to 90 by 15 would end at 105 and
        // is held at 90 to 100.
        const double end = e + d;
        s = end - p;
        e = end;
        if (e > r) {
            s = r - p;
            e = r;
        }
        // Tested after the far end, so a page wider than the range starts at `l` and hangs over
        // `r`.
        if (s < l) {
            s = l;
            e = l + p;
        }
    }
}

// An action without a case of its own, such as SliderNoAction, becomes SCROLL_END, which the
// caller drops.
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
        // Qt emits actionTriggered when sliderPosition has moved but value has not followed yet.
        // The thumb branches of both scroll handlers rely on this: they take value as the place
        // the move started from.
        connect(bar, &QAbstractSlider::actionTriggered, this, [this, bar, horizontal](int action) {
            const int scroll = ScrollFromSlider(action);
            if (scroll == SCROLL_END) return;
            if (horizontal)
                OnHScroll(scroll, bar->sliderPosition());
            else
                OnVScroll(scroll, bar->sliderPosition());
        });
        // While the thumb is held, OnHScroll leaves out CheckRenderedRange and UpdateScrollBars
        // does not touch the held bar. Both are made up for here.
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

void CGprTrevan::scrollContentsBy(int /*dx*/, int /*dy*/) {
    // The picture follows the window, never the bars' pixels.
}

void CGprTrevan::SetPane(int pane, const std::string& text) {
    frame_.Host().SetStatusPaneText(pane, text);
}

void CGprTrevan::SetViewMode(int mode) {
    shared_->viewMode = mode;
    // Leaving the tools clears the read-out pane's hint.
    if (mode == VIEW_MODE_NONE) SetPane(1, std::string());
}

// A QRect's right and bottom are its last pixels, so the result lies inside the image. An empty
// image returns the point as it is, because std::clamp needs a low bound no greater than the high
// one.
QPoint CGprTrevan::ClampToImage(QPoint point) const {
    if (rcImage_.isEmpty()) return point;
    point.setX(std::clamp(point.x(), rcImage_.left(), rcImage_.right()));
    point.setY(std::clamp(point.y(), rcImage_.top(), rcImage_.bottom()));
    return point;
}

// Takes a time and stores it in the unit the window's bottom is held in: nanoseconds directly,
// another unit by way of a depth in metres. A depth that is not finite is stored as 0.
void CGprTrevan::SetBottomTime(double time) {
    if (window_.bottom.units == Orlo::UNIT_TYPE::NANOSECOND) {
        window_.bottom.value = time;
        return;
    }
    double depth = conversions_.Time2Depth(time, 0, true, viewParam_.processing.applyTopo);
    if (!std::isfinite(depth)) depth = 0;
    const Orlo::Enum<Orlo::UNIT_TYPE> unit = window_.bottom.units;
    window_.bottom = Orlo::SMeasure(Orlo::SMeasure(depth, Orlo::UNIT_TYPE::METER)(unit), unit);
}

// Reads the new times from `window_`, so top and bottom must be stored before the call. The
// elevations come from `home_` each time and not from the previous window, so repeated moves do
// not pile up errors.
void CGprTrevan::ReinterpolateElevation() {
    const double homeTop = home_.top.value, homeBottom = WindowTime(home_.bottom);
    const double top = window_.top.value, bottom = WindowTime(window_.bottom);
    window_.elevation = Orlo::S2DMeasure(
        InterpolateElevation(top, homeTop, homeBottom, home_.elevation.x, home_.elevation.y),
        InterpolateElevation(bottom, homeTop, homeBottom, home_.elevation.x, home_.elevation.y),
        home_.elevation.units);
}

void CGprTrevan::UpdateScrollBars() {
    // A thumb being dragged stays where the mouse holds it.
    if (!horizontalScrollBar()->isSliderDown())
        frame_.ModifyHorizontalScrollBar(window_.position, home_.position);
    if (!verticalScrollBar()->isSliderDown()) {
        // The vertical bar works in time even when the bottom is held as a depth. If either bottom
        // has no finite time, the bar is left as it stands.
        const double top = window_.top.value, bottom = WindowTime(window_.bottom);
        const double homeTop = home_.top.value, homeBottom = WindowTime(home_.bottom);
        if (std::isfinite(bottom) && std::isfinite(homeBottom))
            frame_.ModifyVerticalScrollBar(
                Orlo::SRectMeasure(0, top, 1, bottom, Orlo::UNIT_TYPE::NANOSECOND),
                Orlo::SRectMeasure(0, homeTop, 1, homeBottom, Orlo::UNIT_TYPE::NANOSECOND));
    }
}

// Choosing the tool while it is on puts it away. The mode is set before UpdateCursor, which picks
// the shape from it. Dropping the origin means a later release finds no drag to finish.
void CGprTrevan::CPort::SelectArea() {
    v_.SetViewMode(v_.ViewMode() == VIEW_MODE_SELECT_AREA ? VIEW_MODE_NONE : VIEW_MODE_SELECT_AREA);
    v_.UpdateCursor();
    v_.rcDrag_ = QRect();
    v_.dragOrigin_.reset();
}

void CGprTrevan::CPort::Pan() {
    v_.SetViewMode(v_.ViewMode() == VIEW_MODE_PAN ? VIEW_MODE_NONE : VIEW_MODE_PAN);
    v_.UpdateCursor();
}

void CGprTrevan::OnZoomArea(const QRect& dragArea) {
    // The band's edges are the pixels where the drag started and ended, whichever corner came first.
    const QRect drag(
        QPoint(std::min(dragArea.left(), dragArea.right()), std::min(dragArea.top(), dragArea.bottom())),
        QPoint(std::max(dragArea.left(), dragArea.right()), std::max(dragArea.top(), dragArea.bottom())));
    const double il = rcImage_.left(), width = rcImage_.width();
    const double it = rcImage_.top(), height = rcImage_.height();
    if (width <= 0 || height <= 0) return;
    // Positions in display order: the drag's left edge is the window's start on screen either way.
    const double ws = window_.position.x, we = window_.position.y;
    // Both edges use the saved `ws` and `we`, since the first line already overwrites the window.
    // With an image 500 pixels wide from pixel 50 and a window of 0 to 100, a band from 150 to 300
    // gives 20 to 50. A window of 100 to 0 gives 80 to 50 and so stays reversed.
    window_.position.x = ws + (drag.left() - il) * (we - ws) / width;
    window_.position.y = ws + (drag.right() - il) * (we - ws) / width;
    const double t = window_.top.value, b = WindowTime(window_.bottom);
    double top = t + (drag.top() - it) * (b - t) / height;
    double bottom = t + (drag.bottom() - it) * (b - t) / height;
    if (bottom - top < 0.001) {
        // A band of no height still shows a sliver, inside the whole line's window.
        bottom = top + 0.001;
        const double homeBottom = WindowTime(home_.bottom);
        // If the whole line ends at 100, a flat band at 99.9995 would reach 100.0005, so it
        // becomes 99.999 to 100.
        if (std::isfinite(homeBottom) && bottom > homeBottom) {
            bottom = homeBottom;
            top = bottom - 0.001;
        }
    }
    const double e0 = window_.elevation.x, e1 = window_.elevation.y;
    window_.elevation.x = e0 + (drag.top() - it) * (e1 - e0) / height;
    window_.elevation.y = e0 + (drag.bottom() - it) * (e1 - e0) / height;
    window_.top.value = top;
    SetBottomTime(bottom);
    zoomed_ = true;
    if (display_.ReducedImage())
        CreateCrossSection(false, false, true);
    else
        CheckRenderedRange();
    UpdateScrollBars();
    viewport()->update();
}

// Moves the window against the drag, so the picture goes with the pointer: with 0 to 100 across
// 500 pixels, a drag from 300 to 200 gives 20 to 120. A reversed window has a negative span, which
// turns the shift round too. The result may hang over an end, a case ThumbRule allows for.
void CGprTrevan::OnPanArea(const QPoint& from, const QPoint& to) {
    const double width = rcImage_.width(), height = rcImage_.height();
    if (width <= 0 || height <= 0) return;
    const double shift = (from.x() - to.x()) * (window_.position.y - window_.position.x) / width;
    window_.position.x += shift;
    window_.position.y += shift;
    const double t = window_.top.value, b = WindowTime(window_.bottom);
    const double down = (from.y() - to.y()) * (b - t) / height;
    window_.top.value = t + down;
    SetBottomTime(b + down);
    ReinterpolateElevation();
    CheckRenderedRange();
    zoomed_ = true;
    UpdateScrollBars();
    viewport()->update();
}

// Works on an ascending pair `s` and `e` and writes it back in the window's own direction. `track`
// is the slider's new position and matters to the thumb branch alone.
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
    const double sign = reversed ? -1.0 : 1.0;
    // The bar counts in thousandths of a position unit: a page step of 25000 is 25.
    const double page = bar->pageStep() / 1000.0;
    switch (action) {
        case SCROLL_LINE_BACK:
        case SCROLL_LINE_FORWARD: {
            // Back means left on the screen, which on a reversed window is towards higher
            // positions: 50 to 40 with a step of 0.5 becomes 50.5 to 40.5.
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
        // Only the edge on the start side moves, so the window widens: with a line of 0 to 100, 40
        // to 60 becomes 0 to 60. SCROLL_TO_END does the same with the other edge.
        case SCROLL_TO_START:
            (reversed ? e : s) = reversed ? r : l;
            break;
        case SCROLL_TO_END:
            (reversed ? s : e) = reversed ? l : r;
            break;
        default: {
            // The bar still holds the position before this move, so going from 20000 to 23500 is a
            // move of 3.5. On a reversed window the thumb's way right leads to lower positions,
            // hence the swapped difference.
            const std::int64_t position = bar->value();
            if (track == position) return;
            const double d = (reversed ? position - track : track - position) / 1000.0;
            ThumbRule(s, e, l, r, d, page);
            break;
        }
    }
    s = Orlo::Round(s, 6);
    e = Orlo::Round(e, 6);
    window_.position.x = reversed ? e : s;
    window_.position.y = reversed ? s : e;
    zoomed_ = true;
    // During a drag the check waits for sliderReleased and does not run at each mouse move.
    const bool dragging = bar->isSliderDown();
    UpdateScrollBars();
    if (!dragging) CheckRenderedRange();
    viewport()->update();
    SetPane(0, QString::asprintf("Position:%.3f %s", (s + e) / 2,
                                 Orlo::CMeasure::UnitToString(window_.position.units).c_str())
                   .toStdString());
}

// Scrolls in time between the limits of the settings' timeRange, where OnHScroll takes its limits
// from `home_`. The elevations depend on the times, so they are worked out again after the move.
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
            // A page that would pass the start is laid against it: with a start of 0, a page of 10
            // and a top of 3, the window becomes 0 to 10. Comparing at four decimals keeps
            // floating-point noise from counting as passing.
            if (Orlo::Round(t - page, 4) < Orlo::Round(start, 4)) {
                t = start;
                b = start + page;
            } else {
                t -= page;
                b -= page;
            }
            break;
        case SCROLL_PAGE_FORWARD:
            if (b + page > limit) {
                b = limit;
                t = limit - page;
            } else {
                t += page;
                b += page;
            }
            break;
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
    SetBottomTime(Orlo::Round(b, 6));
    ReinterpolateElevation();
    zoomed_ = true;
    UpdateScrollBars();
    viewport()->update();
    SetPane(0, QString::asprintf("Time:%.3f", (t + b) / 2).toStdString());
}

// Starts from the current cursor, so a mode whose case sets nothing, such as the hyperbola modes,
// keeps it.
void CGprTrevan::UpdateCursor() {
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
    // Cursors from 11 up are set only on a change. Lower ones are set at each call, which restores
    // them if something else has changed the viewport's cursor.
    if (cursor != toolCursor_ || cursor < 11) viewport()->setCursor(ToolCursorShape(cursor));
    toolCursor_ = cursor;
    std::string hint = "Press F8 or Shift+F8 to copy coordinates";
    if (ViewMode() == VIEW_MODE_INTERPRETATION && interpLink_ && interpLink_->Commands())
        if (std::string edit = interpLink_->Commands()->CursorHint(); !edit.empty()) hint = std::move(edit);
    // While measuring, this pane shows the line's length, which the hint would overwrite.
    if (ViewMode() != VIEW_MODE_MEASURE) SetPane(0, hint);
}

// The calibration sees the event first, and a true answer ends the handling; the release keeps the
// same order. A set `dragOrigin_` marks a drag in progress, and the release acts on a band or a
// pan only if it finds one.
void CGprTrevan::mousePressEvent(QMouseEvent* event) {
    if (calibration_.Mouse(CViewCalibration::kPress, event)) return;
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    const QPoint point = ClampToImage(event->position().toPoint());
    switch (ViewMode()) {
        case VIEW_MODE_SELECT_AREA:
            dragOrigin_ = point;
            rcDrag_ = QRect(point, point);
            viewport()->update();
            break;
        case VIEW_MODE_PAN:
        // Still accepted here, so that a press can start a new drag if the last one's release did
        // not arrive.
        case VIEW_MODE_PANNING:
            SetViewMode(VIEW_MODE_PANNING);
            UpdateCursor();
            dragOrigin_ = point;
            break;
        case VIEW_MODE_MEASURE:
            measuring_.Press(point);
            break;
        default:
            break;
    }
}

void CGprTrevan::mouseReleaseEvent(QMouseEvent* event) {
    if (calibration_.Mouse(CViewCalibration::kRelease, event)) return;
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mouseReleaseEvent(event);
        return;
    }
    const QPoint point = ClampToImage(event->position().toPoint());
    switch (ViewMode()) {
        case VIEW_MODE_SELECT_AREA:
            if (dragOrigin_) {
                rcDrag_ = QRect(*dragOrigin_, point);
                dragOrigin_.reset();
                // The tool is put away after one band, while panning goes back to VIEW_MODE_PAN,
                // ready for the next drag.
                SetViewMode(VIEW_MODE_NONE);
                UpdateCursor();
                OnZoomArea(rcDrag_);
                // OnZoomArea takes `rcDrag_` by reference, so it can be cleared only after the
                // zoom.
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
            measuring_.Release();
            break;
        case VIEW_MODE_INTERPRETATION:
            if (picking_.SmartPointOn()) picking_.AddSmartPoint(event->position().toPoint());
            break;
        default:
            break;
    }
    viewport()->update();
}

void CGprTrevan::wheelEvent(QWheelEvent* event) {
    // The wheel scrolls along the line: away from you towards its start.
    const int delta = event->angleDelta().y() != 0 ? event->angleDelta().y() : event->angleDelta().x();
    OnHScroll(delta > 0 ? SCROLL_LINE_BACK : SCROLL_LINE_FORWARD);
    // Blanks the position the step has just shown, as no slider release follows a turn of the
    // wheel.
    OnHScroll(SCROLL_END);
    event->accept();
}

void CGprTrevan::OnUnit(Orlo::Enum<Orlo::UNIT_TYPE> unit) {
    if (viewParam_.settings.unitOfMeasure == unit) return;
    CViewConversions::ConvertFields(&viewParam_, unit, &display_);
    auto inUnit = [unit](Orlo::S2DMeasure& pair) {
        if (pair.units == unit) return;
        pair = Orlo::S2DMeasure(Orlo::SMeasure(pair.x, pair.units)(unit),
                                Orlo::SMeasure(pair.y, pair.units)(unit), unit);
    };
    // These pairs have to change unit together: OnHScroll sets the values of `window_` against
    // those of `home_` without looking at their units.
    inUnit(window_.position);
    inUnit(home_.position);
    inUnit(rendered_);
    font_.CreateFromLogFont(viewParam_.settings.font);
    UpdateScrollBars();
    viewport()->update();
}

void CGprTrevan::SaveSettings() {
    document_.SaveSettings();
}

void CGprTrevan::SaveSettingsOnClose() {
    if (loaded_) document_.SaveSettingsOnClose();
}

// Where this view's window differs from the shared one, it either takes the shared one (`apply`)
// or publishes its own and tells the others. Returns whether they differed. Equal windows cause no
// hint, which keeps linked views from sending the same range round and round.
bool CGprTrevan::SyncLinkedRange(bool apply) {
    const int mode = shared_->linkMode;
    if (mode == LINK_NONE) return false;
    SViewWindow& linked = shared_->linkedRange;
    const Orlo::Enum<Orlo::UNIT_TYPE> unit = window_.position.units;
    auto ascending = [](Orlo::S2DMeasure pair) {
        if (pair.x > pair.y) std::swap(pair.x, pair.y);
        return pair;
    };
    // Put in ascending order, a view running from 50 to 20 agrees with one running from 20 to 50.
    const Orlo::S2DMeasure mine = ascending(window_.position);
    const Orlo::S2DMeasure theirs = ascending(linked.position);
    const double start = Orlo::SMeasure(theirs.x, theirs.units)(unit);
    const double end = Orlo::SMeasure(theirs.y, theirs.units)(unit);
    bool differ =
        Orlo::Round(start, 6) != Orlo::Round(mine.x, 6) || Orlo::Round(end, 6) != Orlo::Round(mine.y, 6);
    // The bottoms are compared in metres because the two windows may hold them in different units.
    if (mode == LINK_POSITION_AND_TIME)
        differ = differ || Orlo::Round(linked.top.value, 6) != Orlo::Round(window_.top.value, 6) ||
                 Orlo::Round(linked.bottom.Meters(), 6) != Orlo::Round(window_.bottom.Meters(), 6);
    if (!differ) return false;
    if (apply) {
        const bool reversed = window_.position.x > window_.position.y;
        window_.position.x = reversed ? end : start;
        window_.position.y = reversed ? start : end;
        if (mode == LINK_POSITION_AND_TIME) {
            window_.top = linked.top;
            const Orlo::Enum<Orlo::UNIT_TYPE> bottomUnit = window_.bottom.units;
            // A shared bottom with no finite value in this view's unit is taken over together with
            // its own unit, so the number and the unit still match.
            const double bottom = linked.bottom(bottomUnit);
            window_.bottom = Orlo::SMeasure(std::isfinite(bottom) ? bottom : linked.bottom.value,
                                            std::isfinite(bottom) ? bottomUnit : linked.bottom.units);
        }
        zoomed_ = true;
        CreateCrossSection(false, false, true);
        viewport()->update();
    } else {
        // Stored before the hint goes out, so that a view answering it reads the new range from
        // `shared_`.
        linked = window_;
        emit Hint(this, HINT_SYNC_LINKED_RANGE);
    }
    return true;
}

bool CGprTrevan::OnCommand(int id) {
    if (interpLink_ && interpLink_->Commands() && interpLink_->Commands()->OnCommand(id)) return true;
    return commands_->OnCommand(id);
}

// Asks in the same order as OnCommand, so the state shown for a command comes from the table that
// will carry it out.
bool CGprTrevan::OnUpdateCommand(int id, Orlo::Ui::SCommandState& state) {
    if (interpLink_ && interpLink_->Commands() && interpLink_->Commands()->OnUpdateCommand(id, state))
        return true;
    return commands_->OnUpdateCommand(id, state);
}

}  // namespace Trevan
