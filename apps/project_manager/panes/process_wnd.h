#pragma once
// The processing-history pane: the processes applied to the current line, read back from the comment
// lines processing writes into the line's header, one read-only row each (the process's name, its
// parameters in parentheses as the value) in the group "Processes", in the order the header holds them.

#include <QString>
#include <optional>
#include <string>

#include "apps/project_manager/panes/properties_wnd.h"

namespace Orlo::ProjectManager {

class CMessageHub;

class CProcessPropertiesWnd : public CPropertiesWnd {
    Q_OBJECT
public:
    /// Follows the display unit the hub announces.
    explicit CProcessPropertiesWnd(CMessageHub& hub, QWidget* parent = nullptr);

    /// Makes the grid and the pane's toolbar (the expand/collapse button) and fills the pane; false when
    /// the grid could not be made.
    bool Create();
    void Populate(int flag) override;

    /// A row of the history: what one processing comment line shows.
    struct SProcessRow {
        QString name;
        QString value;
    };
    /// The row a header comment line shows, or none for a comment that does not record processing.
    static std::optional<SProcessRow> ProcessRow(const std::string& comment);
};

}  // namespace Orlo::ProjectManager
