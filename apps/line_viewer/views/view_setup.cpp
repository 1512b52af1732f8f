/*
 * Opens one modeless settings dialog for the view, carries its outcome back to the view, and
 * merges settings sent from other lines. Show builds host and dialog; Applied, Restored and
 * Unchanged each end with the dialog closed and the command states announced. OnSettingsHint
 * handles the other direction: it checks whether foreign settings fit, adopts them through a copy,
 * renders again and refreshes an open dialog. The first preview saves the line's own settings in
 * pendingParam_, which an apply discards and a withdrawal puts back.
 */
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
        // Queuing with the view as context also drops the call if the view is destroyed before the
        // event loop reaches it.
        QMetaObject::invokeMethod(
            view, [view, command] { view->OnCommand(command); }, Qt::QueuedConnection);
    };
    host_ = std::make_unique<CViewSetupHost>(v_, v_.FileContext(), *choices_, std::move(callbacks));
    dialog_ = std::make_unique<CEditSetup>(*host_, &v_);
    dialog_->SelectTab(tab, focus);
    dialog_->show();
    emit v_.commandStatesChanged();
}

void CViewSetup::Applied() {
    if (v_.Commands().Gain().ColourAdjusted())
        if (const SHDHeader* header = v_.Display().GetSourceLineHDHeader())
            CViewParam::ComputeTopoSamples(v_.Settings(), *header, true);
    // The dialog's colours are the user's choice, also after "Normal Settings".
    v_.Commands().Gain().ForgetFileColours();
    v_.Document().SaveSettings();
    v_.Document().SaveProcessing();
    v_.Commands().Gain().RefreshGainList();
    // Every window on the line shows what was applied.
    v_.Document().UpdateAllViews(DOC_HINT_PICTURE);
    v_.Document().SettingsUpdated(v_.Settings().settings.fitView, true);
    // Without an open dialog the zoom state stays as it was.
    if (dialog_) {
        Close();
        v_.SetZoomed(true);
    }
    v_.InvalidatePicture();
    emit v_.commandStatesChanged();
}

void CViewSetup::Restored() {
    v_.Commands().Gain().RefreshGainList();
    v_.CreateCrossSection(v_.Commands().Gain().ColourAdjusted(), false, true);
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

void CViewSetup::ReexpressBottom(const Orlo::SMeasure& velocity) {
    CGprTrevan::ViewWindow window = v_.GetViewWindow();
    window.bottom = v_.Conversions().ConvertDepthForVelocity(window.bottom, velocity);
    v_.SetViewWindow(window);
}

// Resetting an empty pointer does nothing, so callers need not check whether a dialog is open.
void CViewSetup::Close() {
    dialog_.reset();
    host_.reset();
}

bool CViewSetup::Compatible(const CViewParam& other) const {
    // Settings without topography fit any line; the line type and elevations matter only once it
    // is applied.
    if (!other.processing.applyTopo) return true;
    const bool thisCmp = v_.Display().GetSourceLineHeaderFlag();
    const bool otherCmp = other.settings.velocityAnalysisLine;
    // Equal ends, such as 120 and 120, mean there is no elevation range to apply topography to.
    const bool elevations =
        v_.Settings().settings.elevationRange.x != v_.Settings().settings.elevationRange.y;
    return thisCmp == otherCmp && elevations;
}

void CViewSetup::AdoptSettings(const CViewParam& other, bool reexpressBottom) {
    const SHDHeader* header = v_.Display().GetSourceLineHDHeader();
    if (!header) return;
    if (reexpressBottom) ReexpressBottom(other.settings.currentVelocity);
    // The merge happens in a copy, so v_.Settings() still holds this line's own limits when they
    // are copied back below.
    CViewParam adopted = v_.Settings();
    CViewParam::Assign(adopted, other, false);
    CViewParam::ComputeLimits(*header, adopted, &other);
    // This line keeps its own time, depth and datum limits.
    adopted.settings.timeRange = v_.Settings().settings.timeRange;
    adopted.settings.depthRange = v_.Settings().settings.depthRange;
    adopted.settings.datumStart = v_.Settings().settings.datumStart;
    adopted.settings.elevationRange = v_.Settings().settings.elevationRange;
    v_.Settings() = adopted;
}

void CViewSetup::Rerender(const CViewParam& other) {
    // After an adoption v_.Settings() already has the new values, so this compares the topography
    // flag now in force.
    if (v_.Display().GetSourceLineHeaderFlag() != other.settings.velocityAnalysisLine ||
        v_.Settings().processing.applyTopo != other.processing.applyTopo)
        return;
    v_.CreateCrossSection(v_.Settings().settings.fitView, false, true);
    v_.SetZoomed(true);
}

void CViewSetup::OnSettingsHint(CGprTrevan* sender, int hint, const CViewParam* settings) {
    namespace fs = std::filesystem;
    switch (hint) {
        case HINT_PREVIEW_SETTINGS:
            if (!settings) return;
            // Only the first preview saves the settings. With velocities 0.10, then previews of
            // 0.12 and 0.08, a withdrawal returns to 0.10, not 0.12.
            if (!pendingParam_) pendingParam_ = std::make_shared<CViewParam>(v_.Settings());
            if (Compatible(*settings)) AdoptSettings(*settings, true);
            Rerender(*settings);
            break;
        case HINT_APPLY_SETTINGS:
            if (!settings) return;
            // From here a later withdrawal finds nothing to put back.
            pendingParam_.reset();
            if (Compatible(*settings)) {
                AdoptSettings(*settings, false);
                v_.Commands().Gain().ForgetFileColours();
                // The processing stays this line's own.
                v_.Settings().LoadProcessing(v_.FileContext(), v_.GetViewParamFile(), &v_.Display());
                v_.SaveSettings();
            }
            Rerender(*settings);
            break;
        case HINT_WITHDRAW_PREVIEW:
            if (!settings) return;
            if (v_.Display().GetSourceLineHeaderFlag() != settings->settings.velocityAnalysisLine) return;
            if (pendingParam_) {
                const Orlo::SMeasure restored = pendingParam_->settings.currentVelocity;
                // The bottom is converted while v_.Settings() still holds the previewed velocity;
                // AdoptSettings keeps the same order.
                ReexpressBottom(restored);
                v_.Settings() = *pendingParam_;
                pendingParam_.reset();
            }
            Rerender(*settings);
            break;
        case HINT_SETTINGS_OF_SURVEY: {
            if (!settings || !sender) return;
            // Two levels up from the file: survey/a/1.x and survey/b/2.x both give survey, so they
            // match.
            const fs::path mine = fs::path(v_.Document().GetPathName()).parent_path().parent_path();
            const fs::path theirs = fs::path(sender->Document().GetPathName()).parent_path().parent_path();
            if (mine != theirs) return;
            AdoptSettings(*settings, true);
            Rerender(*settings);
            break;
        }
        default:
            // Returning here, like the early returns above, skips the dialog refresh below.
            return;
    }
    // An open settings dialog goes on from what the view now has.
    if (dialog_) {
        // The working copy is replaced before the tab is refreshed, so the tab can show the new
        // values.
        CViewParam::Assign(dialog_->Working(), v_.Settings(), true);
        dialog_->ChangeTabSelection();
    }
}

}  // namespace Trevan
