#pragma once
// The static description of a process type: texts only, so that a recipe can store it and the
// processing dialog can show it without knowing the process.

#include <string>

namespace Orlo::Corvel4 {

/// The definition of one process type.
struct SProcessDef {
    std::string category;     ///< a name of PRCCAT, or "Operations" / "Data export"
    std::string name;         ///< unique; the factory's key
    std::string shortname;    ///< used in one-line recipe summaries and header comments
    std::string description;  ///< help text
    std::string hide;         ///< exactly "true" hides the process from recipe lists
};

}  // namespace Orlo::Corvel4
