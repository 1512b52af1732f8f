#pragma once
// Mouse editing of the interpretations on a line view: turns the view's button presses, releases and
// moves into operations on the line's interpretation list, draws the list, and keeps the temporary
// marks (rubber-band lines to the pointer, the selection rectangle, the outline of a box or text box
// being dragged) as state that the view paints over its picture. The marks are never painted into the
// picture itself, so a move that only changes them repaints only their strip.

#include <QPoint>
#include <QRect>
#include <Qt>
#include <functional>
#include <memory>
#include <string>

#include "apps/line_viewer/interp/interpretation_list.h"
#include "database/interp/shapes/scale_info.h"
#include "database/interp/shapes/shape_type.h"
#include "utils/core/geometry/screen_plane.h"

class QPainter;

namespace Orlo::DB {
class CObservation;
class CInterpretation;
}  // namespace Orlo::DB

namespace Trevan {

/// What the handler asks of the view that owns it.
class IInterpView {
public:
    IInterpView() = default;
    IInterpView(const IInterpView&) = delete;
    IInterpView& operator=(const IInterpView&) = delete;
    virtual ~IInterpView() = default;

    /// The data area; the handler acts only on points inside it.
    virtual QRect ImageRect() const = 0;
    /// Repaints the whole view (the interpretations changed).
    virtual void InvalidateView() = 0;
    /// Repaints the strip of the marks (`area`, in client pixels): nothing else changed.
    virtual void UpdateOverlay(const QRect& area) = 0;
    /// Chooses the cursor and status text from the edit mode and the pointer state.
    virtual void UpdateCursor() = 0;
    /// The interpretation selector shows entry `entry` (0 none, index + 2 an interpretation).
    virtual void ShowInterpretationEntry(int entry) = 0;
    virtual void RefreshShowLevel() = 0;
    /// An error of the list, shown as "Error" with the warning icon.
    virtual void ShowError(const std::string& text) = 0;
    /// Asks for an annotation's text at a client point; false when cancelled or left empty.
    virtual bool AskText(const QPoint& at, std::string& text) = 0;
    /// The information tone of a rejected vertex.
    virtual void Beep() = 0;
    /// Moves the mouse pointer onto a client point (a seam over the platform's pointer).
    virtual void MoveCursorTo(const QPoint& client) = 0;
    /// Where the pointer is now, in client pixels.
    virtual QPoint CursorPos() const = 0;
};

/// The mouse editing of one view's line.
class CInterpHandler {
public:
    /// Pointer states: nothing under the pointer, an item under it, an item held, a rectangle drawn.
    enum EPointerState : int { POINTER_NONE = 0, POINTER_HOVER = 1, POINTER_HELD = 2, POINTER_RECT = 3 };

    CInterpHandler(IInterpView& view, std::shared_ptr<CInterpretationList> list, SInterpEditState* state,
                   std::string name);
    ~CInterpHandler();
    CInterpHandler(const CInterpHandler&) = delete;
    CInterpHandler& operator=(const CInterpHandler&) = delete;

    /// Paints the list at `dpi`, then the marks when the pointer is in the data area.
    void Draw(QPainter& painter, int dpi = 96);
    /// Paints the marks only.
    void DrawOverlay(QPainter& painter) const;
    /// The client strip the marks take now (empty without marks).
    QRect OverlayBounds() const;

    /// A press (`released` false) or release of the left button at a client point of the data area.
    void OnLButton(bool released, int x, int y, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    /// A mouse move in interpretation mode.
    void DrawTracking(int x, int y, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

    void SetToolType(int type, bool reset);
    void ApplyToolType(int type);
    void CancelMode();
    void EndInsertMode();
    bool DeleteSelected();
    bool DeletePickedPoint();
    void EditAnnotation();
    void ToggleShowLevelBit();

    void EraseTracking(bool reset);
    void RefreshTracking();
    void DrawTemporaryMarks();
    void CancelTracking(bool erase);
    void ClearPicks();
    /// Lets go of every observation pointer that the list no longer holds (after edits of this view
    /// and after notices of edits made through other views).
    void RetakePicks();
    void SetTrackPoint(int x, int y);
    /// Ends the polyline being drawn: the next click only clears the picks.
    void SetNewPolyline(bool on) { newPolyline_ = on; }
    /// The view hides the marks while the pointer is outside the data area.
    void SetMarksHidden(bool hidden);

    /// How many times the repaints made pens, brushes and fonts: once per style change in each.
    int StyleBuilds() const { return styleBuilds_; }

    bool IsPointerDown() const { return pointerState_ == POINTER_HOVER || pointerState_ == POINTER_HELD; }
    bool IsRectSelecting() const { return pointerState_ == POINTER_RECT; }
    bool ActiveIsPolyline();

    // The state the view and the tests read.
    int PointerState() const { return pointerState_; }
    Orlo::DB::CObservation* Picked() const { return picked_; }
    Orlo::DB::CObservation* Current() const { return current_; }
    int PickVertex() const { return pickVertex_; }
    bool Tracking() const { return t_.tracking; }
    bool TrackingNext() const { return t_.trackingNext; }
    bool JoinArmed() const { return joinArmed_; }
    bool MarksShown() const { return marksShown_; }
    const std::string& Name() const { return name_; }
    CInterpretationList& List() { return *list_; }

private:
    struct STracking {
        bool tracking = false;
        bool trackingNext = false;
        bool marksHidden = false;
        Orlo::S3DPoint trackPoint;
        Orlo::S3DPoint currentPoint;
        Orlo::S3DPoint nextPoint;
        QRect textRect;
        QPoint offset1;
        QPoint offset2;
    };

    int Mode() const { return state_ ? state_->editMode : 0; }
    void SetMode(int mode) {
        if (state_) state_->editMode = mode;
    }
    std::shared_ptr<Orlo::DB::CInterpretation> Active();
    int ActiveIndex() const { return state_ ? state_->activeIndex : -1; }
    Orlo::DB::CShapeType::EShapeType ActiveShape();
    const Orlo::SScaleInfo& Scale() const;
    Orlo::S3DPoint ToTraceTime(int x, int y) const;
    Orlo::POINT ToScreen(const Orlo::S3DPoint& point) const;
    static Orlo::DB::CShapeType::EShapeType ShapeOf(const Orlo::DB::CObservation* observation);

    bool HitTest(const Orlo::POINT& point);
    bool AddPoint(const Orlo::POINT& point);
    void Select(int tolerance, int x, int y);
    void MoveTo(const Orlo::POINT& point);
    void BeginRectSelect(int x, int y);
    void UpdateRectSelect(int x, int y);
    void EndRectSelect(int x, int y);
    void BeginInsert(const Orlo::POINT& point);
    bool FinishInsert(bool commit, const Orlo::POINT& point);
    void BeginJoin(const Orlo::POINT& point);
    /// Whether the observation of a pending insertion is still on this line.
    bool PendingInsertTarget();
    bool AskAnnotationText(std::string& text, int x, int y);
    /// The marks changed: the old and the new strip are repainted.
    void MarksChanged();
    QRect RectOf(const Orlo::S3DPoint& a, const Orlo::S3DPoint& b) const;
    void Guarded(const std::function<void()>& work);

    IInterpView& view_;
    std::string name_;
    int pointerState_ = POINTER_NONE;
    int pickInterp_ = -1;
    int pickObs_ = -1;
    int pickVertex_ = -1;
    bool newPolyline_ = false;
    Orlo::S3DPoint dragStart_;
    Orlo::S3DPoint dragPrev_;
    SInterpEditState* state_;
    QPoint lastPoint_;
    int savedVertex_ = -1;
    std::shared_ptr<CInterpretationList> list_;
    Orlo::DB::CObservation* picked_ = nullptr;
    Orlo::DB::CObservation* current_ = nullptr;
    Orlo::DB::CObservation* savedCurrent_ = nullptr;
    STracking savedTracking_;
    Orlo::S3DPoint rectCorner1_;
    Orlo::S3DPoint rectCorner2_;
    std::unique_ptr<Orlo::S3DPoint[]> outline_;
    std::unique_ptr<QPoint> rectAnchor_;
    STracking t_;
    int joinInterp_ = -1;
    int joinObs_ = -1;
    int joinEnd1_ = -2;
    int joinEnd2_ = -1;
    bool joinArmed_ = false;
    bool insertHold_ = false;
    Qt::KeyboardModifiers modifiers_ = Qt::NoModifier;
    bool marksShown_ = false;
    QRect lastOverlay_;
    int styleBuilds_ = 0;
};

}  // namespace Trevan
