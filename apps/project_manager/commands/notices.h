#pragma once
// Shows what the document's work left for the user (doc_notice.h), in order.

#include "apps/project_manager/document/doc_notice.h"

namespace Orlo::ProjectManager {

class CVADRO_ProjectApp;

/// Each notice in its box over the main window: the application's box, or the error box with its code.
void ShowNotices(CVADRO_ProjectApp& app, const Notices& notices);

}  // namespace Orlo::ProjectManager
