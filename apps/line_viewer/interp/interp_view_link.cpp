#include "apps/line_viewer/interp/interp_view_link.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QPainter>
#include <filesystem>

#include "apps/line_viewer/dialogs/text_edit.h"
#include "apps/line_viewer/interp/interp_commands.h"
#include "apps/viewer_common/general_helpers.h"
#include "dialogs/modal_run.h"

namespace Trevan {

std::string InterpLineName(const std::string& workFolder, const std::string& linePath) {
    namespace fs = std::filesystem;
    const fs::path line(linePath);
    fs::path relative = workFolder.empty() ? line : line.lexically_relative(fs::path(workFolder));
    if (relative.empty() || *relative.begin() == "..") relative = line;
    // The header's own spelling of its extension: the line's file is read through this name.
    std::error_code ec;
    const char* extension =
        !fs::exists(line.string() + ".hd", ec) && fs::exists(line.string() + ".HD", ec) ? ".HD" : ".hd";
    return relative.generic_string() + extension;
}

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
    view_.viewport()->setMouseTracking(true);
    view_.viewport()->installEventFilter(this);
}

CInterpViewLink::~CInterpViewLink() {
    commands_.reset();
    view_.viewport()->removeEventFilter(this);
    handler_.reset();
}

void CInterpViewLink::SetCommands(std::unique_ptr<CInterpCommands> commands) {
    commands_ = std::move(commands);
}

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

bool CInterpViewLink::eventFilter(QObject* watched, QEvent* event) {
    if (watched != view_.viewport() || state_.editMode == EDIT_NONE) return false;
    const auto type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease && type != QEvent::MouseMove)
        return false;
    auto* mouse = static_cast<QMouseEvent*>(event);
    const QPoint point = mouse->position().toPoint();
    if (!window_.area.contains(point)) return false;
    if (type == QEvent::MouseMove) {
        handler_->DrawTracking(point.x(), point.y(), mouse->modifiers());
        return false;  // the view still follows the pointer with its cross-hair and read-out
    }
    if (mouse->button() != Qt::LeftButton) return false;
    // A smart point is placed by the view, which first looks for the response under the click.
    if (type == QEvent::MouseButtonRelease && state_.editMode == EDIT_AUTO_PICK) return false;
    handler_->OnLButton(type == QEvent::MouseButtonRelease, point.x(), point.y(), mouse->modifiers());
    return true;
}

}  // namespace Trevan
