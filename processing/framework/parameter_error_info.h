#pragma once
// What a process or a parameter check found wrong: the parameter concerned, a description for the user
// and a grade. Processes fill an object the caller hands in instead of raising.

#include <string>
#include <utility>

#include "processing/framework/i_parameter_error_info.h"

namespace Orlo::Corvel4 {

/// The plain error information: it holds the last problem reported.
class ParameterErrorInfo : public IParameterErrorInfo {
public:
    ParameterErrorInfo() = default;
    ParameterErrorInfo(std::string parameter, std::string description)
        : parameter_(std::move(parameter)), description_(std::move(description)) {}
    ParameterErrorInfo(const ParameterErrorInfo&) = default;
    ParameterErrorInfo& operator=(const ParameterErrorInfo&) = default;
    ~ParameterErrorInfo() = default;

    std::string Parameter() const override { return parameter_; }
    void Parameter(const std::string& name) override { parameter_ = name; }
    std::string Description() const override { return description_; }
    void Description(const std::string& text) override { description_ = text; }
    ESeverity Severity() const override { return severity_; }
    void Severity(ESeverity severity) override { severity_ = severity; }

private:
    std::string parameter_;
    std::string description_;
    ESeverity severity_ = SEVERITY_NONE;
};

}  // namespace Orlo::Corvel4
