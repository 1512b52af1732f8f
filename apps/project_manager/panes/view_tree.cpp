/*
 * Keeps a tree whose items carry an id and an image number in two data roles of their own, and
 * draws the icons for those numbers at run time. A program change that must not look like a click
 * holds a CQuiet, which raises a counter that the itemChanged handler tests before it emits
 * checkToggled. A drag carries no item, just a tag naming the tree: mimeData writes it, and the
 * drag and drop handlers compare it before they take an event. Dragging stays off until
 * SetItemDragging gives both callbacks.
 */
#include "apps/project_manager/panes/view_tree.h"

#include <QCoreApplication>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFont>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMimeData>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QSignalBlocker>
#include <algorithm>
#include <utility>
#include <vector>

#include "apps/viewer_common/paint/drawn_icon.h"
#include "utils/core/chelper.h"

namespace Orlo::ProjectManager {

namespace {

/// One drawn tree image: the suite's picture of the kind in the kind's colour, and a corner mark for an
/// item with attachments or a line whose files are missing or unreadable.
struct SImage {
    const char* picture;  ///< a picture of toolbar_pictures/; none: a line, drawn here
    // The colours are written without alpha bits: Draw passes them through QColor(QRgb), which
    // ignores alpha and makes them opaque.
    QRgb colour;
    QRgb mark;  ///< 0: no corner mark
};

// Project explorer: project, lineset, grid, line, line with unreadable files, line with missing files,
// then project, lineset, grid and line with attachments.
constexpr SImage kProjectSet[] = {
    {"item-project", 0x3a6ea5, 0},        {"survey-lines", 0xb08a2e, 0},
    {"item-grid", 0x3f8f4f, 0},           {nullptr, 0x5f6f7f, 0},
    {nullptr, 0x5f6f7f, 0xc0302a},        {nullptr, 0x5f6f7f, 0xe0a020},
    {"item-project", 0x3a6ea5, 0x7040b0}, {"survey-lines", 0xb08a2e, 0x7040b0},
    {"item-grid", 0x3f8f4f, 0x7040b0},    {nullptr, 0x5f6f7f, 0x7040b0},
};
// Layer view: project, interpretations and flags, lines, GPS, slices, other first-drawn content.
constexpr SImage kLayerSet[] = {
    {"item-project", 0x3a6ea5, 0}, {"interpretations", 0xa04060, 0}, {"survey-lines", 0x5f6f7f, 0},
    {"gps-fixes", 0x2f8f8f, 0},    {"slice-viewer", 0x3f8f4f, 0},    {"map-view", 0x806030, 0},
};

// Draws the image once for each of four sizes, so that QIcon can pick a sharp pixmap near the
// wanted size instead of scaling a single one.
QIcon Draw(const SImage& image) {
    QIcon icon;
    for (const int side : {16, 24, 32, 48}) {
        QPixmap pixmap(side, side);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor colour(image.colour);
        // One cell of a 16 by 16 grid: 1 pixel at size 16, 3 pixels at size 48, so the shapes keep
        // their proportions.
        const double margin = side / 16.0;
        if (image.picture) {
            painter.drawPixmap(0, 0, DrawnPixmap(image.picture, side, colour));
        } else {
            // A line: a trace band across a page.
            painter.setPen(colour.darker(130));
            painter.setBrush(QColor(0xf4, 0xf4, 0xf0));
            painter.drawRect(QRectF(2 * margin, margin, side - 4 * margin, side - 2 * margin));
            painter.setPen(QPen(colour, side / 10.0));
            for (int row = 1; row <= 3; ++row) {
                // The rows lie at 0.45, 0.65 and 0.85 of the height: 7.2, 10.4 and 13.6 at size
                // 16, inside the page, which ends at 15.
                const double y = side * (0.25 + 0.2 * row);
                painter.drawLine(QPointF(4 * margin, y), QPointF(side - 4 * margin, y));
            }
        }
        if (image.mark != 0) {
            painter.setPen(QColor(image.mark).darker(150));
            painter.setBrush(QColor(image.mark));
            // Drawn last, so that it covers the picture. At size 16 the mark starts at 8.8 and is
            // 6.7 wide, which leaves half a pixel free at the right and bottom edges.
            const double mark = side * 0.45;
            painter.drawEllipse(QRectF(side - mark, side - mark, mark - margin / 2, mark - margin / 2));
        }
        // The painter must be finished before the icon takes the pixmap, which would otherwise be
        // copied while still being painted on.
        painter.end();
        icon.addPixmap(pixmap);
        // On a selected row the kind's colour would vanish into the highlight: the row's text colour.
        if (image.picture)
            icon.addPixmap(
                DrawnPixmap(image.picture, side, QGuiApplication::palette().color(QPalette::HighlightedText)),
                QIcon::Selected);
    }
    return icon;
}

}  // namespace

CViewTree::CViewTree(EImageSet images, QWidget* parent) : QTreeWidget(parent), images_(images) {
    setHeaderHidden(true);
    setColumnCount(1);
    setRootIsDecorated(true);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setDragDropMode(QAbstractItemView::NoDragDrop);
    header()->setStretchLastSection(true);
    // Every change of an item reaches here; only those made by the user's click or key are reported.
    connect(this, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
        // itemChanged does not say which role changed, so a text or id set in column 0 without a
        // CQuiet would be reported as a toggle too.
        if (quiet_ == 0 && column == 0) emit checkToggled(item);
    });
}

// A null item and an item without an id both give 0, which is also a valid id, so 0 alone does not
// prove that an id was set.
int CViewTree::ItemData(const QTreeWidgetItem* item) {
    return item ? item->data(0, kItemDataRole).toInt() : 0;
}

// Being static, this has no tree to quiet: for an item already in a tree the caller holds the
// CQuiet.
void CViewTree::SetItemData(QTreeWidgetItem* item, int data) {
    item->setData(0, kItemDataRole, data);
}

int CViewTree::Image(const QTreeWidgetItem* item) {
    return item ? item->data(0, kImageRole).toInt() : 0;
}

void CViewTree::SetImage(QTreeWidgetItem* item, int image) const {
    // An item without a number also reads as 0, so the validity test is what lets a first
    // SetImage(item, 0) through to set the icon.
    if (item->data(0, kImageRole).isValid() && Image(item) == image) return;
    // The number and the icon are two changes, and each would raise itemChanged. The cast is
    // needed because the method is const while CQuiet counts in the tree.
    const CQuiet quiet(const_cast<CViewTree&>(*this));
    item->setData(0, kImageRole, image);
    // The vector's size is the next index to draw, so pictures_[n] is image n. Filling ends at the
    // first empty icon: for the project set, index 10 after the ten pictures 0 to 9.
    if (pictures_.empty())
        for (QIcon icon = Picture(images_, 0); !icon.isNull();
             icon = Picture(images_, static_cast<int>(pictures_.size())))
            pictures_.push_back(icon);
    // A number outside the set clears the icon, but the item still keeps the number.
    item->setIcon(0, image >= 0 && image < static_cast<int>(pictures_.size()) ? pictures_[image] : QIcon());
}

void CViewTree::SetChecked(QTreeWidgetItem* item, bool checked) {
    const Qt::CheckState state = checked ? Qt::Checked : Qt::Unchecked;
    // An item that never had a check state shows no box yet reads as unchecked. Without the
    // validity test, SetChecked(item, false) would never give it a box.
    if (item->data(0, Qt::CheckStateRole).isValid() && item->checkState(0) == state) return;
    const CQuiet quiet(*this);
    item->setCheckState(0, state);
}

void CViewTree::SetBold(QTreeWidgetItem* item, bool bold) {
    if (!item) return;
    QFont font = item->font(0);
    if (font.bold() == bold) return;
    font.setBold(bold);
    const CQuiet quiet(*this);
    item->setFont(0, font);
}

// Looks at direct children only, not deeper; of several with the same id the first is returned.
QTreeWidgetItem* CViewTree::FindChild(QTreeWidgetItem* parent, int data) const {
    const int count = parent ? parent->childCount() : topLevelItemCount();
    for (int i = 0; i < count; ++i) {
        QTreeWidgetItem* child = parent ? parent->child(i) : topLevelItem(i);
        if (ItemData(child) == data) return child;
    }
    return nullptr;
}

// Works from the bottom up, since the root's state is taken from the states just set on its
// children. SetChecked is quiet, so a checkToggled handler can call this without setting itself
// off again.
void CViewTree::UpdateParentChecks() {
    QTreeWidgetItem* root = topLevelItem(0);
    if (!root) return;
    bool any = false;
    for (int i = 0; i < root->childCount(); ++i) {
        QTreeWidgetItem* child = root->child(i);
        if (child->childCount() > 0) {
            bool checked = false;
            // Stops at the first checked line: with lines off, on, off the third is not looked at.
            for (int j = 0; j < child->childCount() && !checked; ++j) checked = IsChecked(child->child(j));
            SetChecked(child, checked);
        }
        // A childless child was not touched above, so its own box counts towards the root here.
        any = any || IsChecked(child);
    }
    SetChecked(root, any);
}

void CViewTree::SortChildren(QTreeWidgetItem* parent,
                             const std::function<std::string(const QTreeWidgetItem*)>& key) {
    if (!parent || parent->childCount() < 2) return;
    struct SEntry {
        std::string key;
        int position;
    };
    // Each key is computed once and kept with the child's old position, which later finds both the
    // item and its expanded state.
    std::vector<SEntry> entries;
    entries.reserve(static_cast<size_t>(parent->childCount()));
    bool sorted = true;
    for (int i = 0; i < parent->childCount(); ++i) {
        entries.push_back({key(parent->child(i)), i});
        if (i > 0 && DictionaryCompare(entries[i - 1].key, entries[i].key, true) > 0) sorted = false;
    }
    // With the children already in order nothing is taken out, so selection and expansion are not
    // disturbed.
    if (sorted) return;
    std::stable_sort(entries.begin(), entries.end(), [](const SEntry& a, const SEntry& b) {
        return DictionaryCompare(a.key, b.key, true) < 0;
    });
    // Taken out and put back in the new order: the items (and what they hold) stay the same objects. The
    // current item moves with them, and nobody hears of the moves in between.
    const QSignalBlocker blocker(this);
    // Taking items out of the tree loses their expanded state and can move the current item, so
    // these are noted first and restored after the children are back.
    const bool expanded = parent->isExpanded();
    QTreeWidgetItem* current = currentItem();
    const bool selected = current && current->isSelected();
    std::vector<bool> open;
    for (int i = 0; i < parent->childCount(); ++i) open.push_back(parent->child(i)->isExpanded());
    QList<QTreeWidgetItem*> children = parent->takeChildren();
    QList<QTreeWidgetItem*> ordered;
    ordered.reserve(children.size());
    // The list `children` keeps the old order: keys b, a, c give positions 1, 0, 2, so the second
    // child is put first.
    for (const SEntry& entry : entries) ordered.push_back(children[entry.position]);
    parent->addChildren(ordered);
    parent->setExpanded(expanded);
    for (const SEntry& entry : entries)
        if (open[static_cast<size_t>(entry.position)]) children[entry.position]->setExpanded(true);
    if (current && current->treeWidget() == this) {
        // NoUpdate makes the item current again without selecting it, for one that was current but
        // not selected.
        setCurrentItem(current, 0,
                       selected ? QItemSelectionModel::ClearAndSelect : QItemSelectionModel::NoUpdate);
    }
}

void CViewTree::SetItemDragging(std::function<bool(QTreeWidgetItem*)> started,
                                std::function<void(QTreeWidgetItem*)> dropped) {
    dragStarted_ = std::move(started);
    dropped_ = std::move(dropped);
    // The address tells apart the trees of one process, and the process id tells apart equal
    // addresses in two running programs.
    dragTag_ = QByteArray::number(reinterpret_cast<quintptr>(this)) + '/' +
               QByteArray::number(QCoreApplication::applicationPid());
    // Both callbacks are needed; passing an empty one turns dragging off again.
    const bool on = dragStarted_ && dropped_;
    setDragEnabled(on);
    setDragDropMode(on ? QAbstractItemView::DragDrop : QAbstractItemView::NoDragDrop);
    setDefaultDropAction(Qt::CopyAction);
}

QStringList CViewTree::mimeTypes() const {
    return {QString::fromLatin1(kItemDragFormat)};
}

QMimeData* CViewTree::mimeData(const QList<QTreeWidgetItem*>& items) const {
    // The callback is asked last, and only for a single item. A null result makes Qt start no
    // drag.
    if (!dragStarted_ || items.size() != 1 || !dragStarted_(items.front())) return nullptr;
    auto* data = new QMimeData;
    data->setData(QString::fromLatin1(kItemDragFormat), dragTag_);
    return data;
}

namespace {

/// The item a drag event is over, when the drag is one of `tag`'s.
QTreeWidgetItem* DropTarget(const CViewTree& tree, const QDropEvent& event, const QByteArray& tag) {
    const QMimeData* data = event.mimeData();
    // Data without this format reads as an empty array, which would equal a tag not yet set; the
    // test for an empty tag keeps such foreign drags out.
    if (tag.isEmpty() || !data || data->data(QString::fromLatin1(CViewTree::kItemDragFormat)) != tag)
        return nullptr;
    return tree.itemAt(event.position().toPoint());
}

}  // namespace

void CViewTree::dragEnterEvent(QDragEnterEvent* event) {
    dragMoveEvent(event);
}

void CViewTree::dragMoveEvent(QDragMoveEvent* event) {
    // Judged anew at each position, so a drag over the empty area below the items is refused and
    // becomes acceptable again over an item.
    if (dropped_ && DropTarget(*this, *event, dragTag_)) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void CViewTree::dropEvent(QDropEvent* event) {
    // The base class is not called, so Qt does not try to insert anything from the drag's data;
    // the callback alone decides what the drop does.
    QTreeWidgetItem* target = dropped_ ? DropTarget(*this, *event, dragTag_) : nullptr;
    if (!target) {
        event->ignore();
        return;
    }
    // Never a move: the items stay where they are, whatever the pane makes of the drop.
    event->setDropAction(Qt::CopyAction);
    event->accept();
    dropped_(target);
}

QIcon CViewTree::Picture(EImageSet set, int index) {
    const SImage* begin = set == kProjectImages ? std::begin(kProjectSet) : std::begin(kLayerSet);
    const SImage* end = set == kProjectImages ? std::end(kProjectSet) : std::end(kLayerSet);
    // The empty icon past the last entry is also what ends the filling loop in SetImage.
    if (index < 0 || index >= end - begin) return {};
    return Draw(begin[index]);
}

}  // namespace Orlo::ProjectManager
