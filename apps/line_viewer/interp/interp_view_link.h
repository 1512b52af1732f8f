#pragma once
// What joins a line view to its interpretation editing: the line's list (kept in step with the
// database's notices), the handler, and the view's side of the handler's requests. It watches the
// view's viewport for mouse events and hands them to the handler while an edit mode is on, so the view
// itself only asks it to paint.

#include <QObject>
#include <QPoint>
#include <QRect>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>

#include "apps/line_viewer/interp/interp_handler.h"
#include "apps/line_viewer/interp/interpretation_list.h"

class QAbstractScrollArea;
class QAction;
class QMenu;
class QPainter;

namespace Trevan {

/// The data window a view shows: traces counted from 1 at the left and right edges of the data area
/// (the right may be less: a mirrored line) and the two-way times at its top and bottom.
struct SInterpWindow {
    QRect area;
    double leftTrace = 1;
    double rightTrace = 2;
    double topTime = 0;
    double bottomTime = 1;
};

class CInterpCommands;

/// The name under which the database keeps the line at `linePath` (without its extension) of the
/// project whose work folder is `workFolder`: the path below the folder, with "/" between its parts and
/// the header's extension (".hd", or ".HD" where only that file exists) after it.
std::string InterpLineName(const std::string& workFolder, const std::string& linePath);

class CInterpViewLink : public QObject, public IInterpView {
public:
    /// Opens the list of the line `lineName` (as the database keys it) on `db`. Throws `CError` when
    /// the line cannot be had.
    CInterpViewLink(QAbstractScrollArea& view, Orlo::DB::CInterpDatabase& db, const std::string& lineName,
                    SInterpEditState& state, int dpi = 96);
    ~CInterpViewLink() override;

    CInterpHandler& Handler() { return *handler_; }
    CInterpretationList& List() { return *list_; }
    std::shared_ptr<CInterpretationList> SharedList() const { return list_; }
    /// The view's interpretation commands (null: none); they go before the link.
    void SetCommands(std::unique_ptr<CInterpCommands> commands);
    CInterpCommands* Commands() const { return commands_.get(); }
    SInterpEditState& State() const { return state_; }

    /// Paints the interpretations of the window into the view's picture.
    void Paint(QPainter& picture, const SInterpWindow& window);
    /// Paints the temporary marks over the finished picture.
    void PaintOverlay(QPainter& screen) const;

    /// The seam over the platform's pointer: tests record where the handler puts it.
    std::function<void(const QPoint& client)> moveCursor;
    /// How errors and the annotation prompt reach the user (none: the application's boxes).
    std::function<void(const std::string& text)> showError;
    std::function<bool(const QPoint& at, std::string& text)> askText;
    /// Shows a context menu at a screen point and returns the chosen action (null: none); tests answer
    /// the menu here (none: the menu runs for real).
    std::function<QAction*(QMenu& menu, const QPoint& global)> runMenu;

    /// A context menu closed less than a second ago: the click that closed it, and the pointer's moves
    /// until then, reach no mouse tool.
    bool PopupActive() const { return popupActive_; }

    // IInterpView
    QRect ImageRect() const override { return window_.area; }
    void InvalidateView() override;
    void UpdateOverlay(const QRect& area) override;
    void UpdateCursor() override;
    void ShowInterpretationEntry(int entry) override;
    void RefreshShowLevel() override;
    void ShowError(const std::string& text) override;
    bool AskText(const QPoint& at, std::string& text) override;
    void Beep() override;
    void MoveCursorTo(const QPoint& client) override;
    QPoint CursorPos() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SetScale(const SInterpWindow& window);
    /// The view mode the mouse is dispatched by; a view without commands edits while an edit mode is on.
    int ViewMode() const;
    bool Busy() const;
    /// The right button: the editing menu with an interpretation chosen, else "Show in Google Earth"
    /// over the data area. True when it took the press.
    bool OnRButtonDown(const QPoint& at, const QPoint& global);
    QAction* RunMenu(QMenu& menu, const QPoint& global);
    /// Runs a command of a context menu as the view's own.
    void RunCommand(int id);

    QAbstractScrollArea& view_;
    SInterpEditState& state_;
    int dpi_;
    CInterpListWatcher watcher_;
    std::shared_ptr<CInterpretationList> list_;
    std::unique_ptr<CInterpHandler> handler_;
    SInterpWindow window_;
    std::unique_ptr<CInterpCommands> commands_;
    bool popupActive_ = false;
    QTimer popupGuard_;
};

}  // namespace Trevan
