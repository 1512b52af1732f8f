/*
 * Gives the settings pages their common link to the dialog: access to the line header, the limits
 * and the modification check, and requests to end the dialog.
 */
#include "apps/line_viewer/setup/setup_dlg.h"

#include "apps/line_viewer/setup/edit_setup.h"

namespace Trevan {

CSetupDlg::CSetupDlg(CEditSetup& host, CViewParam& working, QWidget* parent)
    : QWidget(parent), host_(host), working_(working) {}

CSetupDlg::~CSetupDlg() = default;

void CSetupDlg::SetTraceIdx(double trace, double sample) {
    trace_ = trace;
    // A sample of -1 keeps the last one, while the trace is replaced in each call.
    if (sample != -1) sample_ = sample;
}

// Posted: OK and Cancel delete this page, which must not happen under its own handler.
void CSetupDlg::OnOK() {
    // The queued call captures the dialog, not the page, so it stays valid if the page is deleted
    // before it runs.
    CEditSetup* host = &host_;
    QMetaObject::invokeMethod(
        host, [host] { host->OnBnClickedOk(); }, Qt::QueuedConnection);
}

void CSetupDlg::OnCancel() {
    CEditSetup* host = &host_;
    QMetaObject::invokeMethod(
        host, [host] { host->OnBnClickedCancel(); }, Qt::QueuedConnection);
}

void CSetupDlg::DisableUserEdit() {
    if (userEdit_) userEdit_->setEnabled(false);
    userEdit_ = nullptr;
}

void CSetupDlg::EnableUserEdit(QWidget* edit) {
    // Disabling the previous edit first keeps at most one enabled through here.
    DisableUserEdit();
    if (!edit) return;
    edit->setEnabled(true);
    userEdit_ = edit;
}

bool CSetupDlg::IsHostModified() {
    return host_.IsModified();
}

bool CSetupDlg::UpdateLimits() {
    const SHDHeader* header = Header();
    return header ? CViewParam::ComputeLimits(*header, working_) : false;
}

const SHDHeader* CSetupDlg::Header() const {
    return host_.SetupHost().DisplaySource().GetSourceLineHDHeader();
}

}  // namespace Trevan
