// The line view's settings dialog: opening it, and taking it back when it ends.

#include <QMetaObject>

#include "apps/line_viewer/document/vadro_view_doc.h"
#include "apps/line_viewer/view/gpr_trevan.h"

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

void CGprTrevan::UpdateViewSettings() {
    if (commands_->Gain().ColourAdjusted())
        if (const SHDHeader* header = display_.GetSourceLineHDHeader())
            CViewParam::ComputeTopoSamples(viewParam_, *header, true);
    // The dialog's colours are the user's choice, also after "Normal Settings".
    commands_->Gain().ForgetFileColours();
    SaveSettings();
    if (!viewFile_.empty()) viewParam_.SaveProcessing(context_, viewFile_);
    font_.CreateFromLogFont(viewParam_.settings.font);
    commands_->Gain().RefreshGainList();
    CreateCrossSection(viewParam_.settings.fitView, false, true);
    if (setupDlg_) {
        setupDlg_.reset();
        setupHost_.reset();
        zoomed_ = true;
    }
    InvalidatePicture();
    emit commandStatesChanged();
}

void CGprTrevan::RestoreViewSettings() {
    commands_->Gain().RefreshGainList();
    CreateCrossSection(commands_->Gain().ColourAdjusted(), false, true);
    setupDlg_.reset();
    setupHost_.reset();
    InvalidatePicture();
    emit commandStatesChanged();
}

void CGprTrevan::RestoreViewSettingsNoChange() {
    setupDlg_.reset();
    setupHost_.reset();
    // The main window's gain list is usable again.
    emit gainListChanged();
    emit commandStatesChanged();
}

}  // namespace Trevan
