#pragma once
// A line window: the MDI child that holds one line's view, gives the view its scroll bars and sets them
// from the view's displayed and total ranges, keeps its caption empty while maximised, and keeps the
// window's place in the line's view-settings file.

#include <QMdiSubWindow>
#include <QRect>
#include <string>

#include "utils/core/units/measure.h"

namespace Trevan {

class CLineView;
class CVadro_ViewDoc;
class CChildFrame;

/// What a line window needs of the main window.
class IChildFrameHost {
public:
    virtual ~IChildFrameHost() = default;
    /// The cursor read-out pane's text (an empty text clears it).
    virtual void SetStatusText(const std::string& text) = 0;
    /// A status pane's text: 0 the message pane, 1 the read-out, 2 the GPS text.
    virtual void SetStatusPaneText(int pane, const std::string& text) {
        if (pane == 1) SetStatusText(text);
    }
    /// The window of `document` is closing: the document may go.
    virtual void LineWindowClosed(CVadro_ViewDoc* document) = 0;
    /// A window closes with changes that were not saved: the project counts as changed.
    virtual void MarkProjectChanged() {}
};

/// One line window in the main window's MDI area.
class CChildFrame : public QMdiSubWindow {
    Q_OBJECT
public:
    CChildFrame(CVadro_ViewDoc& document, IChildFrameHost& host, QWidget* parent = nullptr);
    ~CChildFrame() override;

    /// The line; none once the window has closed.
    CVadro_ViewDoc* Document() const { return document_; }
    IChildFrameHost& Host() const { return host_; }
    /// The view inside; it registers itself while it is set up.
    CLineView* View() const { return view_; }
    void SetView(CLineView* view);

    /// Sets the horizontal bar from the displayed and total position ranges (x start, y end).
    void ModifyHorizontalScrollBar(Orlo::S2DMeasure displayed, Orlo::S2DMeasure total);
    /// Sets the vertical bar from the tops and bottoms of the displayed and total rectangles.
    void ModifyVerticalScrollBar(Orlo::SRectMeasure displayed, Orlo::SRectMeasure total);

    /// Keeps the window's place in the line's view-settings file and clears the read-out; with
    /// `saveSettings` the view's settings are written there too.
    void SaveViewState(bool saveSettings);
    /// Puts the window where the line's view-settings file keeps it, moved into `area` (the MDI area's
    /// client rectangle) when it would lie outside; false, and the window left as it is, when the file
    /// keeps no place.
    bool RestorePlacement(const QRect& area);
    /// The caption: the line's caption, empty while maximised.
    void OnUpdateFrameTitle();
    bool Maximised() const { return maximised_; }
    /// The window's rectangle when neither maximised nor minimised.
    QRect NormalRect() const { return normal_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void KeepNormalRect();

    CVadro_ViewDoc* document_;
    IChildFrameHost& host_;
    CLineView* view_ = nullptr;
    bool maximised_ = false;
    QRect normal_;
};

}  // namespace Trevan
