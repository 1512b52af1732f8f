/*
 * Holds the explorer's rows as a tree of nodes under a hidden top node and serves them to Qt's
 * view. An index carries its node's address, and an invalid index stands for the top node, so
 * methods that change a row test the index first. A collection starts unfetched: it has a line
 * count and a list of checked ids, but no rows. fetchMore asks the line source for the rows and
 * uses up that list; from then on the rows themselves carry the checks. The setters signal only
 * real changes, and a check set through setData is the one that emits checkToggled.
 */
#include "apps/project_manager/panes/project_tree_model.h"

#include <QMimeData>
#include <algorithm>
#include <string>
#include <utility>

#include "apps/project_manager/panes/view_tree.h"
#include "utils/core/chelper.h"

namespace Orlo::ProjectManager {

// One row. Each node has its own allocation, so the address held by the model indexes stays good
// when the parent's vector grows or is sorted.
struct CProjectTreeModel::SNode {
    enum EKind { kTop, kProject, kCollection, kLine };
    EKind kind = kTop;
    int data = 0;
    QString text;
    int image = 0;
    bool checked = false;
    bool bold = false;
    SNode* parent = nullptr;
    std::vector<std::unique_ptr<SNode>> children;
    // A collection's lines: made on fetch; until then how many there are and which count as checked.
    bool fetched = true;
    bool restatus = false;
    // Counts only until the fetch; afterwards hasChildren goes by the children.
    int lineCount = 0;
    std::vector<int> pendingChecks;

    /// A line's row under `collection`, from what the line source read.
    static std::unique_ptr<SNode> Line(const SLineRow& row, SNode* collection, bool isChecked) {
        auto line = std::make_unique<SNode>();
        line->kind = kLine;
        line->data = row.id;
        line->text = row.label;
        line->image = row.image;
        line->checked = isChecked;
        line->parent = collection;
        return line;
    }

    // Searches the siblings, so the cost grows with their number. parent() needs it for the
    // project or a collection, not for a line among thousands.
    int Row() const {
        if (!parent) return 0;
        const auto& siblings = parent->children;
        for (size_t i = 0; i < siblings.size(); ++i)
            if (siblings[i].get() == this) return static_cast<int>(i);
        return -1;
    }
};

CProjectTreeModel::CProjectTreeModel(QObject* parent) : QAbstractItemModel(parent), top_(new SNode) {}

CProjectTreeModel::~CProjectTreeModel() = default;

// An index of another model gives the top node too, so the result is not null.
CProjectTreeModel::SNode* CProjectTreeModel::Node(const QModelIndex& index) const {
    if (!index.isValid() || index.model() != this) return top_.get();
    return static_cast<SNode*>(index.internalPointer());
}

QModelIndex CProjectTreeModel::IndexOf(const SNode* node) const {
    if (!node || node == top_.get()) return {};
    return createIndex(node->Row(), 0, const_cast<SNode*>(node));
}

QModelIndex CProjectTreeModel::index(int row, int column, const QModelIndex& parent) const {
    const SNode* node = Node(parent);
    if (column != 0 || row < 0 || row >= static_cast<int>(node->children.size())) return {};
    return createIndex(row, 0, node->children[static_cast<size_t>(row)].get());
}

QModelIndex CProjectTreeModel::parent(const QModelIndex& child) const {
    if (!child.isValid()) return {};
    return IndexOf(Node(child)->parent);
}

// An unfetched collection has 0 rows here while hasChildren says true; that pair lets the view
// show an expander and call fetchMore when the row is opened.
int CProjectTreeModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid() && parent.column() != 0) return 0;
    return static_cast<int>(Node(parent)->children.size());
}

int CProjectTreeModel::columnCount(const QModelIndex&) const {
    return 1;
}

bool CProjectTreeModel::hasChildren(const QModelIndex& parent) const {
    const SNode* node = Node(parent);
    // An unfetched collection shows its expander as long as it has lines to fetch.
    if (!node->fetched) return node->lineCount > 0;
    return !node->children.empty();
}

bool CProjectTreeModel::canFetchMore(const QModelIndex& parent) const {
    return parent.isValid() && !Node(parent)->fetched;
}

void CProjectTreeModel::fetchMore(const QModelIndex& parent) {
    SNode* node = Node(parent);
    if (!parent.isValid() || node->fetched) return;
    // Set before the source is called, so that a call coming back here meanwhile returns at once
    // instead of making the rows twice.
    node->fetched = true;
    const std::vector<SLineRow> rows = lineSource_
                                           ? lineSource_(-node->data, std::exchange(node->restatus, false))
                                           : std::vector<SLineRow>{};
    const std::vector<int> checks = std::exchange(node->pendingChecks, {});
    node->lineCount = 0;
    if (rows.empty()) {
        // The expander goes: there was nothing to fetch after all.
        emit dataChanged(parent, parent);
        return;
    }
    // The last row is inclusive: 3 rows are announced as 0 to 2. An empty list has to leave
    // earlier, since it would give -1.
    beginInsertRows(parent, 0, static_cast<int>(rows.size()) - 1);
    // The checks kept as ids become the rows' own check marks. SetPendingChecks sorted them, as
    // the binary search needs.
    for (const SLineRow& row : rows) {
        node->children.push_back(
            SNode::Line(row, node, std::binary_search(checks.begin(), checks.end(), row.id)));
    }
    endInsertRows();
}

// The first call loads the whole image list: the vector's size is the next number to ask for, and
// a null picture ends the list. A number outside the list gives a null icon.
QIcon CProjectTreeModel::Picture(int image) const {
    if (pictures_.empty())
        for (QIcon icon = CViewTree::Picture(CViewTree::kProjectImages, 0); !icon.isNull();
             icon = CViewTree::Picture(CViewTree::kProjectImages, static_cast<int>(pictures_.size())))
            pictures_.push_back(icon);
    return image >= 0 && image < static_cast<int>(pictures_.size()) ? pictures_[static_cast<size_t>(image)]
                                                                    : QIcon();
}

QVariant CProjectTreeModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    const SNode* node = Node(index);
    switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            return node->text;
        case Qt::DecorationRole:
            return Picture(node->image);
        case Qt::CheckStateRole:
            return node->checked ? Qt::Checked : Qt::Unchecked;
        case Qt::FontRole: {
            // An empty answer leaves the view its own font. A line row gets a font even when it is
            // not bold, because it needs lineFont_.
            if (node->kind != SNode::kLine && !node->bold) return {};
            QFont font = node->kind == SNode::kLine ? lineFont_ : QFont();
            font.setBold(node->bold);
            return font;
        }
        case Qt::ToolTipRole:
            return node->kind == SNode::kLine ? QVariant(lineTip_) : QVariant();
        case kItemDataRole:
            return node->data;
        case kImageRole:
            return node->image;
        default:
            return {};
    }
}

// A partly checked value counts as unchecked. The state changes before checkToggled goes out, so
// the receiver can read the new state from the index.
bool CProjectTreeModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || role != Qt::CheckStateRole) return false;
    SNode* node = Node(index);
    node->checked = value.toInt() == Qt::Checked;
    Changed(node, {Qt::CheckStateRole});
    emit checkToggled(index);
    return true;
}

Qt::ItemFlags CProjectTreeModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::ItemIsDropEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEditable |
           Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
}

QStringList CProjectTreeModel::mimeTypes() const {
    return {QString::fromLatin1(kItemDragFormat)};
}

// The view calls this when a drag begins, and a null result means that no drag starts.
// dragStarted_ is asked after the cheap tests, since it may act on the row as well as answer.
QMimeData* CProjectTreeModel::mimeData(const QModelIndexList& indexes) const {
    if (!dragStarted_ || indexes.size() != 1 || !dragStarted_(indexes.front())) return nullptr;
    auto* data = new QMimeData;
    data->setData(QString::fromLatin1(kItemDragFormat), dragTag_);
    return data;
}

// An empty list of roles tells the views that anything about the row may have changed.
void CProjectTreeModel::Changed(const SNode* node, const QList<int>& roles) {
    const QModelIndex index = IndexOf(node);
    emit dataChanged(index, index, roles);
}

// ------------------------------------------------------------------------------------------------- rows

void CProjectTreeModel::Clear() {
    beginResetModel();
    top_->children.clear();
    endResetModel();
}

QModelIndex CProjectTreeModel::SetProject(const QString& name, int image) {
    beginResetModel();
    top_->children.clear();
    auto project = std::make_unique<SNode>();
    project->kind = SNode::kProject;
    project->text = name;
    project->image = image;
    project->parent = top_.get();
    top_->children.push_back(std::move(project));
    endResetModel();
    return Root();
}

// A position below 0 or past the end means last: with 3 collections, 5 becomes row 3. Without a
// project row nothing is added and the result is invalid.
QModelIndex CProjectTreeModel::AddCollection(int id, const QString& name, int image, int lineCount,
                                             int position) {
    const QModelIndex root = Root();
    if (!root.isValid()) return {};
    SNode* project = Node(root);
    const int count = static_cast<int>(project->children.size());
    const int row = position < 0 || position > count ? count : position;
    auto node = std::make_unique<SNode>();
    node->kind = SNode::kCollection;
    node->data = -id;
    node->text = name;
    node->image = image;
    node->parent = project;
    node->fetched = false;
    node->lineCount = lineCount;
    beginInsertRows(root, row, row);
    project->children.insert(project->children.begin() + row, std::move(node));
    endInsertRows();
    return index(row, 0, root);
}

// Does nothing while the collection is unfetched: the line source gives these lines along with the
// others later, and rows added now would show twice.
void CProjectTreeModel::AddLines(const QModelIndex& collection, const std::vector<SLineRow>& rows) {
    SNode* node = Node(collection);
    if (!collection.isValid() || !node->fetched || rows.empty()) return;
    const int first = static_cast<int>(node->children.size());
    beginInsertRows(collection, first, first + static_cast<int>(rows.size()) - 1);
    for (const SLineRow& row : rows) node->children.push_back(SNode::Line(row, node, false));
    endInsertRows();
}

// Erasing the node deletes the rows below it as well. Plain indexes to this row or to later
// siblings are out of date afterwards, so callers that remove several rows go from the last to the
// first.
void CProjectTreeModel::RemoveRow(const QModelIndex& index) {
    if (!index.isValid()) return;
    SNode* parent = Node(index)->parent;
    beginRemoveRows(IndexOf(parent), index.row(), index.row());
    parent->children.erase(parent->children.begin() + index.row());
    endRemoveRows();
}

QModelIndex CProjectTreeModel::FindChild(const QModelIndex& parent, int data) const {
    const SNode* node = Node(parent);
    for (size_t i = 0; i < node->children.size(); ++i)
        if (node->children[i]->data == data)
            return createIndex(static_cast<int>(i), 0, node->children[i].get());
    return {};
}

int CProjectTreeModel::ItemData(const QModelIndex& index) {
    return index.data(kItemDataRole).toInt();
}

int CProjectTreeModel::Image(const QModelIndex& index) {
    return index.data(kImageRole).toInt();
}

bool CProjectTreeModel::IsChecked(const QModelIndex& index) {
    return index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
}

QString CProjectTreeModel::Text(const QModelIndex& index) {
    return index.data(Qt::DisplayRole).toString();
}

bool CProjectTreeModel::Fetched(const QModelIndex& collection) const {
    return Node(collection)->fetched;
}

const std::vector<int>& CProjectTreeModel::PendingChecks(const QModelIndex& collection) const {
    return Node(collection)->pendingChecks;
}

// Ignored once the rows exist, as they then hold the checks. The list is sorted here because its
// readers use binary search.
void CProjectTreeModel::SetPendingChecks(const QModelIndex& collection, std::vector<int> lines) {
    SNode* node = Node(collection);
    if (!collection.isValid() || node->fetched) return;
    std::sort(lines.begin(), lines.end());
    node->pendingChecks = std::move(lines);
}

void CProjectTreeModel::SetRestatus(const QModelIndex& collection) {
    SNode* node = Node(collection);
    if (collection.isValid() && !node->fetched) node->restatus = true;
}

void CProjectTreeModel::SetLineCount(const QModelIndex& collection, int lineCount) {
    SNode* node = Node(collection);
    if (!collection.isValid() || node->fetched || node->lineCount == lineCount) return;
    node->lineCount = lineCount;
    // No role is named, as the expander depends on the count and has no role of its own.
    Changed(node, {});
}

void CProjectTreeModel::SetText(const QModelIndex& index, const QString& text) {
    SNode* node = Node(index);
    if (!index.isValid() || node->text == text) return;
    node->text = text;
    Changed(node, {Qt::DisplayRole, Qt::EditRole});
}

void CProjectTreeModel::SetImage(const QModelIndex& index, int image) {
    SNode* node = Node(index);
    if (!index.isValid() || node->image == image) return;
    node->image = image;
    Changed(node, {Qt::DecorationRole, kImageRole});
}

void CProjectTreeModel::SetChecked(const QModelIndex& index, bool checked) {
    SNode* node = Node(index);
    if (!index.isValid() || node->checked == checked) return;
    node->checked = checked;
    Changed(node, {Qt::CheckStateRole});
}

// Walks all the rows made so far, so the row that was bold before is found without being
// remembered. An invalid index leaves no row bold.
void CProjectTreeModel::MoveBold(const QModelIndex& index) {
    const SNode* target = Node(index);
    const std::function<void(SNode*)> walk = [&](SNode* node) {
        const bool bold = node == target && index.isValid();
        if (node != top_.get() && node->bold != bold) {
            node->bold = bold;
            Changed(node, {Qt::FontRole});
        }
        for (const auto& child : node->children) walk(child.get());
    };
    walk(top_.get());
}

// Asks for each key once, and returns without a signal when the rows are already in order, so that
// calling it after every refresh costs the views nothing.
void CProjectTreeModel::SortChildren(const QModelIndex& parent,
                                     const std::function<std::string(const QModelIndex&)>& key) {
    SNode* node = Node(parent);
    const int count = static_cast<int>(node->children.size());
    if (!parent.isValid() || count < 2) return;
    struct SEntry {
        std::string key;
        int position;
    };
    std::vector<SEntry> entries;
    entries.reserve(static_cast<size_t>(count));
    bool sorted = true;
    for (int i = 0; i < count; ++i) {
        entries.push_back({key(index(i, 0, parent)), i});
        if (i > 0 && DictionaryCompare(entries[i - 1].key, entries[i].key, true) > 0) sorted = false;
    }
    if (sorted) return;
    std::stable_sort(entries.begin(), entries.end(), [](const SEntry& a, const SEntry& b) {
        return DictionaryCompare(a.key, b.key, true) < 0;
    });
    // The order of the steps is Qt's contract for a layout change: announce it, move the children,
    // hand over the new places of the persistent indexes, then report it done. Views would
    // otherwise keep pointing at old rows.
    const QList<QPersistentModelIndex> parents{QPersistentModelIndex(parent)};
    emit layoutAboutToBeChanged(parents, QAbstractItemModel::VerticalSortHint);
    // Turns the sorted list round into a map from old row to new. Keys L10, L2 sort to L2
    // (position 1), L10 (position 0), so newRow[1] is 0 and newRow[0] is 1.
    std::vector<int> newRow(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) newRow[static_cast<size_t>(entries[static_cast<size_t>(i)].position)] = i;
    // The rows the views hold (current, selected, expanded) move with their items.
    QModelIndexList from;
    QModelIndexList to;
    for (const QModelIndex& old : persistentIndexList()) {
        // Rows below other parents keep their places; so do the lines under a moved collection,
        // whose row numbers count within that collection.
        if (old.internalPointer() == nullptr || Node(old)->parent != node) continue;
        from.push_back(old);
        to.push_back(createIndex(newRow[static_cast<size_t>(old.row())], 0, old.internalPointer()));
    }
    std::vector<std::unique_ptr<SNode>> ordered;
    ordered.reserve(static_cast<size_t>(count));
    for (const SEntry& entry : entries)
        ordered.push_back(std::move(node->children[static_cast<size_t>(entry.position)]));
    node->children = std::move(ordered);
    changePersistentIndexList(from, to);
    emit layoutChanged(parents, QAbstractItemModel::VerticalSortHint);
}

}  // namespace Orlo::ProjectManager
