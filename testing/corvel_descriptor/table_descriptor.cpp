/*
 * Keeps a process's parameters in a map by name, so that library code can be run and asked for
 * values without a recipe. The process fills the map through SetParameterDefinition, tests change
 * values through Set, and the GetParameterValue overloads read them back, converting from text at
 * each call. Definition and current value are held apart, so changing a value leaves its default
 * as it was.
 */
#include "testing/corvel_descriptor/table_descriptor.h"

#include <cstdint>

#include "utils/core/chelper.h"
#include "utils/core/units/number_text.h"

namespace Orlo::Testing {

using namespace Corvel4;

// def_ is declared before value_, so it is already filled from d when value_ copies the default
// out of it.
TableDescriptor::Parameter::Parameter(ParameterDefinition d)
    : def_(std::move(d)), value_(def_.default_value) {}

// As a recipe reads a default: the number its text begins with, 0 for a keyword.
double TableDescriptor::Parameter::DefaultDouble() const {
    return NumberText::ToDouble(def_.default_value);
}

long TableDescriptor::Parameter::DefaultLong() const {
    return static_cast<long>(NumberText::ToInteger(def_.default_value));
}

std::string TableDescriptor::Parameter::MetaParameter(const std::string& key) const {
    if (key == "default") return def_.default_value;
    if (key == "value") return value_;
    if (key == "min") return def_.min;
    if (key == "max") return def_.max;
    return {};
}

// For a name already held, def is ignored and the definition stays. A new name gets a definition
// with only a name and a default, and is not entered in order_.
TableDescriptor& TableDescriptor::Set(const std::string& name, const std::string& value,
                                      const std::string& def) {
    auto it = params_.find(name);
    if (it == params_.end()) {
        ParameterDefinition d;
        d.name = name;
        d.default_value = def;
        it = params_.emplace(name, Parameter(d)).first;
    }
    it->second.Value(value);
    return *this;
}

long long TableDescriptor::MakeProcess(const SProcessDef& def) {
    name_ = def.name;
    return 1;
}

void TableDescriptor::SetParameterDefinition(const std::string&, const ParameterDefinition& d) {
    // The key is the definition's own name; the process name is ignored. Defining a name again
    // replaces its row and puts its value back to the default, but the name keeps its single place
    // in order_.
    if (params_.insert_or_assign(d.name, Parameter(d)).second) order_.push_back(d.name);
}

const IParameter* TableDescriptor::GetParameter(const std::string& name) const {
    const auto it = params_.find(name);
    return it == params_.end() ? nullptr : &it->second;
}

IParameter* TableDescriptor::GetParameter(const std::string& name) {
    const auto it = params_.find(name);
    return it == params_.end() ? nullptr : &it->second;
}

bool TableDescriptor::GetParameterValue(const std::string& name, std::string& value) const {
    const auto* p = GetParameter(name);
    if (p) value = p->Value();
    return p != nullptr;
}

bool TableDescriptor::GetParameterValue(const std::string& name, long& value) const {
    const auto* p = GetParameter(name);
    int32_t v = 0;
    // The text is parsed as a 32-bit number before it is widened to long. On failure the caller's
    // value is left untouched, so a default set beforehand survives.
    if (!p || IsNotWholeNumber(p->Value().c_str(), true, true, &v, nullptr) != 0) return false;
    value = v;
    return true;
}

bool TableDescriptor::GetParameterValue(const std::string& name, double& value) const {
    const auto* p = GetParameter(name);
    double v = 0;
    if (!p || IsNotRealNumber(p->Value().c_str(), true, true, &v, nullptr) != 0) return false;
    value = v;
    return true;
}

bool TableDescriptor::ValidateParameter(const std::string& name, const std::string& value,
                                        ParameterErrorInfo& info, const double* extra) const {
    const auto* p = GetParameter(name);
    if (!p) return false;
    ParameterDefinition d;
    p->GetParameterDefinition(d);
    // An empty type marks a parameter that has no table row to check against, as Set creates it.
    return d.type.empty() || IParameter::Valid(d, value, info, extra);
}

}  // namespace Orlo::Testing
