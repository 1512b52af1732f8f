#pragma once
// The messenger's progress window for the length of one of the document's steps.

#include <cstdint>
#include <memory>
#include <string>

#include "dialogs/win_messenger.h"
#include "utils/core/orlo_error.h"

namespace Orlo::ProjectManager {

/// Shown from construction until Stop or the end of the scope. Without a messenger every call does
/// nothing and nothing is ever cancelled.
class CProgress {
public:
    CProgress(std::shared_ptr<WinMessenger> messenger, const char* title, bool busy = false)
        : messenger_(std::move(messenger)) {
        if (messenger_) messenger_->Start(title, true, busy);
    }
    ~CProgress() { Stop(); }
    CProgress(const CProgress&) = delete;
    CProgress& operator=(const CProgress&) = delete;

    void SetLine(unsigned line, const std::string& text) const {
        if (messenger_) messenger_->SetLine(line, text);
    }
    void SetProgress(std::uint64_t done, std::uint64_t total) const {
        if (messenger_) messenger_->SetProgress(done, total);
    }
    bool Cancelled() const { return messenger_ && messenger_->UserCancelled(); }
    /// Ends the window, then shows the error in the messenger's box (never behind the window).
    void Fail(const CError& error) {
        const std::shared_ptr<WinMessenger> messenger = messenger_;
        Stop();
        if (messenger) messenger->ErrorMessage(error.what());
    }
    /// Ends the window early, before a box.
    void Stop() {
        if (messenger_) messenger_->Stop();
        messenger_.reset();
    }

private:
    std::shared_ptr<WinMessenger> messenger_;
};

}  // namespace Orlo::ProjectManager
