/*
 * Turns mouse, tool and delete input on a line view into edits of its interpretation list, and
 * draws the rubber bands and outlines that go with them. A press, its moves and its release go
 * through OnLButton, DrawTracking and OnLButton again, sharing the picks, the pointer state and
 * the tracking marks; moves change the marks, and the release changes the list. Marks are kept in
 * trace/time and converted with the list's current scale when drawn, so they stay on their data
 * when the scale changes. Observations are held by plain pointers into the list, so a step that
 * may remove one has to drop or recheck the picks afterwards.
 */
#include "apps/line_viewer/interp/interp_handler.h"

#include <QPainter>
#include <QPen>
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "apps/line_viewer/interp/i_draw.h"
#include "database/interp/interpretation.h"
#include "database/interp/observation.h"
#include "database/interp/shapes/draw_context.h"
#include "utils/core/orlo_error.h"

namespace Trevan {

namespace {

using Orlo::POINT;
using Orlo::RECT;
using Orlo::S3DPoint;
using Orlo::DB::CObservation;
using Shape = Orlo::DB::CShapeType;

QPoint Q(const POINT& p) {
    return {p.x, p.y};
}

/// The trace a trace/time point lies on: trace t covers [t - 0.5, t + 0.5).
long TraceOf(const S3DPoint& point) {
    // Floor rather than a plain cast, so the rule also holds left of trace 0: x = -0.6 gives
    // floor(-0.1) = -1, where a cast would give 0. At a boundary, x = 4.5 belongs to trace 5.
    return static_cast<long>(std::floor(point.x + 0.5));
}

/// The strip a line between two points takes with the marks' pen.
QRect LineStrip(const QPoint& a, const QPoint& b) {
    // The second point may lie above or left of the first, so the rectangle is normalized before
    // it grows. The 2 pixel margin covers the wide pen and keeps a horizontal or vertical line
    // from having an empty repaint area.
    return QRect(a, b).normalized().adjusted(-2, -2, 2, 2);
}

}  // namespace

// The view is held by reference and the edit state by plain pointer, so both must outlive the
// handler. The state may be null; Active() then finds nothing.
CInterpHandler::CInterpHandler(IInterpView& view, std::shared_ptr<CInterpretationList> list,
                               SInterpEditState* state, std::string name)
    : view_(view), name_(std::move(name)), state_(state), list_(std::move(list)) {}

CInterpHandler::~CInterpHandler() = default;

// --- conversions and queries ---

const Orlo::SScaleInfo& CInterpHandler::Scale() const {
    return list_->GetScale();
}

S3DPoint CInterpHandler::ToTraceTime(int x, int y) const {
    S3DPoint out;
    Orlo::DB::GetTraceAndTimeXandT(POINT{x, y}, Scale(), out);
    return out;
}

POINT CInterpHandler::ToScreen(const S3DPoint& point) const {
    POINT out;
    Orlo::DB::GetScreenPointXandT(point, Scale(), out);
    return out;
}

std::shared_ptr<Orlo::DB::CInterpretation> CInterpHandler::Active() {
    if (!state_) return {};
    return GetActiveInterpretation(*state_, -1, *list_);
}

// Gives the value 0 when nothing is active, so callers can compare shapes without testing for an
// interpretation first.
Shape::EShapeType CInterpHandler::ActiveShape() {
    const auto active = Active();
    return active ? active->ShapeType() : static_cast<Shape::EShapeType>(0);
}

Shape::EShapeType CInterpHandler::ShapeOf(const CObservation* observation) {
    return observation ? observation->ShapeType() : static_cast<Shape::EShapeType>(0);
}

// Asks for more than the shape: it is false too while a vertex is picked, and it stays false when
// the lookup raises a list error.
bool CInterpHandler::ActiveIsPolyline() {
    bool result = false;
    Guarded([&] { result = ActiveShape() == Shape::Polyline && pickVertex_ < 0; });
    return result;
}

// Reports a CError to the user and carries on, so the code after a Guarded call runs even when the
// work stopped halfway. Results must therefore have a sensible value before the call. Other
// exception types pass through, and a return inside the work leaves just the lambda.
void CInterpHandler::Guarded(const std::function<void()>& work) {
    try {
        work();
    } catch (const Orlo::CError& e) {
        view_.ShowError(e.what());
    }
}

// Drops the pointers whose observation the list no longer holds. Call it after deleting, splitting
// or joining, before a pick is dereferenced again. The indices pickInterp_ and pickObs_ are not
// updated here.
void CInterpHandler::RetakePicks() {
    if (!list_->Holds(picked_)) picked_ = nullptr;
    if (!list_->Holds(current_)) current_ = nullptr;
    if (!list_->Holds(savedCurrent_)) savedCurrent_ = nullptr;
}

// Leaves savedCurrent_ alone, so the polyline put aside by SetToolType can still be resumed.
void CInterpHandler::ClearPicks() {
    picked_ = nullptr;
    current_ = nullptr;
}

// --- drawing and marks ---

void CInterpHandler::Draw(QPainter& painter, int dpi) {
    CIDraw draw(dpi, dpi);
    list_->Draw(draw.Attach(&painter));
    styleBuilds_ += draw.StyleBuilds();
    // The marks reappear over a repaint while the pointer is in the data area.
    if (view_.ImageRect().contains(view_.CursorPos())) marksShown_ = true;
    // The marks go on after the interpretations so that they lie on top. Their area is recorded
    // next, because the following MarksChanged must repaint it to remove them.
    DrawOverlay(painter);
    lastOverlay_ = OverlayBounds();
}

QRect CInterpHandler::RectOf(const S3DPoint& a, const S3DPoint& b) const {
    return QRect(Q(ToScreen(a)), Q(ToScreen(b))).normalized();
}

// Must cover whatever DrawOverlay paints under the same conditions: a mark added there and not
// here would leave traces on the screen. Hidden marks give an empty rectangle, which adds nothing
// when united with another.
QRect CInterpHandler::OverlayBounds() const {
    if (!marksShown_ || t_.marksHidden) return {};
    QRect area;
    const QPoint current = Q(ToScreen(t_.currentPoint));
    if (t_.tracking) area |= LineStrip(Q(ToScreen(t_.trackPoint)), current);
    if (t_.trackingNext) area |= LineStrip(Q(ToScreen(t_.nextPoint)), current);
    if (rectAnchor_) area |= RectOf(rectCorner1_, rectCorner2_).adjusted(-2, -2, 2, 2);
    if (outline_) area |= RectOf(outline_[0], outline_[1]).adjusted(-2, -2, 2, 2);
    return area;
}

void CInterpHandler::DrawOverlay(QPainter& painter) const {
    if (!marksShown_ || t_.marksHidden) return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setBrush(Qt::NoBrush);
    // A light line under a dark dotted one stays visible on every colour of the picture.
    const QPen pens[] = {QPen(Qt::white, 2), QPen(Qt::black, 1, Qt::DotLine)};
    // All marks are drawn with the white pen first and then with the dotted one, so where marks
    // cross, a white line does not cover a dark one.
    for (const QPen& pen : pens) {
        painter.setPen(pen);
        const QPoint current = Q(ToScreen(t_.currentPoint));
        if (t_.tracking) painter.drawLine(Q(ToScreen(t_.trackPoint)), current);
        if (t_.trackingNext) painter.drawLine(Q(ToScreen(t_.nextPoint)), current);
        if (rectAnchor_) painter.drawRect(RectOf(rectCorner1_, rectCorner2_));
        if (outline_) painter.drawRect(RectOf(outline_[0], outline_[1]));
    }
    painter.restore();
}

void CInterpHandler::MarksChanged() {
    const QRect now = OverlayBounds();
    // The union takes in the old place as well as the new one. A band that moved from the left
    // edge to the right needs both repainted, or its old image would remain.
    const QRect area = now | lastOverlay_;
    lastOverlay_ = now;
    if (!area.isEmpty()) view_.UpdateOverlay(area);
}

void CInterpHandler::DrawTemporaryMarks() {
    marksShown_ = true;
    MarksChanged();
}

// Without reset the marks are merely taken off the screen: their points and flags stay, and
// DrawTemporaryMarks or a repaint with the pointer over the image brings them back. With reset the
// gesture itself is abandoned, including the pointer state and an armed join.
void CInterpHandler::EraseTracking(bool reset) {
    marksShown_ = false;
    if (reset) {
        t_.tracking = false;
        t_.trackingNext = false;
        t_.offset1 = QPoint();
        t_.offset2 = QPoint();
        rectAnchor_.reset();
        outline_.reset();
        pointerState_ = POINTER_NONE;
        joinArmed_ = false;
        insertHold_ = false;
    }
    MarksChanged();
}

void CInterpHandler::RefreshTracking() {
    if (!t_.marksHidden) EraseTracking(false);
}

// Milder than EraseTracking(true): bands, rectangle and outline go, but the pointer state, the
// offsets, the armed join and insertHold_ are kept.
void CInterpHandler::CancelTracking(bool erase) {
    if (erase) marksShown_ = false;
    t_.tracking = false;
    t_.trackingNext = false;
    rectAnchor_.reset();
    outline_.reset();
    MarksChanged();
}

// Works independently of marksShown_: the marks come back when the flag is cleared, provided they
// were being shown.
void CInterpHandler::SetMarksHidden(bool hidden) {
    t_.marksHidden = hidden;
    MarksChanged();
}

void CInterpHandler::SetTrackPoint(int x, int y) {
    // Moves the fixed end of a band in progress; without one the point is left as it was.
    if (t_.tracking) t_.trackPoint = ToTraceTime(x, y);
    MarksChanged();
}

// --- picking and selecting ---

bool CInterpHandler::HitTest(const POINT& point) {
    if (!Active()) return false;
    pickVertex_ = -1;
    // The search starts with the active interpretation, and pickVertex_ is cleared first: -1
    // stands for a hit on an item but on none of its vertices.
    pickInterp_ = ActiveIndex();
    picked_ = list_->NearestPoint(pickInterp_, pickObs_, pickVertex_, point, 5, nullptr,
                                  static_cast<Shape::EShapeType>(0));
    // In join mode an ordinary hit within 5 pixels is not enough; the point must also be within 10
    // pixels of a line end that can be joined.
    if (Mode() == EDIT_JOIN) return picked_ && list_->LinePointIsJoinCandidate(point, 10);
    return picked_ != nullptr;
}

// Selects by point or by the rectangle left in rectCorner1_ and rectCorner2_, so a caller that
// wants a point must make the corners equal first. The tolerance given counts in the adding modes;
// elsewhere a point is searched within 5 pixels. Without Ctrl the previous selection is dropped.
void CInterpHandler::Select(int tolerance, int x, int y) {
    lastPoint_ = QPoint(x, y);
    const POINT point{x, y};
    const Orlo::DB::ESelectLevel level = list_->SelectionLevel();
    const bool exclusive = !(modifiers_ & Qt::ControlModifier);
    if (exclusive) list_->UnSelectAll();
    const Orlo::DB::EActiveMode mode =
        level == Orlo::DB::SELECT_INTERPRETATIONS ? Orlo::DB::ACTIVE_ACTIVATE : Orlo::DB::ACTIVE_SELECT;
    // A box is created here because OnLButton adds the other shapes itself: a box needs its
    // finished rectangle, which arrives through EndRectSelect.
    if (Mode() == EDIT_ADD || Mode() == EDIT_AUTO_PICK) {
        if (ActiveShape() == Shape::Box) AddPoint(point);
        list_->PointSelect(point, mode, tolerance, exclusive);
        return;
    }
    pickVertex_ = -1;
    // The choice goes by trace, not by pixels: corners at 4.6 and 5.4 both lie on trace 5, so even
    // a tall drag between them counts as a click.
    const bool byRect = TraceOf(rectCorner1_) != TraceOf(rectCorner2_);
    RECT rect;
    int found = 0;
    if (byRect) {
        const POINT a = ToScreen(rectCorner1_);
        const POINT b = ToScreen(rectCorner2_);
        rect = RECT{a.x, a.y, b.x, b.y};
        found = list_->RectSelect(rect, mode, exclusive);
    } else {
        found = list_->PointSelect(point, mode, 5, exclusive);
    }
    // A miss while choosing interpretations deactivates them all and sets the selector to entry 0,
    // \"NONE\". At observation level a miss leaves the active interpretation as it is.
    if (found < 1) {
        if (level == Orlo::DB::SELECT_INTERPRETATIONS) {
            list_->DeActivateAll();
            view_.ShowInterpretationEntry(0);
        }
        return;
    }
    if (byRect) {
        picked_ = list_->GetObsInRect(rect, &pickVertex_);
    } else {
        pickInterp_ = ActiveIndex();
        picked_ = list_->NearestPoint(pickInterp_, pickObs_, pickVertex_, point, 5, nullptr,
                                      static_cast<Shape::EShapeType>(0));
        // The interpretation that was hit becomes the active one, so a click on another
        // interpretation's item switches to it.
        if (state_ && picked_) SetActiveInterpIndex(*state_, pickInterp_);
    }
    view_.RefreshShowLevel();
    current_ = picked_;
    if (level == Orlo::DB::SELECT_INTERPRETATIONS) {
        const int index = list_->InterpActiveIdx();
        if (index < 0) {
            view_.ShowInterpretationEntry(0);
        } else {
            // The selector entry is the list index plus 2, since entries below 2 stand for no
            // interpretation: index 3 is passed as 5. Choosing an interpretation is done once; the
            // level and the mode then return to selecting observations.
            view_.ShowInterpretationEntry(index + 2);
            picked_ = nullptr;
            if (state_) SetActiveInterpIndex(*state_, index);
            list_->SelectionLevel(Orlo::DB::SELECT_OBSERVATIONS);
            SetMode(EDIT_SELECT);
        }
    }
}

// --- adding ---

bool CInterpHandler::AskAnnotationText(std::string& text, int x, int y) {
    // Edits a copy, so a cancelled dialog leaves the caller's text untouched. An empty text counts
    // as cancelled.
    std::string entered = text;
    if (!view_.AskText(QPoint(x, y), entered) || entered.empty()) return false;
    text = entered;
    return true;
}

// Returns true in one case: a pending new-line request was met by ending the current polyline, and
// no point was added. The caller must then stop the rubber band.
bool CInterpHandler::AddPoint(const POINT& point) {
    bool endedPolyline = false;
    Guarded([&] {
        const Orlo::SScaleInfo& scale = Scale();
        // Anchors are handled before the active index is read, since they can be set with no
        // interpretation active.
        if (Mode() == EDIT_ANCHOR) {
            list_->AddAnchor(point, scale, "anchor", nullptr, true);
            return;
        }
        const int index = ActiveIndex();
        switch (list_->InterpShapeAt(index)) {
            case Shape::Point:
                if (list_->IsPointValid(index, point))
                    picked_ = &list_->AddObservation(index, point, scale, nullptr, nullptr, true);
                break;
            case Shape::Polyline: {
                // While adding, the line being extended wins over whatever the pointer last
                // hovered on, so passing close to another polyline does not redirect the new
                // point.
                if (Mode() == EDIT_ADD && current_) picked_ = current_;
                // This click is used up by ending the line. With the picks cleared, the next click
                // finds no observation to extend and starts a new one.
                if (newPolyline_) {
                    ClearPicks();
                    newPolyline_ = false;
                    endedPolyline = true;
                    return;
                }
                // The point extends the picked polyline if that belongs to the active
                // interpretation and the list lets it be extended; otherwise it becomes the first
                // vertex, number 0, of a new polyline. A refused insertion beeps.
                const int observation = picked_ ? list_->ObservationIndex(index, picked_) : -1;
                if (observation != -1 && list_->CheckAddLocalInterp(index, false, nullptr)) {
                    if (!list_->LineInsertPointXandT(index, observation, point, scale, 0, true, 3))
                        view_.Beep();
                } else {
                    pickVertex_ = 0;
                    picked_ = current_ = &list_->AddObservation(index, point, scale, nullptr, nullptr, true);
                }
                break;
            }
            case Shape::Box:
                // A box must span at least two traces; a click or a vertical drag within one trace
                // adds nothing.
                if (TraceOf(rectCorner1_) != TraceOf(rectCorner2_)) {
                    const POINT a = ToScreen(rectCorner1_);
                    const POINT b = ToScreen(rectCorner2_);
                    picked_ = &list_->AddObservation(index, RECT{a.x, a.y, b.x, b.y}, scale, nullptr, nullptr,
                                                     true);
                }
                break;
            case Shape::TextBox: {
                const POINT p = ToScreen(t_.trackPoint);
                POINT b = ToScreen(t_.currentPoint);
                // A box dropped onto its pointer end is pushed 30 pixels away, so the pointer shows.
                if (std::abs(b.x - p.x) < 10) b.x = p.x < b.x ? p.x + 30 : p.x - 30;
                // Each axis is tested separately. With p.y = 100, an end at 104 goes to 130, and
                // one at 97 or exactly 100 goes to 70.
                if (std::abs(b.y - p.y) < 10) b.y = p.y < b.y ? p.y + 30 : p.y - 30;
                std::string text;
                if (AskAnnotationText(text, p.x, p.y))
                    picked_ = &list_->AddObservation(index, p, b, scale, text.c_str(), true);
                break;
            }
            default:
                break;
        }
    });
    // Runs after an error too, because the list may have changed before it was raised.
    view_.InvalidateView();
    return endedPolyline;
}

// --- the button ---

void CInterpHandler::OnLButton(bool released, int x, int y, Qt::KeyboardModifiers modifiers) {
    if (Mode() == EDIT_NONE) return;
    modifiers_ = modifiers;
    // Kept for commands that come without a pointer position, such as deleting the picked point.
    lastPoint_ = QPoint(x, y);
    const POINT point{x, y};
    const S3DPoint here = ToTraceTime(x, y);
    auto active = Active();
    const Shape::EShapeType shape = active ? active->ShapeType() : static_cast<Shape::EShapeType>(0);
    // The mode at the start of the event decides the path below. Select and the join step can
    // change it, so later code that needs the new mode asks Mode() again.
    const int mode = Mode();

    if (shape == Shape::Polyline) {
        if (mode == EDIT_JOIN) {
            if (!released) {
                if (list_->LinePointIsJoinCandidate(point, 10)) {
                    joinArmed_ = true;
                    BeginJoin(point);
                }
            } else {
                pointerState_ = POINTER_NONE;
                if (!joinArmed_) return;  // no join started: nothing changed, nothing repainted
                joinArmed_ = false;
                Guarded([&] {
                    POINT end;
                    int second = -1;
                    int secondEnd = -1;
                    if (list_->LineClickForJoin(point, end, joinInterp_, second, secondEnd, 10))
                        list_->LineJoin(joinInterp_, joinObs_, joinEnd1_, second, secondEnd);
                    // Joining can remove one of the two observations, so the picks are checked
                    // before anything uses them. FinishInsert has to come before SetMode: it does
                    // nothing outside insert and join mode, and the band would stay. Join mode
                    // ends when no ends are left to join.
                    RetakePicks();
                    FinishInsert(false, point);
                    list_->LineSelectEnds();
                    if (list_->LineGluePossible() == 0) SetMode(EDIT_SELECT);
                });
            }
            view_.InvalidateView();
            return;
        }
        if (mode == EDIT_INSERT) {
            if (!released) {
                // A press that finds insertHold_ set keeps the insertion already begun instead of
                // looking for a new segment; the flag serves for one press.
                if (!insertHold_) BeginInsert(point);
                insertHold_ = false;
                return;
            }
            if (FinishInsert(true, point)) return;
        } else if (mode == EDIT_ADD) {
            if (!released) {
                if (!t_.tracking) {
                    t_.trackPoint = here;
                    t_.trackingNext = false;
                    if (active->CountObservations() > 0 && picked_) {
                        t_.tracking = true;
                        t_.currentPoint = here;
                        DrawTemporaryMarks();
                    }
                }
            } else {
                // The released point is about to become the newest vertex, so the band is anchored
                // there and follows the pointer to the next one. The code goes on to step 3, which
                // adds the point.
                t_.trackPoint = here;
                if (!t_.tracking) t_.currentPoint = here;
                t_.tracking = true;
            }
        } else if (released) {
            t_.tracking = false;
            t_.trackingNext = false;
            t_.offset1 = QPoint();
            t_.offset2 = QPoint();
            MarksChanged();
        }
    }

    // 1. and 2.: releases of other shapes end their rubber band and drag outline.
    bool outlineExisted = false;
    if (released && shape != Shape::Polyline) {
        // A text box starts tracking on its press, so a release without tracking has no press to
        // finish and must not create a box.
        if (shape == Shape::TextBox && !t_.tracking && mode != EDIT_PICK_INTERP && mode != EDIT_SELECT &&
            mode != EDIT_DELETE)
            return;
        t_.tracking = false;
        t_.trackingNext = false;
        // Remembered because step 4 needs to know that a drag took place, and the outline itself
        // is gone by then.
        if (outline_) {
            outline_.reset();
            outlineExisted = true;
        }
        MarksChanged();
    }
    if (!released && shape == Shape::TextBox && t_.tracking && mode != EDIT_DELETE) return;

    // 3. Adding.
    if (mode == EDIT_ADD || mode == EDIT_AUTO_PICK || mode == EDIT_ANCHOR) {
        // Points, polylines and text boxes are added on release. A box skips this block and goes
        // on to the selection rectangle of step 5, from which Select adds it.
        if (active && shape != Shape::Box) {
            if (released) {
                // The polyline was just ended, so the band switched on earlier in this same
                // release must go again.
                if (AddPoint(point)) {
                    t_.tracking = false;
                    MarksChanged();
                }
                // Equal corners keep Select from using an old rectangle in anchor mode, where it
                // gets as far as comparing them.
                rectCorner1_ = rectCorner2_ = here;
                Select(0, x, y);
                pointerState_ = POINTER_NONE;
            } else if (shape == Shape::TextBox) {
                t_.tracking = true;
                t_.trackPoint = t_.currentPoint = here;
                DrawTemporaryMarks();
            }
            return;
        }
        if (!active) {
            if (mode != EDIT_ANCHOR) {
                SetMode(EDIT_NONE);
                return;
            }
            if (AddPoint(point)) t_.tracking = false;
        }
    }

    // 4. An item under the pointer or held.
    if (pointerState_ == POINTER_HOVER || pointerState_ == POINTER_HELD) {
        if (released) {
            // Deleting on a segment rather than a vertex splits the line there. Between vertices 3
            // and 4 the split is given 3, the lower of the two; d stays -1 when there is no second
            // vertex.
            if (mode == EDIT_DELETE && picked_ && ShapeOf(picked_) == Shape::Polyline && pickVertex_ == -1) {
                Guarded([&] {
                    int a = -1, b = -1, c = -1, d = -1;
                    list_->LineClosestTwoPointsIn(point, a, b, c, d);
                    if (d != -1) {
                        list_->LineSplit(a, b, std::min(c, d));
                        // Clearing the pick also makes the MoveTo below return at once; otherwise
                        // the same release could go on to delete the selection.
                        picked_ = nullptr;
                        RetakePicks();
                        view_.InvalidateView();
                    }
                });
            }
            if (pointerState_ == POINTER_HELD) {
                // Boxes and text boxes are moved only if an outline was dragged, so a plain click
                // leaves them in place. In delete mode MoveTo performs the deletion.
                const bool whole = ShapeOf(picked_) == Shape::Box || ShapeOf(picked_) == Shape::TextBox;
                if ((picked_ && !whole) || mode == EDIT_DELETE || outlineExisted) MoveTo(point);
                pointerState_ = POINTER_HOVER;
            } else if (!HitTest(point)) {
                pointerState_ = POINTER_NONE;
            }
        } else if (pointerState_ == POINTER_HOVER) {
            pointerState_ = POINTER_HELD;
            rectCorner1_ = rectCorner2_ = here;
            Select(5, x, y);
            const Shape::EShapeType kind = ShapeOf(picked_);
            // The pointer is put exactly on the vertex because the release writes the pointer's
            // position into it. Without this, a plain click 4 pixels off would shift the vertex by
            // 4 pixels.
            if (list_->SelectionLevel() == Orlo::DB::SELECT_OBSERVATIONS && Mode() == EDIT_SELECT &&
                picked_ && (kind == Shape::Point || kind == Shape::Polyline) && pickVertex_ >= 0) {
                POINT on;
                if (picked_->GetScreenPointXandT(on, Scale(), static_cast<unsigned>(pickVertex_)))
                    view_.MoveCursorTo(Q(on));
            }
            view_.InvalidateView();
        }
        return;
    }

    // 5. Empty space: a selection rectangle.
    if (!released)
        BeginRectSelect(x, y);
    else
        EndRectSelect(x, y);
}

// --- moving ---

void CInterpHandler::MoveTo(const POINT& point) {
    if (!picked_) return;
    const Shape::EShapeType kind = ShapeOf(picked_);
    const bool whole = kind == Shape::Box || kind == Shape::TextBox;
    // A point or polyline can be moved by a vertex, not as a whole, so a hit on a bare segment
    // ends here.
    if (!whole && pickVertex_ < 0) return;
    Guarded([&] {
        const Orlo::SScaleInfo& scale = Scale();
        if (Mode() == EDIT_DELETE) {
            list_->DeleteSelected();
            picked_ = nullptr;
            RetakePicks();
        } else if (whole && pickVertex_ == -1) {
            // dragPrev_ keeps the pointer position from the start of the drag, while dragStart_
            // advances with every step of a box. The whole travel is thus applied once, on
            // release.
            picked_->MoveXandT(ToScreen(dragPrev_), point, scale, true);
        } else if (kind == Shape::TextBox && pickVertex_ == 1) {
            // A null offset1 means that the drag got no further than making the outline. The
            // pointer end is then written back to where it was instead of to the release point.
            const bool moved = !t_.offset1.isNull();
            picked_->UpdateDataPointXandT(moved ? point : ToScreen(dragPrev_), scale, 1, true);
        } else {
            picked_->UpdateDataPointXandT(point, scale, pickVertex_, true);
        }
    });
    view_.InvalidateView();
}

// --- rectangles ---

void CInterpHandler::BeginRectSelect(int x, int y) {
    // The anchor stays in pixels for the length of the drag, and its presence tells the other
    // methods that a rectangle is open.
    if (!rectAnchor_) rectAnchor_ = std::make_unique<QPoint>();
    *rectAnchor_ = QPoint(x, y);
    rectCorner1_ = rectCorner2_ = ToTraceTime(x, y);
    pointerState_ = POINTER_RECT;
    DrawTemporaryMarks();
}

void CInterpHandler::UpdateRectSelect(int x, int y) {
    if (!rectAnchor_) return;
    // Normalizing makes the first corner the top left one, whichever way the user drags.
    const QRect r = QRect(*rectAnchor_, QPoint(x, y)).normalized();
    rectCorner1_ = ToTraceTime(r.left(), r.top());
    rectCorner2_ = ToTraceTime(r.right(), r.bottom());
    DrawTemporaryMarks();
}

void CInterpHandler::EndRectSelect(int x, int y) {
    if (rectAnchor_) {
        const QRect r = QRect(*rectAnchor_, QPoint(x, y)).normalized();
        rectCorner1_ = ToTraceTime(r.left(), r.top());
        rectCorner2_ = ToTraceTime(r.right(), r.bottom());
        // The anchor goes first so that the rectangle is off the screen, but the two corners must
        // stay: Select reads them. In delete mode the selection has to come before DeleteSelected,
        // which removes what is selected.
        rectAnchor_.reset();
        MarksChanged();
        Select(5, x, y);
        // QRect counts both edges: a press and release on one pixel is a rectangle of size 1.
        if (Mode() == EDIT_DELETE && (r.width() > 1 || r.height() > 1)) DeleteSelected();
        pointerState_ = POINTER_NONE;
        view_.InvalidateView();
    }
    rectAnchor_.reset();
}

// --- inserting and joining ---

void CInterpHandler::BeginInsert(const POINT& point) {
    insertHold_ = false;
    Guarded([&] {
        if (Mode() == EDIT_INSERT || Mode() == EDIT_JOIN) marksShown_ = false;
        // Finds the segment nearest the point and remembers its line and two vertices for
        // FinishInsert. If there is none, the mode is not changed.
        picked_ = list_->LineClosestTwoPointsIn(point, joinInterp_, joinObs_, joinEnd1_, joinEnd2_);
        if (!picked_) return;
        const Orlo::SScaleInfo& scale = Scale();
        t_.currentPoint = ToTraceTime(point.x, point.y);
        POINT p;
        t_.tracking = joinEnd1_ >= 0 && picked_->LineCurrentPoint(p, scale, static_cast<unsigned>(joinEnd1_));
        if (t_.tracking) t_.trackPoint = ToTraceTime(p.x, p.y);
        t_.trackingNext = false;
        // With -1 there is no second neighbour, because the new point would extend the line at one
        // end; a single band is then drawn instead of two.
        if (joinEnd2_ != -1) {
            POINT q;
            t_.trackingNext = picked_->LineCurrentPoint(q, scale, static_cast<unsigned>(joinEnd2_));
            if (t_.trackingNext) t_.nextPoint = ToTraceTime(q.x, q.y);
        }
        SetMode(EDIT_INSERT);
    });
    DrawTemporaryMarks();
}

bool CInterpHandler::FinishInsert(bool commit, const POINT& point) {
    if (Mode() != EDIT_INSERT && Mode() != EDIT_JOIN) return false;
    marksShown_ = false;
    // The value -2 marks that no insertion is pending, so a release without a fresh press inserts
    // nothing.
    if (commit && joinEnd1_ != -2) {
        Guarded([&] {
            // Between vertices 3 and 4 the position is 4. With no second neighbour, vertex 0 keeps
            // position 0, before the line's start, while a vertex such as 7 is passed on as -1.
            int position = std::max(joinEnd1_, joinEnd2_);
            if (joinEnd2_ == -1 && joinEnd1_ != 0) position = -1;
            // The polyline pressed on is taken again from the list: moving the pointer away from it
            // has let go of the pick, and another view may have deleted it meanwhile.
            if (PendingInsertTarget() && list_->LineInsertPoint(point, joinInterp_, joinObs_, position, 3))
                list_->PointSelect(point, Orlo::DB::ACTIVE_SELECT, 5, true);
            else
                view_.Beep();
        });
    }
    // The pending insertion is used up, but the mode stays, so in insert mode the next press can
    // begin another point.
    joinEnd1_ = -2;
    t_.tracking = false;
    t_.trackingNext = false;
    MarksChanged();
    view_.InvalidateView();
    return true;
}

bool CInterpHandler::PendingInsertTarget() {
    // Each index is checked before it is used: the list may have become shorter between press and
    // release.
    if (joinInterp_ < 0 || joinInterp_ >= list_->InterpCount() || joinObs_ < 0) return false;
    const auto interp = (*list_)[joinInterp_];
    return interp && joinObs_ < interp->CountObservations() && list_->Holds(interp->Observations()[joinObs_]);
}

void CInterpHandler::BeginJoin(const POINT& point) {
    marksShown_ = false;
    Guarded([&] {
        POINT end;
        list_->LineClickForJoin(point, end, joinInterp_, joinObs_, joinEnd1_, 10);
    });
    // Both ends of the band begin at the pointer, so it has no length until DrawTracking moves
    // currentPoint.
    t_.tracking = true;
    t_.trackingNext = false;
    t_.trackPoint = t_.currentPoint = ToTraceTime(point.x, point.y);
    DrawTemporaryMarks();
}

void CInterpHandler::CancelMode() {
    if (Mode() == EDIT_INSERT) {
        // Cancelling an insertion drops the pending point but stays in insert mode, whereas
        // cancelling a join returns to selecting.
        FinishInsert(false, POINT{lastPoint_.x(), lastPoint_.y()});
    } else if (Mode() == EDIT_JOIN) {
        SetMode(EDIT_SELECT);
        view_.InvalidateView();
    }
}

void CInterpHandler::EndInsertMode() {
    if (Mode() == EDIT_INSERT) SetMode(EDIT_SELECT);
}

// --- the pointer moving ---

void CInterpHandler::DrawTracking(int x, int y, Qt::KeyboardModifiers modifiers) {
    const int mode = Mode();
    if (mode == EDIT_NONE) return;
    modifiers_ = modifiers;
    const POINT point{x, y};
    const S3DPoint here = ToTraceTime(x, y);
    if (mode == EDIT_INSERT || (mode == EDIT_JOIN && joinArmed_)) {
        t_.currentPoint = here;
        DrawTemporaryMarks();
    }
    // What lies under the pointer (a rectangle being drawn keeps its state).
    if (pointerState_ != POINTER_HELD && pointerState_ != POINTER_RECT) {
        pickVertex_ = -1;
        pickInterp_ = ActiveIndex();
        picked_ = list_->NearestPoint(pickInterp_, pickObs_, pickVertex_, point, 5, nullptr,
                                      static_cast<Shape::EShapeType>(0));
        if (mode == EDIT_JOIN && !list_->LinePointIsJoinCandidate(point, 10)) picked_ = nullptr;
        if (picked_) {
            pointerState_ = POINTER_HOVER;
        } else {
            view_.UpdateCursor();
            pointerState_ = POINTER_NONE;
        }
    }
    const auto active = Active();
    const Shape::EShapeType shape = active ? active->ShapeType() : static_cast<Shape::EShapeType>(0);
    if (mode == EDIT_ADD) {
        if (!active) {
            SetMode(EDIT_NONE);
            return;
        }
        if (shape == Shape::Polyline) {
            if (t_.tracking) t_.currentPoint = here;
            DrawTemporaryMarks();
        } else if (shape == Shape::TextBox) {
            t_.currentPoint = here;
            DrawTemporaryMarks();
        } else if (shape == Shape::Box && pointerState_ == POINTER_RECT && rectAnchor_) {
            UpdateRectSelect(x, y);
        }
        return;
    }
    // For shapes other than a box, the remaining modes have no drag to follow, so the move ends
    // here.
    if (mode != EDIT_PICK_INTERP && mode != EDIT_SELECT && mode != EDIT_DELETE && mode != EDIT_JOIN &&
        active && shape != Shape::Box)
        return;
    if (pointerState_ == POINTER_RECT) {
        UpdateRectSelect(x, y);
        return;
    }
    if (pointerState_ != POINTER_HELD || !active || !picked_) return;
    const Orlo::SScaleInfo& scale = Scale();
    const Shape::EShapeType kind = ShapeOf(picked_);
    if (mode == EDIT_DELETE) {
        // Dragging off the item before letting go calls the deletion off: the state falls to none,
        // and the release then finds neither an item nor an open rectangle.
        picked_ = list_->NearestPoint(pickInterp_, pickObs_, pickVertex_, point, 5, nullptr,
                                      static_cast<Shape::EShapeType>(0));
        if (!picked_) pointerState_ = POINTER_NONE;
        return;
    }
    if (kind == Shape::Polyline) {
        if (pickVertex_ < 0) return;
        POINT p;
        POINT q;
        const auto vertex = static_cast<unsigned>(pickVertex_);
        // Bands run from the two neighbours to the pointer; the first or last vertex has one
        // neighbour and gets one band. The line itself is unchanged until MoveTo on release.
        t_.tracking = picked_->LinePreviousPoint(p, scale, vertex);
        if (t_.tracking) t_.trackPoint = ToTraceTime(p.x, p.y);
        t_.trackingNext = picked_->LineNextPoint(q, scale, vertex);
        if (t_.trackingNext) t_.nextPoint = ToTraceTime(q.x, q.y);
        t_.currentPoint = here;
        DrawTemporaryMarks();
        return;
    }
    if (kind != Shape::Box && kind != Shape::TextBox) return;
    // The first move just sets up the outline and the start of the drag, then returns; the
    // following moves shift it.
    if (!outline_) {
        outline_ = std::make_unique<S3DPoint[]>(2);
        RECT r;
        if (kind == Shape::Box) {
            picked_->GetRect(r, scale);
        } else {
            CIDraw measure;
            picked_->GetTextRect(measure, scale, r);
        }
        t_.textRect = QRect(QPoint(r.left, r.top), QPoint(r.right, r.bottom));
        QPoint pointer(x, y);
        if (kind == Shape::TextBox && pickVertex_ == 1) {
            POINT end;
            picked_->GetTextBoxPointerXandT(end, scale, 1);
            // Grabbing the pointer end near its tip moves the cursor onto the tip, and the drag is
            // measured from there, so the end does not jump.
            view_.MoveCursorTo(Q(end));
            pointer = Q(end);
        }
        outline_[0] = ToTraceTime(t_.textRect.left(), t_.textRect.top());
        outline_[1] = ToTraceTime(t_.textRect.right(), t_.textRect.bottom());
        dragStart_ = dragPrev_ = ToTraceTime(pointer.x(), pointer.y());
        t_.offset1 = t_.offset2 = QPoint();
        DrawTemporaryMarks();
        return;
    }
    if (kind == Shape::Box) {
        if (pickVertex_ == 0) {
            outline_[0] = here;
        } else if (pickVertex_ == 1) {
            outline_[1] = here;
        } else {
            // Travel is counted from the previous move: with dragStart_ at x = 100 and the pointer
            // at 107, a corner at 40 goes to 47 and dragStart_ to 107. The opposite corner is
            // worked out from the size measured when the drag began.
            const QPoint travel = QPoint(x, y) - Q(ToScreen(dragStart_));
            const QPoint corner = Q(ToScreen(outline_[0])) + travel;
            outline_[0] = ToTraceTime(corner.x(), corner.y());
            dragStart_ = here;
            outline_[1] = ToTraceTime(corner.x() + t_.textRect.width(), corner.y() + t_.textRect.height());
        }
        DrawTemporaryMarks();
        return;
    }
    // A text box: the pointer end, the box end or both follow the pointer; the box is re-attached.
    const QPoint pointer(x, y);
    // The first step after the outline records how far the pointer is from each end. With end 0 at
    // x = 100 and the pointer at 120, the offset is 20, so a later pointer at 130 puts that end at
    // 110.
    if (!t_.tracking) {
        t_.tracking = true;
        POINT end0;
        POINT end1;
        picked_->GetTextBoxPointerXandT(end0, scale, 0);
        picked_->GetTextBoxPointerXandT(end1, scale, 1);
        t_.offset1 = pointer - Q(end0);
        t_.trackPoint = ToTraceTime(end0.x, end0.y);
        t_.offset2 = pointer - Q(end1);
        t_.currentPoint = ToTraceTime(end1.x, end1.y);
    } else if (pickVertex_ == -1) {
        const QPoint a = pointer - t_.offset1;
        const QPoint b = pointer - t_.offset2;
        t_.trackPoint = ToTraceTime(a.x(), a.y());
        t_.currentPoint = ToTraceTime(b.x(), b.y());
    } else if (pickVertex_ == 0) {
        t_.trackPoint = here;
    } else if (pickVertex_ == 1) {
        t_.currentPoint = here;
    }
    // The box keeps its measured size and is placed anew against the two ends, since moving either
    // end can change the side it attaches to.
    Orlo::DB::Rect box{0, 0, t_.textRect.width(), t_.textRect.height()};
    Orlo::DB::IDrawContext::AttachRectToPointer({ToScreen(t_.trackPoint), ToScreen(t_.currentPoint)}, box);
    outline_[0] = ToTraceTime(box.X, box.Y);
    outline_[1] = ToTraceTime(box.X + box.Width, box.Y + box.Height);
    DrawTemporaryMarks();
}

// --- tools ---

void CInterpHandler::SetToolType(int type, bool reset) {
    EraseTracking(reset);
    list_->SelectionLevel(type == EDIT_PICK_INTERP ? Orlo::DB::SELECT_INTERPRETATIONS
                                                   : Orlo::DB::SELECT_OBSERVATIONS);
    // Going from adding to selecting puts the unfinished polyline and its band aside, and going
    // back resumes them. This has to happen before SetMode, as it depends on the mode being left.
    if (!reset) {
        if (Mode() == EDIT_ADD && type == EDIT_SELECT) {
            savedVertex_ = pickVertex_;
            savedCurrent_ = current_;
            savedTracking_ = t_;
        } else if (Mode() == EDIT_SELECT && type == EDIT_ADD) {
            current_ = savedCurrent_;
            t_ = savedTracking_;
            // The band's anchor is read again from the first vertex, which may have been moved
            // while selecting.
            if (savedVertex_ == 0 && current_) {
                POINT first;
                if (current_->GetScreenPointXandT(first, Scale(), 0u))
                    t_.trackPoint = ToTraceTime(first.x, first.y);
            }
            savedVertex_ = -1;
        }
    }
    SetMode(type);
    rectAnchor_.reset();
    MarksChanged();
}

void CInterpHandler::ApplyToolType(int type) {
    const auto active = Active();
    // With nothing active there is nothing to edit, so tracking and mode are cleared; anchor mode
    // goes on because it needs no interpretation.
    if (!active) {
        if (Mode() == EDIT_ANCHOR) {
            list_->SelectionLevel(Orlo::DB::SELECT_OBSERVATIONS);
        } else {
            EraseTracking(true);
            list_->SelectionLevel(Orlo::DB::SELECT_OBSERVATIONS);
            SetMode(EDIT_NONE);
        }
        return;
    }
    // Insertion makes sense for polylines alone. This is the case where the requested type
    // replaces the mode; otherwise a running mode is kept and just the selection level is
    // adjusted.
    const bool leaving = active->ShapeType() != Shape::Polyline && Mode() == EDIT_INSERT;
    if (type == EDIT_SELECT) {
        if (!leaving && Mode() != EDIT_NONE) {
            list_->SelectionLevel(Orlo::DB::SELECT_OBSERVATIONS);
        } else {
            EraseTracking(true);
            list_->SelectionLevel(Orlo::DB::SELECT_OBSERVATIONS);
            SetMode(EDIT_SELECT);
        }
        return;
    }
    if (leaving) EraseTracking(true);
    if (type != EDIT_PICK_INTERP) list_->SelectionLevel(Orlo::DB::SELECT_OBSERVATIONS);
    if (leaving) SetMode(type);
}

void CInterpHandler::ToggleShowLevelBit() {
    // Flips one bit and keeps the others: level 3 becomes 7, and the next call makes it 3 again.
    list_->ShowLevel(list_->ShowLevel() ^ 4);
    view_.InvalidateView();
}

// --- deleting ---

bool CInterpHandler::DeleteSelected() {
    bool removed = false;
    Guarded([&] { removed = list_->DeleteSelected() > 0; });
    // False when nothing was selected or the list raised an error; the picks are then left alone.
    if (!removed) return false;
    picked_ = nullptr;
    current_ = nullptr;
    // The saved polyline may be among those deleted, and SetToolType would otherwise bring it
    // back.
    savedCurrent_ = nullptr;
    RetakePicks();
    RefreshTracking();
    view_.InvalidateView();
    return true;
}

bool CInterpHandler::DeletePickedPoint() {
    if (!picked_) return false;
    Guarded([&] {
        const Shape::EShapeType kind = ShapeOf(picked_);
        if (kind == Shape::Polyline && pickVertex_ == -1) {
            int a = -1, b = -1, c = -1, d = -1;
            list_->LineClosestTwoPointsIn(POINT{lastPoint_.x(), lastPoint_.y()}, a, b, c, d);
            // Without a second vertex there is no segment to split at, so the whole observation is
            // deleted, which the vertex argument -1 asks for. The same -1 serves for shapes other
            // than polylines.
            if (d == -1)
                list_->DeleteFromInterp(pickInterp_, pickObs_, -1);
            else
                list_->LineSplit(a, b, std::min(c, d));
        } else if (kind == Shape::Polyline) {
            list_->DeleteFromInterp(pickInterp_, pickObs_, pickVertex_);
        } else {
            list_->DeleteFromInterp(pickInterp_, pickObs_, -1);
        }
    });
    // The pick is dropped even after an error, so a repeated key press cannot act on the same item
    // again. The result says that there was a pick, not that the deletion worked.
    picked_ = nullptr;
    RetakePicks();
    view_.InvalidateView();
    return true;
}

void CInterpHandler::EditAnnotation() {
    if (!picked_ || ActiveShape() != Shape::TextBox) return;
    // An annotation may have no comment; the null is replaced by an empty text before the string
    // is built.
    const char* comment = picked_->Get().comment.get();
    std::string text = comment ? comment : "";
    POINT at;
    picked_->GetScreenPointXandT(at, Scale());
    if (AskAnnotationText(text, at.x, at.y)) {
        Guarded([&] { picked_->SetTitle(nullptr, text.c_str()); });
        view_.InvalidateView();
    }
}

}  // namespace Trevan
