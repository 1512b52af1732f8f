#pragma once
// The messenger: how a headless library reports messages and progress and asks whether the user has
// cancelled. The window implementation lives with the dialogs; libraries see only this interface.

#include <cstdint>
#include <memory>
#include <string>

namespace Orlo {

/// Messages, questions and progress. Held as `std::shared_ptr<IMessenger>`; an empty pointer means no
/// messenger, and callers then go on silently.
class IMessenger {
public:
    virtual ~IMessenger() = default;

    virtual void Message(const std::string& text) = 0;
    virtual void InfoMessage(const std::string& text) = 0;
    virtual void ErrorMessage(const std::string& text) = 0;
    /// True for Yes.
    virtual bool YesNoDialog(const std::string& text) = 0;
    /// True for OK.
    virtual bool OkCancelDialog(const std::string& text) = 0;
    /// Opens the progress display.
    virtual void Start() = 0;
    /// Completed out of total; a total of 0 keeps the last non-zero total. Never fails.
    virtual void SetProgress(std::uint64_t completed, std::uint64_t total) = 0;
    virtual void IncrementProgress() = 0;
    /// Closes the progress display.
    virtual void Stop() = 0;
    /// True once the user has asked to cancel the running operation.
    virtual bool UserCancelled() const = 0;
    virtual void ResetTimer() = 0;
    virtual void SetTitle(const std::string& title) = 0;
    virtual void SetLine(unsigned line, const std::string& text) = 0;
};

using MessengerPtr = std::shared_ptr<IMessenger>;

}  // namespace Orlo
