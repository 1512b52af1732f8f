/*
 * Holds the document windows in an MDI area and keeps the command targets, the gain selector and
 * each document's linked views in step with the active window. The constructor builds the toolbar
 * and the status bar before the first update of the command states, because those updates read
 * both bars. OpenWindow connects each window before showing it; activation then runs through
 * OnSubWindowActivated, and a window's end through its frameGone signal to OnFrameGone, which
 * closes the document with its last window. ChildFrames and GetActiveDocument pass over windows
 * that report Going(), so one on its way out no longer counts.
 */
#include "apps/slice_viewer/frame/main_frame.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QFontDialog>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>
#include <algorithm>
#include <iterator>
#include <utility>
#include <vector>

#include "apps/slice_viewer/app/drn_app.h"
#include "apps/slice_viewer/dialogs/about_dlg.h"
#include "apps/slice_viewer/frame/child_frame.h"
#include "apps/viewer_common/paint/drawn_icon.h"
#include "apps/viewer_common/widgets/tile_windows.h"
#include "dialogs/dialogs/contact_dlg.h"
#include "dialogs/modal_run.h"
#include "platform/ui/themed_icons.h"

namespace Orlo::Kordel {

namespace {

/// The toolbar's buttons in order; 0 is a separator, and the gain selector takes the place of 32914.
constexpr int kGainPlace = 32914;
// Every id here other than 0 and kGainPlace needs an entry in kButtons, because CreateToolBar uses
// the result of its search without testing for the end of that table. This order is the order on
// the bar; kButtons may be in any order.
constexpr int kToolbarButtons[] = {
    32791, 32792,      0, 32849, 32916, 32837, 32840, 0,     32771, 32782, 32781, 32785, 32784, 0,     32912,
    32913, kGainPlace, 0, 32915, 32788, 32790, 32856, 32892, 0,     32774, 32775, 32776, 32773, 32777, 0,
    32850, 32797,      0, 32845, 32846, 32843, 32844, 0,     57651, 57652, 0,     32863, 0,     57667};

/// Each button's drawn picture (apps/viewer_common/paint/toolbar_pictures/; none where the icon theme's
/// image is taken, Orlo::Ui::kSliceViewerIcons) and its tip.
struct SButton {
    int id;
    const char* picture;
    const char* tip;
};
constexpr SButton kButtons[] = {
    {32791, "data-processing", "Data Processing"},
    {32792, "hyperbola-calibration", "Hyperbola Velocity Calibration"},
    {32849, nullptr, "Save as File"},
    {32916, nullptr, "Save View"},
    {32837, nullptr, "Copy to Clipboard"},
    {32840, nullptr, "Print"},
    {32771, nullptr, "Settings"},
    {32782, "sensitivity-decrease", "Sensitivity Decrease"},
    {32781, "sensitivity-increase", "Sensitivity Increase"},
    {32785, "contrast-decrease", "Contrast Decrease"},
    {32784, "contrast-increase", "Contrast Increase"},
    {32912, "gain-decrease", "Decrease Signal Gain on GPR Line"},
    {32913, "gain-increase", "Increase Signal Gain on GPR Line [+]"},
    {32915, "pcd", "PCD"},
    {32788, "survey-lines", "Show Collected Lines"},
    {32790, "scale-grid", "Show Scale Grid"},
    {32856, "legend", "Show Legend"},
    {32892, "fiducials", "Show Flags/Fiducials"},
    {32774, nullptr, "Zoom Out"},
    {32775, nullptr, "Zoom In"},
    {32776, "zoom-area", "Zoom Select Area"},
    {32773, nullptr, "Fit to Window"},
    {32777, "pan", "Pan"},
    {32850, nullptr, "Slice: Up"},
    {32797, nullptr, "Slice: Down"},
    {32845, nullptr, "Line: Left"},
    {32846, nullptr, "Line: Right"},
    {32843, "line-up", "Line: Up"},
    {32844, "line-down", "Line: Down"},
    {57651, "tile-horizontal", "Tile Horizontally"},
    {57652, "tile-vertical", "Tile Vertically"},
    {32863, "measure", "Measure"},
    {57667, nullptr, "Help Topics"},
};

}  // namespace

CMainFrame::CMainFrame(CDRNApp& app) : app_(app), router_(this), afterView_{this} {
    KORDEL_LOG_CALL(app_.Logger());
    setObjectName(QStringLiteral("KordelMainFrame"));
    setWindowTitle(QStringLiteral("Kordel"));
    mdiArea_ = new QMdiArea(this);
    mdiArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mdiArea_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Tiling keeps the windows in the order they opened: a grid's cross-section before its plan.
    mdiArea_->setActivationOrder(QMdiArea::CreationOrder);
    setCentralWidget(mdiArea_);
    mdiArea_->installEventFilter(this);
    // Gives the router its first targets, an empty view place followed by this frame, so that the
    // first state update finds someone to answer for the bars' commands.
    RouteCommands(nullptr);
    for (const auto& [id, text] :
         {std::pair{kIdNewLineWindow, "New GPR &Line Window"},
          std::pair{kIdNewSliceWindow, "New &Depth Slice Window"},
          std::pair{kIdContactInformation, "&Contact information..."}, std::pair{kIdViewToolbar, "&Toolbar"},
          std::pair{kIdViewStatusBar, "&Status Bar"}, std::pair{kIdAppExit, "E&xit"}})
        router_.Action(id, QString::fromUtf8(text));
    // Checkable, because OnUpdateCommand reports through `checked` whether each bar is shown.
    router_.Action(kIdViewToolbar)->setCheckable(true);
    router_.Action(kIdViewStatusBar)->setCheckable(true);
    router_.Action(kIdWindowTileHorz, QStringLiteral("&Tile Horizontally"));
    // The menus are built once every command's owner has made its actions (BuildMenuBar).
    CreateToolBar();
    CreateStatusBar();
    // The settings file decides whether the bars show; every read writes its value back.
    INIAccess& ini = app_.Ini();
    // ToggleBar writes under these same two keys, so a key renamed here must be renamed in
    // OnCommand too.
    toolBar_->setVisible(ini.ReadLogical("View", "Toolbar", 1));
    statusBar()->setVisible(ini.ReadLogical("View", "StatusBar", 1));

    connect(mdiArea_, &QMdiArea::subWindowActivated, this,
            [this](QMdiSubWindow* window) { OnSubWindowActivated(qobject_cast<CChildFrame*>(window)); });
    // One command can change the state of others, so all are asked again after each: a gain step
    // from 11 to 12, for instance, turns the increase button off.
    connect(&router_, &Orlo::Ui::CCommandRouter::executed, this, [this] { router_.UpdateAll(); });
    router_.UpdateAll();
}

// Deletes the windows here because the base class would do it only after this class's members are
// gone, and the frameGone handler uses linked_ and router_. With the connections cut first, no
// window's end reaches OnFrameGone, so the application is not asked to close documents from here.
CMainFrame::~CMainFrame() {
    // The windows go before this object does, without telling it.
    mdiArea_->disconnect(this);
    active_ = nullptr;
    // Closed ones waiting for their deletion are no longer listed by the area, so all are looked for.
    const QList<CChildFrame*> frames = findChildren<CChildFrame*>();
    for (CChildFrame* frame : frames) frame->disconnect(this);
    qDeleteAll(frames);
    active_ = nullptr;
}

// Walks kToolbarButtons and takes each button's action from the router, where the menus get theirs
// too, so a command has one enabled and one checked state wherever it appears.
void CMainFrame::CreateToolBar() {
    toolBar_ = new QToolBar(QStringLiteral("Standard"), this);
    toolBar_->setObjectName(QStringLiteral("StandardBar"));
    toolBar_->setIconSize(QSize(22, 21));
    for (const int id : kToolbarButtons) {
        if (id == 0) {
            toolBar_->addSeparator();
            continue;
        }
        if (id == kGainPlace) {
            // The item index doubles as the gain value in gainIndex_: 0 is "Auto", 1 to 12 are the
            // levels of the same number, and 13 is "User", which is kUserGain. An item inserted in
            // between would shift the values handed to the document.
            gainSelector_ = new QComboBox(toolBar_);
            gainSelector_->setObjectName(QString::number(kIdGainSelector));
            gainSelector_->addItem(QStringLiteral("Auto"));
            for (int level = 1; level <= 12; ++level) gainSelector_->addItem(QString::number(level));
            gainSelector_->addItem(QStringLiteral("User"));
            gainSelector_->setMinimumContentsLength(4);
            gainSelector_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
            gainSelector_->setToolTip(QStringLiteral("Signal Gain on GPR Line"));
            toolBar_->addWidget(gainSelector_);
            // `activated` fires only for a choice made by the user, so the setCurrentIndex calls
            // in SelectGain and SetGainEnabled do not come back here. The choice does not pass
            // through the router either, hence the explicit update.
            connect(gainSelector_, &QComboBox::activated, this, [this](int index) {
                SelectGain(index);
                router_.UpdateAll();
            });
            continue;
        }
        const auto* button = std::find_if(std::begin(kButtons), std::end(kButtons),
                                          [id](const SButton& b) { return b.id == id; });
        QAction* command = router_.Action(id, QString::fromUtf8(button->tip));
        Orlo::Ui::SetToolbarImage(*command, id, Orlo::Ui::kSliceViewerIcons,
                                  button->picture ? Orlo::DrawnIcon(button->picture) : QIcon());
        // Set on its own, because a QAction without a tip derives one from its text, and
        // BuildMenuBar later replaces that text with the menu's wording.
        command->setToolTip(QString::fromUtf8(button->tip));
        toolBar_->addAction(command);
    }
    addToolBar(Qt::TopToolBarArea, toolBar_);
    SetGainEnabled(false);
}

// Pane 0 takes the spare width and is a normal widget, which a passing message such as a menu's
// status tip may cover. Panes 1 and 2 are permanent widgets and stay readable meanwhile.
void CMainFrame::CreateStatusBar() {
    QStatusBar* bar = statusBar();
    for (int pane = 0; pane < 3; ++pane) {
        panes_[pane] = new QLabel(bar);
        panes_[pane]->setObjectName(QStringLiteral("pane%1").arg(pane));
    }
    panes_[1]->setProperty("indicator", kIdGeneralPane);
    panes_[2]->setProperty("indicator", kIdGpsPane);
    panes_[1]->setToolTip(QStringLiteral("General information pane"));
    panes_[2]->setToolTip(QStringLiteral("GPS information pane"));
    bar->addWidget(panes_[0], 1);
    bar->addPermanentWidget(panes_[1]);
    bar->addPermanentWidget(panes_[2]);
    panes_[0]->setText(QStringLiteral("Ready"));
    SetStatusBarText(1, {});
    SetStatusBarText(2, {});
}

// A pane number outside 0 to 2 is ignored.
void CMainFrame::SetStatusBarText(int pane, const std::string& text) {
    if (pane < 0 || pane > 2) return;
    QLabel* label = panes_[pane];
    const QString shown = QString::fromStdString(text);
    if (pane > 0) {
        // The frame shape is set before the width is worked out, because frameWidth() depends on
        // it. A text 60 pixels wide in a frame of 1 gives 60 + 2 * 1 + 4 = 66; an empty text gives
        // width 0.
        const int width = shown.isEmpty() ? 0 : label->fontMetrics().horizontalAdvance(shown);
        label->setFrameShape(width == 0 ? QFrame::NoFrame : QFrame::StyledPanel);
        label->setFixedWidth(width == 0 ? 0 : width + 2 * label->frameWidth() + 4);
    }
    label->setText(shown);
}

void CMainFrame::SetPositionPaneText(const std::string& text) {
    positionText_ = text;
    SetStatusBarText(1, text);
}

void CMainFrame::SetDataPaneText(const std::string& text) {
    gpsText_ = text;
    SetStatusBarText(2, text);
}

CChildFrame* CMainFrame::OpenWindow(CDRNDoc& document, EViewKind kind) {
    KORDEL_LOG_CALL(app_.Logger());
    auto* frame = new CChildFrame(document, kind, &app_, app_.ProgramFont());
    // Connected before the window is added or shown, so that its end cannot go unnoticed. In this
    // handler `doc` serves as a key and is not dereferenced; OnFrameGone does that only while
    // another window of the document is open.
    connect(frame, &CChildFrame::frameGone, this, [this, doc = &document](CChildFrame* gone) {
        // Nothing keeps a view that goes: the commands, nor the document's look-ups (while the document
        // is open; a window closed with others may go after its document).
        if (auto it = linked_.find(doc); it != linked_.end()) {
            // Only a link to the view that goes is cleared; a link to another window of the same
            // kind stays. Once both links are empty the whole entry is dropped.
            if (it->second.plan && it->second.plan == gone->PlanView()) it->second.plan = nullptr;
            if (it->second.crossSection && it->second.crossSection == gone->CrossSectionView())
                it->second.crossSection = nullptr;
            if (!it->second.plan && !it->second.crossSection) linked_.erase(it);
        }
        if (active_ == gone) {
            active_ = nullptr;
            RouteCommands(nullptr);
        }
        // Comes last because it may close the document; by then neither the router nor linked_
        // leads to the view that is gone.
        OnFrameGone(doc);
    });
    mdiArea_->addSubWindow(frame);
    // A new window takes a fair share of the area, not the least its view would do with.
    const QSize area = mdiArea_->viewport()->size();
    // Half the area each way, but at least 320 by 240: an area of 1000 by 400 gives a window of
    // 500 by 240.
    frame->resize(std::max(area.width() / 2, 320), std::max(area.height() / 2, 240));
    frame->show();
    // ChildFrames reads the MDI area, so the new window counts only after addSubWindow. Opening a
    // second window also gives the first one its number.
    UpdateFrameCounts(document);
    mdiArea_->setActiveSubWindow(frame);
    return frame;
}

// Returns a list of its own, so a caller may delete windows while walking it, as CloseWindowsOf
// does.
std::vector<CChildFrame*> CMainFrame::ChildFrames(const CDRNDoc* document) const {
    std::vector<CChildFrame*> frames;
    for (QMdiSubWindow* window : mdiArea_->subWindowList())
        if (auto* frame = qobject_cast<CChildFrame*>(window);
            frame && !frame->Going() && (!document || &frame->Document() == document))
            frames.push_back(frame);
    return frames;
}

CDRNDoc* CMainFrame::GetActiveDocument() const {
    auto* frame = qobject_cast<CChildFrame*>(mdiArea_->activeSubWindow());
    return frame && !frame->Going() ? &frame->Document() : nullptr;
}

void CMainFrame::CloseWindowsOf(CDRNDoc& document) {
    // Deleted outright rather than closed, so no close event is sent that a window could refuse.
    for (CChildFrame* window : ChildFrames(&document)) delete window;
}

void CMainFrame::ShowAboutBox() {
    CAboutDlg dialog(this);
    dialog.OnInitDialog();
    RunModal(dialog);
}

// Returns no value when the dialog is cancelled, so that the caller can tell this from a choice.
std::optional<QFont> CMainFrame::ChooseFont(const QFont& current) {
    QFontDialog dialog(current, this);
    dialog.setOption(QFontDialog::ScalableFonts);
    if (RunModal(dialog) != QDialog::Accepted) return std::nullopt;
    return dialog.selectedFont();
}

// An empty string stands for a cancelled dialog. ExistingFile limits the choice to one file that
// is there.
std::string CMainFrame::AskOpenFile(const std::string& filter) {
    QFileDialog dialog(this, QString(), QString(), QString::fromStdString(filter));
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (RunModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().front().toStdString();
}

// Null both for a document without an entry and for one whose entry has only a cross-section.
CDRNPlanView* CMainFrame::LinkedPlanView(const CDRNDoc* document) const {
    const auto it = linked_.find(document);
    return it == linked_.end() ? nullptr : it->second.plan;
}

CDRNCrossSectionView* CMainFrame::LinkedCrossSectionView(const CDRNDoc* document) const {
    const auto it = linked_.find(document);
    return it == linked_.end() ? nullptr : it->second.crossSection;
}

// A single window gets number 0; three get 1, 2 and 3. Every title is rewritten, because closing
// one of two windows must take the number off the one that stays.
void CMainFrame::UpdateFrameCounts(const CDRNDoc& document) {
    const std::vector<CChildFrame*> frames = ChildFrames(&document);
    int number = 0;
    for (CChildFrame* frame : frames) {
        frame->SetWindowNumber(frames.size() > 1 ? ++number : 0);
        frame->OnUpdateFrameTitle();
    }
}

// Runs with null when the area has no active window. The previous window then loses its active
// mark and commands are routed without a view, but linked_ is left alone, so the document's cursor
// keeps the views it had.
void CMainFrame::OnSubWindowActivated(CChildFrame* frame) {
    if (frame && frame->Going()) frame = nullptr;
    // The old window is cleared before the loop below marks the others of its kind. Going from
    // plan A to plan B of one document, A gets (false, false) and then (false, true), while B gets
    // (true, false).
    if (active_ && active_ != frame) active_->SetLinkedActive(false, false);
    active_ = frame;
    if (frame) {
        // The activated window becomes the one of its kind the document's cursor follows.
        CDRNDoc& document = frame->Document();
        SLinkedViews& linked = linked_[&document];
        if (frame->Kind() == EViewKind::Plan)
            linked.plan = frame->PlanView();
        else
            linked.crossSection = frame->CrossSectionView();
        frame->SetLinkedActive(true, false);
        for (CChildFrame* other : ChildFrames(&document))
            if (other != frame && other->Kind() == frame->Kind()) other->SetLinkedActive(false, true);
        for (CChildFrame* other : ChildFrames(&document)) other->OnUpdateFrameTitle();
        RefreshActiveView();
    }
    RouteCommands(frame);
    router_.UpdateAll();
}

// Replaces the whole list, this frame included, so the caller has to name the frame among the
// targets to keep its commands answered.
void CMainFrame::SetTargetsAfterView(std::vector<Orlo::Ui::ICommandTarget*> targets) {
    afterView_ = std::move(targets);
    RouteCommands(active_);
    router_.UpdateAll();
}

void CMainFrame::RouteCommands(CChildFrame* active) {
    // The active window's view answers its commands first; whichever view that is, the targets after it
    // stay, so that the document's and the application's commands are reached from every window.
    std::vector<Orlo::Ui::ICommandTarget*> targets{active ? active->View() : nullptr};
    targets.insert(targets.end(), afterView_.begin(), afterView_.end());
    router_.SetTargets(std::move(targets));
}

// While other windows of the document remain they are renumbered; the last one takes the document
// with it. The gain selector is switched off only when no other document's window is active.
void CMainFrame::OnFrameGone(CDRNDoc* document) {
    if (!ChildFrames(document).empty()) {
        UpdateFrameCounts(*document);
        return;
    }
    app_.CloseDocument(document);
    if (!GetActiveDocument()) SetGainEnabled(false);
    router_.UpdateAll();
}

int CMainFrame::RefreshActiveView() {
    CDRNDoc* document = GetActiveDocument();
    if (!document) return 0;
    // Until the grid's settings are read the document's own selection stands, and the selector is on.
    gainIndex_ = std::clamp(document->GainSelection(), 0, kUserGain);
    // Follows the clamping of gainIndex_, because SetGainEnabled shows that index: a document
    // value of 20 appears as 13, a negative one as 0.
    SetGainEnabled(true);
    return 1;
}

// Index -1 leaves the box blank while it is disabled; gainIndex_ keeps its value, so enabling
// shows that gain again.
void CMainFrame::SetGainEnabled(bool enabled) {
    gainEnabled_ = enabled;
    gainSelector_->setEnabled(enabled);
    gainSelector_->setCurrentIndex(enabled ? gainIndex_ : -1);
}

// Takes 0 to 13 and ignores the rest, so a step below "Auto" (0 - 1) or above "User" (13 + 1)
// changes nothing. Without an active document only the selector follows.
void CMainFrame::SelectGain(int index) {
    if (index < 0 || index > kUserGain) return;
    gainIndex_ = index;
    gainSelector_->setCurrentIndex(index);
    if (CDRNDoc* document = GetActiveDocument()) document->SetGainSelection(index);
}

void CMainFrame::ToggleBar(QWidget* bar, const char* key) {
    // isHidden() tells whether the bar itself was hidden. isVisible() is also false while the main
    // window is not shown, and the toggle would then go the wrong way.
    const bool show = bar->isHidden();
    bar->setVisible(show);
    app_.Ini().WriteLogical("View", key, show);
}

void CMainFrame::ShowFailure(const char* text) {
    app_.ShowBox(text, Orlo::Ui::EBoxIcon::kWarning);
}

// Returns true when the command is this frame's, even if it failed and a message was shown, and
// false for an id it does not know.
bool CMainFrame::OnCommand(int id) {
    switch (id) {
        case kIdNewLineWindow:
        case kIdNewSliceWindow:
        case kIdNewSliceWindowTiled: {
            CDRNDoc* document = GetActiveDocument();
            if (!document) {
                ShowFailure(kCommandFailedText);
                return true;
            }
            OpenWindow(*document, id == kIdNewLineWindow ? EViewKind::CrossSection : EViewKind::Plan);
            // The grid's own windows are tiled, now and whenever the area changes size, until the
            // user arranges windows.
            autoTile_ = id == kIdNewSliceWindowTiled;
            // Queued, so that the tiling runs from the event loop once this command is done, with
            // every window opened meanwhile counted in.
            if (autoTile_)
                QMetaObject::invokeMethod(
                    this, [this] { TileWindows(false); }, Qt::QueuedConnection);
            return true;
        }
        case kIdWindowTileHorz:
        case kIdWindowTileVert:
            autoTile_ = false;
            TileWindows(id == kIdWindowTileVert);
            return true;
        case kIdAppExit:
            // Queued, so that the window closes after the command's handling has returned and not
            // in the middle of it.
            QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
            return true;
        case kIdContactInformation:
            ShowContactDlg(1);
            return true;
        case kIdViewToolbar:
            ToggleBar(toolBar_, "Toolbar");
            return true;
        case kIdViewStatusBar:
            ToggleBar(statusBar(), "StatusBar");
            return true;
        case kIdExitWhenEmpty:
            if (ChildFrames().empty()) QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
            return true;
        case kIdGainDecrease:
            SelectGain(gainIndex_ - 1);
            return true;
        case kIdGainIncrease:
            SelectGain(gainIndex_ + 1);
            return true;
        default:
            return false;
    }
}

// The first group leaves the state as it came, so the new-window commands are not disabled for
// want of a document; OnCommand tells the user instead.
bool CMainFrame::OnUpdateCommand(int id, Orlo::Ui::SCommandState& state) {
    switch (id) {
        case kIdNewLineWindow:
        case kIdNewSliceWindow:
        case kIdNewSliceWindowTiled:
        case kIdContactInformation:
        case kIdExitWhenEmpty:
        case kIdAppExit:
        case kIdWindowTileHorz:
        case kIdWindowTileVert:
        case kIdGeneralPane:
        case kIdGpsPane:
            return true;
        case kIdViewToolbar:
            state.checked = !toolBar_->isHidden();
            return true;
        case kIdViewStatusBar:
            state.checked = !statusBar()->isHidden();
            return true;
        case kIdGainSelector:
            state.enabled = gainEnabled_;
            return true;
        case kIdGainDecrease:
            // Stepping stays within the levels 1 to 12: the last decrease goes from 2 to 1, the
            // last increase from 11 to 12. On "Auto" (0) and "User" (13) both buttons are off.
            state.enabled = gainEnabled_ && gainIndex_ >= 2 && gainIndex_ <= 12;
            return true;
        case kIdGainIncrease:
            state.enabled = gainEnabled_ && gainIndex_ >= 1 && gainIndex_ <= 11;
            return true;
        default:
            return false;
    }
}

void CMainFrame::TileWindows(bool sideBySide) {
    // Side by side in the order the windows were made; one above the other with the window the user
    // worked in last at the top, as the desktop's own tiling puts them.
    std::vector<QMdiSubWindow*> shown;
    const QList<QMdiSubWindow*> windows =
        mdiArea_->subWindowList(sideBySide ? QMdiArea::CreationOrder : QMdiArea::ActivationHistoryOrder);
    for (QMdiSubWindow* window : windows)
        if (window->isVisible() && !window->isMinimized()) shown.push_back(window);
    // The history order ends with the window used last, so reversing puts that one first: windows
    // used in the order A, B, C are tiled C, B, A.
    if (!sideBySide) std::reverse(shown.begin(), shown.end());
    Orlo::TileWindows(shown, mdiArea_->viewport()->size(), sideBySide);
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* event) {
    // The filter runs before the area has handled its resize, while the viewport still has the old
    // size; the queued call tiles with the new one. The event itself is passed on.
    if (watched == mdiArea_ && event->type() == QEvent::Resize && autoTile_)
        QMetaObject::invokeMethod(
            this, [this] { TileWindows(false); }, Qt::QueuedConnection);
    return QMainWindow::eventFilter(watched, event);
}

void CMainFrame::closeEvent(QCloseEvent* event) {
    // Set before the base class handles the event, so that Closing() is already true for whatever
    // the closing sets off.
    closing_ = true;
    QMainWindow::closeEvent(event);
}

EViewKind CMainFrame::ActiveKind() const {
    auto* frame = qobject_cast<CChildFrame*>(mdiArea_->activeSubWindow());
    return frame && !frame->Going() ? frame->Kind() : EViewKind::Plan;
}

}  // namespace Orlo::Kordel
