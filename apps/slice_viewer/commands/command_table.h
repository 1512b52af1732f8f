#pragma once
// A table of command targets asked in the order they were registered: the first that knows a command
// runs it or decides its state. The program's tables (the active grid's, a view's) register their
// domains' targets in their constructors, so adding a domain is one line there.

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "platform/ui/command_router.h"

namespace Orlo::Kordel {

class CCommandTable : public Orlo::Ui::ICommandTarget {
public:
    bool OnCommand(int id) override {
        return std::any_of(targets_.begin(), targets_.end(),
                           [id](const auto& t) { return t->OnCommand(id); });
    }
    bool OnUpdateCommand(int id, Orlo::Ui::SCommandState& state) override {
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
    std::vector<std::unique_ptr<Orlo::Ui::ICommandTarget>> targets_;
};

}  // namespace Orlo::Kordel
