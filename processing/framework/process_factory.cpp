// The factory's registration and creation.
#include "processing/framework/process_factory.h"

#include <stdexcept>
#include <utility>

namespace Orlo::Corvel4 {

// emplace leaves an existing entry alone, and the second member of its result tells whether it
// inserted.
bool CProcessFactory::Register(const std::string& name, Creator creator) {
    return creators_.emplace(name, std::move(creator)).second;
}

std::shared_ptr<ICorvelProcess> CProcessFactory::Create(const std::string& name) const {
    const auto it = creators_.find(name);
    if (it == creators_.end()) throw std::invalid_argument("Unknown factory creator function identifier");
    // The creator runs anew on each call, and whatever it throws reaches the caller.
    return it->second();
}

}  // namespace Orlo::Corvel4
