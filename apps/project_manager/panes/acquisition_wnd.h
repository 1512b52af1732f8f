#pragma once
// The acquisition pane: how the document's current line was acquired, read-only: the values of its line
// header and the GPS corrections the project holds for it, in the groups "General", "Positioning",
// "Advanced" and "Additional Info".

#include "apps/project_manager/panes/properties_wnd.h"

namespace Orlo::ProjectManager {

class CAcquisitionPropertiesWnd : public CPropertiesWnd {
    Q_OBJECT
public:
    explicit CAcquisitionPropertiesWnd(QWidget* parent = nullptr);
    ~CAcquisitionPropertiesWnd() override;

    /// Makes the grid and the toolbar (expand or collapse all) and fills the pane.
    bool Create();
    void Populate(int flag) override;

    /// The document's update message: the pane is filled again.
    void OnDocumentUpdated();
};

}  // namespace Orlo::ProjectManager
