#pragma once
// A parameter of a process as a recipe holds it (the recipe library implements the interface), and the
// checks of a value against its definition that the processing dialog and the processes share.

#include <string>

#include "processing/framework/parameter_definition.h"
#include "processing/framework/parameter_error_info.h"

namespace Orlo::Corvel4 {

/// One parameter of a process node; texts throughout.
class IParameter {
public:
    IParameter() = default;
    IParameter(const IParameter&) = default;
    IParameter& operator=(const IParameter&) = default;

    virtual void Name(const std::string& name) = 0;
    virtual std::string Name() const = 0;
    virtual std::string Shortname() const = 0;
    virtual void Value(const std::string& value) = 0;
    virtual std::string Value() const = 0;
    virtual double DefaultDouble() const = 0;
    virtual long DefaultLong() const = 0;
    virtual std::string DefaultString() const = 0;
    /// The text held under `key` ("default", "min", ...); empty when absent.
    virtual std::string MetaParameter(const std::string& key) const = 0;
    virtual void GetParameterDefinition(ParameterDefinition& definition) const = 0;

    /// True when `value` suits the definition. A value of the list or equal to the default (letter case
    /// aside) passes at once unless a scale is given and the value is a number; numbers are checked
    /// against min, max (scaled by *scale) and resolution. A failure is described in `info` (parameter
    /// and description; the severity is the caller's).
    static bool Valid(const ParameterDefinition& definition, const std::string& value,
                      ParameterErrorInfo& info, const double* scale);
    /// True when `value` is an entry of `list` (letter case aside); the first character of `delimiter`
    /// separates the entries, "," when it is empty.
    static bool InList(const std::string& value, const std::string& list, std::string delimiter);
    /// False exactly for a "text" parameter with a list: its value must be chosen.
    static bool UserEditable(const ParameterDefinition& definition);
    /// Multiplies the number at the start of `text` by `factor`, keeping the text after it (a unit). With
    /// `keepPrecision` the result keeps the number's decimals (rounded half up), otherwise it is written
    /// with six. False, `text` unchanged, when the text does not start with a number.
    static bool ScaleNumber(std::string& text, double factor, bool keepPrecision, double* scaled);

protected:
    ~IParameter() = default;
};

}  // namespace Orlo::Corvel4
