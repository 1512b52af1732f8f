#pragma once
// The static description of a process type and of one of its parameters: texts only, so that a recipe
// can store them and the processing dialog can show and edit them without knowing the process.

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

/// One row of a process's parameter table. A row whose name is empty ends a table.
struct ParameterDefinition {
    std::string name;
    std::string shortname;
    std::string description;
    std::string type;           ///< "double", "float", "integer", "long", "short", "text", ...
    std::string default_value;  ///< a value or a keyword the process resolves ("Auto", "min", ...)
    std::string min;
    std::string max;
    std::string resolution;  ///< a numeric value must be a whole multiple of it; empty or 0: none
    std::string units;
    std::string list;  ///< offered or allowed values, separated by delim
    std::string group_name;
    std::string destination;
    std::string delim;  ///< first character separates the list; empty: ","
};

}  // namespace Orlo::Corvel4
