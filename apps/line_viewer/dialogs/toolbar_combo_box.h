#pragma once
// The combo boxes the main window puts on its toolbars in place of a button.

#include <QComboBox>

class QAction;
class QToolBar;

namespace Trevan {

/// A combo box that stands in a toolbar where a command's button was, drawn with a small square before
/// each item; while the wheel is locked it leaves the mouse wheel to the window under it.
class CToolbarComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit CToolbarComboBox(QWidget* parent = nullptr);

    /// Puts the combo on `toolbar` `width` pixels wide in place of `replaced` (the button of a command),
    /// which leaves the toolbar; `controlId` names the combo to the frame. False when the action is not on
    /// the toolbar.
    virtual bool CreateOnToolBar(QToolBar* toolbar, int width, int controlId, QAction* replaced);

    QToolBar* ToolBar() const { return toolbar_; }
    int ControlId() const { return controlId_; }
    bool WheelLocked() const { return wheelLocked_; }
    void SetWheelLocked(bool locked) { wheelLocked_ = locked; }

protected:
    void wheelEvent(QWheelEvent* event) override;

private:
    QToolBar* toolbar_ = nullptr;
    int controlId_ = 0;
    bool wheelLocked_ = false;
};

}  // namespace Trevan
