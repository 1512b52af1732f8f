#pragma once
// The project explorer: the open project as a tree of its collections (linesets and grids) and their GPR
// lines, in natural name order. It picks the document's current item, checks lines for the commands that
// act on several lines (the checks are their selection of records), renames collections and
// lines, and opens the line or slice viewer by double-click or Enter. It changes nothing in the project
// itself: every change goes through the document, which asks the pane to refresh.

#include <QFont>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "apps/project_manager/document/line_selection.h"
#include "database/core/interp_database.h"

class QModelIndex;
class QTreeView;

namespace Orlo {
class Project;
namespace DB {
class CDBCollection;
class CDBGprLine;
}  // namespace DB
}  // namespace Orlo

namespace Orlo::ProjectManager {

class CProjectToolBar;
class CProjectTreeModel;
class CVADRO_ProjectApp;
class CVADRO_ProjectDoc;

class CProjectTreeView : public QWidget {
    Q_OBJECT
public:
    /// The images of the tree's items.
    enum EImage : int {
        kImageProject,
        kImageLineSet,
        kImageGrid,
        kImageLine,
        kImageLineUnreadable,
        kImageLineMissing,
        kImageProjectAttached,
        kImageLineSetAttached,
        kImageGridAttached,
        kImageLineAttached,
    };
    /// The tip every line item shows.
    static constexpr const char* kLineTip =
        "Data associated with this line:\n t - topography\n i - interpretations\n g - gps\n p - line has "
        "been "
        "processed";

    explicit CProjectTreeView(CVADRO_ProjectApp& app, QWidget* parent = nullptr);
    ~CProjectTreeView() override;

    /// The project document the pane shows: the main window's active one (the application's when there
    /// is no main window); null when none.
    CVADRO_ProjectDoc* ActiveDocument() const { return ActiveDocument(app_); }
    /// The document the program's panes show.
    static CVADRO_ProjectDoc* ActiveDocument(const CVADRO_ProjectApp& app);
    /// Rebuilds the whole tree: the project and its collections, whose lines are read when each opens.
    void FillTree();
    /// Text labels on the toolbar's buttons.
    void EnableTextLabels(bool enable);
    /// Recomputes the check boxes of the collections and of the root from the lines.
    void UpdateParentChecks();

    /// The lines the commands act on: per collection in the tree's order, its checked lines (`whole` when
    /// every line of it is checked). With nothing checked, empty unless `fallBackOnSelection` (see
    /// SSelectionOptions). Empty without a project. A collection whose lines were never shown answers from
    /// its record and the checks it keeps; nothing is added to the tree.
    SLineSelection Selection(const SSelectionOptions& options) const;
    /// Every grid with all its lines, checked or not; empty when the project has no grid.
    SLineSelection GridsSelection() const;
    /// The selection's argument list for a viewer (see SelectionArguments), with the project's name.
    std::vector<std::string> ArgumentsOf(const SLineSelection& selection) const;
    /// Selection() as a viewer's argument list.
    std::vector<std::string> BuildCommandLine(bool useSelectionWhenNoneChecked, bool wholeGridsOnly,
                                              bool skipInvalidLines, bool processedOnly) const;
    /// GridsSelection() as a viewer's argument list.
    std::vector<std::string> BuildGridsCommandLine() const;
    /// An argument list as one line of text, for logs only: never parsed, never run.
    static std::string JoinForLog(const std::vector<std::string>& arguments);

    /// The checked items: a collection's negated id when all its lines are checked, else its checked
    /// lines' ids. With `wholeGridsOnly`, a grid checked with only some of its lines makes it empty.
    std::vector<int> CheckedItems(bool wholeGridsOnly) const;

    /// Whether the item under the screen point takes dropped files (mode 1: line files, a collection or
    /// a line must be hit; mode 2: grid files or folders, any item); the item becomes current when it does.
    bool DragOverItem(const QPoint& screenPoint, int mode);

    /// Refresh of one collection (0: the whole tree) after the document changed it; `lineId` 0 also
    /// re-sorts the collections. 0 when a refresh was already under way (nothing done), else 1.
    int RefreshTree(int collectionId, int lineId);
    /// The names of the project, a collection (`lineId` 0) or a line shown again. 0 while busy.
    int UpdateNames(int collectionId, int lineId);
    /// A check box was toggled: the state goes to the item's children and grandchildren, the parents
    /// follow, and the item becomes current.
    void CheckBox(const QModelIndex& index);
    /// Makes the item whose item data is `data` current, as a click would: the document selects it, it is
    /// drawn bold and selected. A line's collection gets its rows first. False when no item has that data.
    bool SelectItemByData(int data);
    /// The row of the item whose item data is `data`, a line's collection fetched first; invalid when none.
    QModelIndex ItemIndex(int data);
    /// `start` when its item data is `data`, else the first such row below it, depth first, among the rows
    /// made so far; invalid when none.
    static QModelIndex FindItemByData(int data, const QModelIndex& start);
    /// Double-click or Enter: the line viewer for a current line, the slice viewer for a current grid,
    /// each only when its command is enabled.
    void OpenViewer();

    /// Renaming: what the pane does with a label edit once it ended. The handler is the document's
    /// rename (it validates the name and shows its own messages; true keeps the new name). Without one,
    /// every rename is refused.
    using RenameHandler = std::function<bool(const std::string& newName)>;
    void SetRenameHandler(RenameHandler handler) { renameHandler_ = std::move(handler); }
    /// The edit's start for `item`: the text to edit (a line's name without its flags) and whether it is
    /// read-only (a line of a grid keeps its name); false when an edit is under way already.
    bool BeginLabelEdit(const QModelIndex& index, QString& text, bool& readOnly);
    /// The edit's end with the typed text; true when the rename was done.
    bool EndLabelEdit(const QString& text);
    bool LabelEditing() const { return labelEditing_; }

    /// A line's label: its four flag characters, blanks up to nine characters, then its name.
    static std::string LineLabel(const DB::CDBGprLine& line);
    /// The name in a line label (from the tenth character on).
    static std::string NameFromLabel(const std::string& label);
    /// A line's image, from its status and attachments; `files`, when given, holds what the files of every
    /// line say (read once for a whole fill instead of per line).
    static int LineImage(
        const DB::CDBGprLine& line,
        const std::unordered_map<int32_t, DB::CInterpDatabase::SOwnerFiles>* files = nullptr);
    /// A collection's image.
    static int CollectionImage(const DB::CDBCollection& collection, bool withAttachments);

    QTreeView* Tree() const { return tree_; }
    CProjectTreeModel* Model() const { return model_; }
    CProjectToolBar* ToolBar() const { return toolBar_; }
    /// Lines whose label and image the pane computed since it was made (what a refresh of one collection
    /// touches).
    long LinesRead() const { return linesRead_; }

protected:
    /// Enter on the tree opens the viewer of the current item.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    /// A line's label and image computed (what LinesRead counts).
    void LineRow(const DB::CDBGprLine& line, QString& label, int& image);
    void SetLine(const QModelIndex& index, const DB::CDBGprLine& line);
    /// The collection's lines in the tree's order: natural order of their names.
    static std::vector<std::shared_ptr<DB::CDBGprLine>> LinesInOrder(const DB::CDBCollection& collection);
    void SortRoot(const QModelIndex& root);
    void SortLines(const QModelIndex& collection);
    /// Removes the items of collections and lines the project no longer has.
    void Prune(Project& project);
    /// The collection's item found or made, with its lines brought up to date.
    void RefreshCollection(CVADRO_ProjectDoc& document, int collectionId);
    /// The document's current item becomes `item`: it is made current there, drawn bold and selected.
    void MakeCurrent(const QModelIndex& index);
    void OnCurrentItemChanged(const QModelIndex& current);
    /// The checks of a collection's lines whose rows were never made: all of them or none.
    void SetPendingChecks(const QModelIndex& collection, bool checked);

    CVADRO_ProjectApp& app_;
    QTreeView* tree_ = nullptr;
    CProjectTreeModel* model_ = nullptr;
    CProjectToolBar* toolBar_ = nullptr;
    bool busy_ = false;
    bool labelEditing_ = false;
    RenameHandler renameHandler_;
    long linesRead_ = 0;
    QFont lineFont_;
    /// Reads what the lines' files say once, for the fill or refresh it spans (nested ones share it).
    class LineFilesScope {
    public:
        LineFilesScope(CProjectTreeView& pane, DB::CInterpDatabase* db);
        ~LineFilesScope();
        LineFilesScope(const LineFilesScope&) = delete;
        LineFilesScope& operator=(const LineFilesScope&) = delete;

    private:
        CProjectTreeView& pane_;
        bool owner_ = false;
    };
    /// What the lines' files say, while a fill or a refresh runs.
    std::optional<std::unordered_map<int32_t, DB::CInterpDatabase::SOwnerFiles>> lineFiles_;
};

}  // namespace Orlo::ProjectManager
