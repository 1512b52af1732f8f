#pragma once
// The data of the project's line list: one label per line of the open project, in the project's order,
// and while no line view is active a placeholder row after them. A combo box of the main frame shows it;
// the selection lives here so that the windowless code can keep it in step.

#include <QAbstractListModel>
#include <QString>
#include <string>
#include <vector>

namespace Trevan {

/// The label a line path is shown with, relative to the project root `root`: the path's parts after the
/// root's (and a "." part), "linesets" and "grids" parts left out, ending before the last part unless a
/// "linesets" or "grids" part came before it; parts joined with "\".
std::string LineLabel(const std::string& linePath, const std::string& root);

/// The line list of the open project.
class CProjectLineModel : public QAbstractListModel {
    Q_OBJECT
public:
    static constexpr const char* kPlaceholder = "<Display GPR Cross-Section>";
    /// Longer labels show "..." and their last characters.
    static constexpr int kMaxShownLabel = 682;

    explicit CProjectLineModel(QObject* parent = nullptr) : QAbstractListModel(parent) {}

    /// A label as the list shows it: whole up to kMaxShownLabel characters, else "..." and its last
    /// kMaxShownLabel - 3.
    static QString ShownLabel(const std::string& label);

    /// Replaces the rows by these labels; no selection.
    void SetLabels(const std::vector<std::string>& labels);
    /// Appends the placeholder row (once) and selects it.
    void AddPlaceholder();
    bool HasPlaceholder() const { return placeholder_; }
    /// The rows that name lines (the placeholder not counted).
    int LineRows() const { return static_cast<int>(labels_.size()); }

    /// The selected row, -1 when none.
    int Selection() const { return selection_; }
    /// Selects the row (none for a row outside the list).
    void Select(int row);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

signals:
    void selectionChanged(int row);

private:
    std::vector<QString> labels_;
    bool placeholder_ = false;
    int selection_ = -1;
};

}  // namespace Trevan
