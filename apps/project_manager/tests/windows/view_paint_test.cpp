// Every view of a document's data paints only what it prepared: painting it a hundred times, and once
// more after its size or pixel ratio changed, opens no file of the project, its collections, its slices
// or the settings, runs no database statement, works out no processing level and prepares no picture.
// The new size or ratio is prepared in a step queued for the event loop, and the picture it gives is the
// view's as it would be made afresh.

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QWidget>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "apps/project_manager/app/vadro_project_app.h"
#include "apps/project_manager/document/vadro_project_doc.h"
#include "apps/project_manager/views/map/map_frame.h"
#include "apps/project_manager/views/map/map_view.h"
#include "apps/project_manager/views/plots/chart_dlg.h"
#include "apps/project_manager/views/previews/grid_legend_view.h"
#include "apps/project_manager/views/previews/kordel.h"
#include "apps/project_manager/views/previews/kordel_frame.h"
#include "apps/project_manager/views/previews/trevan.h"
#include "apps/project_manager/views/previews/trevan_frame.h"
#include "apps/project_manager/views/project_view.h"
#include "database/records/collections/collection.h"
#include "database/records/lines/gpr_line.h"
#include "project/line_data/gpr_line_data.h"
#include "project/project.h"
#include "testing/fixture_project/fixture_project.h"
#include "testing/fixture_project/fixture_slices.h"
#include "testing/fixture_project/slice_images.h"
#include "testing/paint_probe.h"
#include "testing/scratch_dir.h"
#include "testing/ui/modal_script.h"
#include "utils/gpr/i_gpr_line_data.h"

namespace fs = std::filesystem;

namespace Orlo::ProjectManager {
namespace {

/// What a run of paints did besides painting.
struct SPaintWork {
    int opens = 0, statements = 0, levels = 0, prepares = 0;
    friend bool operator==(const SPaintWork&, const SPaintWork&) = default;
};

std::ostream& operator<<(std::ostream& s, const SPaintWork& w) {
    return s << "{opens " << w.opens << ", statements " << w.statements << ", levels " << w.levels
             << ", prepares " << w.prepares << "}";
}

class ViewPaintTest;

/// The mean difference of two pictures of one size, over the channels of every pixel (0 to 255).
double MeanDifference(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return 255;
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QColor p = a.pixelColor(x, y), q = b.pixelColor(x, y);
            sum +=
                std::abs(p.red() - q.red()) + std::abs(p.green() - q.green()) + std::abs(p.blue() - q.blue());
        }
    return sum / (3.0 * a.width() * a.height());
}
/// A picture at twice the pixels, brought down to the first size, differs from it by edges and text.
constexpr double kNearlyTheSame = 8;

/// One view of the table: the window it lives in is made and shown by `show`, which returns the view.
struct SViewCase {
    const char* name;
    std::function<QWidget*(ViewPaintTest&)> show;
    /// Its picture is made from what the project's database holds, read as it is prepared.
    bool readsWhenPreparing = false;
};

class ViewPaintTest : public Testing::ApplicationTest, public ::testing::WithParamInterface<SViewCase> {
public:
    void SetUp() override {
        {
            Testing::FixtureProject fixture;
            setLine_ = fixture.setLines.at(0);
            lineSet_ = fixture.lineSetId;
            // Interpretations on the line the preview shows: drawing them reads the database.
            Testing::AddInterpretation(fixture.Db(), "Drawn", "Point", 0xFF0000u, true,
                                       {{setLine_, {{10, 20}, {20, 30}, {30, 40}}}});
            Testing::PackFixtureProject(fixture, qrb_);
        }
        std::ofstream(settings_) << "[Settings]\ndo_not_show_gettingstarted_dlg=1\n";
        app_ = std::make_unique<CVADRO_ProjectApp>(settings_);
        document_ = app_->OpenDocumentFile(QString::fromStdString(qrb_.string()));
        ASSERT_NE(document_, nullptr);
        project_ = &document_->ProjectPtr();
        project_->FillCollectionCache();
        grid_ = project_->Collection("Grid1");
        ASSERT_TRUE(grid_);
        ASSERT_TRUE(Testing::MakeGridSliceCapable(*project_, "Grid1"));
        const fs::path slices = project_->WorkDir() / grid_->Folder() / Project::SLICE_FOLDER_NAME;
        fs::create_directories(slices);
        Testing::WriteFileBytes(slices / "bounds.txt", "0\n2\n4\n0\n2\n0.5");
        ASSERT_TRUE(Testing::WriteSliceImages(slices, 2, 200));
    }
    void TearDown() override {
        windows_.clear();
        if (CVADRO_ProjectDoc* document = app_->ActiveDocument()) {
            document->SetModifiedFlag(false);
            app_->CloseActiveDocument();
        }
        app_.reset();
    }

    // The windows of the table's views.
    QWidget* ShowMap() {
        auto map = std::make_unique<CChildFrame>(*document_);
        CMapView* view = map->MapView();
        Keep(std::move(map));
        return view;
    }
    QWidget* ShowLinePreview() {
        auto frame = std::make_unique<CTrevanFrame>(*document_);
        const std::shared_ptr<DB::CDBGprLine> line = project_->Collection(lineSet_)->Line(setLine_);
        if (!line) return nullptr;
        frame->SetLine(line);
        CTrevan* view = frame->findChild<CTrevan*>();
        Keep(std::move(frame));
        return view;
    }
    CKordelFrame* ShowSlicePreview() {
        auto frame = std::make_unique<CKordelFrame>(*document_);
        CKordelFrame* shown = frame.get();
        frame->resize(900, 700);
        frame->show();
        frame->SetCollection(grid_);
        Keep(std::move(frame), false);
        return shown;
    }
    QWidget* ShowTracePlot() {
        const std::shared_ptr<DB::CDBGprLine> record = grid_->line_cbegin()->second;
        line_ = GprLineData::MakeGprLine(nullptr, project_->WorkDir() / record->GprFileLocation());
        auto dialog = std::make_unique<CChartDlg>("Trace Plot", UNIT_TYPE::METER);
        dialog->AddLineData(line_);
        dialog->Prepare();
        dialog->TraceEdit()->setText(QStringLiteral("3"));
        QWidget* shown = dialog.get();
        Keep(std::move(dialog));
        return shown;
    }

    /// Runs the event loop and paints until the view queues nothing more: the window's layout settles
    /// over a few rounds, each of which may ask for a picture of another size.
    static void Settle(QWidget& view) {
        for (int round = 0; round < 20; ++round) {
            const int before = Prepares(view);
            view.grab();
            QApplication::processEvents();
            if (Prepares(view) == before) return;
        }
        ADD_FAILURE() << "the view kept preparing";
    }
    /// Paints `view` `times` times under a probe.
    SPaintWork Paint(QWidget& view, int times, QImage* last = nullptr) {
        const int before = Prepares(view);
        Orlo::Testing::CPaintProbe probe(Folders());
        QImage picture;
        for (int i = 0; i < times; ++i) picture = view.grab().toImage();
        if (last) *last = picture;
        return {probe.FileOpens(), probe.Statements(), probe.LevelComputations(), Prepares(view) - before};
    }

    /// How many pictures a project view prepared; other widgets prepare nothing apart from painting.
    static int Prepares(QWidget& view) {
        auto* project = qobject_cast<CVADRO_ProjectView*>(&view);
        return project ? project->Prepares() : 0;
    }

    /// Every folder of the open project (its collections and slices among them) and the settings'.
    std::vector<fs::path> Folders() const {
        std::vector<fs::path> folders{settings_.parent_path(), project_->WorkDir()};
        for (const auto& entry : fs::recursive_directory_iterator(project_->WorkDir()))
            if (entry.is_directory()) folders.push_back(entry.path());
        return folders;
    }

private:
    void Keep(std::unique_ptr<QWidget> window, bool show = true) {
        if (show) {
            window->resize(800, 600);
            window->show();
        }
        // What the window's first showing queues (a fit to the data, its drawing) is done.
        for (int i = 0; i < 3; ++i) QApplication::processEvents();
        windows_.push_back(std::move(window));
    }
    Testing::PrivateHome home_;
    fs::path qrb_ = home_ / "fixture.qrb";
    fs::path settings_ = home_ / "settings.ini";
    std::unique_ptr<CVADRO_ProjectApp> app_;
    CVADRO_ProjectDoc* document_ = nullptr;
    Project* project_ = nullptr;
    std::shared_ptr<DB::CDBCollection> grid_;
    int32_t setLine_ = 0, lineSet_ = 0;
    std::shared_ptr<IGprLineData> line_;
    std::vector<std::unique_ptr<QWidget>> windows_;
};

const SViewCase kProjectViews[] = {
    {"Map", [](ViewPaintTest& t) { return t.ShowMap(); }, true},
    {"LinePreview", [](ViewPaintTest& t) { return t.ShowLinePreview(); }, true},
    {"SlicePlan",
     [](ViewPaintTest& t) -> QWidget* { return t.ShowSlicePreview()->SplitWindow()->PlanView(); }},
    {"SliceLinePane",
     [](ViewPaintTest& t) -> QWidget* { return t.ShowSlicePreview()->SplitWindow()->YLinePane(); }},
};

std::vector<SViewCase> AllViews() {
    std::vector<SViewCase> views(std::begin(kProjectViews), std::end(kProjectViews));
    views.push_back({"SliceLegend", [](ViewPaintTest& t) -> QWidget* {
                         return t.ShowSlicePreview()->SplitWindow()->Legend();
                     }});
    views.push_back({"TracePlot", [](ViewPaintTest& t) { return t.ShowTracePlot(); }});
    return views;
}

TEST_P(ViewPaintTest, PaintsShowWhatWasPrepared) {
    QWidget* view = GetParam().show(*this);
    ASSERT_NE(view, nullptr);
    ASSERT_FALSE(view->size().isEmpty());
    Settle(*view);
    QImage first;
    EXPECT_EQ(Paint(*view, 100, &first), SPaintWork{});
    ASSERT_FALSE(first.isNull());

    // A new size: the paint shows the last picture and queues the new one.
    const int prepared = Prepares(*view);
    view->resize(view->size() + QSize(40, 30));
    EXPECT_EQ(Paint(*view, 1), SPaintWork{});
    QApplication::processEvents();
    if (qobject_cast<CVADRO_ProjectView*>(view)) {
        EXPECT_GT(Prepares(*view), prepared) << "the new size is prepared in a step of its own";
    }
    EXPECT_EQ(Paint(*view, 100), SPaintWork{});
    view->resize(view->size() - QSize(40, 30));
    Settle(*view);
    QImage back;
    EXPECT_EQ(Paint(*view, 1, &back), SPaintWork{});
    // The chart lays itself out as Qt's chart module pleases, which after two resizes may differ by a
    // pixel of an axis label; the suite's own pictures come back exactly.
    if (std::string(GetParam().name) != "TracePlot") {
        EXPECT_EQ(back, first) << "the picture at the first size again";
    }
}

/// The views that prepare pictures of their own: the others follow the screen's ratio as Qt paints them.
using PixelRatioPaintTest = ViewPaintTest;

TEST_P(PixelRatioPaintTest, APixelRatioChangeIsPreparedOutsidePaint) {
    QWidget* view = GetParam().show(*this);
    ASSERT_NE(view, nullptr);
    auto* project = qobject_cast<CVADRO_ProjectView*>(view);
    ASSERT_NE(project, nullptr);
    Settle(*view);
    QImage first;
    EXPECT_EQ(Paint(*view, 1, &first), SPaintWork{});
    const int prepares = project->Prepares();
    {
        const CVADRO_ProjectView::CScopedPixelRatio twice(2);
        QImage meanwhile;
        EXPECT_EQ(Paint(*view, 1, &meanwhile), SPaintWork{});
        EXPECT_EQ(meanwhile, first) << "the last picture shows until the new one is made";
        {
            // The step does what the paint no longer does: the views that draw from the project read it.
            Orlo::Testing::CPaintProbe step(Folders());
            QApplication::processEvents();
            if (GetParam().readsWhenPreparing) {
                EXPECT_GT(step.Statements(), 0);
            }
        }
        EXPECT_EQ(project->Prepares(), prepares + 1) << "one step prepared the new ratio";
        EXPECT_EQ(Paint(*view, 100), SPaintWork{});
        // On a screen of that ratio the picture has twice the pixels each way, and shows what the first
        // one shows.
        QImage sharp(first.size() * 2, QImage::Format_ARGB32_Premultiplied);
        sharp.setDevicePixelRatio(2);
        sharp.fill(Qt::white);
        view->render(&sharp);
        EXPECT_LT(MeanDifference(sharp.scaled(first.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation),
                                 first.convertToFormat(QImage::Format_ARGB32_Premultiplied)),
                  kNearlyTheSame);
    }
    Settle(*view);
    QImage back;
    EXPECT_EQ(Paint(*view, 1, &back), SPaintWork{});
    EXPECT_EQ(back, first) << "back at the screen's ratio, the picture is the first one again";
}

std::string CaseName(const ::testing::TestParamInfo<SViewCase>& info) {
    return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Views, ViewPaintTest, ::testing::ValuesIn(AllViews()), CaseName);
INSTANTIATE_TEST_SUITE_P(Views, PixelRatioPaintTest, ::testing::ValuesIn(kProjectViews), CaseName);

}  // namespace
}  // namespace Orlo::ProjectManager
