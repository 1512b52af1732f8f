#pragma once
// One process of a recipe: its identity, its parameters, and the run of the named process of the
// processing library over a line, recorded as a "Processing" comment in the destination's header.

#include <iosfwd>
#include <memory>
#include <string>
#include <utility>

#include "processing/framework/i_process_descriptor.h"
#include "recipe/parameter.h"
#include "utils/core/tree_node.h"

namespace Orlo::Processing {

/// A process node: its own copy, or a node inside a recipe's tree that it edits in place.
class ProcessDescriptor : public HeldTreeNode, public Corvel4::IProcessDescriptor {
public:
    /// The comment key of a line header's processing history.
    static constexpr const char* kComment = "Processing         = ";

    /// An empty node of its own.
    ProcessDescriptor();
    /// Designates `node` in place: changes go to the caller's tree, which must outlive the descriptor.
    ProcessDescriptor(ptree& node, bool inPlace);
    /// A node of its own, copied from `node`.
    explicit ProcessDescriptor(const ptree& node);
    /// A copy of a descriptor holding its own node holds its own copy; one designating a recipe's node
    /// designates the same node.
    ProcessDescriptor(const ProcessDescriptor& other);
    ProcessDescriptor& operator=(const ProcessDescriptor&) = delete;
    ~ProcessDescriptor() override = default;

    // The node, for the tree-node and the descriptor interfaces alike.
    const ptree& Tree() const override { return HeldTreeNode::Tree(); }
    ptree& Tree() override { return HeldTreeNode::Tree(); }

    // The process.
    void Id(long long id) override;
    void Id(const std::string& id) override { SetValue("id", id); }
    std::string Id() const override { return GetValue("id"); }
    void Name(const std::string& name) override { SetValue("name", name); }
    std::string Name() const override { return GetValue("name"); }
    void Shortname(const std::string& shortname) override { SetValue("shortname", shortname); }
    /// The short name; with values, the listed parameters in parentheses ("S(P=V ns,Q=W ft)"), lengths
    /// and velocities in the unit given (metres or feet), made safe as a file name.
    std::string Shortname(bool withValues, Enum<UNIT_TYPE> units) const override;
    void Category(const std::string& category) override { SetValue("category", category); }
    std::string Category() const override { return GetValue("category"); }
    void Description(const std::string& description) override { SetValue("description", description); }
    std::string Description() const override { return GetValue("description"); }
    /// Lists the process on the diagnostic output.
    void ShowProcessInfo(int depth) const override;
    void ShowProcessInfo(std::ostream& out, int depth) const;
    std::string ParameterType(const std::string& name) const override;
    /// Runs the named process from `src` into `dst` and records the run in `dst`'s header: a restore point
    /// before the first processing, then the short name with values, or "Not applied" with an error box
    /// through the messenger when the process could not run (result 0). -1: no data in the extent.
    Corvel4::EResult Run(IGprLineData& dst, const IGprLineData& src, const IExtent<long long>& extent,
                         std::shared_ptr<IMessenger> messenger, Corvel4::IStats* stats, void* data,
                         unsigned count) override;

    // Parameters. The pointers handed out point into storage of this descriptor, overwritten by the next
    // call of the same operation.
    const Corvel4::IParameter* FirstParameter() const override;
    const Corvel4::IParameter* NextParameter() const override;
    const Corvel4::IParameter* GetParameter(const std::string& name) const override;
    Corvel4::IParameter* GetParameter(const std::string& name) override;
    /// False for an empty name, a parameter not held, or one without "value".
    bool GetParameterValue(const std::string& name, std::string& value) const override;
    /// False as above, or when the value is not a number of that kind.
    bool GetParameterValue(const std::string& name, long& value) const override;
    bool GetParameterValue(const std::string& name, double& value) const override;
    bool GetParameterValueString(const std::string& name, std::string& value) const {
        return GetParameterValue(name, value);
    }
    /// Stores the value in the designated node (the recipe itself for a descriptor in place).
    void SetParameterValue(const std::string& name, const std::string& value) override;
    /// Updates the definition of the parameter of that name and resets its value to the default.
    void SetParameterDefinition(const Corvel4::ParameterDefinition& definition) override;
    bool ValidateParameter(const std::string& name, const std::string& value,
                           Corvel4::ParameterErrorInfo& info, const double* extra) const override;
    void Hidden(bool hidden) override { SetValue("hide", hidden ? "true" : ""); }
    bool Hidden() const override;

    std::pair<ptree::assoc_iterator, ptree::assoc_iterator> Parameters() { return EqualRange("parameter"); }
    std::pair<ptree::const_assoc_iterator, ptree::const_assoc_iterator> Parameters() const {
        return EqualRange("parameter");
    }
    /// The explanation the named process gives for finding no data; empty when it cannot be created.
    std::string GetNoDataExplain() const;
    void ShowParameters(std::ostream& out, int depth) const;

    // Dotted-path editing of a parameter keyed by its name under the first "parameter" node.
    int AddProcessParameter(const std::string& name, const std::string& value);
    int AddProcessMetaParameter(const std::string& name, const std::string& key, const std::string& value,
                                bool create);
    int DeleteProcessParameter(const std::string& name);
    int DeleteProcessMetaParameter(const std::string& name, const std::string& key);

private:
    /// The first parameter of that name, or the end of the range.
    ptree::const_assoc_iterator FindParameter(const std::string& name) const;
    ptree* FindParameterNode(const std::string& name);

    mutable std::size_t cursor_ = 0;
    // Storage of the parameters handed out.
    mutable Parameter found_;
    mutable Parameter current_;
};

}  // namespace Orlo::Processing
