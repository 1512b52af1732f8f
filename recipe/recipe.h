#pragma once
// A recipe held as a property tree: a "process" child per top-level process, each process holding its
// properties, its "parameter" children and its own child processes. Read from and written to JSON files.

#include <list>
#include <memory>
#include <string>
#include <vector>

#include "recipe/i_recipe.h"
#include "recipe/process_descriptor.h"
#include "utils/core/tree_node.h"

namespace Orlo::Processing {

/// The recipe of the library; handed out by `Corvel4::MakeRecipe`.
class Recipe : public HeldTreeNode, public IRecipe {
public:
    /// An empty recipe.
    Recipe();
    /// Edits the caller's tree in place; it must outlive the recipe.
    Recipe(ptree& tree, bool inPlace);
    explicit Recipe(const ptree& tree);
    explicit Recipe(const TreeNode& tree);
    /// Reads the file (see JSONRead); CError when it cannot.
    explicit Recipe(const std::string& path);
    /// A copy of a recipe holding its own tree holds its own copy; one editing a caller's tree edits the
    /// same.
    Recipe(const Recipe& other);
    Recipe& operator=(const Recipe&) = delete;
    ~Recipe() override = default;

    // The tree node. Reading replaces the tree only with a valid recipe (every process with a "name", a
    // "category" and a positive "id"; at most 256 nested processes) and numbers new processes after the
    // highest id read.
    void JSONRead(const std::filesystem::path& file) override;
    void JSONWrite(std::ostream& out) const override { HeldTreeNode::JSONWrite(out); }
    void JSONWrite(const std::filesystem::path& file) const override { HeldTreeNode::JSONWrite(file); }

    // The recipe.
    std::shared_ptr<Corvel4::IProcessDescriptor> FirstProcess() override;
    std::shared_ptr<Corvel4::IProcessDescriptor> NextProcess() override;
    long long FirstChainId() const override;
    long long NextChainId(long long chainId, bool found) const override;
    std::string Shortname(long long chainId, Enum<UNIT_TYPE> units) override;
    long long ProcessParentId(long long id, long long topValue) const override;
    long long GetProcessId(const std::string& name) override;
    std::shared_ptr<Corvel4::IProcessDescriptor> GetProcess(const std::string& name) override;
    std::shared_ptr<Corvel4::IProcessDescriptor> GetProcess(long long id) override;
    std::shared_ptr<const Corvel4::IProcessDescriptor> GetProcess(long long id) const;
    std::shared_ptr<Corvel4::IProcessDescriptor> GetProcessRef(long long id);
    int AddProcessFromJSON(const std::string&, const std::string&) override { return 0; }
    long long AddProcess(std::shared_ptr<Corvel4::IProcessDescriptor> process, long long parentId) override;
    long long AddProcess(const Corvel4::SProcessDef& definition, long long parentId) override;
    long long InsertProcess(std::shared_ptr<Corvel4::IProcessDescriptor> process,
                            long long beforeId) override;
    long long InsertProcess(const Corvel4::SProcessDef& definition, long long beforeId) override;
    bool SwapProcess(long long first, long long second) override;
    bool DeleteProcess(long long id) override;
    void SetParameterDefinition(long long id, const Corvel4::ParameterDefinition& definition) override;
    /// Appends the parameter, at its default, to every top-level process of that name.
    void SetParameterDefinition(const std::string& processName,
                                const Corvel4::ParameterDefinition& definition) override;
    bool GetParameterDefinition(long long id, const std::string& parameterName,
                                Corvel4::ParameterDefinition& definition) override;
    std::string GetParameterValue(long long id, const std::string& parameterName) const override;
    void SetParameterValue(long long id, const std::string& parameterName, const std::string& value) override;
    long long MakeProcess(const Corvel4::SProcessDef& definition) override {
        return AddProcess(definition, 0);
    }
    int Run(std::shared_ptr<Project> project, const IGprLineData& src, std::shared_ptr<IGprLineData>& dst,
            const IExtent<long long>& extent, std::shared_ptr<IMessenger> messenger, void* data,
            unsigned count) override;
    void Show(int depth) override;
    void Show(std::ostream& out, int depth) const;
    bool ValidateParameters(Corvel4::ProcessParameterErrorInfo& info) override;

    /// Stable sort of the root's children: by key, "process" children by category then name.
    void Sort();
    static bool IsLeafProcess(const ptree& node);
    /// The largest id of any process at any depth; 0 when there is none.
    static long long HighestId(const ptree& node);
    /// Why the tree is not a recipe this library can work on; empty when it is.
    static std::string CheckRecipe(const ptree& tree);
    /// The number of processes at any depth.
    static std::size_t ProcessCount(const ptree& node);
    /// The chain ids in turn (at most one per process).
    std::vector<long long> ChainIds() const;

private:
    long long LastId() const { return lastId_; }
    void LastId(long long id) { lastId_ = id; }
    /// The process of that id inside the tree; null for 0 or an id not held.
    ptree* GetNodeRefAtId(long long id);
    const ptree* GetNodeRefAtId(long long id) const;
    ptree* NodeOfId(long long id) { return id == 0 ? &Tree() : GetNodeRefAtId(id); }
    static std::shared_ptr<Corvel4::IProcessDescriptor> DescriptorOf(const Corvel4::SProcessDef& definition);
    int RunChain(const std::shared_ptr<Project>& project, long long chainId, const IGprLineData& src,
                 IGprLineData& dst, const IExtent<long long>& extent,
                 const std::shared_ptr<IMessenger>& messenger, void* data, unsigned count);
    int RunChain(const std::shared_ptr<Project>& project,
                 std::list<std::shared_ptr<ProcessDescriptor>>& processes, const IGprLineData& src,
                 IGprLineData& dst, const IExtent<long long>& extent,
                 const std::shared_ptr<IMessenger>& messenger, void* data, unsigned count);

    std::size_t cursor_ = 0;
    long long lastId_ = 0;
};

}  // namespace Orlo::Processing
