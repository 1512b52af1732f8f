#pragma once
// Error information about one process node of a recipe, and the sink of a line's save.

#include <cstdint>
#include <string>
#include <utility>

#include "processing/framework/parameter_error_info.h"
#include "utils/core/interfaces/i_process_parameter_error_info.h"

namespace Orlo::Corvel4 {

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
