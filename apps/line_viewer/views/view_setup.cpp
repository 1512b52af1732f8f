#include "apps/line_viewer/views/view_setup.h"

#include <QMetaObject>
#include <filesystem>

#include "apps/line_viewer/document/vadro_view_doc.h"
#include "apps/line_viewer/views/gpr_trevan.h"

namespace Trevan {

void CViewSetup::Show(int tab, int focus) {
    if (dialog_) {
        dialog_->SelectTab(tab, focus);
        dialog_->raise();
        return;
    }
    CViewSetupHost::SCallbacks callbacks;
    callbacks.saveLineset = linesetWriter_;
    // The dialog ends inside its own button handler: it is taken back once that handler returned.
    callbacks.postCommand = [view = &v_](int command) {
        QMetaObject::invokeMethod(
            view, [view, command] { view->OnCommand(command); }, Qt::QueuedConnection);
    };
    host_ = std::make_unique<CViewSetupHost>(v_, v_.context_, *choices_, std::move(callbacks));
    dialog_ = std::make_unique<CEditSetup>(*host_, &v_);
    dialog_->SelectTab(tab, focus);
    dialog_->show();
    emit v_.commandStatesChanged();
}

void CViewSetup::Applied() {
    if (v_.commands_->Gain().ColourAdjusted())
        if (const SHDHeader* header = v_.display_.GetSourceLineHDHeader())
            CViewParam::ComputeTopoSamples(v_.viewParam_, *header, true);
    // The dialog's colours are the user's choice, also after "Normal Settings".
    v_.commands_->Gain().ForgetFileColours();
    v_.document_.SaveSettings();
    v_.document_.SaveProcessing();
    v_.font_.CreateFromLogFont(v_.viewParam_.settings.font);
    v_.commands_->Gain().RefreshGainList();
    // Every window on the line shows what was applied.
    v_.document_.UpdateAllViews(DOC_HINT_PICTURE);
    v_.document_.SettingsUpdated(v_.viewParam_.settings.fitView, true);
    if (dialog_) {
        Close();
        v_.zoomed_ = true;
    }
    v_.InvalidatePicture();
    emit v_.commandStatesChanged();
}

void CViewSetup::Restored() {
    v_.commands_->Gain().RefreshGainList();
    v_.CreateCrossSection(v_.commands_->Gain().ColourAdjusted(), false, true);
    Close();
    v_.InvalidatePicture();
    emit v_.commandStatesChanged();
}

void CViewSetup::Unchanged() {
    Close();
    // The main window's gain list is usable again.
    emit v_.gainListChanged();
    emit v_.commandStatesChanged();
}

void CViewSetup::Close() {
    dialog_.reset();
    host_.reset();
}

bool CViewSetup::Compatible(const CViewParam& other) const {
    if (!other.processing.applyTopo) return true;
    const bool thisCmp = v_.display_.GetSourceLineHeaderFlag();
    const bool otherCmp = other.settings.velocityAnalysisLine;
    const bool elevations =
        v_.viewParam_.settings.elevationRange.x != v_.viewParam_.settings.elevationRange.y;
    return thisCmp == otherCmp && elevations;
}

void CViewSetup::AdoptSettings(const CViewParam& other, bool reexpressBottom) {
    const SHDHeader* header = v_.display_.GetSourceLineHDHeader();
    if (!header) return;
    if (reexpressBottom)
        v_.window_.bottom =
            v_.conversions_.ConvertDepthForVelocity(v_.window_.bottom, other.settings.currentVelocity);
    CViewParam adopted = v_.viewParam_;
    CViewParam::Assign(adopted, other, false);
    CViewParam::ComputeLimits(*header, adopted, &other);
    // This line keeps its own time, depth and datum limits.
    adopted.settings.timeRange = v_.viewParam_.settings.timeRange;
    adopted.settings.depthRange = v_.viewParam_.settings.depthRange;
    adopted.settings.datumStart = v_.viewParam_.settings.datumStart;
    adopted.settings.elevationRange = v_.viewParam_.settings.elevationRange;
    v_.viewParam_ = adopted;
}

void CViewSetup::Rerender(const CViewParam& other) {
    if (v_.display_.GetSourceLineHeaderFlag() != other.settings.velocityAnalysisLine ||
        v_.viewParam_.processing.applyTopo != other.processing.applyTopo)
        return;
    v_.CreateCrossSection(v_.viewParam_.settings.fitView, false, true);
    v_.zoomed_ = true;
}

void CViewSetup::OnSettingsHint(CGprTrevan* sender, int hint, const CViewParam* settings) {
    namespace fs = std::filesystem;
    switch (hint) {
        case HINT_PREVIEW_SETTINGS:
            if (!settings) return;
            if (!pendingParam_) pendingParam_ = std::make_shared<CViewParam>(v_.viewParam_);
            if (Compatible(*settings)) AdoptSettings(*settings, true);
            Rerender(*settings);
            break;
        case HINT_APPLY_SETTINGS:
            if (!settings) return;
            pendingParam_.reset();
            if (Compatible(*settings)) {
                AdoptSettings(*settings, false);
                v_.commands_->Gain().ForgetFileColours();
                // The processing stays this line's own.
                v_.viewParam_.LoadProcessing(v_.context_, v_.viewFile_, &v_.display_);
                v_.SaveSettings();
            }
            Rerender(*settings);
            break;
        case HINT_WITHDRAW_PREVIEW:
            if (!settings) return;
            if (v_.display_.GetSourceLineHeaderFlag() != settings->settings.velocityAnalysisLine) return;
            if (pendingParam_) {
                const Orlo::SMeasure restored = pendingParam_->settings.currentVelocity;
                v_.window_.bottom = v_.conversions_.ConvertDepthForVelocity(v_.window_.bottom, restored);
                v_.viewParam_ = *pendingParam_;
                pendingParam_.reset();
            }
            Rerender(*settings);
            break;
        case HINT_SETTINGS_OF_SURVEY: {
            if (!settings || !sender) return;
            const fs::path mine = fs::path(v_.document_.GetPathName()).parent_path().parent_path();
            const fs::path theirs = fs::path(sender->Document().GetPathName()).parent_path().parent_path();
            if (mine != theirs) return;
            AdoptSettings(*settings, true);
            Rerender(*settings);
            break;
        }
        default:
            return;
    }
    // An open settings dialog goes on from what the view now has.
    if (dialog_) {
        CViewParam::Assign(dialog_->Working(), v_.viewParam_, true);
        dialog_->ChangeTabSelection();
    }
}

}  // namespace Trevan
