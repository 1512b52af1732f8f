#pragma once
// A messenger for tests: keeps every message and progress call, answers questions and the cancel check as
// the test sets it, and counts how often it was asked.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "utils/core/interfaces/i_messenger.h"

namespace Orlo::Testing {

class RecordingMessenger : public Orlo::IMessenger {
public:
    RecordingMessenger() = default;
    /// `answer` for Yes/No and OK/Cancel questions, `cancel` for UserCancelled.
    explicit RecordingMessenger(bool answer, bool cancel = false) : answer(answer), cancel(cancel) {}

    void Message(const std::string& t) override { messages.push_back(t); }
    void InfoMessage(const std::string& t) override { messages.push_back(t); }
    void ErrorMessage(const std::string& t) override { messages.push_back(t); }
    bool YesNoDialog(const std::string&) override {
        ++questions;
        return answer;
    }
    bool OkCancelDialog(const std::string&) override {
        ++questions;
        return answer;
    }
    void Start() override {}
    void SetProgress(std::uint64_t done, std::uint64_t total) override { progress.emplace_back(done, total); }
    void IncrementProgress() override {}
    void Stop() override {}
    bool UserCancelled() const override {
        ++cancel_checks;
        return cancel;
    }
    void ResetTimer() override {}
    void SetTitle(const std::string&) override {}
    void SetLine(unsigned, const std::string&) override {}

    bool answer = true;
    bool cancel = false;
    std::vector<std::string> messages;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> progress;
    int questions = 0;
    mutable int cancel_checks = 0;
};

}  // namespace Orlo::Testing
