#pragma once
// What a program's document asks of the program's windows, in one vocabulary for the three programs: a
// box with its buttons, the busy sign, a progress window and the path to save to. A document holds a host
// and never a window; the program's host opens the windows, a test's host records what was asked and
// gives the answers it was told. Each program extends this base with its own few methods.

#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace Orlo {
class IMessenger;
}

namespace Orlo::Ui {

/// How a box looks.
enum class EBoxIcon { kNone, kInformation, kWarning, kCritical, kQuestion };

/// The buttons of a box, as flags; the answer is one of them.
enum EBoxButton : int { kBoxOk = 0x1, kBoxCancel = 0x2, kBoxYes = 0x4, kBoxNo = 0x8, kBoxRetry = 0x10 };

/// One box: its text, the title after the program's caption (may be empty), its icon, its buttons and
/// the button Enter presses.
struct SBox {
    std::string text;
    std::string title;
    EBoxIcon icon = EBoxIcon::kNone;
    int buttons = kBoxOk;
    EBoxButton defaultButton = kBoxOk;
};

/// The busy sign of a long step: it lasts as long as this object, however the step ends.
class CBusy {
public:
    explicit CBusy(std::function<void()> end = {}) : end_(std::move(end)) {}
    ~CBusy() {
        if (end_) end_();
    }
    CBusy(CBusy&& other) noexcept : end_(std::exchange(other.end_, {})) {}
    CBusy& operator=(CBusy&&) = delete;
    CBusy(const CBusy&) = delete;
    CBusy& operator=(const CBusy&) = delete;

private:
    std::function<void()> end_;
};

/// What a file dialog is asked: its title, filter (Qt form, ";;" between kinds), the extension a bare
/// name gets and the name or folder it starts with.
struct SFileRequest {
    std::string title;
    std::string filter;
    std::string extension;
    std::string proposed;
};

class IHost {
public:
    virtual ~IHost();

    /// Shows the box and gives the button pressed (the box's default button where no window can show).
    virtual EBoxButton ShowBox(const SBox& box) = 0;
    /// The program shows it is busy while the returned object lives.
    [[nodiscard]] virtual CBusy ShowBusy() = 0;
    /// Opens a progress window titled `title` (`busy`: a moving bar without Cancel, else the part done with
    /// Cancel) and gives the messenger that reports to it and closes it; none: the work goes on silently.
    virtual std::shared_ptr<IMessenger> StartProgress(const std::string& title, bool busy) = 0;
    /// The path the user chose to save to; empty when cancelled.
    virtual std::string AskSavePath(const SFileRequest& request) = 0;

    /// A message with one Ok.
    void ShowMessage(const std::string& text, EBoxIcon icon = EBoxIcon::kInformation) {
        ShowBox({text, {}, icon, kBoxOk, kBoxOk});
    }
    /// A question answered Yes or No (No pressed by Enter with `defaultNo`); true for Yes.
    bool AskYesNo(const std::string& text, EBoxIcon icon = EBoxIcon::kQuestion, bool defaultNo = false) {
        return ShowBox({text, {}, icon, kBoxYes | kBoxNo, defaultNo ? kBoxNo : kBoxYes}) == kBoxYes;
    }
};

}  // namespace Orlo::Ui
