#pragma once
// The recipe as its users see it: a tree of processes with their parameters, edited, looked up, stored as
// JSON and run over a line. It extends what the processing library's catalogue needs of a recipe.

#include <filesystem>
#include <iosfwd>
#include <memory>
#include <string>

#include "processing/framework/i_process_descriptor.h"
#include "processing/framework/i_recipe.h"
#include "processing/framework/process_parameter_error_info.h"
#include "utils/core/units/measure.h"
#include "utils/gpr/extent.h"

namespace Orlo {
class IGprLineData;
class IMessenger;
class Project;
}  // namespace Orlo

namespace Orlo::Processing {

/// A recipe. Processes are numbered from 1 in the order they are added; 0 stands for no process. A chain
/// runs from a top-level process down to a process without children; its id is that last process's.
class IRecipe : public Corvel4::IRecipe {
public:
    /// Why runs found no data, gathered over every run of this recipe.
    std::string noDataExplain;

    /// Sorts the top-level processes by category and name, then the first of them (a copy).
    virtual std::shared_ptr<Corvel4::IProcessDescriptor> FirstProcess() = 0;
    virtual std::shared_ptr<Corvel4::IProcessDescriptor> NextProcess() = 0;
    virtual long long FirstChainId() const = 0;
    /// The chain after `chainId`; 0 after the last. Callers pass false.
    virtual long long NextChainId(long long chainId, bool found) const = 0;
    /// The short names with values of the chain's processes, top-level first, joined by "+".
    virtual std::string Shortname(long long chainId, Enum<UNIT_TYPE> units) = 0;
    /// The parent's id; `topValue` for a top-level process, 0 when the id is not held.
    virtual long long ProcessParentId(long long id, long long topValue) const = 0;
    /// The id of the top-level process of that name; 0 when there is none.
    virtual long long GetProcessId(const std::string& name) = 0;
    virtual std::shared_ptr<Corvel4::IProcessDescriptor> GetProcess(const std::string& name) = 0;
    virtual std::shared_ptr<Corvel4::IProcessDescriptor> GetProcess(long long id) = 0;
    virtual int AddProcessFromJSON(const std::string& text, const std::string& parent) = 0;
    /// Adds a copy of the process under `parentId` (0: at the top level) with the next id, which is also
    /// set on `process`; the new id, or 0 when `parentId` names no process.
    virtual long long AddProcess(std::shared_ptr<Corvel4::IProcessDescriptor> process,
                                 long long parentId) = 0;
    virtual long long AddProcess(const Corvel4::SProcessDef& definition, long long parentId) = 0;
    /// Puts a copy of the process between `beforeId` and its parent; the new id, or 0.
    virtual long long InsertProcess(std::shared_ptr<Corvel4::IProcessDescriptor> process,
                                    long long beforeId) = 0;
    virtual long long InsertProcess(const Corvel4::SProcessDef& definition, long long beforeId) = 0;
    /// The two processes exchange places, each keeping its id and parameters; false when either is absent.
    virtual bool SwapProcess(long long first, long long second) = 0;
    /// Removes the process; its child processes move up to its parent. Ids are never reused.
    virtual bool DeleteProcess(long long id) = 0;
    virtual void SetParameterDefinition(long long id, const Corvel4::ParameterDefinition& definition) = 0;
    using Corvel4::IRecipe::SetParameterDefinition;
    virtual bool GetParameterDefinition(long long id, const std::string& parameterName,
                                        Corvel4::ParameterDefinition& definition) = 0;
    virtual std::string GetParameterValue(long long id, const std::string& parameterName) const = 0;
    virtual void SetParameterValue(long long id, const std::string& parameterName,
                                   const std::string& value) = 0;
    /// Runs every chain from `src`; `dst` ends with the output of the last chain that ran to its end. The
    /// result of the last chain: 0 failure, -1 no data, 1 or 2 success.
    virtual int Run(std::shared_ptr<Project> project, const IGprLineData& src,
                    std::shared_ptr<IGprLineData>& dst, const IExtent<long long>& extent,
                    std::shared_ptr<IMessenger> messenger, void* data, unsigned count) = 0;
    virtual void JSONWrite(std::ostream& out) const = 0;
    virtual void JSONWrite(const std::filesystem::path& file) const = 0;
    virtual void JSONRead(const std::filesystem::path& file) = 0;
    /// Lists the recipe on the diagnostic output.
    virtual void Show(int depth) = 0;
    /// Checks every chain's parameters from its last process up; false at the first failure of a chain,
    /// with the process id, description and severity in `info`.
    virtual bool ValidateParameters(Corvel4::ProcessParameterErrorInfo& info) = 0;
};

}  // namespace Orlo::Processing

namespace Orlo::Corvel4 {

/// An empty recipe.
std::shared_ptr<Processing::IRecipe> MakeRecipe();
/// The recipe of a file; CError when it cannot be read or is not a valid recipe.
std::shared_ptr<Processing::IRecipe> MakeRecipe(const std::string& path);

}  // namespace Orlo::Corvel4
