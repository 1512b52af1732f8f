#pragma once
// The messenger's progress window for the length of one of the document's steps, and the messenger the
// document's work reports to: both the host's (document_host.h), as every window the document shows.

#include <cstdint>
#include <memory>
#include <string>

#include "apps/project_manager/document/document_host.h"
#include "utils/core/interfaces/i_messenger.h"
#include "utils/core/orlo_error.h"

namespace Orlo::ProjectManager {

/// The messenger of the host; none: the work goes on silently.
inline std::shared_ptr<IMessenger> MessengerOf(const IDocumentHost& host) {
    return host.Messenger();
}

/// Shown from construction until Stop or the end of the scope. Without a messenger (or made without a
/// title) every call does nothing and nothing is ever cancelled.
class CProgress {
public:
    /// No window.
    CProgress() = default;
    /// The window of the host titled `title`; `busy` a moving bar without Cancel.
    CProgress(IDocumentHost& host, const char* title, bool busy = false)
        : messenger_(host.StartProgress(title, busy)) {}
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
        const std::shared_ptr<IMessenger> messenger = messenger_;
        Stop();
        if (messenger) messenger->ErrorMessage(error.what());
    }
    /// Ends the window early, before a box.
    void Stop() {
        if (messenger_) messenger_->Stop();
        messenger_.reset();
    }

private:
    std::shared_ptr<IMessenger> messenger_;
};

}  // namespace Orlo::ProjectManager
