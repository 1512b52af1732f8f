#pragma once
// Commands of a program: each command number has one QAction, shared by menus, toolbars and context
// menus. Triggering it asks the targets in order (the active document first, the application last) and
// the first that knows the command runs it; its enabled and checked state is computed in one place, by
// the same targets, whenever the router is asked to update. A command no target knows is disabled.

#include <QAction>
#include <QKeySequence>
#include <QObject>
#include <QString>
#include <map>
#include <vector>

#include "platform/ui/model/command_target.h"

namespace Orlo::Ui {

class CCommandRouter : public QObject {
    Q_OBJECT
public:
    explicit CCommandRouter(QObject* parent = nullptr);

    /// The command's action, made on first use. `menuText` is the menu text as the program's resources
    /// hold it: "&Open...\tCtrl+O" gives the text "&Open..." and the shortcut Ctrl+O (unless `shortcut` is
    /// given); a text "prompt\ntip" gives the status tip "prompt" and the tool tip "tip". A later call with
    /// texts leaves the action as it was made.
    QAction* Action(int id, const QString& menuText = {}, const QKeySequence& shortcut = {},
                    bool checkable = false);
    /// The action of a command made before, or none.
    QAction* Find(int id) const;
    /// Every command number that has an action, ascending.
    std::vector<int> Commands() const;

    /// The targets asked, in order; the router owns none of them. An empty pointer is skipped.
    void SetTargets(std::vector<ICommandTarget*> targets);
    const std::vector<ICommandTarget*>& Targets() const { return targets_; }

    /// Runs the command through the first target that knows it; false when none does.
    bool Execute(int id);
    /// The state of the command as the first target that knows it decides; disabled when none does.
    SCommandState State(int id) const;
    /// Applies State to every action.
    void UpdateAll();

signals:
    /// A command ran (after its handler returned).
    void executed(int id);

private:
    std::map<int, QAction*> actions_;
    std::vector<ICommandTarget*> targets_;
};

}  // namespace Orlo::Ui
