#pragma once
// The tree control of the project manager's layer view: a QTreeWidget whose items carry an id and an image
// number, with check boxes that the pane propagates, and the natural order of names. The project explorer
// (a model/view of its own) draws its images from the same sets.

#include <QByteArray>
#include <QIcon>
#include <QTreeWidget>
#include <functional>
#include <string>
#include <vector>

namespace Orlo::ProjectManager {

class CViewTree : public QTreeWidget {
    Q_OBJECT
public:
    /// The item roles the panes use besides the text: the item's id (0 a project, a collection's negated
    /// id or a line's id; a layer's id in the layer view) and its image number.
    enum ERole : int { kItemDataRole = Qt::UserRole + 1, kImageRole };
    /// The image sets of the two panes.
    enum EImageSet : int { kProjectImages, kLayerImages };

    explicit CViewTree(EImageSet images, QWidget* parent = nullptr);

    static int ItemData(const QTreeWidgetItem* item);
    static void SetItemData(QTreeWidgetItem* item, int data);
    static int Image(const QTreeWidgetItem* item);
    /// Sets the image number and shows the set's picture for it.
    void SetImage(QTreeWidgetItem* item, int image) const;
    static bool IsChecked(const QTreeWidgetItem* item) { return item->checkState(0) == Qt::Checked; }
    /// A check change made by the program: not reported as the user's.
    void SetChecked(QTreeWidgetItem* item, bool checked);
    void SetBold(QTreeWidgetItem* item, bool bold);
    /// The child of `parent` (the top level when null) whose item data is `data`; null when none.
    QTreeWidgetItem* FindChild(QTreeWidgetItem* parent, int data) const;

    /// Recomputes the check boxes upwards from the lines: each child of the first root is checked exactly
    /// when one of its children is (a childless one keeps its state), then the root exactly when one of
    /// its children is.
    void UpdateParentChecks();
    /// Sorts the children of `parent` in natural order (Orlo::DictionaryCompare, case ignored) of the texts
    /// `key` gives; equal keys keep their order.
    void SortChildren(QTreeWidgetItem* parent, const std::function<std::string(const QTreeWidgetItem*)>& key);

    /// Changes the panes make to the items (texts, checks, images) are not the user's: while one of these
    /// lives, the tree reports no check toggles.
    class CQuiet {
    public:
        explicit CQuiet(CViewTree& tree) : tree_(tree) { ++tree_.quiet_; }
        ~CQuiet() { --tree_.quiet_; }
        CQuiet(const CQuiet&) = delete;
        CQuiet& operator=(const CQuiet&) = delete;

    private:
        CViewTree& tree_;
    };

    /// The picture of image `index` of a set (an empty icon for a number the set does not have).
    static QIcon Picture(EImageSet set, int index);

    /// Dragging an item onto another inside the tree: `started` hears of a drag of an item (false: the
    /// item is not dragged), `dropped` of its release over `target`. Without them nothing is dragged.
    /// Only drags that began in this tree are taken.
    void SetItemDragging(std::function<bool(QTreeWidgetItem* item)> started,
                         std::function<void(QTreeWidgetItem* target)> dropped);
    /// The format of what a drag of the tree's items carries.
    static constexpr const char* kItemDragFormat = "application/x-orlo-tree-item";

protected:
    QMimeData* mimeData(const QList<QTreeWidgetItem*>& items) const override;
    QStringList mimeTypes() const override;
    Qt::DropActions supportedDropActions() const override { return Qt::CopyAction; }
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

signals:
    /// The user toggled the check box of `item` (by mouse or the Space key); the state is already changed.
    void checkToggled(QTreeWidgetItem* item);

private:
    EImageSet images_;
    /// The set's pictures, drawn on first use.
    mutable std::vector<QIcon> pictures_;
    int quiet_ = 0;
    std::function<bool(QTreeWidgetItem*)> dragStarted_;
    std::function<void(QTreeWidgetItem*)> dropped_;
    /// Tells this tree's drags from any other's.
    QByteArray dragTag_;
};

}  // namespace Orlo::ProjectManager
