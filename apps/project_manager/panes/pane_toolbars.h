#pragma once
// The small toolbars of the project manager's panes: the project explorer's and the properties panes'.
// Their buttons are the program's shared command actions, so a button's state is the command's, decided
// where every command's state is (the document's enable rules); the bars are fixed in their pane and are
// not among the main window's toolbars.

#include <QToolBar>
#include <initializer_list>

namespace Orlo::Ui {
class CCommandRouter;
}

namespace Orlo::ProjectManager {

class CPaneToolBar : public QToolBar {
    Q_OBJECT
public:
    explicit CPaneToolBar(QWidget* pane);
    /// Adds the commands' actions in order; 0 is a separator.
    void AddCommands(Ui::CCommandRouter& commands, std::initializer_list<int> ids);
    /// Text labels under the buttons, or images only.
    void EnableTextLabels(bool enable);
};

/// The project explorer's toolbar.
class CProjectToolBar : public CPaneToolBar {
    Q_OBJECT
public:
    using CPaneToolBar::CPaneToolBar;
};

/// The properties panes' toolbar.
class CPropertiesToolBar : public CPaneToolBar {
    Q_OBJECT
public:
    using CPaneToolBar::CPaneToolBar;
};

}  // namespace Orlo::ProjectManager
