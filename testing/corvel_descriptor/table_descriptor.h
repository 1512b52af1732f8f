#pragma once
// A process descriptor for running the processing library without a recipe. Handed to a process's
// `GetProcessDescription`, it takes the process's parameter table, each parameter at its default; `Set`
// then changes a value, or adds a parameter the table does not name (a test's own, with its default).

#include <map>
#include <string>
#include <vector>

#include <boost/property_tree/ptree.hpp>

#include "processing/framework/i_parameter.h"
#include "processing/framework/i_process_descriptor.h"
#include "processing/framework/i_recipe.h"

namespace Orlo::Testing {

class TableDescriptor : public Corvel4::IProcessDescriptor, public Corvel4::IRecipe {
public:
    class Parameter : public Corvel4::IParameter {
    public:
        explicit Parameter(Corvel4::ParameterDefinition d);
        void Name(const std::string& name) override { def_.name = name; }
        std::string Name() const override { return def_.name; }
        std::string Shortname() const override { return def_.shortname; }
        void Value(const std::string& value) override { value_ = value; }
        std::string Value() const override { return value_; }
        double DefaultDouble() const override;
        long DefaultLong() const override;
        std::string DefaultString() const override { return def_.default_value; }
        std::string MetaParameter(const std::string& key) const override;
        void GetParameterDefinition(Corvel4::ParameterDefinition& d) const override { d = def_; }

    private:
        Corvel4::ParameterDefinition def_;
        std::string value_;
    };

    /// Sets the value of a parameter; one the table does not name is added with `def` as its default.
    TableDescriptor& Set(const std::string& name, const std::string& value, const std::string& def = "");
    /// The parameter names in the order the table gave them.
    const std::vector<std::string>& Order() const { return order_; }

    // IRecipe: the process's own table.
    long long MakeProcess(const Corvel4::SProcessDef& def) override;
    void SetParameterDefinition(const std::string& process, const Corvel4::ParameterDefinition& d) override;

    void Id(long long) override {}
    void Id(const std::string&) override {}
    std::string Id() const override { return "1"; }
    void Name(const std::string& name) override { name_ = name; }
    std::string Name() const override { return name_; }
    void Shortname(const std::string&) override {}
    std::string Shortname(bool, Enum<UNIT_TYPE>) const override { return {}; }
    void Category(const std::string&) override {}
    std::string Category() const override { return {}; }
    void Description(const std::string&) override {}
    std::string Description() const override { return {}; }
    void ShowProcessInfo(int) const override {}
    std::string ParameterType(const std::string&) const override { return {}; }
    Corvel4::EResult Run(IGprLineData&, const IGprLineData&, const IExtent<long long>&,
                         std::shared_ptr<IMessenger>, Corvel4::IStats*, void*, unsigned) override {
        return Corvel4::RESULT_FAILED;
    }
    const Corvel4::IParameter* FirstParameter() const override { return nullptr; }
    const Corvel4::IParameter* NextParameter() const override { return nullptr; }
    const Corvel4::IParameter* GetParameter(const std::string& name) const override;
    Corvel4::IParameter* GetParameter(const std::string& name) override;
    /// False for a parameter not held, or a value that does not convert.
    bool GetParameterValue(const std::string& name, std::string& value) const override;
    bool GetParameterValue(const std::string& name, long& value) const override;
    bool GetParameterValue(const std::string& name, double& value) const override;
    void SetParameterValue(const std::string& name, const std::string& value) override { Set(name, value); }
    void SetParameterDefinition(const Corvel4::ParameterDefinition& d) override {
        SetParameterDefinition(name_, d);
    }
    /// Checks against the parameter's table row; a parameter added by `Set` has none and passes.
    bool ValidateParameter(const std::string& name, const std::string& value,
                           Corvel4::ParameterErrorInfo& info, const double* extra) const override;
    const boost::property_tree::ptree& Tree() const override { return tree_; }
    boost::property_tree::ptree& Tree() override { return tree_; }
    void Hidden(bool) override {}
    bool Hidden() const override { return false; }

private:
    std::string name_;
    std::map<std::string, Parameter> params_;
    std::vector<std::string> order_;
    boost::property_tree::ptree tree_;
};

}  // namespace Orlo::Testing
