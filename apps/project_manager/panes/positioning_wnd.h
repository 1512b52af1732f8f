#pragma once
// The positioning pane as the main frame holds it. It is never shown as a window of its own; what it
// keeps is the user's switch for the "Apply Change" tool tip offered when a coordinate relationship
// changed, in the setting "use_apply_change_tootip" (on unless the user turned it off).

namespace Orlo::ProjectManager {

class CAppSettings;

class CPositioningWnd {
public:
    /// The setting that holds the switch, and its value when the user never set it.
    static constexpr const char* kApplyChangeTooltipSetting = "use_apply_change_tootip";
    static constexpr int kApplyChangeTooltipDefault = 1;

    explicit CPositioningWnd(CAppSettings& settings);

    bool ApplyChangeTooltip() const;
    /// Stores the switch in the settings at once.
    void SetApplyChangeTooltip(bool on);

private:
    CAppSettings& settings_;
};

}  // namespace Orlo::ProjectManager
