#pragma once
// The static description of one parameter of a process type: texts only, so that a recipe can store
// it and the processing dialog can show and edit it without knowing the process.

#include <string>

namespace Orlo::Corvel4 {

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
