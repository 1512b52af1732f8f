#pragma once
// A messenger that keeps every message it is asked to show, for tests of what the grid readers report.

#include <string>
#include <vector>

#include "i_messenger.h"

namespace Orlo::Testing {

class RecordingMessenger : public Orlo::IMessenger {
public:
    void Message(const std::string& t) override { messages.push_back(t); }
    void InfoMessage(const std::string& t) override { messages.push_back(t); }
    void ErrorMessage(const std::string& t) override { messages.push_back(t); }
    bool YesNoDialog(const std::string&) override { return true; }
    bool OkCancelDialog(const std::string&) override { return true; }
    void Start() override {}
    void SetProgress(std::uint64_t, std::uint64_t) override {}
    void IncrementProgress() override {}
    void Stop() override {}
    bool UserCancelled() const override { return false; }
    void ResetTimer() override {}
    void SetTitle(const std::string&) override {}
    void SetLine(unsigned, const std::string&) override {}

    std::vector<std::string> messages;
};

}  // namespace Orlo::Testing
