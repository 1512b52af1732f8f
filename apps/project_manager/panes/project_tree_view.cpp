#include "apps/project_manager/panes/project_tree_view.h"

#include <QFontDatabase>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMetaObject>
#include <QStyledItemDelegate>
#include <QToolTip>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>
#include <algorithm>
#include <optional>
#include <utility>

#include "apps/project_manager/commands.h"
#include "apps/project_manager/main_frame.h"
#include "apps/project_manager/message_hub.h"
#include "apps/project_manager/panes/pane_toolbars.h"
#include "apps/project_manager/panes/view_tree.h"
#include "apps/project_manager/vadro_project_app.h"
#include "apps/project_manager/vadro_project_doc.h"
#include "database/core/database.h"
#include "database/core/interp_database.h"
#include "database/records/collection.h"
#include "database/records/gpr_line.h"
#include "dialogs/win_messenger.h"
#include "platform/ui/command_router.h"
#include "platform/ui/wait_cursor.h"
#include "project/project.h"
#include "utils/core/orlo_error.h"

namespace Orlo::ProjectManager {

namespace {

/// Width of a line label's flag part: the name starts at the tenth character.
constexpr size_t kFlagWidth = 9;
/// The edit box's limit, as the file system's path limit has it.
constexpr int kMaxLabel = 260;

QString Text(const std::string& text) {
    return QString::fromStdString(text);
}

std::string LabelOf(const QTreeWidgetItem* item) {
    return item->text(0).toStdString();
}

/// The label editor: the name alone for a line, read-only for a line of a grid, at most 260 characters;
/// Return and Escape both end the edit keeping the typed text, and the pane (through the document) does
/// the renaming, so the edit never writes the item itself.
class CLabelDelegate : public QStyledItemDelegate {
public:
    CLabelDelegate(CProjectTreeView& pane, QObject* parent) : QStyledItemDelegate(parent), pane_(pane) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&,
                          const QModelIndex& index) const override {
        QString text;
        bool readOnly = false;
        auto* item = pane_.Tree()->itemFromIndex(index);
        if (!item || !pane_.BeginLabelEdit(item, text, readOnly)) return nullptr;
        auto* editor = new QLineEdit(parent);
        editor->setMaxLength(kMaxLabel);
        editor->setReadOnly(readOnly);
        editor->setText(text);
        editor->setFrame(false);
        return editor;
    }
    void setEditorData(QWidget*, const QModelIndex&) const override {
        // The text was set when the editor was made; the label is not the name for a line.
    }
    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex&) const override {
        if (auto* line = qobject_cast<QLineEdit*>(editor)) {
            const QString text = line->text();
            ended_ = true;
            // The pane refreshes the tree: the item may go while the view still closes its editor.
            QMetaObject::invokeMethod(
                &pane_, [pane = &pane_, text] { pane->EndLabelEdit(text); }, Qt::QueuedConnection);
        }
    }
    void destroyEditor(QWidget* editor, const QModelIndex& index) const override {
        // An edit that closed without its text taken still ends the pane's edit.
        if (!ended_)
            QMetaObject::invokeMethod(
                &pane_, [pane = &pane_] { pane->EndLabelEdit({}); }, Qt::QueuedConnection);
        ended_ = false;
        QStyledItemDelegate::destroyEditor(editor, index);
    }

protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            auto* editor = qobject_cast<QWidget*>(object);
            emit commitData(editor);
            emit closeEditor(editor, QAbstractItemDelegate::NoHint);
            return true;
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }

private:
    CProjectTreeView& pane_;
    mutable bool ended_ = false;
};

}  // namespace

CProjectTreeView::CProjectTreeView(CVADRO_ProjectApp& app, QWidget* parent) : QWidget(parent), app_(app) {
    setObjectName(QStringLiteral("projectTreeView"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 0, 1, 1);
    layout->setSpacing(0);
    toolBar_ = new CProjectToolBar(this);
    toolBar_->setObjectName(QStringLiteral("projectToolBar"));
    auto& commands = app_.Commands();
    // The buttons' texts as the menus have them, and their images, where nobody gave them yet.
    struct SButton {
        int id;
        const char* text;
        EImage image;
    };
    for (const SButton& button :
         {SButton{kNewLineset, "&New Lineset", kImageLineSet}, SButton{kAddGrid, "Add &Grid...", kImageGrid},
          SButton{kAddLines, "Add &Line(s) to Lineset...", kImageLine},
          SButton{kAttachFile, "&Attach File...", kImageLineAttached}}) {
        QAction* action = commands.Action(button.id, QString::fromUtf8(button.text));
        if (action->text().isEmpty()) action->setText(QString::fromUtf8(button.text));
        if (action->icon().isNull())
            action->setIcon(CViewTree::Picture(CViewTree::kProjectImages, button.image));
    }
    toolBar_->AddCommands(commands, {kNewLineset, 0, kAddGrid, kAddLines, kAttachFile});
    layout->addWidget(toolBar_);

    tree_ = new CViewTree(CViewTree::kProjectImages, this);
    tree_->setObjectName(QStringLiteral("projectTree"));
    lineFont_ = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    lineFont_.setPointSizeF(tree_->font().pointSizeF());
    tree_->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    tree_->setItemDelegate(new CLabelDelegate(*this, tree_));
    tree_->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(tree_, 1);
    setFocusProxy(tree_);

    connect(tree_, &CViewTree::checkToggled, this, &CProjectTreeView::CheckBox);
    connect(tree_, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current) { OnCurrentItemChanged(current); });
    // A double-click or Enter, whatever the platform's single-click activation says.
    connect(tree_, &QTreeWidget::itemDoubleClicked, this, [this] { OpenViewer(); });
    tree_->installEventFilter(this);
    connect(tree_, &QWidget::customContextMenuRequested, this, [this](const QPoint& point) {
        if (QTreeWidgetItem* item = tree_->itemAt(point)) tree_->setCurrentItem(item);
        tree_->setFocus();
        if (CVADRO_ProjectDoc* document = ActiveDocument())
            document->ShowTreeContextMenu(tree_->viewport()->mapToGlobal(point));
    });
    // An item dragged onto another is copied there, as Copy and then Paste on the target would.
    tree_->SetItemDragging(
        [this](QTreeWidgetItem* item) {
            CVADRO_ProjectDoc* document = ActiveDocument();
            if (!document || !document->GetProject() || CViewTree::ItemData(item) == 0) return false;
            MakeCurrent(item);
            document->CopySelectionToClipboard(false);
            return true;
        },
        [this](QTreeWidgetItem* target) {
            CVADRO_ProjectDoc* document = ActiveDocument();
            if (!document || !document->GetProject()) return;
            MakeCurrent(target);
            if ((document->AllowedItemOperations() & kOpPaste) != 0) document->PasteItems(nullptr);
        });
    CMessageHub& hub = app_.Hub();
    connect(&hub, &CMessageHub::refreshTree, this, [this](int collection) { RefreshTree(collection, 0); });
    connect(&hub, &CMessageHub::updateNames, this, [this] {
        const CVADRO_ProjectDoc* document = ActiveDocument();
        const auto collection = document ? document->CurrentCollection() : nullptr;
        const auto line = document ? document->CurrentLine() : nullptr;
        UpdateNames(collection ? collection->Id() : 0, line ? line->Id() : 0);
    });
    connect(&hub, &CMessageHub::editLabel, this, [this] {
        if (QTreeWidgetItem* item = tree_->currentItem()) tree_->editItem(item);
    });
    FillTree();
}

CProjectTreeView::~CProjectTreeView() = default;

bool CProjectTreeView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == tree_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // The key goes on to the tree afterwards; while a label is edited, keys go to the edit box.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) OpenViewer();
    }
    return QWidget::eventFilter(watched, event);
}

CVADRO_ProjectDoc* CProjectTreeView::ActiveDocument(const CVADRO_ProjectApp& app) {
    if (const CMainFrame* frame = app.MainFrame()) return frame->ActiveProjectDoc();
    return app.ActiveDocument();
}

// ------------------------------------------------------------------------------------- items and labels

std::string CProjectTreeView::LineLabel(const DB::CDBGprLine& line) {
    std::string label = line.twig_str();
    if (label.size() < kFlagWidth) label.append(kFlagWidth - label.size(), ' ');
    return label + line.Name().string();
}

std::string CProjectTreeView::NameFromLabel(const std::string& label) {
    return label.size() > kFlagWidth ? label.substr(kFlagWidth) : std::string();
}

CProjectTreeView::LineFilesScope::LineFilesScope(CProjectTreeView& pane, DB::CInterpDatabase* db)
    : pane_(pane) {
    if (!db || pane_.lineFiles_) return;
    pane_.lineFiles_ = db->OwnerFiles(DB::FILE_OWNER_GPR_LINE);
    owner_ = true;
}

CProjectTreeView::LineFilesScope::~LineFilesScope() {
    if (owner_) pane_.lineFiles_.reset();
}

int CProjectTreeView::LineImage(const DB::CDBGprLine& line,
                                const std::unordered_map<int32_t, DB::CInterpDatabase::SOwnerFiles>* files) {
    const int32_t status = line.Status();
    if ((status & (DB::CDBGprLine::STATUS_HD_UNREADABLE | DB::CDBGprLine::STATUS_DT1_UNREADABLE)) != 0)
        return kImageLineUnreadable;
    if ((status & (DB::CDBGprLine::STATUS_HD_MISSING | DB::CDBGprLine::STATUS_DT1_MISSING)) != 0)
        return kImageLineMissing;
    // A GPS file alone is part of the line's data, not an attachment of the user's.
    bool none = false;
    if (files) {
        const auto found = files->find(line.Id());
        none = found == files->end() || found->second.attachments == 0 ||
               (found->second.attachments == 1 && found->second.gpsFile);
    } else {
        const int attachments = line.AttachmentCount();
        none = attachments == 0 || (attachments == 1 && line.HasAttachmentType("GPS"));
    }
    return none ? kImageLine : kImageLineAttached;
}

int CProjectTreeView::CollectionImage(const DB::CDBCollection& collection, bool withAttachments) {
    const bool grid = collection.IsGrid();
    if (withAttachments && collection.HasAttachment())
        return grid ? kImageGridAttached : kImageLineSetAttached;
    return grid ? kImageGrid : kImageLineSet;
}

QTreeWidgetItem* CProjectTreeView::AddCollection(QTreeWidgetItem* root, const DB::CDBCollection& collection,
                                                 int image, int position) {
    auto* item = new QTreeWidgetItem;
    item->setText(0, Text(collection.Name().string()));
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable | Qt::ItemIsEditable);
    CViewTree::SetItemData(item, -collection.Id());
    tree_->SetImage(item, image);
    item->setCheckState(0, Qt::Unchecked);
    if (root) root->insertChild(position < 0 ? root->childCount() : position, item);
    return item;
}

void CProjectTreeView::SetLine(QTreeWidgetItem* item, const DB::CDBGprLine& line) {
    ++linesRead_;
    const QString label = Text(LineLabel(line));
    if (item->text(0) != label) item->setText(0, label);
    tree_->SetImage(item, LineImage(line, lineFiles_ ? &*lineFiles_ : nullptr));
}

QTreeWidgetItem* CProjectTreeView::AddLine(QTreeWidgetItem* parent, const DB::CDBGprLine& line,
                                           int position) {
    auto* item = new QTreeWidgetItem;
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable | Qt::ItemIsEditable);
    CViewTree::SetItemData(item, line.Id());
    // The flags are padded to one width: in a fixed-pitch font the names line up after them.
    item->setFont(0, lineFont_);
    item->setToolTip(0, QString::fromLatin1(kLineTip));
    item->setCheckState(0, Qt::Unchecked);
    SetLine(item, line);
    parent->insertChild(position < 0 ? parent->childCount() : position, item);
    return item;
}

void CProjectTreeView::SortRoot(QTreeWidgetItem* root) {
    tree_->SortChildren(root, [](const QTreeWidgetItem* item) { return LabelOf(item); });
}

void CProjectTreeView::SortLines(QTreeWidgetItem* collection) {
    tree_->SortChildren(collection, [](const QTreeWidgetItem* item) { return NameFromLabel(LabelOf(item)); });
}

void CProjectTreeView::MoveBold(QTreeWidgetItem* item) {
    for (QTreeWidgetItemIterator it(tree_); *it; ++it)
        if (*it != item) tree_->SetBold(*it, false);
    tree_->SetBold(item, true);
}

// ------------------------------------------------------------------------------------ filling, refreshing

void CProjectTreeView::FillTree() {
    const CViewTree::CQuiet quiet(*tree_);
    const bool wasBusy = std::exchange(busy_, true);
    tree_->clear();
    CVADRO_ProjectDoc* document = ActiveDocument();
    const auto project = document ? document->GetProject() : nullptr;
    if (project) {
        try {
            // Kept here until the tree takes it whole.
            auto owner = std::make_unique<QTreeWidgetItem>();
            QTreeWidgetItem* root = owner.get();
            root->setText(0, Text(project->ProjectName().string()));
            root->setFlags(root->flags() | Qt::ItemIsUserCheckable | Qt::ItemIsEditable);
            CViewTree::SetItemData(root, 0);
            tree_->SetImage(root, kImageProject);
            root->setCheckState(0, Qt::Unchecked);
            const LineFilesScope files(*this, project->DB());
            const bool attachments =
                project->collection_begin() != project->collection_end() && project->HasAttachment();
            if (attachments) tree_->SetImage(root, kImageProjectAttached);
            for (auto it = project->collection_begin(); it != project->collection_end(); ++it) {
                const DB::CDBCollection& collection = *it->second;
                QTreeWidgetItem* item =
                    AddCollection(root, collection, CollectionImage(collection, true), -1);
                for (auto line = collection.line_cbegin(); line != collection.line_cend(); ++line)
                    AddLine(item, *line->second, -1);
                SortLines(item);
            }
            SortRoot(root);
            // Built whole before the tree sees it: one insertion instead of one per line.
            tree_->addTopLevelItem(owner.release());
            root->setExpanded(true);
            MoveBold(root);
            tree_->setCurrentItem(root);
        } catch (const CError& error) {
            // A project whose records cannot be read shows what was read; the user hears why.
            if (auto messenger = app_.Messenger()) messenger->ErrorMessage(error.what());
        }
    }
    busy_ = wasBusy;
}

void CProjectTreeView::Prune(Project& project) {
    QTreeWidgetItem* root = tree_->topLevelItem(0);
    if (!root) return;
    const CViewTree::CQuiet quiet(*tree_);
    for (int i = root->childCount() - 1; i >= 0; --i) {
        QTreeWidgetItem* item = root->child(i);
        const auto collection = project.Collection(-CViewTree::ItemData(item));
        if (!collection) {
            delete root->takeChild(i);
            continue;
        }
        for (int j = item->childCount() - 1; j >= 0; --j)
            if (!collection->Line(CViewTree::ItemData(item->child(j)))) delete item->takeChild(j);
    }
}

int CProjectTreeView::RefreshTree(int collectionId, int lineId) {
    if (busy_) return 0;
    const Ui::CWaitCursor wait;
    CVADRO_ProjectDoc* document = ActiveDocument();
    const auto project = document ? document->GetProject() : nullptr;
    busy_ = true;
    try {
        if (project) Prune(*project);
        if (!document) {
            const CViewTree::CQuiet quiet(*tree_);
            tree_->clear();
        } else if (tree_->topLevelItemCount() > 0 && collectionId != 0) {
            if (project) {
                QTreeWidgetItem* root = tree_->topLevelItem(0);
                const CViewTree::CQuiet quiet(*tree_);
                root->setText(0, Text(project->ProjectName().string()));
                tree_->scrollToItem(root);
                if (lineId == 0) SortRoot(root);
                RefreshCollection(*document, collectionId);
            }
        } else {
            FillTree();
        }
    } catch (const CError& error) {
        if (auto messenger = app_.Messenger()) messenger->ErrorMessage(error.what());
    }
    busy_ = false;
    return 1;
}

void CProjectTreeView::RefreshCollection(CVADRO_ProjectDoc& document, int collectionId) {
    Project& project = document.ProjectPtr();
    const auto collection = project.Collection(collectionId);
    if (!collection) return;
    QTreeWidgetItem* root = tree_->topLevelItem(0);
    const LineFilesScope files(*this, project.DB());
    const CViewTree::CQuiet quiet(*tree_);
    // Found by id, not by the shown name: a renamed collection keeps its item.
    QTreeWidgetItem* item = tree_->FindChild(root, -collectionId);
    if (item) {
        item->setText(0, Text(collection->Name().string()));
        tree_->SetImage(item, CollectionImage(*collection, true));
        std::vector<int> shown;
        shown.reserve(static_cast<size_t>(item->childCount()));
        for (int i = 0; i < item->childCount(); ++i) shown.push_back(CViewTree::ItemData(item->child(i)));
        std::sort(shown.begin(), shown.end());
        for (auto line = collection->line_cbegin(); line != collection->line_cend(); ++line)
            if (!std::binary_search(shown.begin(), shown.end(), line->first))
                AddLine(item, *line->second, -1);
        for (int i = 0; i < item->childCount(); ++i) {
            QTreeWidgetItem* child = item->child(i);
            if (i < static_cast<int>(shown.size()) || !child->data(0, CViewTree::kImageRole).isValid()) {
                if (const auto line = collection->Line(CViewTree::ItemData(child))) {
                    line->UpdateStatus();
                    SetLine(child, *line);
                }
            }
        }
        SortLines(item);
        return;
    }
    int position = 0;
    for (int i = 0; i < root->childCount(); ++i)
        if (CViewTree::ItemData(root->child(i)) < 0) position = i + 1;
    // The new collection's lines go in before it joins the tree: one insertion instead of one per line.
    item = AddCollection(nullptr, *collection, CollectionImage(*collection, false), -1);
    for (auto line = collection->line_cbegin(); line != collection->line_cend(); ++line)
        AddLine(item, *line->second, -1);
    SortLines(item);
    root->insertChild(position, item);
    document.SelectCollectionOrLine(collectionId, 0);
    MoveBold(item);
    tree_->setCurrentItem(item);
    tree_->scrollToItem(item);
    SortRoot(root);
}

int CProjectTreeView::UpdateNames(int collectionId, int lineId) {
    if (busy_) return 0;
    CVADRO_ProjectDoc* document = ActiveDocument();
    const auto project = document ? document->GetProject() : nullptr;
    QTreeWidgetItem* root = tree_->topLevelItem(0);
    if (!project || !root) return 1;
    const CViewTree::CQuiet quiet(*tree_);
    root->setText(0, Text(project->ProjectName().string()));
    if (collectionId == 0) return 1;
    tree_->scrollToItem(root);
    const auto collection = project->Collection(collectionId);
    QTreeWidgetItem* item = tree_->FindChild(root, -collectionId);
    if (!collection || !item) return 1;
    try {
        if (lineId == 0) {
            item->setText(0, Text(collection->Name().string()));
            SortRoot(root);
        } else if (QTreeWidgetItem* lineItem = tree_->FindChild(item, lineId)) {
            if (const auto line = collection->Line(lineId)) lineItem->setText(0, Text(LineLabel(*line)));
            SortLines(item);
        }
    } catch (const CError& error) {
        if (auto messenger = app_.Messenger()) messenger->ErrorMessage(error.what());
    }
    return 1;
}

// ---------------------------------------------------------------------------------- selection and checks

void CProjectTreeView::OnCurrentItemChanged(QTreeWidgetItem* current) {
    CVADRO_ProjectDoc* document = ActiveDocument();
    if (busy_ || !document || !current) return;
    busy_ = true;
    document->SelectItem(CViewTree::ItemData(current), true);
    MoveBold(current);
    busy_ = false;
}

void CProjectTreeView::MakeCurrent(QTreeWidgetItem* item) {
    if (CVADRO_ProjectDoc* document = ActiveDocument()) document->SelectItem(CViewTree::ItemData(item), true);
    const bool wasBusy = std::exchange(busy_, true);
    MoveBold(item);
    tree_->setCurrentItem(item);
    busy_ = wasBusy;
}

bool CProjectTreeView::SelectItemByData(int data) {
    for (int i = 0; i < tree_->topLevelItemCount(); ++i) {
        if (QTreeWidgetItem* item = FindItemByData(data, tree_->topLevelItem(i))) {
            MakeCurrent(item);
            return true;
        }
    }
    return false;
}

QTreeWidgetItem* CProjectTreeView::FindItemByData(int data, QTreeWidgetItem* start) {
    if (!start) return nullptr;
    if (CViewTree::ItemData(start) == data) return start;
    for (int i = 0; i < start->childCount(); ++i)
        if (QTreeWidgetItem* found = FindItemByData(data, start->child(i))) return found;
    return nullptr;
}

void CProjectTreeView::CheckBox(QTreeWidgetItem* item) {
    if (!item) return;
    const bool checked = CViewTree::IsChecked(item);
    for (int i = 0; i < item->childCount(); ++i) {
        QTreeWidgetItem* child = item->child(i);
        tree_->SetChecked(child, checked);
        for (int j = 0; j < child->childCount(); ++j) tree_->SetChecked(child->child(j), checked);
    }
    UpdateParentChecks();
    if (item != tree_->currentItem()) MakeCurrent(item);
    // What the commands act on follows the checks: their states are read again now, not when a menu opens.
    app_.Commands().UpdateAll();
}

void CProjectTreeView::UpdateParentChecks() {
    tree_->UpdateParentChecks();
}

std::vector<int> CProjectTreeView::CheckedItems(bool wholeGridsOnly) const {
    std::vector<int> items;
    QTreeWidgetItem* root = tree_->topLevelItem(0);
    const CVADRO_ProjectDoc* document = ActiveDocument();
    const auto project = document ? document->GetProject() : nullptr;
    if (!root || !project) return items;
    for (int i = 0; i < root->childCount(); ++i) {
        QTreeWidgetItem* item = root->child(i);
        std::vector<int> lines;
        for (int j = 0; j < item->childCount(); ++j)
            if (CViewTree::IsChecked(item->child(j))) lines.push_back(CViewTree::ItemData(item->child(j)));
        const bool whole = item->childCount() > 0 && static_cast<int>(lines.size()) == item->childCount();
        if (whole) {
            items.push_back(CViewTree::ItemData(item));
            continue;
        }
        if (wholeGridsOnly && !lines.empty()) {
            const auto collection = project->Collection(-CViewTree::ItemData(item));
            if (collection && collection->IsGrid()) return {};
        }
        items.insert(items.end(), lines.begin(), lines.end());
    }
    return items;
}

// ---------------------------------------------------------------------------------------- argument lists

SLineSelection CProjectTreeView::Selection(const SSelectionOptions& options) const {
    const CVADRO_ProjectDoc* document = ActiveDocument();
    const auto project = document ? document->GetProject() : nullptr;
    if (!project) return {};
    const auto taken = [&options](const DB::CDBGprLine& line) {
        return (!options.skipCorruptedLines || line.ValidStatus()) &&
               (!options.processedOnly || line.Processed());
    };
    try {
        SLineSelection checked;
        SLineSelection allLines;  // every collection whole: the fallback without a current item
        if (QTreeWidgetItem* root = tree_->topLevelItem(0)) {
            for (int i = 0; i < root->childCount(); ++i) {
                QTreeWidgetItem* item = root->child(i);
                const auto collection = project->Collection(-CViewTree::ItemData(item));
                if (!collection) continue;
                SSelectedCollection all{collection, true, {}};
                SSelectedCollection some{collection, false, {}};
                const int count = collection->LineCount();
                for (int j = 0; count > 0 && j < item->childCount(); ++j) {
                    QTreeWidgetItem* lineItem = item->child(j);
                    auto line = collection->Line(CViewTree::ItemData(lineItem));
                    if (!line || !taken(*line)) continue;
                    if (CViewTree::IsChecked(lineItem)) some.lines.push_back(line);
                    all.lines.push_back(std::move(line));
                }
                const int checkedCount = static_cast<int>(some.lines.size());
                if (options.refusePartlyCheckedGrids && collection->IsGrid() && CViewTree::IsChecked(item) &&
                    checkedCount != count)
                    return {};
                if (checkedCount > 0) {
                    some.whole = checkedCount == count;
                    checked.collections.push_back(std::move(some));
                }
                allLines.collections.push_back(std::move(all));
            }
        }
        if (!checked.Empty()) return checked;
        if (!options.fallBackOnSelection) return {};

        const auto collection = document->CurrentCollection();
        if (!collection) return allLines;
        if (const auto line = document->CurrentLine()) {
            if ((options.refusePartlyCheckedGrids && collection->IsGrid()) ||
                (options.processedOnly && !line->Processed()))
                return {};
            if (options.skipCorruptedLines && !line->ValidStatus()) return {};
            return SLineSelection::Of(collection, line);
        }
        SSelectedCollection whole{collection, true, {}};
        for (auto it = collection->line_cbegin(); it != collection->line_cend(); ++it)
            if (taken(*it->second)) whole.lines.push_back(it->second);
        if (whole.lines.empty()) return {};
        SLineSelection result;
        result.collections.push_back(std::move(whole));
        return result;
    } catch (const CError& error) {
        if (auto messenger = app_.Messenger()) messenger->ErrorMessage(error.what());
        return {};
    }
}

SLineSelection CProjectTreeView::GridsSelection() const {
    const CVADRO_ProjectDoc* document = ActiveDocument();
    const auto project = document ? document->GetProject() : nullptr;
    QTreeWidgetItem* root = tree_->topLevelItem(0);
    if (!project || !root) return {};
    try {
        SLineSelection result;
        for (int i = 0; i < root->childCount(); ++i) {
            QTreeWidgetItem* item = root->child(i);
            const auto collection = project->Collection(-CViewTree::ItemData(item));
            if (!collection || !collection->IsGrid()) continue;
            SSelectedCollection grid{collection, true, {}};
            for (int j = 0; j < item->childCount(); ++j)
                if (auto line = collection->Line(CViewTree::ItemData(item->child(j))))
                    grid.lines.push_back(std::move(line));
            result.collections.push_back(std::move(grid));
        }
        return result;
    } catch (const CError& error) {
        if (auto messenger = app_.Messenger()) messenger->ErrorMessage(error.what());
        return {};
    }
}

std::vector<std::string> CProjectTreeView::BuildCommandLine(bool useSelectionWhenNoneChecked,
                                                            bool wholeGridsOnly, bool skipInvalidLines,
                                                            bool processedOnly) const {
    const SLineSelection selection =
        Selection({wholeGridsOnly, skipInvalidLines, useSelectionWhenNoneChecked, processedOnly});
    return ArgumentsOf(selection);
}

std::vector<std::string> CProjectTreeView::BuildGridsCommandLine() const {
    return ArgumentsOf(GridsSelection());
}

std::vector<std::string> CProjectTreeView::ArgumentsOf(const SLineSelection& selection) const {
    const CVADRO_ProjectDoc* document = ActiveDocument();
    const auto project = document ? document->GetProject() : nullptr;
    if (!project || selection.Empty()) return {};
    return SelectionArguments(project->ProjectName().string(), selection);
}

std::string CProjectTreeView::JoinForLog(const std::vector<std::string>& arguments) {
    std::string text;
    for (const std::string& argument : arguments) {
        if (!text.empty()) text += ' ';
        text += '"' + argument + '"';
    }
    return text;
}

// --------------------------------------------------------------------------- viewers, renaming, dropping

void CProjectTreeView::OpenViewer() {
    const CVADRO_ProjectDoc* document = ActiveDocument();
    if (!document) return;
    // The viewers' commands decide themselves whether they may run; the tree only asks for them.
    auto& commands = app_.Commands();
    const auto run = [&commands](int id) {
        if (commands.State(id).enabled) commands.Execute(id);
    };
    if (document->CurrentLine()) {
        QToolTip::hideText();
        run(kOpenTrevan);
    } else if (document->CurrentCollection() && document->CurrentIsGrid()) {
        run(kKordel);
    }
}

bool CProjectTreeView::BeginLabelEdit(QTreeWidgetItem* item, QString& text, bool& readOnly) {
    if (labelEditing_) return false;
    labelEditing_ = true;
    text = item->text(0);
    readOnly = false;
    CVADRO_ProjectDoc* document = ActiveDocument();
    if (!document) return true;
    // The document ignores its Delete command while the label is edited.
    document->LabelEditActive(true);
    if (const auto line = document->CurrentLine()) {
        const std::string name = line->Name().string();
        if (text.toStdString() != name) text = Text(NameFromLabel(text.toStdString()));
        readOnly = document->CurrentIsGrid();
    }
    return true;
}

bool CProjectTreeView::EndLabelEdit(const QString& text) {
    if (!labelEditing_) return false;
    CVADRO_ProjectDoc* document = ActiveDocument();
    bool renamed = false;
    if (document) {
        const auto collection = document->CurrentCollection();
        const auto line = document->CurrentLine();
        // Lines of a grid keep their names: the grid file knows them by name.
        const bool gridLine = line && document->CurrentIsGrid();
        if (!gridLine && !text.isEmpty() && renameHandler_) renamed = renameHandler_(text.toStdString());
        if (line && collection)
            RefreshTree(collection->Id(), line->Id());
        else
            UpdateNames(collection ? collection->Id() : 0, 0);
        document->LabelEditActive(false);
    }
    labelEditing_ = false;
    return renamed;
}

bool CProjectTreeView::DragOverItem(const QPoint& screenPoint, int mode) {
    CVADRO_ProjectDoc* document = ActiveDocument();
    if (!document || !document->GetProject()) return false;
    const QPoint point = tree_->viewport()->mapFromGlobal(screenPoint);
    // A point beside the tree hits none of its items, even in the rows' height.
    QTreeWidgetItem* item = tree_->viewport()->rect().contains(point) ? tree_->itemAt(point) : nullptr;
    if (!item) return false;
    if (mode == 1) {
        int collectionId = 0;
        int lineId = 0;
        if (!document->GetProject()->FindItem(collectionId, lineId, CViewTree::ItemData(item))) return false;
    }
    MakeCurrent(item);
    return true;
}

void CProjectTreeView::EnableTextLabels(bool enable) {
    toolBar_->EnableTextLabels(enable);
}

}  // namespace Orlo::ProjectManager
