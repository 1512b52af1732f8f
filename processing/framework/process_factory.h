#pragma once
// The process-wide map from process name to creator.

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace Orlo::Corvel4 {

class ICorvelProcess;

/// Process name -> creator, ordered by byte-wise comparison of the names. Registration keeps the first
/// creator of a name.
class CProcessFactory {
public:
    using Creator = std::function<std::shared_ptr<ICorvelProcess>()>;

    /// True when the name was new; a name registered before keeps its creator.
    bool Register(const std::string& name, Creator creator);
    /// A new instance; std::invalid_argument for a name that is not registered.
    std::shared_ptr<ICorvelProcess> Create(const std::string& name) const;
    const std::map<std::string, Creator>& Creators() const { return creators_; }

private:
    std::map<std::string, Creator> creators_;
};

}  // namespace Orlo::Corvel4
