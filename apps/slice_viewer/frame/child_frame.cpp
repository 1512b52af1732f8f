#include "apps/slice_viewer/frame/child_frame.h"

#include "apps/slice_viewer/app/drn_app.h"
#include "apps/slice_viewer/dialogs/settings_dlg.h"
#include "apps/slice_viewer/frame/main_frame.h"
#include "apps/slice_viewer/views/drn_cross_section_view.h"
#include "apps/slice_viewer/views/drn_plan_view.h"

#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <cstdio>

namespace Orlo::Kordel {

namespace {

constexpr int kBoxWidth = 25;
const QColor kLinkedColour(0, 255, 0);
const QColor kUnlinkedColour(128, 128, 128);
const QColor kNumberColour(0, 0, 146);

}  // namespace

CChildFrame::CChildFrame(CDRNDoc& document, EViewKind kind, CDRNApp* app, const QFont& programFont,
                         QWidget* parent)
    : QMdiSubWindow(parent),
      document_(document),
      view_(kind == EViewKind::Plan ? static_cast<CDRNView*>(new CDRNPlanView(&document, app))
                                    : new CDRNCrossSectionView(&document, app)),
      font_(programFont) {
    setAttribute(Qt::WA_DeleteOnClose);
    if (app)
        view_->SetSettingsSeam([app](CDRNView& view, bool /*flag*/) {
            CDRNDoc* shown = view.GetDocument();
            if (!shown) return;
            // The level is the document's cross-section view's, whichever view asks.
            SSettingsViewSeam seam;
            CMainFrame* frame = app->MainFrame();
            if (CDRNCrossSectionView* line = frame ? frame->LinkedCrossSectionView(shown) : nullptr) {
                seam.crossSectionLevel = [line] { return line->GetProcessLevel(); };
                seam.setLevel = [line](int level) { line->SetProcessLevel(level); };
            }
            RunSettingsDialog(*shown, &view, view.Kind() == EViewKind::CrossSection, std::move(seam),
                              ColourMapFolder(app->GetAppPath()));
        });
    setWidget(view_);
    OnUpdateFrameTitle();
    DrawCaption();
}

CChildFrame::~CChildFrame() {
    going_ = true;
    emit frameGone(this);
}

std::string CChildFrame::FrameTitle(const std::string& documentTitle, int windowNumber,
                                    const CDRNDoc& /*document*/, const CDRNView& view) {
    std::string title = documentTitle.substr(0, kTitleCharacters);
    if (windowNumber > 0) {
        char number[16];
        std::snprintf(number, sizeof number, ":%d", windowNumber);
        // The number goes only where the title buffer still holds it with its terminator.
        if (title.size() + std::char_traits<char>::length(number) < kTitleCharacters) title += number;
    }
    // A view that shows nothing yet (no line or slice chosen) adds nothing. Every window says what its
    // own view shows: a second window on the same grid shows a slice or line of its own, and the window
    // the cursor follows is told by its caption box, not by a title taken from the others.
    if (view.Shown().empty()) return title;
    return title + " [" + view.Shown() + "]";
}

void CChildFrame::OnUpdateFrameTitle() {
    setWindowTitle(
        QString::fromStdString(FrameTitle(document_.GetTitle(), windowNumber_, document_, *view_)));
}

void CChildFrame::SetLinkedActive(bool flag, bool force) {
    if (force) {
        linked_ = flag;
    } else if (flag) {
        linked_ = true;
    } else {
        CMainFrame* frame = view_->App() ? view_->App()->MainFrame() : nullptr;
        const CDRNView* remembered = !frame ? nullptr
                                     : Kind() == EViewKind::Plan
                                         ? static_cast<const CDRNView*>(frame->LinkedPlanView(&document_))
                                         : frame->LinkedCrossSectionView(&document_);
        linked_ = remembered == view_;
    }
    DrawCaption();
}

CDRNPlanView* CChildFrame::PlanView() const {
    return qobject_cast<CDRNPlanView*>(view_);
}

CDRNCrossSectionView* CChildFrame::CrossSectionView() const {
    return qobject_cast<CDRNCrossSectionView*>(view_);
}

QImage CChildFrame::CaptionBox(bool linked, int number, const QFont& font, int height, qreal scale) {
    QImage box(QSize(kBoxWidth, height) * scale, QImage::Format_ARGB32_Premultiplied);
    box.setDevicePixelRatio(scale);
    box.fill(Qt::transparent);
    QPainter painter(&box);
    const QRect area(0, 0, kBoxWidth, height);
    if (linked) {
        painter.setPen(Qt::black);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(area.adjusted(0, 0, -1, -1));
        painter.fillRect(area.adjusted(1, 1, -1, -1), kLinkedColour);
    } else {
        painter.fillRect(area, kUnlinkedColour);
    }
    painter.setFont(font);
    painter.setPen(kNumberColour);
    painter.drawText(area, Qt::AlignCenter, QString::number(number));
    return box;
}

void CChildFrame::DrawCaption() {
    // Nothing shows the box of a maximised window, whose caption the main window's menu bar takes.
    if (isMaximized()) return;
    const int height = std::max(16, style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this));
    QIcon icon;
    for (const qreal scale : {1.0, 2.0})
        icon.addPixmap(
            QPixmap::fromImage(CaptionBox(linked_, document_.GetDocNumber(), font_, height, scale)));
    setWindowIcon(icon);
}

}  // namespace Orlo::Kordel
