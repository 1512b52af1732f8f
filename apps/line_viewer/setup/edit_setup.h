#pragma once
// "View Settings": the modeless dialog in which the user edits how one line is shown, tab by tab. It keeps
// three copies of the view's parameters: the working copy the pages edit, the opening copy that Cancel
// puts back and the applied copy that tells what the view was last given. The view changes only through
// Preview, OK and Cancel (and, with "Apply to all open lines", the other open views with it). Only the
// page of the selected tab exists. A timer compares the working and the applied copy five times a second
// to enable Preview.

#include <QDialog>
#include <QPointer>
#include <array>
#include <functional>
#include <memory>

#include "apps/line_viewer/settings/view_param.h"
#include "apps/line_viewer/setup/setup_host.h"

class QCheckBox;
class QPushButton;
class QTabWidget;
class QTimer;

namespace Trevan {

class CSetupDlg;

class CEditSetup : public QDialog {
    Q_OBJECT
public:
    /// The tabs, also stored as CurrentTab.
    enum View_Tabs : int {
        kTabGeneral = 0,
        kTabPalette = 1,
        kTabProcessing = 2,
        kTabAxes = 3,
        kTabLimits = 4,
        kTabLegend = 5,
        kTabCount = 6
    };
    /// The velocity box of the axes page, which the view asks to focus with that tab.
    static constexpr int kVelocityFocus = 1088;

    /// Makes the page of a tab (null: the tab shows nothing).
    using PageFactory =
        std::function<std::unique_ptr<CSetupDlg>(int tab, CEditSetup& host, CViewParam& working)>;

    /// Copies the view's parameters three times; the host (not owned) must outlive the dialog.
    explicit CEditSetup(ISetupHost& host, QWidget* parent = nullptr);
    ~CEditSetup() override;

    /// Replaces the pages of some tabs (the ones this dialog does not know yet, or a test's).
    void SetPageFactory(PageFactory factory) { factory_ = std::move(factory); }

    /// Selects a tab and builds its page; a focus value of kVelocityFocus focuses the velocity box.
    void SelectTab(int tab, int focus);
    /// Rebuilds the page of the selected tab.
    void ChangeTabSelection();
    /// Passes the view's cursor to the page.
    void SetTraceIdx(double trace, double sample);
    /// Whether the working copy differs from the parameters last given to the view; see the source.
    bool IsModified();
    /// Ends the dialog without restoring anything (the view is going).
    void Close();
    /// True until OK, Cancel or Close.
    bool IsActive() const { return active_; }

    void OnBnClickedPreview();
    void OnBnClickedOk();
    void OnBnClickedCancel();
    void OnBnClickedApplytoall();
    void OnBnClickedAdvanced();
    void OnBnClickedLoad();
    void OnBnClickedSave();
    void OnBnClickedUsedefaults();
    void OnBnClickedMakedefaults();
    void OnBnClickedResetDefaults();
    /// One tick of the modification check.
    void OnTimer();

    CViewParam& Working() { return working_; }
    const CViewParam& Opening() const { return opening_; }
    const CViewParam& Applied() const { return applied_; }
    ISetupHost& SetupHost() const { return host_; }
    CSetupDlg* Page() const { return page_.get(); }
    bool Previewed() const { return previewed_; }
    int CurrentTab() const;

    QTabWidget* Tabs() const { return tabs_; }
    QCheckBox* ApplyToAllBox() const { return applyToAll_; }
    QCheckBox* LinesetBox() const { return lineset_; }
    QPushButton* PreviewButton() const { return preview_; }
    QPushButton* OkButton() const { return ok_; }
    QPushButton* CancelButton() const { return cancel_; }
    QPushButton* AdvancedButton() const { return advanced_; }
    /// Load, Save As, Load Defaults, Save As Defaults, Factory Defaults.
    const std::array<QPushButton*, 5>& AdvancedButtons() const { return advancedButtons_; }
    QTimer* Timer() const { return timer_; }

    void reject() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void DestroyPage();
    void DisplayAdvanceButtons();
    void SetCaption();
    EBoxButton ShowBox(const SBox& box) const;
    std::unique_ptr<CSetupDlg> MakePage(int tab);

    ISetupHost& host_;
    CViewParam working_;
    CViewParam opening_;
    CViewParam applied_;
    std::unique_ptr<CSetupDlg> page_;
    PageFactory factory_;
    int previousTab_ = 0;
    bool active_ = true;
    bool previewed_ = false;
    bool lastModified_ = false;

    QTabWidget* tabs_ = nullptr;
    std::array<QWidget*, kTabCount> holders_{};
    QCheckBox* applyToAll_ = nullptr;
    QCheckBox* lineset_ = nullptr;
    QPushButton* preview_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* advanced_ = nullptr;
    std::array<QPushButton*, 5> advancedButtons_{};
    QWidget* advancedColumn_ = nullptr;
    QTimer* timer_ = nullptr;
};

}  // namespace Trevan
