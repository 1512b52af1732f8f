/*
 * Shows the project's layers as a two-level check box tree and carries each toggle back into the
 * layer records. FillTree stores each layer's id in its item, and that id is the only link
 * SetHidden has back to the layer. A toggle enters at CheckBox, which passes the state down to the
 * leaf items, lets SetHidden change and write the layers, and then has the document redraw its
 * views. Refresh messages from the hub go to RefreshTree, which fills an empty tree but leaves the
 * layer items of a filled one alone.
 */
#include "apps/project_manager/panes/layer_tree_view.h"

#include <QVBoxLayout>

#include "apps/project_manager/app/message_hub.h"
#include "apps/project_manager/app/vadro_project_app.h"
#include "apps/project_manager/document/vadro_project_doc.h"
#include "apps/project_manager/panes/project_tree_view.h"
#include "apps/project_manager/panes/view_tree.h"
#include "database/records/layer.h"
#include "dialogs/win_messenger.h"
#include "platform/ui/wait_cursor.h"
#include "project/project.h"
#include "utils/core/orlo_error.h"

namespace Orlo::ProjectManager {

CLayerTreeView::CLayerTreeView(CVADRO_ProjectApp& app, QWidget* parent) : QWidget(parent), app_(app) {
    setObjectName(QStringLiteral("layerTreeView"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    tree_ = new CViewTree(CViewTree::kLayerImages, this);
    tree_->setObjectName(QStringLiteral("layerTree"));
    // Check boxes only: clicking a label selects nothing.
    tree_->setSelectionMode(QAbstractItemView::NoSelection);
    tree_->setFocusPolicy(Qt::StrongFocus);
    tree_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tree_->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(tree_);
    setFocusProxy(tree_);
    connect(tree_, &CViewTree::checkToggled, this, &CLayerTreeView::CheckBox);
    // For a scroll area Qt reports the point in viewport coordinates, so it is mapped from the
    // viewport and not from the tree widget itself.
    connect(tree_, &QWidget::customContextMenuRequested, this, [this](const QPoint& point) {
        tree_->setFocus();
        if (CVADRO_ProjectDoc* document = ActiveDocument())
            document->ShowTreeContextMenu(tree_->viewport()->mapToGlobal(point));
    });
    connect(&app_.Hub(), &CMessageHub::refreshTree, this, [this] { RefreshTree(); });
    FillTree();
}

CLayerTreeView::~CLayerTreeView() = default;

CVADRO_ProjectDoc* CLayerTreeView::ActiveDocument() const {
    return CProjectTreeView::ActiveDocument(app_);
}

// The result is an index into the tree's layer images. Several content types share one, for
// example map and lines both give 2, and an unlisted type gets 0, the image the project's item
// also uses.
int CLayerTreeView::LayerImage(int contentType) {
    switch (contentType) {
        case DB::LAYER_CONTENT_MAP:
        case DB::LAYER_CONTENT_LINES:
            return 2;
        case DB::LAYER_CONTENT_FIRST:
            return 5;
        case DB::LAYER_CONTENT_SLICES:
        case DB::LAYER_CONTENT_PCD_SLICE:
            return 4;
        case DB::LAYER_CONTENT_GPS:
            return 3;
        case DB::LAYER_CONTENT_INTERPRETATIONS:
        case DB::LAYER_CONTENT_FLAGS_FIDUCIALS:
            return 1;
        default:
            return 0;
    }
}

void CLayerTreeView::FillTree() {
    const CViewTree::CQuiet quiet(*tree_);
    tree_->clear();
    const CVADRO_ProjectDoc* document = ActiveDocument();
    const auto project = document ? document->GetProject() : nullptr;
    if (!project) return;
    auto* root = new QTreeWidgetItem;
    root->setText(0, QString::fromStdString(project->ProjectName().string()));
    root->setFlags((root->flags() | Qt::ItemIsUserCheckable) & ~Qt::ItemIsSelectable);
    // Id 0 marks the item as no layer: SetHidden ignores ids below 1, so toggling a project
    // without layers changes no record.
    CViewTree::SetItemData(root, 0);
    tree_->SetImage(root, 0);
    root->setCheckState(0, Qt::Checked);
    tree_->addTopLevelItem(root);
    if (const auto& layers = project->Layers()) {
        for (const DB::LayerPtr& layer : layers->GetLayers(0)) {
            if (!layer) continue;
            auto* item = new QTreeWidgetItem;
            item->setText(0, QString::fromUtf8(layer->LayerStyle().Name() ? layer->LayerStyle().Name() : ""));
            item->setFlags((item->flags() | Qt::ItemIsUserCheckable) & ~Qt::ItemIsSelectable);
            CViewTree::SetItemData(item, layer->Id());
            tree_->SetImage(item, LayerImage(layer->ContentType()));
            // The box is the inverse of the stored flag: hidden true gives an unchecked box.
            item->setCheckState(0, layer->LayerStyle().hidden ? Qt::Unchecked : Qt::Checked);
            root->addChild(item);
        }
    }
    root->setExpanded(true);
}

int CLayerTreeView::RefreshTree() {
    // A refresh that arrives while another is running returns here, before it touches the tree.
    if (busy_) return 0;
    const Ui::CWaitCursor wait;
    busy_ = true;
    const CVADRO_ProjectDoc* document = ActiveDocument();
    const auto project = document ? document->GetProject() : nullptr;
    if (!document) {
        const CViewTree::CQuiet quiet(*tree_);
        tree_->clear();
    } else if (QTreeWidgetItem* root = tree_->topLevelItem(0)) {
        // The layers stay as they are: only the project's name may have changed.
        if (project) {
            const CViewTree::CQuiet quiet(*tree_);
            root->setText(0, QString::fromStdString(project->ProjectName().string()));
            tree_->scrollToItem(root);
        }
    } else {
        // Without a project this leaves the tree empty, so the next refresh comes here again and
        // retries the fill.
        FillTree();
    }
    busy_ = false;
    return 1;
}

void CLayerTreeView::SetHidden(const QTreeWidgetItem* item, bool hidden) {
    const CVADRO_ProjectDoc* document = ActiveDocument();
    const auto project = document ? document->GetProject() : nullptr;
    const int id = CViewTree::ItemData(item);
    if (!project || !project->Layers() || id <= 0) return;
    const DB::LayerPtr layer = (*project->Layers())[id];
    // A layer already in the wanted state is not written. With three layers, one of them hidden,
    // unchecking the project's box writes two records.
    if (!layer || layer->LayerStyle().hidden == hidden) return;
    layer->LayerStyle().hidden = hidden;
    // Kept with the project, as the display switches keep theirs.
    try {
        layer->Write();
    } catch (const CError& error) {
        // The flag in memory keeps its new value when the write fails; the error is only reported,
        // and CheckBox goes on with the remaining layers.
        if (auto messenger = app_.Messenger()) messenger->ErrorMessage(error.what());
    }
}

void CLayerTreeView::CheckBox(QTreeWidgetItem* item) {
    if (!item) return;
    const bool checked = CViewTree::IsChecked(item);
    if (item->childCount() > 0) {
        for (int i = 0; i < item->childCount(); ++i) {
            QTreeWidgetItem* child = item->child(i);
            tree_->SetChecked(child, checked);
            // Only leaves stand for layers here: an item with children gets its box set, and its
            // children are the ones passed to SetHidden.
            if (child->childCount() > 0) {
                for (int j = 0; j < child->childCount(); ++j) {
                    tree_->SetChecked(child->child(j), checked);
                    SetHidden(child->child(j), !checked);
                }
            } else {
                SetHidden(child, !checked);
            }
        }
    } else {
        SetHidden(item, !checked);
    }
    // Runs after the loops, once the boxes below have their final state.
    tree_->UpdateParentChecks();
    if (CVADRO_ProjectDoc* document = ActiveDocument()) document->UpdateAllViews(kHintRedraw);
}

}  // namespace Orlo::ProjectManager
