#pragma once
// What a process or a parameter check found wrong, as the interface the caller hands in: the parameter
// concerned, a description for the user and a grade.

#include <string>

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
