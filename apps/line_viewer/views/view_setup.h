#pragma once
// The line view's settings dialog: opening it, taking it back when it ends, and the previews and
// settings that the dialogs of other lines send this line. The dialog is modeless and works on a copy of
// the settings, which its OK or Cancel hands back to the view.

#include <functional>
#include <memory>
#include <string>

#include "apps/line_viewer/settings/view_param.h"
#include "apps/line_viewer/setup/edit_setup.h"
#include "apps/line_viewer/setup/view_setup_host.h"

namespace Trevan {

class CGprTrevan;

/// The settings dialog of one line view and the settings other lines' dialogs offer it.
class CViewSetup {
public:
    explicit CViewSetup(CGprTrevan& view) : v_(view) {}

    /// Opens the modeless dialog on `tab` (raises the open one); `focus` as CEditSetup takes it.
    void Show(int tab, int focus);
    /// The open dialog, null while none is.
    CEditSetup* Dialog() const { return dialog_.get(); }
    /// The dialog's choices that last for the program run (the view's own without them).
    void SetChoices(SSetupChoices* choices) { choices_ = choices ? choices : &ownChoices_; }
    /// Writes the dialog's settings into the other lines of this line's lineset (none: nothing is).
    void SetLinesetWriter(std::function<void(const std::string&, const CViewParam&)> writer) {
        linesetWriter_ = std::move(writer);
    }
    /// The dialog handed back: applied, restored after a preview, or unchanged.
    void Applied();
    void Restored();
    void Unchanged();
    /// A preview, the applied settings or their withdrawal from another line's dialog, or the settings
    /// of a line of the same survey: this line takes over what fits it, and an open dialog goes on from
    /// there.
    void OnSettingsHint(CGprTrevan* sender, int hint, const CViewParam* settings);

private:
    void Close();
    /// The settings of another line taken over: limits recomputed for this line, its own kept.
    bool Compatible(const CViewParam& other) const;
    void AdoptSettings(const CViewParam& other, bool reexpressBottom);
    void Rerender(const CViewParam& other);
    /// The window's bottom depth kept at its time under another velocity.
    void ReexpressBottom(const Orlo::SMeasure& velocity);

    CGprTrevan& v_;
    SSetupChoices ownChoices_;
    SSetupChoices* choices_ = &ownChoices_;
    std::function<void(const std::string&, const CViewParam&)> linesetWriter_;
    std::unique_ptr<CViewSetupHost> host_;
    /// Goes before the host it works through.
    std::unique_ptr<CEditSetup> dialog_;
    /// The line's own settings while another line's dialog previews its settings here.
    std::shared_ptr<CViewParam> pendingParam_;
};

}  // namespace Trevan
