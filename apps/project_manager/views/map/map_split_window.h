#pragma once
// The map frame's client: a two-by-two split window with the map view upper right, a vertical ruler left
// of it, a horizontal ruler below it and the status pane in the corner, which shows an icon when some or
// all of the map's data lies outside the visible area. The ruler row and column follow the rulers' strip
// sizes; the focus and activation stay on the map view.

#include <QWidget>

#include "apps/project_manager/frame/small_windows.h"
#include "utils/core/geometry/sd_rect.h"

namespace Orlo::ProjectManager {

class CVADRO_ProjectDoc;
class CMapView;
class CScaleView;

class CStatusView : public QWidget {
    Q_OBJECT
public:
    enum EState { kNoIcon = -1, kSomeOutside = 1, kAllOutside = 2 };

    explicit CStatusView(QWidget* parent = nullptr);
    ~CStatusView() override;
    /// A pane whose texts go to the message pane of the status bar of `document`'s main window.
    static CStatusView* MakeFor(CVADRO_ProjectDoc& document, QWidget* parent);

    /// Stores the state and repaints; returns the previous one.
    int SetState(int state);
    int State() const { return state_; }
    /// State 2 when the data and the view do not overlap, -1 when the view contains the data, else 1;
    /// the status bar's message pane then reads "Ready".
    void ShowExtentState(const SDRect& data, const SDRect& view);
    bool IsValid() const { return valid_; }
    void SetValid(bool valid);
    /// The status bar's text while the pointer is over the pane.
    QString HoverText() const;

signals:
    /// The text for the status bar's message pane: "Ready" after a new extent, the hover text while the
    /// pointer is over the pane.
    void statusText(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    int state_ = kNoIcon;
    bool valid_ = true;
};

class CMapViewSpltWnd : public CThinSplitterWnd {
    Q_OBJECT
public:
    CMapViewSpltWnd(CVADRO_ProjectDoc& document, QWidget* parent = nullptr);
    ~CMapViewSpltWnd() override;

    /// Makes the four panes and binds the map view to its rulers and status pane.
    bool CreatePanes();
    CMapView* MapView() const { return mapView_; }
    CScaleView* HorizontalRuler() const { return horizontalRuler_; }
    CScaleView* VerticalRuler() const { return verticalRuler_; }
    CStatusView* StatusPane() const { return statusPane_; }
    /// Sizes the ruler row and column from the rulers' strip sizes.
    void LayOutRulers();

protected:
    QWidget* CreatePane(int row, int column, QWidget* parent) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    CVADRO_ProjectDoc& document_;
    CMapView* mapView_ = nullptr;
    CScaleView* horizontalRuler_ = nullptr;
    CScaleView* verticalRuler_ = nullptr;
    CStatusView* statusPane_ = nullptr;
};

}  // namespace Orlo::ProjectManager
