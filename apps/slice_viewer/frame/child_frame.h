#pragma once
// A window of a grid: the MDI child that holds one cross-section or plan view of a document. Its title
// names the grid, the window's number among the document's windows and what the view shows; its icon is
// the caption box with the document's number, green while the window is the one of its kind linked to
// the document's cursor.

#include <QImage>
#include <QMdiSubWindow>
#include <QString>
#include <string>

#include "apps/slice_viewer/document/drn_doc.h"
#include "apps/slice_viewer/views/drn_view.h"

namespace Orlo::Kordel {

class CDRNApp;
class CDRNCrossSectionView;
class CDRNPlanView;

class CChildFrame : public QMdiSubWindow {
    Q_OBJECT
public:
    /// The longest title a window takes, as the frame's title buffer held it.
    static constexpr std::size_t kTitleCharacters = 516;

    /// A plan window shows the plan view, a cross-section window the cross-section view.
    CChildFrame(CDRNDoc& document, EViewKind kind, CDRNApp* app, const QFont& programFont,
                QWidget* parent = nullptr);
    /// Tells the main window the window goes, while it is still whole.
    ~CChildFrame() override;
    /// The window is being destroyed.
    bool Going() const { return going_; }
    CDRNDoc& Document() const { return document_; }
    CDRNView* View() const { return view_; }
    /// The plan view of a plan window; none for a cross-section window.
    CDRNPlanView* PlanView() const;
    /// The cross-section view of a cross-section window; none for a plan window.
    CDRNCrossSectionView* CrossSectionView() const;
    EViewKind Kind() const { return view_->Kind(); }
    bool Linked() const { return linked_; }
    /// The window's number among the document's windows (0 while it is the only one).
    void SetWindowNumber(int number) { windowNumber_ = number; }
    int WindowNumber() const { return windowNumber_; }

    /// The title from the document's title, the window number and what the view shows.
    void OnUpdateFrameTitle();
    static std::string FrameTitle(const std::string& documentTitle, int windowNumber, const CDRNDoc& document,
                                  const CDRNView& view);
    /// Linked when `flag` is set, else only while the view is the document's remembered view of its kind;
    /// with `force` exactly `flag`. The caption box is drawn again in any case.
    void SetLinkedActive(bool flag, bool force);
    /// Draws the caption box into the window's icon.
    void DrawCaption();
    /// The caption box: 25 pixels wide, as high as a caption, green with a rim when linked, else grey, the
    /// document's number centred in dark blue.
    static QImage CaptionBox(bool linked, int number, const QFont& font, int height, qreal scale);

signals:
    void frameGone(Orlo::Kordel::CChildFrame* frame);

private:
    CDRNDoc& document_;
    CDRNView* view_;
    QFont font_;
    int windowNumber_ = 0;
    bool linked_ = false;
    bool going_ = false;
};

}  // namespace Orlo::Kordel
