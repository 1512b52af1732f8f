#pragma once
// What handles a command, without windows: a document, one of its domains, a view, the application.
// The router of the program's actions (platform/ui/command_router.h) asks targets in order; a table asks
// the domains it registered in order. The first that knows a command runs it or decides its state.

#include <QString>
#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace Orlo::Ui {

/// What an update rule decides for one command.
struct SCommandState {
    bool enabled = true;
    bool checked = false;  ///< a check mark; an action first reported checked becomes checkable
    QString text;          ///< a new menu text; empty keeps the action's text
};

/// Something that handles commands.
class ICommandTarget {
public:
    virtual ~ICommandTarget() = default;
    /// Runs the command and answers true, or answers false when the target does not know it.
    virtual bool OnCommand(int id) = 0;
    /// Answers false when the target does not know the command; otherwise fills `state` (which arrives
    /// enabled and unchecked) and answers true.
    virtual bool OnUpdateCommand(int id, SCommandState& state) = 0;
};

/// A table of command targets asked in the order they were registered. A program's tables (a document's
/// domains, a view's own commands) register their targets in their constructors, so adding a domain is
/// one line there.
class CCommandTable : public ICommandTarget {
public:
    bool OnCommand(int id) override {
        return std::any_of(targets_.begin(), targets_.end(),
                           [id](const auto& t) { return t->OnCommand(id); });
    }
    bool OnUpdateCommand(int id, SCommandState& state) override {
        return std::any_of(targets_.begin(), targets_.end(),
                           [id, &state](const auto& t) { return t->OnUpdateCommand(id, state); });
    }

protected:
    /// Adds a domain's target after those registered before; the table owns it.
    template <class Target, class... Args>
    Target& Register(Args&&... args) {
        auto target = std::make_unique<Target>(std::forward<Args>(args)...);
        Target& added = *target;
        targets_.push_back(std::move(target));
        return added;
    }

private:
    std::vector<std::unique_ptr<ICommandTarget>> targets_;
};

}  // namespace Orlo::Ui
