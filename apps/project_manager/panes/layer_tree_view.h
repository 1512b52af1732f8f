#pragma once
// The layer view: the open project's map layers with a check box each. Unchecking a layer hides it in
// the map view and checking shows it again; the project's box hides or shows them all. The tree has no
// selection and no label editing.

#include <QWidget>

class QTreeWidgetItem;

namespace Orlo::ProjectManager {

class CVADRO_ProjectApp;
class CVADRO_ProjectDoc;
class CViewTree;

class CLayerTreeView : public QWidget {
    Q_OBJECT
public:
    explicit CLayerTreeView(CVADRO_ProjectApp& app, QWidget* parent = nullptr);
    ~CLayerTreeView() override;

    /// The project document the pane shows (as the project explorer finds it); null when none.
    CVADRO_ProjectDoc* ActiveDocument() const;
    /// Rebuilds the tree: the project, then its layers (content id 0) in the layer list's order.
    void FillTree();
    /// Empties the tree without a document, renames the project's item when it has items, fills it when
    /// empty. 0 when a refresh was under way already, else 1.
    int RefreshTree();
    /// A check box was toggled: the layers below it (or the layer itself) are hidden or shown, the parents
    /// follow, and the document's views redraw.
    void CheckBox(QTreeWidgetItem* item);
    /// The image of a layer's item by its content type.
    static int LayerImage(int contentType);

    CViewTree* Tree() const { return tree_; }

private:
    /// Hides or shows the layer of `item` in the project's layer list and keeps the change.
    void SetHidden(const QTreeWidgetItem* item, bool hidden);

    CVADRO_ProjectApp& app_;
    CViewTree* tree_ = nullptr;
    bool busy_ = false;
};

}  // namespace Orlo::ProjectManager
