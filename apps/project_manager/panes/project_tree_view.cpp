/*
 * Runs the project explorer: it fills the tree from the active document's project, passes the
 * user's clicks, checks, drags and label edits on to the document and the commands, and turns the
 * checks into line selections for them. An item travels as one number, 0 for the project, negative
 * for a collection, positive for a line. While busy_ is set, changes of the current row are not
 * reported to the document and refreshes are turned away. Code that reads lines has to handle two
 * cases, collections whose rows were made and those that hold only pending checks.
 */
#include "apps/project_manager/panes/project_tree_view.h"

#include <QCoreApplication>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFontDatabase>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMetaObject>
#include <QMimeData>
#include <QStyledItemDelegate>
#include <QToolTip>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>
#include <optional>
#include <utility>

#include "apps/project_manager/app/message_hub.h"
#include "apps/project_manager/app/vadro_project_app.h"
#include "apps/project_manager/document/commands/commands.h"
#include "apps/project_manager/document/items/doc_clipboard.h"
#include "apps/project_manager/document/vadro_project_doc.h"
#include "apps/project_manager/frame/main_frame.h"
#include "apps/project_manager/panes/pane_toolbars.h"
#include "apps/project_manager/panes/project_tree_model.h"
#include "apps/project_manager/panes/view_tree.h"
#include "database/core/database.h"
#include "database/core/interp_database.h"
#include "database/records/collections/collection.h"
#include "database/records/lines/gpr_line.h"
#include "dialogs/win_messenger.h"
#include "platform/ui/command_router.h"
#include "platform/ui/wait_cursor.h"
#include "project/project.h"
#include "utils/core/chelper.h"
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

std::string LabelOf(const QModelIndex& index) {
    return CProjectTreeModel::Text(index).toStdString();
}

/// The explorer's tree view: it takes drops of its own rows only, and never moves them.
class CExplorerView : public QTreeView {
public:
    explicit CExplorerView(QWidget* parent) : QTreeView(parent) {
        setHeaderHidden(true);
        setRootIsDecorated(true);
        setUniformRowHeights(true);
        setSelectionMode(QAbstractItemView::SingleSelection);
        header()->setStretchLastSection(true);
        // The view's address tells trees within one process apart, and the process id covers two
        // processes whose trees happen to have the same address.
        dragTag_ = QByteArray::number(reinterpret_cast<quintptr>(this)) + '/' +
                   QByteArray::number(QCoreApplication::applicationPid());
        setDragEnabled(true);
        setDragDropMode(QAbstractItemView::DragDrop);
        setDefaultDropAction(Qt::CopyAction);
    }
    /// Tells this tree's drags from any other's.
    const QByteArray& DragTag() const { return dragTag_; }
    /// A drag of one of the rows was released over `target`.
    void SetDropped(std::function<void(const QModelIndex& target)> dropped) { dropped_ = std::move(dropped); }

protected:
    // Entering is judged by the same test as moving, so a foreign drag is refused from the start.
    void dragEnterEvent(QDragEnterEvent* event) override { dragMoveEvent(event); }
    void dragMoveEvent(QDragMoveEvent* event) override {
        if (dropped_ && DropTarget(*event).isValid()) {
            event->setDropAction(Qt::CopyAction);
            event->accept();
        } else {
            event->ignore();
        }
    }
    // The base class is not called, so the model's own drop handling does not run and the callback
    // alone decides what the drop does.
    void dropEvent(QDropEvent* event) override {
        const QModelIndex target = dropped_ ? DropTarget(*event) : QModelIndex();
        if (!target.isValid()) {
            event->ignore();
            return;
        }
        // Never a move: the rows stay where they are, whatever the pane makes of the drop.
        event->setDropAction(Qt::CopyAction);
        event->accept();
        dropped_(target);
    }

private:
    // The row under the pointer, or an invalid index for a drag with another tag, without our
    // format, or over the empty area. Both event handlers take an invalid index as a refusal.
    QModelIndex DropTarget(const QDropEvent& event) const {
        const QMimeData* data = event.mimeData();
        if (!data || data->data(QString::fromLatin1(CProjectTreeModel::kItemDragFormat)) != dragTag_)
            return {};
        return indexAt(event.position().toPoint());
    }

    QByteArray dragTag_;
    std::function<void(const QModelIndex&)> dropped_;
};

/// The label editor: the name alone for a line, read-only for a line of a grid, at most 260 characters;
/// Return and Escape both end the edit keeping the typed text, and the pane (through the document) does
/// the renaming, so the edit never writes the item itself.
class CLabelDelegate : public QStyledItemDelegate {
public:
    CLabelDelegate(CProjectTreeView& pane, QObject* parent) : QStyledItemDelegate(parent), pane_(pane) {}

    // The pane decides whether an edit may start and what text it starts with. A null editor tells
    // the view not to edit; BeginLabelEdit has then changed nothing, as it refuses only while
    // another edit runs.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&,
                          const QModelIndex& index) const override {
        QString text;
        bool readOnly = false;
        if (!index.isValid() || !pane_.BeginLabelEdit(index, text, readOnly)) return nullptr;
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
            // Tells destroyEditor, which runs later, that the text is on its way, so that it does
            // not queue a second, empty end. The queued call holds its own copy of the text,
            // because the editor may be gone by then, and is dropped if the pane is destroyed
            // first.
            ended_ = true;
            // The pane refreshes the tree: the item may go while the view still closes its editor.
            QMetaObject::invokeMethod(
                &pane_, [pane = &pane_, text] { pane->EndLabelEdit(text); }, Qt::QueuedConnection);
        }
    }
    // Each started edit has to reach EndLabelEdit once, or the pane would refuse every later edit.
    // Empty text ends the edit without a rename.
    void destroyEditor(QWidget* editor, const QModelIndex& index) const override {
        // An edit that closed without its text taken still ends the pane's edit.
        if (!ended_)
            QMetaObject::invokeMethod(
                &pane_, [pane = &pane_] { pane->EndLabelEdit({}); }, Qt::QueuedConnection);
        // Ready for the next edit, as the one delegate serves them all.
        ended_ = false;
        QStyledItemDelegate::destroyEditor(editor, index);
    }

protected:
    // Qt's own handling of Escape closes the editor and drops its text. Here the text is committed
    // first, while the editor still exists, and then the editor is closed.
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

// Builds the bar, the view and the model, then connects them to the document and the hub. The tree
// is filled last, when the line source, the delegate and the connections are all in place.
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

    auto* view = new CExplorerView(this);
    tree_ = view;
    tree_->setObjectName(QStringLiteral("projectTree"));
    model_ = new CProjectTreeModel(this);
    lineFont_ = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // The system's fixed font may have another size; this keeps the line rows as large as the rest
    // of the tree.
    lineFont_.setPointSizeF(tree_->font().pointSizeF());
    model_->SetLineFont(lineFont_);
    model_->SetLineTip(QString::fromLatin1(kLineTip));
    // A collection's line rows are made when the view expands it or the pane needs them.
    model_->SetLineSource([this](int collectionId, bool restatus) {
        // Runs inside the model's fetchMore. An empty list, as for a collection that is no longer
        // in the project, makes the expander go away.
        std::vector<CProjectTreeModel::SLineRow> rows;
        CVADRO_ProjectDoc* document = ActiveDocument();
        const auto project = document ? document->GetProject() : nullptr;
        const auto collection = project ? project->Collection(collectionId) : nullptr;
        if (!collection) return rows;
        try {
            // Reads the attachments of the lines in one go for the whole loop, where LineImage
            // would otherwise ask line by line.
            const LineFilesScope files(*this, project->DB());
            for (const auto& line : LinesInOrder(*collection)) {
                // Has to come before LineRow, which picks the image by the line's status.
                if (restatus) line->UpdateStatus();
                CProjectTreeModel::SLineRow row;
                row.id = line->Id();
                LineRow(*line, row.label, row.image);
                rows.push_back(std::move(row));
            }
        } catch (const CError& error) {
            if (auto messenger = app_.Messenger()) messenger->ErrorMessage(error.what());
        }
        // After an error this holds the rows read up to then, and the model shows those; the
        // collection counts as fetched all the same.
        return rows;
    });
    tree_->setModel(model_);
    tree_->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    tree_->setItemDelegate(new CLabelDelegate(*this, tree_));
    tree_->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(tree_, 1);
    setFocusProxy(tree_);

    connect(model_, &CProjectTreeModel::checkToggled, this, &CProjectTreeView::CheckBox);
    // setModel gives the view a new selection model, so this connection has to come after it.
    connect(tree_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { OnCurrentItemChanged(current); });
    // A double-click or Enter, whatever the platform's single-click activation says.
    connect(tree_, &QAbstractItemView::doubleClicked, this, [this] { OpenViewer(); });
    // Key presses go to the tree widget itself, not to its viewport, so the filter sits here.
    tree_->installEventFilter(this);
    connect(tree_, &QWidget::customContextMenuRequested, this, [this](const QPoint& point) {
        // The row under the pointer becomes current first, so the document's menu is about that
        // row. Over the empty area the current row stays.
        if (const QModelIndex index = tree_->indexAt(point); index.isValid()) tree_->setCurrentIndex(index);
        tree_->setFocus();
        if (CVADRO_ProjectDoc* document = ActiveDocument())
            document->ShowTreeContextMenu(tree_->viewport()->mapToGlobal(point));
    });
    // An item dragged onto another is copied there, as Copy and then Paste on the target would.
    model_->SetDragStarted([this](const QModelIndex& index) {
        CVADRO_ProjectDoc* document = ActiveDocument();
        // The project's own row has the id 0 and is not dragged. False makes the model return no
        // data, which stops the drag.
        if (!document || !document->GetProject() || CProjectTreeModel::ItemData(index) == 0) return false;
        // The order matters: the dragged row has to be the document's selection before the copy is
        // taken.
        MakeCurrent(index);
        document->Clipboard().CopySelection(false);
        return true;
    });
    model_->SetDragTag(view->DragTag());
    view->SetDropped([this](const QModelIndex& target) {
        CVADRO_ProjectDoc* document = ActiveDocument();
        if (!document || !document->GetProject()) return;
        // The target becomes the document's selection first, so the allowed operations are asked
        // for the target and not for the dragged item, and the paste goes there.
        MakeCurrent(target);
        if ((document->AllowedItemOperations() & kOpPaste) != 0) document->Clipboard().Paste(nullptr);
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
        if (const QModelIndex index = tree_->currentIndex(); index.isValid()) tree_->edit(index);
    });
    // There may be no document or project yet; the tree is then left empty until a refresh comes.
    FillTree();
}

CProjectTreeView::~CProjectTreeView() = default;

// Opens the viewer on Return or Enter and passes the event on to the base class, so the tree still
// gets the key.
bool CProjectTreeView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == tree_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // The key goes on to the tree afterwards; while a label is edited, keys go to the edit box.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) OpenViewer();
    }
    return QWidget::eventFilter(watched, event);
}

// With a main frame its answer is final, even when it has no document; the application is asked
// only when there is no frame. The result may be null, and callers have to test it.
CVADRO_ProjectDoc* CProjectTreeView::ActiveDocument(const CVADRO_ProjectApp& app) {
    if (const CMainFrame* frame = app.MainFrame()) return frame->ActiveProjectDoc();
    return app.ActiveDocument();
}

// ------------------------------------------------------------------------------------- items and labels

std::string CProjectTreeView::LineLabel(const DB::CDBGprLine& line) {
    // The flags are padded to nine characters so that the names line up and can be cut off again:
    // flags of two characters get seven spaces, and the name starts at offset 9.
    std::string label = line.twig_str();
    if (label.size() < kFlagWidth) label.append(kFlagWidth - label.size(), ' ');
    return label + line.Name().string();
}

// The reverse of LineLabel for flags of up to nine characters: a label of 14 characters gives the
// last five. A label with nothing after the flag part gives an empty name.
std::string CProjectTreeView::NameFromLabel(const std::string& label) {
    return label.size() > kFlagWidth ? label.substr(kFlagWidth) : std::string();
}

// While a scope lives, LineRow takes the attachment facts from the map it loaded. An inner scope,
// or one without a database, loads nothing and is not the owner, so the map lasts until the
// outermost scope ends.
CProjectTreeView::LineFilesScope::LineFilesScope(CProjectTreeView& pane, DB::CInterpDatabase* db)
    : pane_(pane) {
    if (!db || pane_.lineFiles_) return;
    pane_.lineFiles_ = db->OwnerFiles(DB::FILE_OWNER_GPR_LINE);
    owner_ = true;
}

// Also runs when an error leaves the scope, so a later refresh does not work from an old map.
CProjectTreeView::LineFilesScope::~LineFilesScope() {
    if (owner_) pane_.lineFiles_.reset();
}

// The tests go from worst to mildest: an unreadable file hides a missing one, and either hides the
// attachments. With good files, a single GPS file still gives the plain image, while a GPS file
// and one more give the attached one. Without the map the line is asked itself.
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

// False for withAttachments skips the question to the collection and gives the plain image.
int CProjectTreeView::CollectionImage(const DB::CDBCollection& collection, bool withAttachments) {
    const bool grid = collection.IsGrid();
    if (withAttachments && collection.HasAttachment())
        return grid ? kImageGridAttached : kImageLineSetAttached;
    return grid ? kImageGrid : kImageLineSet;
}

// Computes both parts of a line's row, for new rows and for existing ones. linesRead_ goes up by
// one for each row computed.
void CProjectTreeView::LineRow(const DB::CDBGprLine& line, QString& label, int& image) {
    ++linesRead_;
    label = Text(LineLabel(line));
    image = LineImage(line, lineFiles_ ? &*lineFiles_ : nullptr);
}

// The model ignores a text or image equal to the present one, so refreshing an unchanged line
// causes no repaint.
void CProjectTreeView::SetLine(const QModelIndex& index, const DB::CDBGprLine& line) {
    QString label;
    int image = 0;
    LineRow(line, label, image);
    model_->SetText(index, label);
    model_->SetImage(index, image);
}

// The line source and the selections of collections without rows both use this order, so a list of
// lines reads the same whether or not its rows were ever made. It must go on comparing as
// SortChildren does.
std::vector<std::shared_ptr<DB::CDBGprLine>> CProjectTreeView::LinesInOrder(
    const DB::CDBCollection& collection) {
    std::vector<std::shared_ptr<DB::CDBGprLine>> lines;
    for (auto line = collection.line_cbegin(); line != collection.line_cend(); ++line)
        lines.push_back(line->second);
    // The order a sort of the rows by name gives (the cache's id order for equal names).
    std::vector<std::string> names;
    names.reserve(lines.size());
    for (const auto& line : lines) names.push_back(line->Name().string());
    // Sorts positions instead of lines, so each name is read once and not at every comparison.
    // Names L10, L2 give the order 1, 0.
    std::vector<size_t> order(lines.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&names](size_t a, size_t b) {
        return DictionaryCompare(names[a], names[b], true) < 0;
    });
    std::vector<std::shared_ptr<DB::CDBGprLine>> sorted;
    sorted.reserve(lines.size());
    // Moving out is possible because each position occurs once in the order; lines holds only null
    // pointers afterwards.
    for (const size_t i : order) sorted.push_back(std::move(lines[i]));
    return sorted;
}

// busy_ gets its former value back rather than false, because the callers that refresh the tree
// have it set and still need it.
void CProjectTreeView::SortRoot(const QModelIndex& root) {
    const bool wasBusy = std::exchange(busy_, true);
    model_->SortChildren(root, [](const QModelIndex& index) { return LabelOf(index); });
    busy_ = wasBusy;
}

// Sorts by the name without the flags, so a change in a line's status does not move its row.
void CProjectTreeView::SortLines(const QModelIndex& collection) {
    const bool wasBusy = std::exchange(busy_, true);
    model_->SortChildren(collection, [](const QModelIndex& index) { return NameFromLabel(LabelOf(index)); });
    busy_ = wasBusy;
}

// ------------------------------------------------------------------------------------ filling, refreshing

void CProjectTreeView::FillTree() {
    // Keeps setCurrentIndex below from selecting the project in the document; filling the tree
    // only changes what is shown.
    const bool wasBusy = std::exchange(busy_, true);
    model_->Clear();
    CVADRO_ProjectDoc* document = ActiveDocument();
    const auto project = document ? document->GetProject() : nullptr;
    if (project) {
        try {
            // An empty project is not asked about attachments and gets the plain image.
            const bool attachments =
                project->collection_begin() != project->collection_end() && project->HasAttachment();
            const QModelIndex root = model_->SetProject(Text(project->ProjectName().string()),
                                                        attachments ? kImageProjectAttached : kImageProject);
            // The collections only: their lines are read when one is expanded.
            for (auto it = project->collection_begin(); it != project->collection_end(); ++it) {
                const DB::CDBCollection& collection = *it->second;
                model_->AddCollection(collection.Id(), Text(collection.Name().string()),
                                      CollectionImage(collection, true), collection.LineCount());
            }
            // Sorting comes after all collections are in, so the rows are moved once.
            SortRoot(root);
            tree_->setExpanded(root, true);
            model_->MoveBold(root);
            tree_->setCurrentIndex(root);
        } catch (const CError& error) {
            // A project whose records cannot be read shows what was read; the user hears why.
            if (auto messenger = app_.Messenger()) messenger->ErrorMessage(error.what());
        }
    }
    busy_ = wasBusy;
}

// Removes rows and kept checks whose records are gone, so that later steps of a refresh find a
// record for what they look up. Records without a row are added elsewhere, in RefreshCollection.
void CProjectTreeView::Prune(Project& project) {
    const QModelIndex root = model_->Root();
    if (!root.isValid()) return;
    // Backwards, since removing a row shifts only those after it: when row 2 of 4 goes, rows 1 and
    // 0 keep their numbers. The lines below are walked the same way.
    for (int i = model_->rowCount(root) - 1; i >= 0; --i) {
        const QModelIndex item = model_->index(i, 0, root);
        const auto collection = project.Collection(-CProjectTreeModel::ItemData(item));
        if (!collection) {
            model_->RemoveRow(item);
            continue;
        }
        if (!model_->Fetched(item)) {
            // The checks kept for lines without rows forget the lines that went.
            const std::vector<int>& pending = model_->PendingChecks(item);
            std::vector<int> kept;
            for (const int id : pending)
                if (collection->Line(id)) kept.push_back(id);
            // The call replaces the vector that pending refers to, so pending must not be read
            // after it. The kept ids are still in sorted order.
            if (kept.size() != pending.size()) model_->SetPendingChecks(item, std::move(kept));
            continue;
        }
        for (int j = model_->rowCount(item) - 1; j >= 0; --j) {
            const QModelIndex line = model_->index(j, 0, item);
            if (!collection->Line(CProjectTreeModel::ItemData(line))) model_->RemoveRow(line);
        }
    }
}

// Brings the tree up to date with the project. With a collection id and a project row present,
// only that collection is refreshed, or added when it has no row; otherwise the tree is filled
// afresh, which loses checks and expanded rows. Returns 0 when turned away by busy_, and 1 in
// every other case, also after a reported error.
int CProjectTreeView::RefreshTree(int collectionId, int lineId) {
    if (busy_) return 0;
    const Ui::CWaitCursor wait;
    CVADRO_ProjectDoc* document = ActiveDocument();
    const auto project = document ? document->GetProject() : nullptr;
    // The steps below move rows and the current row, which can lead back here through signals.
    // Those inner calls return 0.
    busy_ = true;
    try {
        if (project) Prune(*project);
        if (!document) {
            model_->Clear();
        } else if (model_->Root().isValid() && collectionId != 0) {
            if (project) {
                const QModelIndex root = model_->Root();
                model_->SetText(root, Text(project->ProjectName().string()));
                tree_->scrollTo(root);
                // The line's id matters only here: the collections are not sorted for a change to
                // one line. RefreshCollection goes over the whole collection either way.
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

// A collection with a row is updated in place and keeps its checks; one without a row gets one and
// becomes the selected item. RefreshTree calls this with busy_ set, so moving the current row does
// not select it in the document a second time.
void CProjectTreeView::RefreshCollection(CVADRO_ProjectDoc& document, int collectionId) {
    Project& project = document.ProjectPtr();
    const auto collection = project.Collection(collectionId);
    if (!collection) return;
    const QModelIndex root = model_->Root();
    // Found by id, not by the shown name: a renamed collection keeps its row.
    QModelIndex item = model_->FindChild(root, -collectionId);
    if (item.isValid()) {
        model_->SetText(item, Text(collection->Name().string()));
        model_->SetImage(item, CollectionImage(*collection, true));
        if (!model_->Fetched(item)) {
            // Nothing shown to bring up to date: the lines (and their status) are read when it opens.
            model_->SetRestatus(item);
            model_->SetLineCount(item, collection->LineCount());
            return;
        }
        const LineFilesScope files(*this, project.DB());
        // Taken before rows are added: the loop that re-reads the status covers the old rows only.
        const int shownCount = model_->rowCount(item);
        std::vector<int> shown;
        shown.reserve(static_cast<size_t>(shownCount));
        for (int i = 0; i < shownCount; ++i)
            shown.push_back(CProjectTreeModel::ItemData(model_->index(i, 0, item)));
        std::sort(shown.begin(), shown.end());
        std::vector<CProjectTreeModel::SLineRow> added;
        for (auto line = collection->line_cbegin(); line != collection->line_cend(); ++line) {
            if (std::binary_search(shown.begin(), shown.end(), line->first)) continue;
            CProjectTreeModel::SLineRow row;
            row.id = line->first;
            LineRow(*line->second, row.label, row.image);
            added.push_back(std::move(row));
        }
        for (int i = 0; i < shownCount; ++i) {
            const QModelIndex child = model_->index(i, 0, item);
            // A row whose record is gone is left as it is; Prune has normally removed it by now.
            if (const auto line = collection->Line(CProjectTreeModel::ItemData(child))) {
                line->UpdateStatus();
                SetLine(child, *line);
            }
        }
        model_->AddLines(item, added);
        // Comes after the texts are set and the new rows are added at the end, since it sorts by
        // the shown names. The check marks move with their rows.
        SortLines(item);
        return;
    }
    // A new collection goes after the others, then takes its place in the order.
    item = model_->AddCollection(collectionId, Text(collection->Name().string()),
                                 CollectionImage(*collection, false), collection->LineCount(),
                                 model_->rowCount(root));
    // The document is told directly, because the change of the current row below is not passed on
    // while busy_ is set.
    document.SelectCollectionOrLine(collectionId, 0);
    model_->MoveBold(item);
    tree_->setCurrentIndex(item);
    tree_->scrollTo(item);
    // Has to be last: sorting may move the new row, and item is a plain index that does not follow
    // it. The view's current row does follow.
    SortRoot(root);
}

// The light form of a refresh: it changes texts and order but adds and removes no rows and does
// not re-read any status. Returns 0 only when turned away by busy_, so 1 does not mean that a name
// was found.
int CProjectTreeView::UpdateNames(int collectionId, int lineId) {
    if (busy_) return 0;
    CVADRO_ProjectDoc* document = ActiveDocument();
    const auto project = document ? document->GetProject() : nullptr;
    const QModelIndex root = model_->Root();
    if (!project || !root.isValid()) return 1;
    model_->SetText(root, Text(project->ProjectName().string()));
    // No collection was named, so the project's own name was all there was to do.
    if (collectionId == 0) return 1;
    tree_->scrollTo(root);
    const auto collection = project->Collection(collectionId);
    const QModelIndex item = model_->FindChild(root, -collectionId);
    if (!collection || !item.isValid()) return 1;
    try {
        if (lineId == 0) {
            model_->SetText(item, Text(collection->Name().string()));
            SortRoot(root);
        } else if (const QModelIndex lineItem = model_->FindChild(item, lineId); lineItem.isValid()) {
            // FindChild sees made rows only. The lines of an unfetched collection need nothing
            // here, as their labels are computed at the fetch.
            if (const auto line = collection->Line(lineId)) model_->SetText(lineItem, Text(LineLabel(*line)));
            SortLines(item);
        }
    } catch (const CError& error) {
        if (auto messenger = app_.Messenger()) messenger->ErrorMessage(error.what());
    }
    return 1;
}

// ---------------------------------------------------------------------------------- selection and checks

void CProjectTreeView::OnCurrentItemChanged(const QModelIndex& current) {
    CVADRO_ProjectDoc* document = ActiveDocument();
    if (busy_ || !document || !current.isValid()) return;
    // SelectItem may cause refresh signals; while this is set, RefreshTree and UpdateNames return
    // at once and current stays valid for the line after.
    busy_ = true;
    document->SelectItem(CProjectTreeModel::ItemData(current), true);
    model_->MoveBold(current);
    busy_ = false;
}

// Selects an item in both places. The document hears first, with busy_ as the caller left it; then
// the tree follows with busy_ set, or OnCurrentItemChanged would select the same item again.
void CProjectTreeView::MakeCurrent(const QModelIndex& index) {
    if (CVADRO_ProjectDoc* document = ActiveDocument())
        document->SelectItem(CProjectTreeModel::ItemData(index), true);
    const bool wasBusy = std::exchange(busy_, true);
    model_->MoveBold(index);
    tree_->setCurrentIndex(index);
    busy_ = wasBusy;
}

// May create the rows of a whole collection, if the item is a line that had no row yet. False
// means that the tree has no such item and the selection is unchanged.
bool CProjectTreeView::SelectItemByData(int data) {
    const QModelIndex index = ItemIndex(data);
    if (!index.isValid()) return false;
    MakeCurrent(index);
    return true;
}

// Finds the row of an item and makes it if necessary. The project and the collections have their
// rows from the start, so for 0 or a negative number a failed search is final; for a positive one
// the project's records say which collection to fetch.
QModelIndex CProjectTreeView::ItemIndex(int data) {
    const QModelIndex root = model_->Root();
    if (!root.isValid()) return {};
    if (const QModelIndex found = FindItemByData(data, root); found.isValid() || data <= 0) return found;
    // A line of a collection whose rows were not made yet: its collection gets them now.
    const CVADRO_ProjectDoc* document = ActiveDocument();
    const auto project = document ? document->GetProject() : nullptr;
    int collectionId = 0;
    int lineId = 0;
    if (!project || !project->FindItem(collectionId, lineId, data)) return {};
    const QModelIndex collection = model_->FindChild(root, -collectionId);
    // When the rows were already made, the first search has covered them and the line has no row
    // to find.
    if (!collection.isValid() || !model_->canFetchMore(collection)) return {};
    model_->fetchMore(collection);
    // Still invalid if the line source did not return this line, for instance after a read error.
    return model_->FindChild(collection, data);
}

// Depth first, starting with the start row itself. It visits made rows only, since an unfetched
// collection reports 0 rows, and it fetches nothing.
QModelIndex CProjectTreeView::FindItemByData(int data, const QModelIndex& start) {
    if (!start.isValid()) return {};
    if (CProjectTreeModel::ItemData(start) == data) return start;
    const QAbstractItemModel* model = start.model();
    for (int i = 0; i < model->rowCount(start); ++i)
        if (const QModelIndex found = FindItemByData(data, model->index(i, 0, start)); found.isValid())
            return found;
    return {};
}

// Gives a collection without rows the checks its rows would have. When checked is false, or no
// project is open, the empty list clears them all.
void CProjectTreeView::SetPendingChecks(const QModelIndex& collection, bool checked) {
    if (model_->Fetched(collection)) return;
    std::vector<int> lines;
    const CVADRO_ProjectDoc* document = ActiveDocument();
    const auto project = document ? document->GetProject() : nullptr;
    // Checking a collection checks the lines it has now, not those it gets later.
    if (checked && project) {
        if (const auto record = project->Collection(-CProjectTreeModel::ItemData(collection)))
            for (auto line = record->line_cbegin(); line != record->line_cend(); ++line)
                lines.push_back(line->first);
    }
    model_->SetPendingChecks(collection, std::move(lines));
}

// Carries a toggle down and then up. For the project the outer loop reaches the collections and
// the inner one their lines; for a collection the outer loop alone reaches the lines; for a line
// neither loop runs. The model has already changed the toggled row itself.
void CProjectTreeView::CheckBox(const QModelIndex& index) {
    if (!index.isValid()) return;
    const bool checked = CProjectTreeModel::IsChecked(index);
    try {
        if (CProjectTreeModel::ItemData(index) < 0) SetPendingChecks(index, checked);
        for (int i = 0; i < model_->rowCount(index); ++i) {
            const QModelIndex child = model_->index(i, 0, index);
            // SetChecked does not emit checkToggled, so this does not call CheckBox again for each
            // child.
            model_->SetChecked(child, checked);
            if (CProjectTreeModel::ItemData(child) < 0) SetPendingChecks(child, checked);
            for (int j = 0; j < model_->rowCount(child); ++j)
                model_->SetChecked(model_->index(j, 0, child), checked);
        }
    } catch (const CError& error) {
        if (auto messenger = app_.Messenger()) messenger->ErrorMessage(error.what());
    }
    // Needs the finished state of the rows below. Clearing one of three checked lines leaves the
    // collection checked, as two remain.
    UpdateParentChecks();
    // A toggled row also becomes the selected item; when it is current already, the document is
    // not bothered again.
    if (index != tree_->currentIndex()) MakeCurrent(index);
    // What the commands act on follows the checks: their states are read again now, not when a menu opens.
    app_.Commands().UpdateAll();
}

void CProjectTreeView::UpdateParentChecks() {
    // Upwards from the lines: a collection is checked exactly when one of its lines is (a childless one
    // keeps its state), the project exactly when one of its collections is.
    const QModelIndex root = model_->Root();
    if (!root.isValid()) return;
    bool any = false;
    for (int i = 0; i < model_->rowCount(root); ++i) {
        const QModelIndex child = model_->index(i, 0, root);
        if (!model_->Fetched(child)) {
            // The kept ids stand for the check marks: with two ids the collection is checked, with
            // none it is not. One without lines keeps its state.
            if (model_->hasChildren(child)) model_->SetChecked(child, !model_->PendingChecks(child).empty());
        } else if (model_->rowCount(child) > 0) {
            bool checked = false;
            for (int j = 0; j < model_->rowCount(child) && !checked; ++j)
                checked = CProjectTreeModel::IsChecked(model_->index(j, 0, child));
            model_->SetChecked(child, checked);
        }
        // Read back from the model, so a collection that kept its own state counts as well.
        any = any || CProjectTreeModel::IsChecked(child);
    }
    model_->SetChecked(root, any);
}

std::vector<int> CProjectTreeView::CheckedItems(bool wholeGridsOnly) const {
    std::vector<int> items;
    const QModelIndex root = model_->Root();
    const CVADRO_ProjectDoc* document = ActiveDocument();
    const auto project = document ? document->GetProject() : nullptr;
    if (!root.isValid() || !project) return items;
    for (int i = 0; i < model_->rowCount(root); ++i) {
        const QModelIndex item = model_->index(i, 0, root);
        std::vector<int> lines;
        int count = 0;
        if (model_->Fetched(item)) {
            count = model_->rowCount(item);
            for (int j = 0; j < count; ++j) {
                const QModelIndex line = model_->index(j, 0, item);
                if (CProjectTreeModel::IsChecked(line)) lines.push_back(CProjectTreeModel::ItemData(line));
            }
        } else if (const std::vector<int>& pending = model_->PendingChecks(item); !pending.empty()) {
            if (const auto collection = project->Collection(-CProjectTreeModel::ItemData(item))) {
                // Walks every line, not just the checked ones, because count is needed to tell
                // whether the collection is whole. The ids come out in the order the rows would
                // have.
                for (const auto& line : LinesInOrder(*collection)) {
                    ++count;
                    if (std::binary_search(pending.begin(), pending.end(), line->Id()))
                        lines.push_back(line->Id());
                }
            }
        }
        // The first test keeps an empty collection from counting as whole, since 0 of 0 lines
        // would match.
        const bool whole = count > 0 && static_cast<int>(lines.size()) == count;
        if (whole) {
            items.push_back(CProjectTreeModel::ItemData(item));
            continue;
        }
        // One partly checked grid refuses the entire answer, including collections already listed.
        // An empty list therefore means either that nothing is checked or that a grid was refused.
        if (wholeGridsOnly && !lines.empty()) {
            const auto collection = project->Collection(-CProjectTreeModel::ItemData(item));
            if (collection && collection->IsGrid()) return {};
        }
        items.insert(items.end(), lines.begin(), lines.end());
    }
    return items;
}

// ---------------------------------------------------------------------------------------- argument lists

SLineSelection CProjectTreeView::Selection(const SSelectionOptions& options) const {
    // Works in stages: the checked lines win; if none pass, and the options allow it, the
    // document's selected item is used, which may be a line, a collection or the project. An empty
    // result covers no project, a refused grid and a read error alike.
    const CVADRO_ProjectDoc* document = ActiveDocument();
    const auto project = document ? document->GetProject() : nullptr;
    if (!project) return {};
    const auto taken = [&options](const DB::CDBGprLine& line) {
        return (!options.skipCorruptedLines || line.ValidStatus()) &&
               (!options.processedOnly || line.Processed());
    };
    // A collection's lines in tree order with their checks: its rows, or for one never shown, its record
    // and the checks it keeps.
    const auto forEachLine = [this](const QModelIndex& item, const DB::CDBCollection& collection,
                                    const std::function<void(std::shared_ptr<DB::CDBGprLine>, bool)>& take) {
        if (model_->Fetched(item)) {
            for (int j = 0; j < model_->rowCount(item); ++j) {
                const QModelIndex lineItem = model_->index(j, 0, item);
                // A row whose record is gone is passed over, so take always gets a line.
                if (auto line = collection.Line(CProjectTreeModel::ItemData(lineItem)))
                    take(std::move(line), CProjectTreeModel::IsChecked(lineItem));
            }
            return;
        }
        // Sorted, as the binary search needs.
        const std::vector<int>& pending = model_->PendingChecks(item);
        for (auto& line : LinesInOrder(collection)) {
            const bool checked = std::binary_search(pending.begin(), pending.end(), line->Id());
            take(std::move(line), checked);
        }
    };
    try {
        SLineSelection checked;
        const QModelIndex root = model_->Root();
        for (int i = 0; root.isValid() && i < model_->rowCount(root); ++i) {
            const QModelIndex item = model_->index(i, 0, root);
            const auto collection = project->Collection(-CProjectTreeModel::ItemData(item));
            if (!collection) continue;
            SSelectedCollection some{collection, false, {}};
            // Counts all the lines on record, also those the options leave out. With 5 lines
            // checked and one of them dropped by an option, checkedCount is 4 and the collection
            // is not whole.
            const int count = collection->LineCount();
            // A collection never shown with none of its lines checked has nothing to give here.
            if (count > 0 && (model_->Fetched(item) || !model_->PendingChecks(item).empty())) {
                forEachLine(item, *collection, [&](std::shared_ptr<DB::CDBGprLine> line, bool isChecked) {
                    if (isChecked && taken(*line)) some.lines.push_back(std::move(line));
                });
            }
            const int checkedCount = static_cast<int>(some.lines.size());
            // Looks only at grids whose own box is checked, which is so when at least one of their
            // lines is. A line dropped by an option counts like an unchecked one, and one such
            // grid empties the whole answer.
            if (options.refusePartlyCheckedGrids && collection->IsGrid() &&
                CProjectTreeModel::IsChecked(item) && checkedCount != count)
                return {};
            // Collections that give no line are left out, so the result lists only those with
            // something to work on.
            if (checkedCount > 0) {
                some.whole = checkedCount == count;
                checked.collections.push_back(std::move(some));
            }
        }
        // Also moves on to the selected item when there were checks but the options dropped every
        // checked line.
        if (!checked.Empty()) return checked;
        if (!options.fallBackOnSelection) return {};

        const auto collection = document->CurrentCollection();
        // No current collection means that the project itself is selected.
        if (!collection) {
            // Every collection whole.
            SLineSelection allLines;
            for (int i = 0; root.isValid() && i < model_->rowCount(root); ++i) {
                const QModelIndex item = model_->index(i, 0, root);
                const auto record = project->Collection(-CProjectTreeModel::ItemData(item));
                if (!record) continue;
                // Marked whole even when the options drop some of its lines. A collection without
                // lines is listed too, unlike in the checked case.
                SSelectedCollection all{record, true, {}};
                if (record->LineCount() > 0)
                    forEachLine(item, *record, [&](std::shared_ptr<DB::CDBGprLine> line, bool) {
                        if (taken(*line)) all.lines.push_back(std::move(line));
                    });
                allLines.collections.push_back(std::move(all));
            }
            return allLines;
        }
        if (const auto line = document->CurrentLine()) {
            // A single line of a grid is only part of that grid, so the option that refuses partly
            // checked grids refuses it as well.
            if ((options.refusePartlyCheckedGrids && collection->IsGrid()) ||
                (options.processedOnly && !line->Processed()))
                return {};
            if (options.skipCorruptedLines && !line->ValidStatus()) return {};
            return SLineSelection::Of(collection, line);
        }
        // Marked whole whatever the options drop, with the lines in the record's own order and not
        // sorted by name.
        SSelectedCollection whole{collection, true, {}};
        for (auto it = collection->line_cbegin(); it != collection->line_cend(); ++it)
            if (taken(*it->second)) whole.lines.push_back(it->second);
        if (whole.lines.empty()) return {};
        SLineSelection result;
        result.collections.push_back(std::move(whole));
        return result;
    } catch (const CError& error) {
        if (auto messenger = app_.Messenger()) messenger->ErrorMessage(error.what());
        // What was collected before the error is thrown away, so a caller does not work on half a
        // selection.
        return {};
    }
}

// Takes each grid of the project with all its lines, in tree order; neither the checks nor the
// current item matter. Grids without lines are included.
SLineSelection CProjectTreeView::GridsSelection() const {
    const CVADRO_ProjectDoc* document = ActiveDocument();
    const auto project = document ? document->GetProject() : nullptr;
    const QModelIndex root = model_->Root();
    if (!project || !root.isValid()) return {};
    try {
        SLineSelection result;
        for (int i = 0; i < model_->rowCount(root); ++i) {
            const QModelIndex item = model_->index(i, 0, root);
            const auto collection = project->Collection(-CProjectTreeModel::ItemData(item));
            if (!collection || !collection->IsGrid()) continue;
            SSelectedCollection grid{collection, true, {}};
            // Both branches give the rows' order, and neither makes rows for a grid that was never
            // opened.
            if (model_->Fetched(item)) {
                for (int j = 0; j < model_->rowCount(item); ++j)
                    if (auto line = collection->Line(CProjectTreeModel::ItemData(model_->index(j, 0, item))))
                        grid.lines.push_back(std::move(line));
            } else {
                grid.lines = LinesInOrder(*collection);
            }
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
    // The values are passed by position and stand in another order than this method's parameters.
    // All four are bool, so a mix-up would still compile.
    const SLineSelection selection =
        Selection({wholeGridsOnly, skipInvalidLines, useSelectionWhenNoneChecked, processedOnly});
    return ArgumentsOf(selection);
}

std::vector<std::string> CProjectTreeView::BuildGridsCommandLine() const {
    return ArgumentsOf(GridsSelection());
}

// Without a project or with an empty selection the list is empty, without even the project's name,
// so callers can take an empty list as nothing to do.
std::vector<std::string> CProjectTreeView::ArgumentsOf(const SLineSelection& selection) const {
    const CVADRO_ProjectDoc* document = ActiveDocument();
    const auto project = document ? document->GetProject() : nullptr;
    if (!project || selection.Empty()) return {};
    return SelectionArguments(project->ProjectName().string(), selection);
}

// Puts each argument in quotes with a space between them: the arguments a and b c become "a" "b
// c", so an argument with spaces can still be told from two. After the first argument the text is
// not empty, even if that argument was, because of its quotes.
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
    // Goes by the document's current item, not by the row that was clicked. A line runs one
    // command and a grid another; for the project or a collection that is no grid nothing happens.
    const CVADRO_ProjectDoc* document = ActiveDocument();
    if (!document) return;
    // The viewers' commands decide themselves whether they may run; the tree only asks for them.
    auto& commands = app_.Commands();
    // A disabled command is passed over silently, so a double-click does no more than the
    // command's own button could.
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

// Called by the delegate before it makes an editor. False means that an edit is still running; its
// end may be waiting in the event queue. True sets labelEditing_, and from then on EndLabelEdit
// has to follow.
bool CProjectTreeView::BeginLabelEdit(const QModelIndex& index, QString& text, bool& readOnly) {
    if (labelEditing_) return false;
    labelEditing_ = true;
    text = CProjectTreeModel::Text(index);
    readOnly = false;
    CVADRO_ProjectDoc* document = ActiveDocument();
    if (!document) return true;
    // The document ignores its Delete command while the label is edited.
    document->LabelEditActive(true);
    if (const auto line = document->CurrentLine()) {
        const std::string name = line->Name().string();
        // Only the name is offered for editing, so the flags in front of it are cut off. A text
        // that is already the bare name stays whole, as cutting it would lose its first nine
        // characters.
        if (text.toStdString() != name) text = Text(NameFromLabel(text.toStdString()));
        readOnly = document->CurrentIsGrid();
    }
    return true;
}

// Ends the edit that BeginLabelEdit started and returns whether the rename handler reported
// success. A call without a running edit does nothing. It arrives through the event queue, when
// the view is done with its editor.
bool CProjectTreeView::EndLabelEdit(const QString& text) {
    if (!labelEditing_) return false;
    CVADRO_ProjectDoc* document = ActiveDocument();
    bool renamed = false;
    if (document) {
        const auto collection = document->CurrentCollection();
        const auto line = document->CurrentLine();
        // Lines of a grid keep their names: the grid file knows them by name.
        const bool gridLine = line && document->CurrentIsGrid();
        // The handler gets the bare name, and is not asked at all for an empty text or a line of a
        // grid.
        if (!gridLine && !text.isEmpty() && renameHandler_) renamed = renameHandler_(text.toStdString());
        // Runs whether or not the rename worked, so the tree shows the name the record really has.
        // A line gets the fuller refresh, a collection or the project only new names.
        if (line && collection)
            RefreshTree(collection->Id(), line->Id());
        else
            UpdateNames(collection ? collection->Id() : 0, 0);
        document->LabelEditActive(false);
    }
    // Cleared last, so a new edit is refused until the rename and the refresh are finished.
    labelEditing_ = false;
    return renamed;
}

// Makes the row under a point of the screen the current one and says whether there was one to
// take. In mode 1 the row must also belong to an item that the project's records know; other modes
// take any row.
bool CProjectTreeView::DragOverItem(const QPoint& screenPoint, int mode) {
    CVADRO_ProjectDoc* document = ActiveDocument();
    if (!document || !document->GetProject()) return false;
    const QPoint point = tree_->viewport()->mapFromGlobal(screenPoint);
    // A point beside the tree hits none of its items, even in the rows' height.
    const QModelIndex item =
        tree_->viewport()->rect().contains(point) ? tree_->indexAt(point) : QModelIndex();
    if (!item.isValid()) return false;
    if (mode == 1) {
        int collectionId = 0;
        int lineId = 0;
        if (!document->GetProject()->FindItem(collectionId, lineId, CProjectTreeModel::ItemData(item)))
            return false;
    }
    // The row is selected in the document as well, so after a true result the document's current
    // item is the one under the pointer.
    MakeCurrent(item);
    return true;
}

void CProjectTreeView::EnableTextLabels(bool enable) {
    toolBar_->EnableTextLabels(enable);
}

}  // namespace Orlo::ProjectManager
