#pragma once
// A bare progress window for programs that want one without the messenger.

#include <cstdint>
#include <memory>

class QWidget;

namespace Orlo {

namespace Detail {
class ProgressWindow;
}

/// A progress window that can be started and stopped again.
class IProgressDialog {
public:
    virtual ~IProgressDialog() = default;
    virtual void Start(bool resetTimer) = 0;
    virtual void SetProgress(std::int32_t completed, std::int32_t total) = 0;
    virtual void Stop() = 0;
    virtual bool UserCancelled() const = 0;
    virtual void ResetTimer() = 0;
    virtual void SetTitle(const char* title) = 0;
    virtual void SetLine(std::int32_t line, const char* text) = 0;
};

/// The progress window with Cancel and a time estimate. Made at construction and kept for the object's
/// life: Stop hides it, Start shows it again from nothing done. Only null texts are ignored.
class CProgressDialog : public IProgressDialog {
public:
    /// Throws CError -1600 (source "progress_dialog") without a QApplication.
    explicit CProgressDialog(QWidget* parent = nullptr, const char* title = nullptr);
    ~CProgressDialog() override;
    CProgressDialog(const CProgressDialog&) = delete;
    CProgressDialog& operator=(const CProgressDialog&) = delete;

    void Start(bool resetTimer) override;
    /// A total of 0 or less keeps the last total (100 at first).
    void SetProgress(std::int32_t completed, std::int32_t total) override;
    void Stop() override;
    bool UserCancelled() const override;
    void ResetTimer() override;
    void SetTitle(const char* title) override;
    void SetLine(std::int32_t line, const char* text) override;

    std::int32_t Total() const { return total_; }
    QWidget* Widget() const;

private:
    std::unique_ptr<Detail::ProgressWindow> window_;
    std::int32_t total_ = 100;
};

}  // namespace Orlo
