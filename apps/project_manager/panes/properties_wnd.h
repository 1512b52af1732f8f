#pragma once
// The base of the project manager's property panes (acquisition, processing history, attachments): a
// docking pane's content with one property grid and an optional toolbar above it, the command that
// expands or collapses every group, a memory of which groups were expanded (kept while the pane lives, so
// a group the user collapsed stays collapsed when the pane is refilled for another line), and the
// operations that make, find and update properties. Each pane fills the grid in its own Populate.

#include <QStringList>
#include <QVariant>
#include <QWidget>
#include <cstdint>
#include <map>
#include <memory>

#include "apps/project_manager/panes/pane_toolbars.h"
#include "platform/ui/property_grid.h"

class QAction;
class QToolBar;

namespace Orlo::ProjectManager {

class CVADRO_ProjectDoc;

/// Every property of the program's grids: prints integers to a minimum width and floating-point
/// values to a number of decimals; other values as the grid prints them.
class CORLOPropertyGridProperty : public Ui::PropertyGridProperty {
public:
    CORLOPropertyGridProperty(const QString& name, const QVariant& value, const QString& description,
                              int widthOrPrecision, std::uintptr_t data = 0);
    QString FormatProperty() const override;
    int WidthOrPrecision() const { return widthOrPrecision_; }

private:
    int widthOrPrecision_;
};

class CPropertiesWnd : public QWidget {
    Q_OBJECT
public:
    explicit CPropertiesWnd(QWidget* parent = nullptr);
    ~CPropertiesWnd() override;

    /// Makes the grid and fills it once (Populate(0)); false when that failed.
    bool CreatePane();

    virtual void SaveGroupStates();
    virtual std::unique_ptr<CORLOPropertyGridProperty> MakeReadOnlyNumber(const QString& name,
                                                                          const QVariant& value,
                                                                          const QString& description,
                                                                          int widthOrPrecision);
    virtual std::unique_ptr<Ui::PropertyGridProperty> MakeReadOnlyProperty(const QString& name,
                                                                           const QVariant& value,
                                                                           const QString& description);
    virtual std::unique_ptr<CORLOPropertyGridProperty> MakeNumber(const QString& name, const QVariant& value,
                                                                  const QString& description,
                                                                  int widthOrPrecision);
    /// The property with the id, or a new group (returned in `made`); the description set in both
    /// cases. True when found.
    virtual bool FindOrMakeGroup(Ui::PropertyGridProperty*& found,
                                 std::unique_ptr<Ui::PropertyGridProperty>& made, std::uintptr_t id,
                                 const QString& name, const QString& description);
    /// The numeric property with the id left as it is, or a new editable one in `made`. True when found.
    virtual bool FindOrMakeNumber(Ui::PropertyGridProperty*& found,
                                  std::unique_ptr<Ui::PropertyGridProperty>& made, std::uintptr_t id,
                                  const QString& name, const QVariant& value, const QString& description,
                                  int widthOrPrecision);
    /// The property with the id given the options, or a new one in `made`. True when found.
    virtual bool FindOrMakeOptionList(Ui::PropertyGridProperty*& found,
                                      std::unique_ptr<Ui::PropertyGridProperty>& made, std::uintptr_t id,
                                      const QString& name, const QString& description,
                                      const QStringList& options, int selected);
    virtual void SetOptions(Ui::PropertyGridProperty& property, const QString& name,
                            const QString& description, const QStringList& options, int selected);
    virtual void ShowLineHeader(const QString& text);
    virtual void HideHeader();
    virtual void ShowHeader(const QString& left, const QString& right);
    /// Deletes the top-level property at `position` (set to 0 after); false when there is none.
    virtual bool DeleteProperty(int& position, bool redraw, bool adjustLayout);
    /// Clears and refills the grid; a non-zero flag asks for an empty grid.
    virtual void Populate(int flag) = 0;
    virtual void ClearProperties();

    void EnableTextLabels(bool enable);
    /// Command 154: expands or collapses every group, alternately (the first use collapses).
    void ToggleExpandAll();

    Ui::PropertyGrid& Grid() const { return *grid_; }
    QToolBar* ToolBar() const { return toolBar_; }
    /// Whether the group `name` was recorded as expanded; `recorded` false when never recorded.
    bool GroupState(const QString& name, bool* recorded = nullptr) const;
    bool HasGroupStates() const { return !groupStates_.empty(); }
    /// Whether the next ShowHeader will lay the pane out again (only the first after creation does).
    bool HeaderResizePending() const { return headerResizePending_; }
    /// The document the pane shows instead of the main frame's (a pane shown on its own); null: the
    /// frame's again.
    void UseDocument(CVADRO_ProjectDoc* document) { document_ = document; }
    /// The document the pane fills from: the one given to UseDocument, else the current one of the main
    /// frame the pane is docked in (also while its dock floats); none outside a main frame.
    CVADRO_ProjectDoc* Document() const;

protected:
    /// Adds a group to the grid expanded by its recorded state, or by `defaultExpanded` while no state
    /// was recorded before this fill (`hadStates`).
    void AddGroup(std::unique_ptr<Ui::PropertyGridProperty> group, bool hadStates, bool defaultExpanded);
    /// Subclasses that made a toolbar set this so the layout places it above the grid.
    void SetShowToolBar(bool show);
    /// Makes the pane's toolbar with the expand-or-collapse-all button; the pane may add buttons.
    QToolBar* MakeToolBar();
    /// The start of every fill: records the group states and empties the grid. Answers whether any group
    /// state had been recorded before (the groups then follow their records, else their defaults).
    bool BeginFill();
    void changeEvent(QEvent* event) override;

    CPropertiesToolBar* toolBar_ = nullptr;

private:
    void AdjustLayout();
    void MakeGridFont();

    bool showToolBar_ = false;
    bool expandAll_ = true;
    bool headerResizePending_ = true;
    std::map<QString, bool> groupStates_;
    Ui::PropertyGrid* grid_ = nullptr;
    QAction* expandAllAction_ = nullptr;
    CVADRO_ProjectDoc* document_ = nullptr;
};

}  // namespace Orlo::ProjectManager
