#pragma once
// The toolbar of the main window's Project bar: floating, its window has no close box, so the bar
// cannot be closed by accident and comes back only through the main window's toggle.

#include <QToolBar>

namespace Trevan {

class CModToolBar : public QToolBar {
    Q_OBJECT
public:
    explicit CModToolBar(const QString& title, QWidget* parent = nullptr);
    /// True once the floating window lost its close box; false again while docked.
    bool SystemMenuRemoved() const { return systemMenuRemoved_; }

protected:
    bool event(QEvent* event) override;

private:
    /// Takes the close box off the floating window, or clears the mark once docked.
    void OnWindowPosChanged();

    bool systemMenuRemoved_ = false;
};

}  // namespace Trevan
