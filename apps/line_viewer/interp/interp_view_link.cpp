/*
 * Connects a line view's viewport to the editing of its interpretations. Mouse events arrive
 * through an event filter, which passes them to the handler or the commands, or lets them go on to
 * the view; the handler's requests for repaints, cursor, prompts and errors come back through the
 * overridden methods. Paint must run before the mouse does anything useful: it stores the window
 * whose data area every later hit test uses, and gives the list the matching scale. A context menu
 * for a chosen interpretation raises a flag that blocks the mouse until a timer clears it.
 */
#include "apps/line_viewer/interp/interp_view_link.h"

#include <QAbstractScrollArea>
#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <filesystem>

#include "apps/line_viewer/dialogs/text_edit.h"
#include "apps/line_viewer/interp/interp_commands.h"
#include "apps/line_viewer/views/view_window.h"
#include "apps/viewer_common/core/general_helpers.h"
#include "apps/viewer_common/widgets/message_box.h"
#include "dialogs/modal_run.h"
#include "platform/ui/command_router.h"

namespace Trevan {

// Works on the path text alone, apart from the test for the extension. With work folder "/w", the
// line "/w/a/l1" becomes "a/l1.hd"; a line outside the folder would start with ".." and keeps its
// full path instead.
std::string InterpLineName(const std::string& workFolder, const std::string& linePath) {
    namespace fs = std::filesystem;
    const fs::path line(linePath);
    fs::path relative = workFolder.empty() ? line : line.lexically_relative(fs::path(workFolder));
    if (relative.empty() || *relative.begin() == "..") relative = line;
    // The header's own spelling of its extension: the line's file is read through this name.
    std::error_code ec;
    // ".HD" is chosen only when no ".hd" file is found, so a line with neither still gets ".hd".
    // The error code overload makes a failed lookup count as absent instead of throwing.
    const char* extension =
        !fs::exists(line.string() + ".hd", ec) && fs::exists(line.string() + ".HD", ec) ? ".HD" : ".hd";
    return relative.generic_string() + extension;
}

// The order matters: the handler needs the list, and the change callback uses the handler, so it
// is set only once both exist. The watcher gets a plain pointer; the link holds the list through
// its shared pointer.
CInterpViewLink::CInterpViewLink(QAbstractScrollArea& view, Orlo::DB::CInterpDatabase& db,
                                 const std::string& lineName, SInterpEditState& state, int dpi)
    : view_(view), state_(state), dpi_(dpi) {
    list_ = std::make_shared<CInterpretationList>(dpi, &watcher_, lineName.c_str(), db);
    watcher_.list = list_.get();
    handler_ = std::make_unique<CInterpHandler>(*this, list_, &state_, lineName);
    // Edits made through other views: let go of what left the list and repaint.
    watcher_.changed = [this] {
        handler_->RetakePicks();
        view_.viewport()->update();
    };
    // Without tracking, Qt reports moves only while a button is down, and the handler could not
    // follow a hovering pointer.
    view_.viewport()->setMouseTracking(true);
    view_.viewport()->installEventFilter(this);
    // The click that closes a context menu may reach the view as well; for a second after the menu the
    // mouse tools let it pass.
    popupGuard_.setSingleShot(true);
    popupGuard_.setInterval(1000);
    // The flag is cleared first because UpdateCursor does nothing while it is set.
    connect(&popupGuard_, &QTimer::timeout, this, [this] {
        popupActive_ = false;
        UpdateCursor();
    });
}

// The filter is removed before the handler goes, so no late mouse event can reach a null handler.
CInterpViewLink::~CInterpViewLink() {
    commands_.reset();
    view_.viewport()->removeEventFilter(this);
    handler_.reset();
}

void CInterpViewLink::SetCommands(std::unique_ptr<CInterpCommands> commands) {
    commands_ = std::move(commands);
}

// An area 100 pixels wide at left 0, showing traces 1 to 11, gives an x scale of 10 and an origin
// of -5. A mirrored line has a negative trace span and so a negative scale. An empty span falls
// back to scale 1 to avoid dividing by zero.
void CInterpViewLink::SetScale(const SInterpWindow& window) {
    const double traces = window.rightTrace - window.leftTrace;
    const double times = window.bottomTime - window.topTime;
    Orlo::SScaleInfo scale;
    scale.x_scale = traces != 0 ? window.area.width() / traces : 1;
    // Trace t lands in the middle of its column: x = origin + (t - 0.5) × scale.
    scale.x_origin = window.area.left() - (window.leftTrace - 0.5) * scale.x_scale;
    scale.y_scale = times != 0 ? window.area.height() / times : 1;
    scale.y_origin = window.area.top() - window.topTime * scale.y_scale;
    list_->SetScale(scale);
}

void CInterpViewLink::Paint(QPainter& picture, const SInterpWindow& window) {
    window_ = window;
    SetScale(window);
    picture.save();
    picture.setClipRect(window.area, Qt::IntersectClip);  // within what the caller clips to
    handler_->Draw(picture, dpi_);
    picture.restore();
}

void CInterpViewLink::PaintOverlay(QPainter& screen) const {
    handler_->DrawOverlay(screen);
}

void CInterpViewLink::InvalidateView() {
    view_.viewport()->update();
}

void CInterpViewLink::UpdateOverlay(const QRect& area) {
    view_.viewport()->update(area);
}

void CInterpViewLink::ShowError(const std::string& text) {
    if (showError) {
        showError(text);
        return;
    }
    AppMessageBox("Error", &view_, QString::fromStdString(text), QMessageBox::Warning);
}

// The incoming text fills the dialog and is overwritten only on OK, so a cancelled dialog leaves
// the caller's string as it was.
bool CInterpViewLink::AskText(const QPoint& at, std::string& text) {
    if (askText) return askText(at, text);
    CTextEdit dialog(&view_);
    dialog.SetText(QString::fromStdString(text));
    dialog.move(view_.viewport()->mapToGlobal(at));
    if (Orlo::RunModal(dialog) != Orlo::kDialogOk) return false;
    text = dialog.Text().toStdString();
    return true;
}

void CInterpViewLink::Beep() {
    QApplication::beep();
}

void CInterpViewLink::MoveCursorTo(const QPoint& client) {
    if (moveCursor) {
        moveCursor(client);
        return;
    }
    QCursor::setPos(view_.viewport()->mapToGlobal(client));
}

QPoint CInterpViewLink::CursorPos() const {
    return view_.viewport()->mapFromGlobal(QCursor::pos());
}

// Held back while the menu flag is set, which keeps the arrow cursor given to the menu in place.
void CInterpViewLink::UpdateCursor() {
    if (commands_ && !popupActive_) commands_->UpdateCursor();
}

void CInterpViewLink::ShowInterpretationEntry(int entry) {
    if (commands_) commands_->ShowInterpretationEntry(entry);
}

void CInterpViewLink::RefreshShowLevel() {
    if (commands_) commands_->RestoreShowLevel();
}

int CInterpViewLink::ViewMode() const {
    if (commands_ && commands_->host.viewMode) return commands_->ViewMode();
    return state_.editMode != EDIT_NONE ? VIEW_MODE_INTERPRETATION : VIEW_MODE_NONE;
}

bool CInterpViewLink::Busy() const {
    return commands_ && commands_->Busy();
}

QAction* CInterpViewLink::RunMenu(QMenu& menu, const QPoint& global) {
    if (runMenu) return runMenu(menu, global);
    return menu.exec(global);
}

void CInterpViewLink::RunCommand(int id) {
    // The view knows the commands that are not the interpretations' own, and hands those on first.
    if (auto* target = dynamic_cast<Orlo::Ui::ICommandTarget*>(&view_); target && target->OnCommand(id))
        return;
    if (commands_) commands_->OnCommand(id);
}

// With an interpretation chosen the menu opens anywhere in the viewport, otherwise only over the
// data area. A false result leaves the press to the view.
bool CInterpViewLink::OnRButtonDown(const QPoint& at, const QPoint& global) {
    if (!commands_ || Busy()) return false;
    const bool chosen = commands_->IsInterpChosen();
    if (!chosen && !window_.area.contains(at)) return false;
    QMenu menu(view_.viewport());
    if (chosen) {
        // Raised before the menu runs, so mouse events that reach the viewport meanwhile are
        // swallowed as well.
        popupActive_ = true;
        handler_->CancelTracking(true);
        commands_->FillContextMenu(menu);
        menu.addSeparator();
    }
    QAction* earth = menu.addAction(QStringLiteral("Show in Google Earth"));
    earth->setData(static_cast<int>(ID_INTERP_SHOW_IN_GOOGLE_EARTH));
    Orlo::Ui::SCommandState state;
    // The entry starts disabled and becomes available only if the view, as a command target, says
    // so.
    state.enabled = false;
    if (auto* target = dynamic_cast<Orlo::Ui::ICommandTarget*>(&view_))
        target->OnUpdateCommand(ID_INTERP_SHOW_IN_GOOGLE_EARTH, state);
    earth->setEnabled(state.enabled);
    if (chosen) view_.viewport()->setCursor(Qt::ArrowCursor);
    QAction* picked = RunMenu(menu, global);
    // The second counts from the closing of the menu, whether or not an action was picked, and
    // starts before the command runs.
    if (chosen) popupGuard_.start();
    if (picked) RunCommand(picked->data().toInt());
    return true;
}

// Returning true swallows an event; false lets the view handle it too.
bool CInterpViewLink::eventFilter(QObject* watched, QEvent* event) {
    if (watched != view_.viewport()) return false;
    const auto type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease && type != QEvent::MouseMove &&
        type != QEvent::MouseButtonDblClick)
        return false;
    if (popupActive_) return true;
    auto* mouse = static_cast<QMouseEvent*>(event);
    const QPoint point = mouse->position().toPoint();
    if (type == QEvent::MouseButtonPress && mouse->button() == Qt::RightButton)
        return OnRButtonDown(point, mouse->globalPosition().toPoint());
    // Called before the mode is read below, so a mode it sets already applies to this same move.
    if (type == QEvent::MouseMove && commands_) commands_->EnterInterpretationMode();
    if (ViewMode() != VIEW_MODE_INTERPRETATION || state_.editMode == EDIT_NONE) return false;
    // The area is empty until the first Paint, so until then these events pass on to the view.
    if (!window_.area.contains(point)) return false;
    if (type == QEvent::MouseMove) {
        handler_->DrawTracking(point.x(), point.y(), mouse->modifiers());
        UpdateCursor();
        return false;  // the view still follows the pointer with its cross-hair and read-out
    }
    if (mouse->button() != Qt::LeftButton || Busy()) return false;
    // Qt sends a double click in place of the second press; the release that follows still takes
    // the ordinary path below.
    if (type == QEvent::MouseButtonDblClick) {
        if (commands_) commands_->OnLButtonDblClk();
        return true;
    }
    const bool released = type == QEvent::MouseButtonRelease;
    // A smart point is placed by the view, which first looks for the response under the click.
    if (released && state_.editMode == EDIT_AUTO_PICK) return false;
    // Anchors act on the release alone.
    if (released || (state_.editMode != EDIT_AUTO_PICK && state_.editMode != EDIT_ANCHOR))
        handler_->OnLButton(released, point.x(), point.y(), mouse->modifiers());
    UpdateCursor();
    // A release repaints the whole viewport; a press repaints only what the handler asks for.
    if (released) InvalidateView();
    return true;
}

}  // namespace Trevan
