// A line view's paint shows what was prepared: painting it again and again opens no file of the line,
// the settings or the project, runs no database statement, works out no processing level and renders no
// image, from its first paint on and after a change that renders anew or asks for a new picture.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <QObject>
#include <filesystem>
#include <memory>
#include <vector>

#include "apps/line_viewer/interp/interp_view_link.h"
#include "apps/line_viewer/tests/line_window_fixture.h"
#include "apps/line_viewer/views/gpr_trevan.h"
#include "testing/fixture_project/fixture_project.h"
#include "testing/paint_probe.h"

namespace Trevan {
namespace {

/// How many paint events a widget got.
class CPaintCount : public QObject {
public:
    explicit CPaintCount(QWidget& widget) : widget_(widget) { widget_.installEventFilter(this); }
    ~CPaintCount() override { widget_.removeEventFilter(this); }
    CPaintCount(const CPaintCount&) = delete;
    CPaintCount& operator=(const CPaintCount&) = delete;
    int paints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &widget_ && event->type() == QEvent::Paint) ++paints;
        return false;
    }

private:
    QWidget& widget_;
};

class LineViewPaintProbe : public LineWindowTest {
protected:
    void SetUp() override {
        fixture_ = std::make_unique<Orlo::Testing::FixtureProject>();
        folders_ = {FirstLine().parent_path(), app_.GetIniPath().parent_path(), fixture_->WorkFolder()};
        // The settings folder is made as the program first writes its settings: it is watched from before.
        std::filesystem::create_directories(app_.GetIniPath().parent_path());
        // The line opens and its window is laid out with the seam watching: the seam sees the work.
        Orlo::Testing::CPaintProbe opening(folders_);
        document_ = std::make_unique<CVadro_ViewDoc>(app_);
        ASSERT_TRUE(document_->OnOpenDocument(FirstLine().string()));
        view_ = &AddLineWindow(app_, *this, *document_, area_, [](const SBox&) { return kBoxOk; });
        auto link = std::make_unique<CInterpViewLink>(*view_, fixture_->Db(), "set1/line 1.HD", state_);
        link->moveCursor = [](const QPoint&) {};
        link_ = link.get();
        view_->SetInterpLink(std::move(link));
        EXPECT_GT(opening.FileOpens(), 0);
        EXPECT_GT(opening.LevelComputations(), 0);
    }

    /// Paints the view `times` times under a probe; what the probe counted as opens, statements and
    /// level computations, and the images rendered meanwhile.
    std::vector<int> PaintUnderProbe(int times) {
        CPaintCount count(*view_->viewport());
        const int renders = view_->RenderCount();
        Orlo::Testing::CPaintProbe probe(folders_);
        for (int i = 0; i < times; ++i) view_->viewport()->grab();
        EXPECT_EQ(count.paints, times);
        return {probe.FileOpens(), probe.Statements(), probe.LevelComputations(),
                view_->RenderCount() - renders};
    }

    std::vector<std::filesystem::path> folders_;
    SInterpEditState state_;
};

TEST_F(LineViewPaintProbe, PaintsFromTheFirstOnShowWhatWasPrepared) {
    EXPECT_EQ(PaintUnderProbe(100), (std::vector<int>{0, 0, 0, 0}));
    EXPECT_GT(view_->RenderCount(), 0);
    EXPECT_FALSE(view_->ViewImage().isNull());
}

TEST_F(LineViewPaintProbe, AChangeRendersBeforeThePaints) {
    EXPECT_EQ(PaintUnderProbe(1), (std::vector<int>{0, 0, 0, 0}));
    const int renders = view_->RenderCount();
    view_->OnCommand(ID_ZOOM_OUT);
    view_->OnCommand(ID_ZOOM_OUT);
    EXPECT_GT(view_->RenderCount(), renders);
    EXPECT_EQ(PaintUnderProbe(100), (std::vector<int>{0, 0, 0, 0}));
}

// A change of the settings and a change of the screen's pixel ratio ask for a new picture: it is prepared
// once the events are through, never by the paints, which show the last picture meanwhile.
TEST_F(LineViewPaintProbe, ASettingOrAPixelRatioChangeIsPreparedOutsideThePaints) {
    EXPECT_EQ(PaintUnderProbe(1), (std::vector<int>{0, 0, 0, 0}));
    const QImage before = view_->viewport()->grab().toImage();
    const int composes = view_->ComposeCount();
    view_->Commands().Gain().StepSensitivity(false, true, false);
    QEvent screenChange(QEvent::ScreenChangeInternal);
    QCoreApplication::sendEvent(view_, &screenChange);
    EXPECT_EQ(PaintUnderProbe(100), (std::vector<int>{0, 0, 0, 0}));
    EXPECT_EQ(view_->ComposeCount(), composes);
    EXPECT_EQ(view_->viewport()->grab().toImage(), before);
    // The queued prepare composes the new picture once; the paints after it show it.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(view_->ComposeCount(), composes + 1);
    EXPECT_EQ(PaintUnderProbe(100), (std::vector<int>{0, 0, 0, 0}));
    EXPECT_NE(view_->viewport()->grab().toImage(), before);
}

}  // namespace
}  // namespace Trevan
