#pragma once
// The recipe as far as the catalogue fills it: process nodes and their parameter definitions.

#include <string>

#include "processing/framework/parameter_definition.h"
#include "processing/framework/process_definition.h"

namespace Orlo::Corvel4 {

/// What the catalogue needs of a recipe to describe processes to it.
class IRecipe {
public:
    virtual ~IRecipe() = default;
    /// A new process node from the definition; its id.
    virtual long long MakeProcess(const SProcessDef& definition) = 0;
    /// Adds the parameter to the node of that process name.
    virtual void SetParameterDefinition(const std::string& processName,
                                        const ParameterDefinition& definition) = 0;
};

}  // namespace Orlo::Corvel4
