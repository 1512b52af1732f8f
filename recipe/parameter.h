#pragma once
// One parameter of a recipe's process: a node keyed "parameter" holding the parameter's definition and its
// current value as texts. The processing library reads it through its parameter interface.

#include <iosfwd>
#include <string>
#include <utility>

#include "processing/framework/i_parameter.h"
#include "utils/core/tree_node.h"

namespace Orlo::Processing {

/// A copy of a parameter node; changes made through it stay in the copy.
class Parameter : public TreeNode, public Corvel4::IParameter {
public:
    Parameter() = default;
    explicit Parameter(const ptree& node) : TreeNode(node) {}
    explicit Parameter(const ptree::const_assoc_iterator& child) : TreeNode(child->second) {}
    Parameter(const Parameter& other) : TreeNode(other), Corvel4::IParameter() {}
    Parameter& operator=(const Parameter& other) {
        TreeNode::operator=(other);
        return *this;
    }
    ~Parameter() = default;
    /// Holds a copy of the child the iterator points at.
    Parameter& Assign(const ptree::const_assoc_iterator& child);

    void Name(const std::string& name) override { SetValue("name", name); }
    std::string Name() const override { return GetValue("name"); }
    std::string Shortname() const override { return GetValue("shortname"); }
    void Value(const std::string& value) override { SetValue("value", value); }
    std::string Value() const override { return GetValue("value"); }
    std::string ValueString() const { return Value(); }
    /// The leading number of "default" (0 when there is none), read the same under any locale.
    double DefaultDouble() const override;
    long DefaultLong() const override;
    std::string DefaultString() const override { return MetaParameter("default"); }
    /// The text at `key` (a path) under the node; empty when absent.
    std::string MetaParameter(const std::string& key) const override;
    /// Fills every field but `shortname`, which keeps what the caller put there.
    void GetParameterDefinition(Corvel4::ParameterDefinition& definition) const override;

    std::pair<ptree::const_iterator, ptree::const_iterator> MetaParameters() const {
        return {begin(), end()};
    }

    /// A listing of the parameter for diagnostics: the name, then every property one level deeper.
    void Show(std::ostream& out, int depth) const;
    static void ShowParameterMetrics(std::ostream& out, const ptree& node, int depth);
};

}  // namespace Orlo::Processing
