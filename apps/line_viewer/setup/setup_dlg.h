#pragma once
// The base of the view-settings dialog's pages. A page lives only while its tab is selected: it shows the
// dialog's working copy of the view parameters and writes every change into it at once, so nothing is
// lost when the page goes. Through the base it asks the dialog whether the working copy now differs from
// what the view shows, and reaches the view's line through the dialog.

#include <QWidget>

#include "apps/line_viewer/settings/view_param.h"

namespace Trevan {

class CEditSetup;
struct SHDHeader;

class CSetupDlg : public QWidget {
    Q_OBJECT
public:
    CSetupDlg(CEditSetup& host, CViewParam& working, QWidget* parent = nullptr);
    ~CSetupDlg() override;

    /// The trace and sample under the view's cursor; a sample of -1 keeps the last one.
    virtual void SetTraceIdx(double trace, double sample);
    /// Called on the shown page after the dialog loaded default settings into the working copy.
    virtual void OnSettingsReloaded() {}
    /// Shows the working copy in the page's controls.
    virtual void DisplayFields() {}

    /// The page's own OK and Cancel end the hosting dialog as its buttons do.
    void OnOK();
    void OnCancel();

    /// The user-value box that is enabled now (none at first): disabling forgets it, enabling another
    /// disables it first.
    void DisableUserEdit();
    void EnableUserEdit(QWidget* edit);
    QWidget* UserEdit() const { return userEdit_; }

    /// Whether the working copy differs from the parameters last given to the view (the dialog's own
    /// answer, which also updates its buttons).
    bool IsHostModified();
    /// Recomputes the working copy's display limits for the line; true when the requested top lies
    /// beyond the end of the data. False without a line.
    bool UpdateLimits();

    double TraceIndex() const { return trace_; }
    double SampleIndex() const { return sample_; }
    CEditSetup& Host() const { return host_; }
    CViewParam& Working() const { return working_; }
    SProcessingSection& Section() const { return working_.processing; }
    /// The header of the view's line, null when none is loaded.
    const SHDHeader* Header() const;

private:
    CEditSetup& host_;
    CViewParam& working_;
    double trace_ = -1;
    double sample_ = 0;
    QWidget* userEdit_ = nullptr;
};

}  // namespace Trevan
