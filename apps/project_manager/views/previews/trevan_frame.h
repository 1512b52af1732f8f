#pragma once
// The line preview window: an MDI child of the main window whose client is a two-by-two split window, the
// status pane top left, the position ruler top right, the depth ruler bottom left and the line view
// bottom right. The frame shows the line the document gives it and the line's folder in its title; the
// split window sizes the ruler strips, keeps the rulers in step with the view's window and turns the
// view's pixels into position and depth.

#include <QMdiSubWindow>
#include <QPointF>
#include <filesystem>
#include <memory>

#include "apps/project_manager/frame/small_windows.h"
#include "apps/project_manager/views/previews/preview_frames.h"
#include "utils/core/units/measure.h"

namespace Orlo::ProjectManager {

class CVADRO_ProjectDoc;
class CTrevan;
class CScaleView;
class CStatusView;

class CTrevanSplitWnd : public CThinSplitterWnd {
    Q_OBJECT
public:
    CTrevanSplitWnd(CVADRO_ProjectDoc& document, QWidget* parent = nullptr);
    ~CTrevanSplitWnd() override;

    /// Makes the four panes; false when one could not be made.
    bool CreatePanes();
    CTrevan* View() const { return view_; }
    CScaleView* PositionRuler() const { return positionRuler_; }
    CScaleView* DepthRuler() const { return depthRuler_; }
    CStatusView* StatusPane() const { return statusPane_; }

    /// Brings both rulers up to the view's window, unit and velocity; true when anything changed.
    bool UpdateDepthScale(CTrevan& view);
    /// Shows the client point of the view on both rulers.
    void ShowCursorMarks(CTrevan& view, int x, int y);
    /// Position (x) and depth (y), both in the display unit, at a client point of the view.
    QPointF PaneToWorld(CTrevan& view, int x, int y) const;
    /// Sizes the ruler row and column from the rulers' strip sizes; true when they changed.
    bool Relayout();
    /// The velocity the depth ruler was given last (metres per nanosecond).
    double RulerVelocity() const { return rulerVelocity_; }

protected:
    QWidget* CreatePane(int row, int column, QWidget* parent) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    CVADRO_ProjectDoc& document_;
    CTrevan* view_ = nullptr;
    CScaleView* positionRuler_ = nullptr;
    CScaleView* depthRuler_ = nullptr;
    CStatusView* statusPane_ = nullptr;
    Enum<UNIT_TYPE> unitShown_{UNIT_TYPE::NONE};
    double rulerVelocity_ = 0;
};

class CTrevanFrame : public QMdiSubWindow, public ILinePreviewFrame {
    Q_OBJECT
public:
    explicit CTrevanFrame(CVADRO_ProjectDoc& document, QWidget* parent = nullptr);
    ~CTrevanFrame() override;

    CVADRO_ProjectDoc& GetDocument() const { return document_; }
    CTrevanSplitWnd* SplitWindow() const { return split_; }
    CTrevan* View() const;

    // ILinePreviewFrame
    void SetLine(std::shared_ptr<DB::CDBGprLine> line) override;
    std::filesystem::path LineLocation() const override;
    void UpdateTitle() override;
    QMdiSubWindow* SubWindow() override { return this; }
    std::shared_ptr<DB::CDBGprLine> Line() const;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    CVADRO_ProjectDoc& document_;
    CTrevanSplitWnd* split_ = nullptr;
};

}  // namespace Orlo::ProjectManager
