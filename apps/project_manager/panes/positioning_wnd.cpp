#include "apps/project_manager/panes/positioning_wnd.h"

#include "apps/project_manager/app/app_settings.h"

namespace Orlo::ProjectManager {

CPositioningWnd::CPositioningWnd(CAppSettings& settings) : settings_(settings) {}

bool CPositioningWnd::ApplyChangeTooltip() const {
    // Read where it is kept: Restore Factory Defaults writes the setting behind the pane's back.
    return settings_.GetInt(kApplyChangeTooltipSetting, kApplyChangeTooltipDefault) != 0;
}

void CPositioningWnd::SetApplyChangeTooltip(bool on) {
    settings_.WriteInt(kApplyChangeTooltipSetting, on ? 1 : 0);
}

}  // namespace Orlo::ProjectManager
