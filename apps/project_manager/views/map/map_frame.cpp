#include "apps/project_manager/views/map/map_frame.h"

#include <QApplication>
#include <QByteArray>
#include <QCloseEvent>
#include <QDataStream>
#include <QIODevice>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMdiArea>
#include <QPainter>
#include <QToolBar>
#include <algorithm>

#include "apps/project_manager/app/app_services.h"
#include "apps/project_manager/app/app_settings.h"
#include "apps/project_manager/app/vadro_project_app.h"
#include "apps/project_manager/document/app_strings.h"
#include "apps/project_manager/document/vadro_project_doc.h"
#include "apps/project_manager/frame/main_frame.h"
#include "apps/project_manager/views/map/map_split_window.h"
#include "apps/project_manager/views/map/map_view.h"
#include "apps/project_manager/views/slider_button.h"
#include "project/project.h"

namespace Orlo::ProjectManager {

namespace {

constexpr int kLabelCommand = 3413;
constexpr int kSliderTitleText = 121;
/// The settings key of the map frame's depth-slice toolbar, in the section of the workspace.
constexpr const char* kMapSliceBarKey = "MapSliceBar";
constexpr const char* kWorkspaceSection = "Workspace";
/// The first word of a saved depth-slice toolbar state, and its layout's version for restoreState.
constexpr quint32 kSliceBarMagic = 0x534c4252;  // "SLBR"
constexpr int kSliceBarVersion = 1;

/// The label's text on its toolbar: across a horizontal toolbar, reading upwards on a vertical one,
/// always in the normal text colour whatever the action's state.
class CLabelWidget : public QWidget {
public:
    CLabelWidget(QAction& action, QToolBar* toolBar, QWidget* parent)
        : QWidget(parent), text_(action.text()) {
        // The label names the slices the project has (depth or time slices).
        connect(&action, &QAction::changed, this, [this, &action] {
            if (text_ == action.text()) return;
            text_ = action.text();
            updateGeometry();
            update();
        });
        if (toolBar) {
            vertical_ = toolBar->orientation() == Qt::Vertical;
            connect(toolBar, &QToolBar::orientationChanged, this, [this](Qt::Orientation orientation) {
                vertical_ = orientation == Qt::Vertical;
                updateGeometry();
                update();
            });
        }
    }
    QSize sizeHint() const override {
        const QSize text(fontMetrics().horizontalAdvance(text_) + 8, fontMetrics().height() + 4);
        return vertical_ ? text.transposed() : text;
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setPen(palette().color(QPalette::Active, QPalette::WindowText));
        if (vertical_) {
            painter.translate(0, height());
            painter.rotate(-90);
            painter.drawText(QRect(0, 0, height(), width()), Qt::AlignCenter, text_);
        } else {
            painter.drawText(rect(), Qt::AlignCenter, text_);
        }
    }

private:
    QString text_;
    bool vertical_ = false;
};

/// The file name of a document path, whichever separator the path uses.
QString FileNamePart(const QString& path) {
    const qsizetype slash = std::max(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char('/')));
    return path.mid(slash + 1);
}

}  // namespace

CToolbarLabel::CToolbarLabel(const QString& text, QObject* parent) : QWidgetAction(parent) {
    setText(text);
    setData(kLabelCommand);
}

QWidget* CToolbarLabel::createWidget(QWidget* parent) {
    // Its own widget: a tool button of a command without handler would be drawn disabled.
    return new CLabelWidget(*this, qobject_cast<QToolBar*>(parent), parent);
}

CChildFrame::CChildFrame(CVADRO_ProjectDoc& document, QWidget* parent)
    : QMdiSubWindow(parent), document_(document) {
    setObjectName(QStringLiteral("mapFrame"));
    // The frame's toolbar docks inside the child window, beside the map.
    auto* inner = new QMainWindow(this);
    inner_ = inner;
    inner->setWindowFlags(Qt::Widget);
    toolBar_ = MakeSliceToolBar(*inner, QStringLiteral("MapView"), this,
                                AppOf(document_).Services().sliderButtons, slider_, label_);
    // The settings outlive the document, which may go before this frame does.
    settings_ = &AppOf(document_).Settings();
    LoadSliceToolBarState(*settings_, kMapSliceBarKey, *inner, *slider_);
    connect(slider_, &CSliderButton::notified, this, [this] { OnSliceSlider(slider_->GetPos()); });

    split_ = new CMapViewSpltWnd(document_, inner);
    split_->CreatePanes();
    inner->setCentralWidget(split_);
    setWidget(inner);
    for (int row = 0; row < split_->RowCount(); ++row)
        for (int column = 0; column < split_->ColumnCount(); ++column)
            if (QWidget* pane = split_->Pane(row, column)) pane->installEventFilter(this);
    // The slider takes the slices the project knows; without them the toolbar shows until the map's first
    // drawing tells whether the project has any: a project reopened with slices has read none of them yet,
    // and a toolbar hidden now would never come back.
    int count = 0;
    if (Project* project = document_.GetProject().get(); project && project->GetSliceIdx(count) >= 0)
        UpdateSlider(*project);
    OnUpdateFrameTitle();
}

CChildFrame::~CChildFrame() {
    StoreSliceToolBarState(*settings_, kMapSliceBarKey, *inner_, *slider_);
}

CMapView* CChildFrame::MapView() const {
    return split_ ? split_->MapView() : nullptr;
}

void CChildFrame::ActivateFrame() {
    showNormal();
    if (QMdiArea* area = mdiArea()) area->setActiveSubWindow(this);
    if (CMainFrame* main = AppOf(document_).MainFrame()) main->TileChildren();
}

QToolBar* MakeSliceToolBar(QMainWindow& inner, const QString& frameName, QObject* owner,
                           CSliderButtonGroup& group, CSliderButton*& slider, CToolbarLabel*& label) {
    auto* toolBar = new QToolBar(
        QString::fromLatin1(AppString(kSliderTitleText)) + QStringLiteral(" - ") + frameName, &inner);
    toolBar->setObjectName(QStringLiteral("sliceSliderBar"));
    slider = new CSliderButton(group, CSliderButton::kSliceSlider, owner);
    slider->SetRange(10, 1);
    label = new CToolbarLabel(QStringLiteral("Depth Slice Slider"), owner);
    toolBar->addAction(label);
    toolBar->addAction(slider);
    inner.addToolBar(Qt::RightToolBarArea, toolBar);
    return toolBar;
}

QByteArray SaveSliceToolBarState(const QMainWindow& inner, const CSliderButton& slider) {
    QByteArray state;
    QDataStream out(&state, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_4);
    out << kSliceBarMagic << inner.saveState(kSliceBarVersion) << slider.SaveState();
    return state;
}

bool RestoreSliceToolBarState(QMainWindow& inner, CSliderButton& slider, const QByteArray& state) {
    QDataStream in(state);
    in.setVersion(QDataStream::Qt_6_4);
    quint32 magic = 0;
    QByteArray layout, button;
    in >> magic >> layout >> button;
    if (in.status() != QDataStream::Ok || !in.atEnd() || magic != kSliceBarMagic) return false;
    // The slider's part first: a layout Qt refuses then changes nothing either.
    const QByteArray before = slider.SaveState();
    if (!slider.RestoreState(button)) return false;
    auto* toolBar = inner.findChild<QToolBar*>(QStringLiteral("sliceSliderBar"));
    if (!inner.restoreState(layout, kSliceBarVersion)) {
        slider.RestoreState(before);
        return false;
    }
    if (toolBar) toolBar->setVisible(true);
    return true;
}

void LoadSliceToolBarState(const CAppSettings& settings, const char* key, QMainWindow& inner,
                           CSliderButton& slider) {
    const std::string text = settings.GetString(key, {}, kWorkspaceSection);
    if (!text.empty())
        RestoreSliceToolBarState(inner, slider, QByteArray::fromBase64(QByteArray::fromStdString(text)));
}

void StoreSliceToolBarState(CAppSettings& settings, const char* key, const QMainWindow& inner,
                            const CSliderButton& slider) {
    settings.WriteString(key, SaveSliceToolBarState(inner, slider).toBase64().toStdString(),
                         kWorkspaceSection);
}

void FollowProjectSlices(Project& project, CSliderButton& slider, QToolBar& toolBar) {
    const QString label =
        project.SlicesByTime() ? QStringLiteral("Time Slice Slider") : QStringLiteral("Depth Slice Slider");
    for (QAction* action : toolBar.actions())
        if (auto* text = qobject_cast<CToolbarLabel*>(action)) text->setText(label);
    const std::string depth = project.GetSliceDepthStr();
    int count = 0;
    const int index = project.GetSliceIdx(count);
    if (count > 0) slider.SetRange(count, 1);
    if (index >= 0)
        slider.SetPos(index + 1, false);
    else
        toolBar.hide();
    slider.SetTipText(QString::fromStdString(depth));
}

void CChildFrame::UpdateSlider(Project& project) {
    FollowProjectSlices(project, *slider_, *toolBar_);
    OnUpdateFrameTitle();
}

void CChildFrame::OnUpdateFrameTitle() {
    QString title = FileNamePart(document_.PathName());
    const std::shared_ptr<Project> project = document_.GetProject();
    const std::string depth = project ? project->GetSliceDepthStr() : std::string();
    if (!toolBar_->isHidden() && !depth.empty())
        title += QStringLiteral(" [") + QString::fromStdString(depth) + QLatin1Char(']');
    setWindowTitle(title);
}

void CChildFrame::OnSliceSlider(int position) {
    const std::shared_ptr<Project> project = document_.GetProject();
    if (!project) return;
    project->SetSliceIdx(position - 1, false);
    document_.UpdateAllViews(kHintSlices);
}

bool CChildFrame::eventFilter(QObject* watched, QEvent* event) {
    // The wheel and Page Up/Down move the depth slider while the program's window is the active one and
    // the slider means something (the project has slices).
    const bool wheel = event->type() == QEvent::Wheel;
    const bool page =
        event->type() == QEvent::KeyPress && (static_cast<QKeyEvent*>(event)->key() == Qt::Key_PageUp ||
                                              static_cast<QKeyEvent*>(event)->key() == Qt::Key_PageDown);
    if ((wheel || page) && !toolBar_->isHidden() && window()->isActiveWindow() &&
        slider_->ForwardToSlider(*event))
        return true;
    return QMdiSubWindow::eventFilter(watched, event);
}

void CChildFrame::closeEvent(QCloseEvent* event) {
    CVADRO_ProjectApp* app = &AppOf(document_);
    // The map is the project's own window: closing it closes the project, after asking when no other
    // project window stays open.
    event->ignore();
    if (!app->ConfirmCloseProject()) return;
    // The document takes this frame down with the project; that must not happen inside its own event.
    QMetaObject::invokeMethod(
        app, [app] { app->CloseActiveDocument(); }, Qt::QueuedConnection);
}

void CChildFrame::focusInEvent(QFocusEvent* event) {
    QMdiSubWindow::focusInEvent(event);
    if (CMainFrame* main = AppOf(document_).MainFrame(); main && main->ActiveProjectDoc() != &document_)
        main->SetActiveProjectDoc(&document_);
}

}  // namespace Orlo::ProjectManager
