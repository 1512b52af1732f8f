/*
 * Makes an action the first time a command number is asked for and keeps it as a child of the
 * router. A trigger walks the targets until one answers true; the signal follows, and then the
 * state of all the actions is computed again. Neither SetTargets nor Action does that, so new
 * targets or a new action show their state at the next UpdateAll.
 */
#include "platform/ui/command_router.h"

namespace Orlo::Ui {

CCommandRouter::CCommandRouter(QObject* parent) : QObject(parent) {}

QAction* CCommandRouter::Action(int id, const QString& menuText, const QKeySequence& shortcut,
                                bool checkable) {
    if (auto found = actions_.find(id); found != actions_.end()) return found->second;
    auto* action = new QAction(this);
    QString text = menuText;
    // "Open a file\nOpen" gives the status tip "Open a file", and "Open" as both tool tip and menu
    // text.
    if (const auto tip = text.indexOf('\n'); tip >= 0) {
        action->setStatusTip(text.left(tip));
        action->setToolTip(text.mid(tip + 1));
        text = text.mid(tip + 1);
    }
    if (const auto tab = text.indexOf('\t'); tab >= 0) {
        if (shortcut.isEmpty())
            action->setShortcut(QKeySequence(text.mid(tab + 1), QKeySequence::PortableText));
        text = text.left(tab);
    }
    action->setText(text);
    if (!shortcut.isEmpty()) action->setShortcut(shortcut);
    action->setCheckable(checkable);
    action->setData(id);
    // Stays disabled until UpdateAll finds a target that knows the command.
    action->setEnabled(false);
    connect(action, &QAction::triggered, this, [this, id] { Execute(id); });
    actions_.emplace(id, action);
    return action;
}

QAction* CCommandRouter::Find(int id) const {
    const auto found = actions_.find(id);
    return found == actions_.end() ? nullptr : found->second;
}

std::vector<int> CCommandRouter::Commands() const {
    std::vector<int> ids;
    ids.reserve(actions_.size());
    for (const auto& [id, action] : actions_) ids.push_back(id);
    return ids;
}

void CCommandRouter::SetTargets(std::vector<ICommandTarget*> targets) {
    targets_ = std::move(targets);
}

bool CCommandRouter::Execute(int id) {
    // A handler may change the targets (closing a document): walk a copy.
    const auto targets = targets_;
    for (auto* target : targets) {
        if (target && target->OnCommand(id)) {
            emit executed(id);
            UpdateAll();
            return true;
        }
    }
    return false;
}

SCommandState CCommandRouter::State(int id) const {
    for (auto* target : targets_) {
        // A fresh state for each target, so nothing a declining target wrote reaches the next one.
        SCommandState state;
        if (target && target->OnUpdateCommand(id, state)) return state;
    }
    SCommandState none;
    none.enabled = false;
    return none;
}

void CCommandRouter::UpdateAll() {
    for (auto& [id, action] : actions_) {
        const auto state = State(id);
        action->setEnabled(state.enabled);
        // As in a menu built from resources, any command can show a check: the first time its handler
        // reports one, its action takes a check mark (and a toolbar button a pressed look) for good.
        if (state.checked && !action->isCheckable()) action->setCheckable(true);
        // setChecked emits toggled but not triggered, so an update does not run the command.
        if (action->isCheckable()) action->setChecked(state.checked);
        if (!state.text.isEmpty()) action->setText(state.text);
    }
}

}  // namespace Orlo::Ui
