// The layer view: the project's layers with their check boxes, and what unchecking and checking them
// does to the layers the map view draws.

#include <gtest/gtest.h>

#include <QImage>
#include <QSignalSpy>
#include <QTest>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "apps/project_manager/app/vadro_project_app.h"
#include "apps/project_manager/document/vadro_project_doc.h"
#include "apps/project_manager/panes/layer_tree_view.h"
#include "apps/project_manager/panes/view_tree.h"
#include "apps/project_manager/tests/project_frame.h"
#include "apps/project_manager/views/map/map_view.h"
#include "database/core/interp_database.h"
#include "database/records/layer.h"
#include "project/project.h"
#include "testing/fixture_project/fixture_project.h"

namespace Orlo::ProjectManager {
namespace {

namespace fs = std::filesystem;

class LayerTreeTest : public Testing::ApplicationTest {
protected:
    void SetUp() override {
        const fs::path qrb = home_ / "fixture.qrb";
        UiTesting::PackFixture(qrb);
        app_ = std::make_unique<CVADRO_ProjectApp>(home_ / "settings.ini");
        doc_ = app_->OpenDocumentFile(QString::fromStdString(qrb.string()));
        ASSERT_NE(doc_, nullptr);
        pane_ = std::make_unique<CLayerTreeView>(*app_);
    }
    void TearDown() override {
        pane_.reset();
        app_.reset();
    }

    CViewTree& tree() { return *pane_->Tree(); }
    QTreeWidgetItem* root() { return tree().topLevelItem(0); }
    DB::CLayerList& layers() { return *doc_->ProjectPtr().Layers(); }
    /// Whether the layer's stored record says hidden.
    bool StoredHidden(int id) { return DB::CLayer(*doc_->ProjectPtr().DB(), id).LayerStyle().hidden; }

    Testing::PrivateHome home_;
    std::unique_ptr<CVADRO_ProjectApp> app_;
    CVADRO_ProjectDoc* doc_ = nullptr;
    std::unique_ptr<CLayerTreeView> pane_;
};

// The item pictures of both trees are drawn shapes, none missing (a misnamed picture draws nothing), and
// a selected row shows its picture in the row's text colour rather than the kind's, which the highlight
// would swallow.
TEST_F(LayerTreeTest, EveryItemPictureOfBothTreesIsDrawnAndStaysVisibleOnASelectedRow) {
    const auto inked = [](const QImage& image) {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) n += qAlpha(image.pixel(x, y)) > 128;
        return n;
    };
    for (const CViewTree::EImageSet set : {CViewTree::kProjectImages, CViewTree::kLayerImages}) {
        int pictures = 0;
        for (QIcon icon = CViewTree::Picture(set, 0); !icon.isNull();
             icon = CViewTree::Picture(set, ++pictures)) {
            SCOPED_TRACE(pictures);
            const QImage normal = icon.pixmap(16, 16).toImage();
            EXPECT_GT(inked(normal), 12) << "a picture with hardly anything drawn";
            const QImage selected = icon.pixmap(16, 16, QIcon::Selected).toImage();
            EXPECT_GT(inked(selected), 12);
        }
        EXPECT_GE(pictures, 6);
    }
    const QIcon project = CViewTree::Picture(CViewTree::kProjectImages, 0);
    EXPECT_NE(project.pixmap(16, 16).toImage(), project.pixmap(16, 16, QIcon::Selected).toImage());
}

TEST_F(LayerTreeTest, ListsTheProjectsLayersCheckedUnlessHidden) {
    ASSERT_EQ(tree().topLevelItemCount(), 1);
    EXPECT_EQ(root()->text(0).toStdString(), doc_->ProjectPtr().ProjectName().string());
    EXPECT_TRUE(CViewTree::IsChecked(root()));
    const auto list = layers().GetLayers(0);
    ASSERT_EQ(root()->childCount(), static_cast<int>(list.size()));
    std::vector<std::string> names;
    int i = 0;
    for (const DB::LayerPtr& layer : list) {
        const QTreeWidgetItem* item = root()->child(i++);
        names.push_back(item->text(0).toStdString());
        EXPECT_EQ(CViewTree::ItemData(item), layer->Id());
        EXPECT_EQ(CViewTree::IsChecked(item), !layer->LayerStyle().hidden) << names.back();
        EXPECT_EQ(CViewTree::Image(item), CLayerTreeView::LayerImage(layer->ContentType())) << names.back();
    }
    std::vector<std::string> sorted = names;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<std::string>{"Flags/Fiducials", "GPS", "Interpretations", "Lines",
                                                "PCD Slice", "Slices"}));

    // A click on a label selects nothing.
    pane_->show();
    QTest::mouseClick(tree().viewport(), Qt::LeftButton, {},
                      tree().visualItemRect(root()->child(1)).center());
    EXPECT_TRUE(tree().selectedItems().isEmpty());

    // A refresh of a tree that has items keeps them as they are.
    const int before = root()->childCount();
    QTreeWidgetItem* first = root()->child(0);
    EXPECT_EQ(pane_->RefreshTree(), 1);
    EXPECT_EQ(root()->childCount(), before);
    EXPECT_EQ(root()->child(0), first);
}

TEST_F(LayerTreeTest, UncheckingTheRootHidesEveryLayerAndOneLayerChecksItAgain) {
    QSignalSpy redraws(doc_, &Ui::CDocument::updated);
    root()->setCheckState(0, Qt::Unchecked);  // as the user's click does
    for (int i = 0; i < root()->childCount(); ++i) {
        const int id = CViewTree::ItemData(root()->child(i));
        EXPECT_FALSE(CViewTree::IsChecked(root()->child(i)));
        EXPECT_TRUE(layers()[id]->LayerStyle().hidden) << id;
        EXPECT_TRUE(StoredHidden(id)) << id;
    }
    ASSERT_FALSE(redraws.isEmpty());
    EXPECT_EQ(redraws.back().at(0).toInt(), kHintRedraw);

    QTreeWidgetItem* one = root()->child(2);
    const int id = CViewTree::ItemData(one);
    one->setCheckState(0, Qt::Checked);
    EXPECT_TRUE(CViewTree::IsChecked(root()));
    EXPECT_FALSE(layers()[id]->LayerStyle().hidden);
    EXPECT_FALSE(StoredHidden(id));
    for (int i = 0; i < root()->childCount(); ++i) {
        if (root()->child(i) != one) {
            EXPECT_FALSE(CViewTree::IsChecked(root()->child(i)));
        }
    }
}

/// The colours of the image outside its top right 64 x 64 square (where the compass may sit).
std::set<QRgb> MapColours(const QImage& image) {
    std::set<QRgb> colours;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (x < image.width() - 64 || y >= 64) colours.insert(image.pixel(x, y));
    return colours;
}

TEST_F(LayerTreeTest, UncheckingTheRootLeavesTheMapWithNothingDrawn) {
    CMapView map(*doc_);
    map.resize(400, 300);
    // The map draws outside paint: each picture is taken once its drawing is made.
    const auto drawn = [&map] {
        map.RenderPending();
        map.RenderPending();
        return map.grab().toImage();
    };
    EXPECT_GT(MapColours(drawn()).size(), 1u) << "the fixture's lines are drawn";
    root()->setCheckState(0, Qt::Unchecked);
    EXPECT_EQ(MapColours(drawn()).size(), 1u) << "every layer hidden: the background alone";
    root()->child(0)->setCheckState(0, Qt::Checked);
    EXPECT_TRUE(CViewTree::IsChecked(root()));
}

}  // namespace
}  // namespace Orlo::ProjectManager
