#pragma once
// Where a process or a line save leaves the description of what went wrong. Callers supply the object;
// lines only set the description.

#include <string>

namespace Orlo {

/// Error details of one process run.
class IProcessParameterErrorInfo {
public:
    virtual ~IProcessParameterErrorInfo() = default;
    virtual void Code(int code) = 0;
    virtual int Code() const = 0;
    virtual void Description(const std::string& text) = 0;
    virtual std::string Description() const = 0;
};

}  // namespace Orlo
