// The line view's settings dialog: opening it, and taking it back when it ends.

#include <QMetaObject>

#include "apps/line_viewer/document/vadro_view_doc.h"
#include "apps/line_viewer/views/gpr_trevan.h"
#include "apps/line_viewer/views/gpr_trevan_port.h"

namespace Trevan {

void CGprTrevan::DisplaySettingsDlg(int tab, int focus) {
    if (setupDlg_) {
        setupDlg_->SelectTab(tab, focus);
        setupDlg_->raise();
        return;
    }
    CViewSetupHost::SCallbacks callbacks;
    callbacks.saveLineset = linesetWriter_;
    // The dialog ends inside its own button handler: it is taken back once that handler returned.
    callbacks.postCommand = [this](int command) {
        QMetaObject::invokeMethod(
            this, [this, command] { OnCommand(command); }, Qt::QueuedConnection);
    };
    setupHost_ = std::make_unique<CViewSetupHost>(*this, context_, *choices_, std::move(callbacks));
    setupDlg_ = std::make_unique<CEditSetup>(*setupHost_, this);
    setupDlg_->SelectTab(tab, focus);
    setupDlg_->show();
    emit commandStatesChanged();
}

void CGprTrevan::CPort::SettingsApplied() {
    if (v_.commands_->Gain().ColourAdjusted())
        if (const SHDHeader* header = v_.display_.GetSourceLineHDHeader())
            CViewParam::ComputeTopoSamples(v_.viewParam_, *header, true);
    // The dialog's colours are the user's choice, also after "Normal Settings".
    v_.commands_->Gain().ForgetFileColours();
    v_.SaveSettings();
    if (!v_.viewFile_.empty()) v_.viewParam_.SaveProcessing(v_.context_, v_.viewFile_);
    v_.font_.CreateFromLogFont(v_.viewParam_.settings.font);
    v_.commands_->Gain().RefreshGainList();
    v_.CreateCrossSection(v_.viewParam_.settings.fitView, false, true);
    if (v_.setupDlg_) {
        v_.setupDlg_.reset();
        v_.setupHost_.reset();
        v_.zoomed_ = true;
    }
    v_.InvalidatePicture();
    emit v_.commandStatesChanged();
}

void CGprTrevan::CPort::SettingsRestored() {
    v_.commands_->Gain().RefreshGainList();
    v_.CreateCrossSection(v_.commands_->Gain().ColourAdjusted(), false, true);
    v_.setupDlg_.reset();
    v_.setupHost_.reset();
    v_.InvalidatePicture();
    emit v_.commandStatesChanged();
}

void CGprTrevan::CPort::SettingsUnchanged() {
    v_.setupDlg_.reset();
    v_.setupHost_.reset();
    // The main window's gain list is usable again.
    emit v_.gainListChanged();
    emit v_.commandStatesChanged();
}

}  // namespace Trevan
