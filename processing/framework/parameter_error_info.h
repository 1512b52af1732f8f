#pragma once
// What a process or a parameter check found wrong: the parameter concerned, a description for the user
// and a grade. Processes fill an object the caller hands in instead of raising.

#include <cstdint>
#include <string>

#include "utils/core/i_process_parameter_error_info.h"

namespace Orlo {

/// The grade of a problem: 0 nothing to report, 3 an error that keeps the process from running; the
/// processing dialog treats other non-zero grades as warnings.
enum ESeverity : int { SEVERITY_NONE = 0, SEVERITY_INFO = 1, SEVERITY_WARNING = 2, SEVERITY_ERROR = 3 };

/// Parameter, description and grade of one problem.
class IParameterErrorInfo {
public:
    virtual std::string Parameter() const = 0;
    virtual void Parameter(const std::string& name) = 0;
    virtual std::string Description() const = 0;
    virtual void Description(const std::string& text) = 0;
    virtual ESeverity Severity() const = 0;
    virtual void Severity(ESeverity severity) = 0;

protected:
    ~IParameterErrorInfo() = default;
};

}  // namespace Orlo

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

/// Error information about one process node of a recipe. It is also the sink of a line's save, whose
/// failures arrive as a code and a description.
class ProcessParameterErrorInfo : public ParameterErrorInfo, public IProcessParameterErrorInfo {
public:
    ProcessParameterErrorInfo() = default;
    ProcessParameterErrorInfo(uint32_t processId, std::string parameter, std::string description)
        : ParameterErrorInfo(std::move(parameter), std::move(description)), processId_(processId) {}
    ProcessParameterErrorInfo(const ProcessParameterErrorInfo&) = default;
    ProcessParameterErrorInfo& operator=(const ProcessParameterErrorInfo&) = default;
    ~ProcessParameterErrorInfo() override = default;

    void ProcessId(int64_t id) { processId_ = id; }
    int64_t ProcessId() const { return processId_; }

    std::string Description() const override { return ParameterErrorInfo::Description(); }
    void Description(const std::string& text) override { ParameterErrorInfo::Description(text); }
    void Code(int code) override { code_ = code; }
    int Code() const override { return code_; }

private:
    int64_t processId_ = 0;
    int code_ = 0;
};

}  // namespace Orlo::Corvel4
