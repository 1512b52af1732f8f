#pragma once
// The project explorer's model: the project, its collections and, once asked for, a collection's lines.
// A project may hold thousands of lines, so a collection's line rows are made only when the view expands it
// (or the pane needs them): until then the collection keeps which of its lines are checked as ids.

#include <QAbstractItemModel>
#include <QByteArray>
#include <QFont>
#include <QIcon>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

namespace Orlo::ProjectManager {

/// The rows of the project explorer: one project row, its collections, their lines.
class CProjectTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    /// The roles besides the text: the item's id (0 the project, a collection's negated id or a line's
    /// id) and its image number.
    enum ERole : int { kItemDataRole = Qt::UserRole + 1, kImageRole };

    /// A line row as the pane computed it.
    struct SLineRow {
        int id = 0;
        QString label;
        int image = 0;
    };
    /// The line rows of a collection (its id), in the order they are shown, labels and images computed;
    /// `restatus`: the lines' status is read again from their files first.
    using LineSource = std::function<std::vector<SLineRow>(int collectionId, bool restatus)>;

    explicit CProjectTreeModel(QObject* parent = nullptr);
    ~CProjectTreeModel() override;

    void SetLineSource(LineSource source) { lineSource_ = std::move(source); }
    /// The font of the line rows (their flags line up in a fixed pitch).
    void SetLineFont(const QFont& font) { lineFont_ = font; }
    void SetLineTip(const QString& tip) { lineTip_ = tip; }

    // QAbstractItemModel
    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    /// Only the check state is set from outside, as the user's toggle: checkToggled follows.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::DropActions supportedDropActions() const override { return Qt::CopyAction; }
    Qt::DropActions supportedDragActions() const override { return Qt::CopyAction; }

    /// No rows at all.
    void Clear();
    /// The project's row, made afresh with no collections (any rows before go).
    QModelIndex SetProject(const QString& name, int image);
    /// A collection's row at `position` (-1: last) with `lineCount` lines to fetch when asked for.
    QModelIndex AddCollection(int id, const QString& name, int image, int lineCount, int position = -1);
    /// Line rows added to a fetched collection (last, unchecked).
    void AddLines(const QModelIndex& collection, const std::vector<SLineRow>& rows);
    void RemoveRow(const QModelIndex& index);

    /// The project's row; invalid when there is none.
    QModelIndex Root() const { return index(0, 0); }
    /// The child of `parent` whose item data is `data` (fetched rows only); invalid when none.
    QModelIndex FindChild(const QModelIndex& parent, int data) const;
    static int ItemData(const QModelIndex& index);
    static int Image(const QModelIndex& index);
    static bool IsChecked(const QModelIndex& index);
    static QString Text(const QModelIndex& index);
    /// Whether the collection's line rows were made.
    bool Fetched(const QModelIndex& collection) const;
    /// The lines of an unfetched collection that count as checked, sorted.
    const std::vector<int>& PendingChecks(const QModelIndex& collection) const;
    void SetPendingChecks(const QModelIndex& collection, std::vector<int> lines);
    /// The lines of an unfetched collection are re-read (their status too) when they are fetched.
    void SetRestatus(const QModelIndex& collection);
    /// How many lines an unfetched collection has (whether it shows an expander).
    void SetLineCount(const QModelIndex& collection, int lineCount);

    void SetText(const QModelIndex& index, const QString& text);
    void SetImage(const QModelIndex& index, int image);
    /// A check change made by the program: no checkToggled.
    void SetChecked(const QModelIndex& index, bool checked);
    /// `index` alone is drawn bold.
    void MoveBold(const QModelIndex& index);
    /// Sorts the children of `parent` in natural order (Orlo::DictionaryCompare, case ignored) of the texts
    /// `key` gives; equal keys keep their order. The views keep their current and expanded rows.
    void SortChildren(const QModelIndex& parent, const std::function<std::string(const QModelIndex&)>& key);

    /// Dragging a row: `started` hears of a drag of it (false: the row is not dragged).
    void SetDragStarted(std::function<bool(const QModelIndex&)> started) {
        dragStarted_ = std::move(started);
    }
    /// What a drag of a row carries: kItemDragFormat with `tag`.
    void SetDragTag(const QByteArray& tag) { dragTag_ = tag; }
    static constexpr const char* kItemDragFormat = "application/x-orlo-tree-item";

signals:
    /// The user toggled the check box of `index`; the state is already changed.
    void checkToggled(const QModelIndex& index);

private:
    struct SNode;
    SNode* Node(const QModelIndex& index) const;
    QModelIndex IndexOf(const SNode* node) const;
    void Changed(const SNode* node, const QList<int>& roles);
    QIcon Picture(int image) const;

    std::unique_ptr<SNode> top_;
    LineSource lineSource_;
    QFont lineFont_;
    QString lineTip_;
    mutable std::vector<QIcon> pictures_;
    std::function<bool(const QModelIndex&)> dragStarted_;
    QByteArray dragTag_;
};

}  // namespace Orlo::ProjectManager
