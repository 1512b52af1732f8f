#pragma once
// The messenger of the programs: message boxes, questions and a progress window on Qt Widgets, behind
// the interface that the headless libraries call. Beside it, the error box and the file and folder
// pickers that the programs share.

#include <QPointer>
#include <cstdint>
#include <memory>
#include <string>

#include "utils/core/interfaces/i_messenger.h"

class QWidget;

namespace Orlo {

class CError;

namespace Detail {
class ProgressWindow;
}

/// The kind of a message box: the icon bits of its style. Button bits ored in (1 OK/Cancel, 3
/// Yes/No/Cancel, 4 Yes/No) choose the buttons; other bits are ignored.
enum DLG_TYPE : std::uint32_t {
    DLG_NOICON = 0x00,
    DLG_STOP = 0x10,
    DLG_QUESTION = 0x20,
    DLG_EXCLAMATION = 0x30,
    DLG_INFORMATION = 0x40,
};

/// The answer of a box.
enum DLG_RESULT : int { DLG_OK = 1, DLG_CANCEL = 2, DLG_YES = 6, DLG_NO = 7 };

/// Message boxes and one progress window at a time. A box shown while the progress window runs hides
/// the window and shows it again afterwards. Boxes are owned by the parent given at construction (else
/// the active window) and carry the application's display name. Without a QApplication no box is shown
/// and questions answer Cancel.
class WinMessenger : public IMessenger {
public:
    explicit WinMessenger(QWidget* parent = nullptr);
    ~WinMessenger() override;
    WinMessenger(const WinMessenger&) = delete;
    WinMessenger& operator=(const WinMessenger&) = delete;

    /// A box of that kind with OK (or the buttons its style names).
    virtual void Message(const std::string& text, std::uint32_t kind);
    /// Yes/No with the kind's icon: DLG_YES, DLG_NO, or DLG_CANCEL when the box closed any other way.
    /// The default answer is not used.
    virtual DLG_RESULT YesNoDialog(const std::string& text, DLG_RESULT defaultAnswer, std::uint32_t kind);
    /// OK/Cancel without icon: DLG_OK, or DLG_CANCEL for any other end. Default and kind are not used.
    virtual DLG_RESULT OkCancelDialog(const std::string& text, DLG_RESULT defaultAnswer, std::uint32_t kind);
    /// Opens the progress window (stopping a running one first), titled `title` unless that is empty,
    /// count 0. `busy`: a moving bar without Cancel; else a bar of the part done with Cancel.
    /// `resetTimer` restarts the time estimate. Throws CError -1600 (source "messenger") without a
    /// QApplication; the messenger stays idle then.
    virtual void Start(const char* title, bool resetTimer, bool busy);

    /// A box without icon.
    void Message(const std::string& text) override;
    void InfoMessage(const std::string& text) override;
    void ErrorMessage(const std::string& text) override;
    /// True for Yes (question icon).
    bool YesNoDialog(const std::string& text) override;
    bool OkCancelDialog(const std::string& text) override;
    /// A window with Cancel and a bar of the part done, untitled.
    void Start() override;
    /// Without a running window nothing changes. A total of 0 keeps the last total (100 at first).
    void SetProgress(std::uint64_t completed, std::uint64_t total) override;
    /// One more done of the total; Count() is the new count.
    void IncrementProgress() override;
    void Stop() override;
    bool UserCancelled() const override;
    /// The count back to 0 and the time estimate from now.
    void ResetTimer() override;
    /// Empty texts, and texts given while no window runs, change nothing.
    void SetTitle(const std::string& title) override;
    void SetLine(unsigned line, const std::string& text) override;

    /// The count of done steps that SetProgress and IncrementProgress last set.
    std::uint64_t Count() const { return count_; }
    std::uint64_t Total() const { return total_; }
    /// The running progress window, or none.
    QWidget* ProgressWidget() const;

    /// Hides the running progress window; nothing when none runs.
    void HideProgressDialog() const;
    /// Shows the running progress window in its normal state; nothing when none runs.
    void ShowProgressDialog() const;

private:
    int ShowBox(const std::string& text, std::uint32_t style) const;

    std::unique_ptr<Detail::ProgressWindow> window_;
    QPointer<QWidget> parent_;
    std::uint64_t total_ = 100;
    std::uint64_t count_ = 0;
};

/// Shows the error's message and code ("<message> <code>") in a box with OK.
void DisplayCErrorMsg(CError error);

/// The file-open dialog. `filter` is in the "Description|*.a;*.b|...|" form (null for all files);
/// `flags` 0x200 allows several files, of which `path` then gets the folder when more than one was
/// picked. True, with `path` set, when the user picked; else false and `path` is left alone.
bool GetFile(std::string& path, const char* filter, std::uint32_t flags, const std::string& title);
/// The folder picker, starting in `initial` (may be null). True, with `folder` set, when the user
/// picked one; else false and `folder` is left alone.
bool GetFolder(const std::string& title, std::string& folder, const char* initial);

}  // namespace Orlo
