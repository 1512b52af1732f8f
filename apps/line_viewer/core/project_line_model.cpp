/*
 * Turns line paths into short labels and offers them to Qt views as a flat list, with an optional
 * placeholder row at the end. The model also holds the selected row and signals when it changes.
 */
#include "apps/line_viewer/core/project_line_model.h"

#include "utils/core/chelper.h"
#include "utils/files/stored_path.h"

namespace Trevan {

namespace {

bool IsCollectionFolder(const std::string& part) {
    return Orlo::EqualsIgnoringAsciiCase(part, "linesets") || Orlo::EqualsIgnoringAsciiCase(part, "grids");
}

}  // namespace

// ".\set1\LINE01.DT1" gives "set1", ".\linesets\A\LINE01.DT1" gives "A\LINE01.DT1", and a line
// directly in the root gives an empty label.
std::string LineLabel(const std::string& linePath, const std::string& root) {
    const std::vector<std::string> parts = Orlo::StoredPathParts(linePath);
    const std::vector<std::string> rootParts = Orlo::StoredPathParts(root);
    std::size_t first = 0;
    while (first < parts.size() && first < rootParts.size() && parts[first] == rootParts[first]) ++first;
    if (first < parts.size() && parts[first] == ".") ++first;
    std::string label;
    bool collectionSeen = false;
    for (std::size_t i = first; i < parts.size(); ++i) {
        if (IsCollectionFolder(parts[i])) {
            collectionSeen = true;
            continue;
        }
        // The file name is left out unless a collection folder came before it.
        if (i + 1 == parts.size() && !collectionSeen) break;
        if (!label.empty()) label += '\\';
        label += parts[i];
    }
    return label;
}

QString CProjectLineModel::ShownLabel(const std::string& label) {
    const QString text = QString::fromStdString(label);
    if (text.size() <= kMaxShownLabel) return text;
    // Keeps the end of the label; with the three dots it is exactly kMaxShownLabel long.
    return "..." + text.right(kMaxShownLabel - 3);
}

void CProjectLineModel::SetLabels(const std::vector<std::string>& labels) {
    beginResetModel();
    labels_.clear();
    for (const std::string& label : labels) labels_.push_back(ShownLabel(label));
    placeholder_ = false;
    endResetModel();
    Select(-1);
}

void CProjectLineModel::AddPlaceholder() {
    const int row = LineRows();
    // There is at most one placeholder; a second call just selects it.
    if (placeholder_) {
        Select(row);
        return;
    }
    beginInsertRows(QModelIndex(), row, row);
    placeholder_ = true;
    endInsertRows();
    // Must follow the insertion, as Select turns a row beyond rowCount() into -1.
    Select(row);
}

void CProjectLineModel::Select(int row) {
    const int selected = row >= 0 && row < rowCount() ? row : -1;
    // Selecting the same row again sends no signal.
    if (selected == selection_) return;
    selection_ = selected;
    emit selectionChanged(selection_);
}

int CProjectLineModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid()) return 0;
    return LineRows() + (placeholder_ ? 1 : 0);
}

QVariant CProjectLineModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    if (index.row() < LineRows()) return labels_[static_cast<std::size_t>(index.row())];
    return QString(kPlaceholder);
}

}  // namespace Trevan
