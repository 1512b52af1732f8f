/*
 * Drives the distance tool of real line windows with synthetic mouse events and checks the result
 * in three places: the status bar text, the line the view holds and the painted pixels. The
 * fixture acts as the windows' host, so text a view sends to the status bar lands in panes_, where
 * the tests read it. Open must run first: it writes a line to disk, opens it, joins the new view
 * to the shared mouse tool and wires its hints to the views opened so far and later. Pixels are
 * read through Paint, because a view prepares its picture between paints.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <QMdiArea>
#include <QTest>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "apps/line_viewer/app/vadro_view_app.h"
#include "apps/line_viewer/document/vadro_view_doc.h"
#include "apps/line_viewer/frame/child_frame.h"
#include "apps/line_viewer/tests/line_window_fixture.h"
#include "apps/line_viewer/views/gpr_trevan.h"
#include "testing/synthetic/synthetic_line.h"
#include "testing/test_paths.h"
#include "testing/ui/modal_script.h"
#include "utils/core/units/number_text.h"

namespace Trevan {
namespace {

constexpr int kMeasure = 32786;
constexpr int kCalibrate = 32825;
const QRgb kRed = qRgb(255, 0, 0);

/// Line windows over synthetic lines 10 m long (101 traces 0.1 m apart); the views share the mouse tool
/// and hand their hints to each other as the main window does.
class LineViewMeasure : public Orlo::Testing::ApplicationTest, public IChildFrameHost {
protected:
    // Plain status text shares slot 1 with pane 1 of the method below; the tool's distance arrives
    // in pane 0.
    void SetStatusText(const std::string& text) override { panes_[1] = text; }
    void SetStatusPaneText(int pane, const std::string& text) override {
        if (pane >= 0 && pane < 3) panes_[pane] = text;
    }
    void LineWindowClosed(CVadro_ViewDoc* /*document*/) override {}

    // Makes a line, its document and its window, and returns the view ready to measure. The name
    // has no extension: the writer gets it bare and the document opens it with ".HD" added.
    CGprTrevan& Open(const std::string& name, const std::string& survey = "Reflection",
                     const std::vector<std::string>& remarks = {}) {
        Orlo::Testing::SyntheticLineOptions options;
        options.traces = 101;
        options.samples = 100;
        options.stepSize = 0.1;
        options.surveyMode = survey;
        options.comments = remarks;
        Orlo::Testing::WriteSyntheticLine(home_ / name, options);
        // Held by pointer so that a document keeps its address when the vector grows; the windows
        // opened earlier go on using theirs.
        documents_.push_back(std::make_unique<CVadro_ViewDoc>(app_));
        CVadro_ViewDoc& document = *documents_.back();
        EXPECT_TRUE(document.OnOpenDocument((home_ / (name + ".HD")).string()));
        auto* view = &AddLineWindow(app_, *this, document, area_);
        view->SetShared(&shared_);
        // The list is walked when the hint comes, not when it is connected, so a view also reaches
        // windows opened after it. The sender travels along as a QObject, and its own document is
        // told too.
        QObject::connect(view, &CGprTrevan::Hint, view, [this](CGprTrevan* sender, int hint) {
            for (CGprTrevan* other : views_)
                other->Document().UpdateAllViews(hint, QVariant::fromValue(static_cast<QObject*>(sender)));
        });
        views_.push_back(view);
        // The first paint loads the settings; the grey map never shows the line's red.
        Paint(*view);
        // These fields are written directly, past the commands that would refresh the view, so the
        // picture is built again by hand below. The colour has red in its low byte: 0x0000FF is
        // what the tests find as kRed.
        SViewParamSettings& s = view->Settings().settings;
        s.currentVelocity.Set(0.1, Orlo::UNIT_TYPE::METER);
        s.cursorColor = 0x0000FF;
        s.colourMap = "bone.cmp";
        s.colorMap = true;
        view->CreateCrossSection(true, true, true);
        Paint(*view);
        return *view;
    }
    /// The view as the screen shows it once what its paint asked to prepare was prepared.
    static QImage Paint(CGprTrevan& view) {
        // Two grabs are needed: the first makes the view queue its work, the posted events carry
        // it out, and the second reads the outcome.
        view.viewport()->grab();
        QCoreApplication::sendPostedEvents();
        return view.viewport()->grab().toImage();
    }
    static void Drag(CGprTrevan& view, QPoint from, QPoint to) {
        QTest::mousePress(view.viewport(), Qt::LeftButton, {}, from);
        QTest::mouseMove(view.viewport(), to);
        QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, to);
    }
    // Reads the number that follows the key and leaves the unit behind it, so "Distance=10.00 m"
    // gives 10. A missing key gives NAN, which fails the comparisons made with it instead of
    // passing as zero.
    static double Number(const std::string& text, const std::string& key) {
        const std::size_t at = text.find(key);
        return at == std::string::npos ? NAN : Orlo::NumberText::ToDouble(text.substr(at + key.size()));
    }

    Orlo::Testing::PrivateHome home_;
    CVadro_ViewApp app_;
    std::vector<std::unique_ptr<CVadro_ViewDoc>> documents_;
    SViewShared shared_;
    std::vector<CGprTrevan*> views_;
    std::string panes_[3];
    // Declared last and so destroyed first, while the documents, the shared state and the panes
    // its windows use still exist.
    QMdiArea area_;
};

TEST_F(LineViewMeasure, ADragShowsItsLengthInTheDisplayUnitAndPaintsTheLineOverThePicture) {
    CGprTrevan& view = Open("LINE01");
    ASSERT_TRUE(view.OnCommand(kMeasure));
    EXPECT_EQ(view.ViewMode(), VIEW_MODE_MEASURE);
    // The data area's left and right edges are the line's ends, 0 m and 10 m; points beyond them count
    // as the edge.
    const struct {
        const char* name;
        Orlo::Enum<Orlo::UNIT_TYPE> unit;
        // The ends are functions of the image rectangle because that is known only after the unit
        // is set and the view painted. In feet the whole line is 10 / 0.3048 = 32.81, shown as
        // 32.8; a zero length is shown without decimals.
        QPoint (*from)(const QRect&);
        QPoint (*to)(const QRect&);
        const char* text;
    } cases[] = {
        {"along the whole line", Orlo::UNIT_TYPE::METER,
         [](const QRect& r) { return QPoint(r.left(), r.center().y()); },
         [](const QRect& r) { return QPoint(r.right(), r.center().y()); }, "Distance=10.00 m"},
        {"backwards from beyond the edges", Orlo::UNIT_TYPE::METER,
         [](const QRect& r) { return QPoint(r.right() + 3, r.center().y()); },
         [](const QRect& r) { return QPoint(r.left() - 3, r.center().y()); }, "Distance=10.00 m"},
        {"in feet with one decimal", Orlo::UNIT_TYPE::FOOT,
         [](const QRect& r) { return QPoint(r.left(), r.top() + 5); },
         [](const QRect& r) { return QPoint(r.right(), r.top() + 5); }, "Distance=32.8 ft"},
        {"a click", Orlo::UNIT_TYPE::FOOT, [](const QRect& r) { return r.center(); },
         [](const QRect& r) { return r.center(); }, "Distance=0 ft"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        view.OnUnit(c.unit);
        Paint(view);
        const QRect r = view.ImageRect();
        Drag(view, c.from(r), c.to(r));
        EXPECT_EQ(panes_[0], c.text);
    }

    // Down and across: the depths are the read-out's, so the length agrees with what the cursor showed.
    view.OnUnit(Orlo::UNIT_TYPE::METER);
    const QImage before = Paint(view);
    const int renders = view.RenderCount();
    const QRect r = view.ImageRect();
    // The middle is exactly half of the (200, 100) step, so the straight line between the ends
    // must cross that pixel.
    const QPoint from = r.topLeft() + QPoint(20, 20), to = from + QPoint(200, 100),
                 middle = from + QPoint(100, 50);
    ASSERT_TRUE(r.contains(to));
    const double across =
        Number(view.Readouts().At(to), "Pos(m):") - Number(view.Readouts().At(from), "Pos(m):");
    const double down =
        Number(view.Readouts().At(to), "Depth(m):") - Number(view.Readouts().At(from), "Depth(m):");
    // Without a real difference in depth, a tool that measured only along the line would pass the
    // length check below.
    ASSERT_GT(down, 0.1);
    QTest::mousePress(view.viewport(), Qt::LeftButton, {}, from);
    EXPECT_EQ(panes_[0], "Distance=0 m");
    QTest::mouseMove(view.viewport(), to);
    EXPECT_EQ(view.Measuring().Line().ptEnd, to);
    // The flag is set while the button is held and cleared by the release, though the line itself
    // stays.
    EXPECT_TRUE(view.Measuring().Line().bXor);
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, to);
    EXPECT_FALSE(view.Measuring().Line().bXor);
    // The text is rounded to two decimals, which can move it by 0.005 from the exact length; 0.006
    // leaves a little room.
    EXPECT_NEAR(Number(panes_[0], "Distance="), std::hypot(across, down), 0.006) << panes_[0];
    EXPECT_NE(panes_[0].find(" m"), std::string::npos);
    const QImage measured = Paint(view);
    EXPECT_NE(before.pixel(middle), kRed);
    EXPECT_EQ(measured.pixel(middle), kRed);
    // The line is laid over the finished picture, so measuring must not cost a render.
    EXPECT_EQ(view.RenderCount(), renders);
}

TEST_F(LineViewMeasure, StartingALineInOneViewRemovesTheOtherViewsAndEndingTheToolClearsTheFirstPane) {
    CGprTrevan& first = Open("LINE01");
    CGprTrevan& second = Open("LINE02");
    // The tool is every view's.
    first.OnCommand(kMeasure);
    ASSERT_EQ(second.ViewMode(), VIEW_MODE_MEASURE);
    const QRect r = second.ImageRect();
    const QPoint from = r.topLeft() + QPoint(20, 20), to = from + QPoint(200, 100),
                 middle = from + QPoint(100, 50);
    // The pixel is taken before the drag, to prove later that the picture under the line comes
    // back unchanged.
    const QRgb plain = Paint(second).pixel(middle);
    Drag(second, from, to);
    EXPECT_EQ(Paint(second).pixel(middle), kRed);
    // A negative ptLast.x() means that the view holds no line; zero or more means that one is kept
    // after the release.
    EXPECT_GE(second.Measuring().Line().ptLast.x(), 0);

    // The press alone is enough: the first view's hint passes through the fixture to the second
    // view's document, and the second view drops its line before the mouse has moved.
    QTest::mousePress(first.viewport(), Qt::LeftButton, {}, first.ImageRect().center());
    EXPECT_LT(second.Measuring().Line().ptLast.x(), 0);
    EXPECT_EQ(Paint(second).pixel(middle), plain);
    QTest::mouseMove(first.viewport(), first.ImageRect().center() + QPoint(40, 0));
    QTest::mouseRelease(first.viewport(), Qt::LeftButton, {}, first.ImageRect().center() + QPoint(40, 0));
    EXPECT_EQ(panes_[0].rfind("Distance=", 0), 0u) << panes_[0];
    EXPECT_GE(first.Measuring().Line().ptLast.x(), 0);

    // The same command sent again switches the tool off, which also empties the pane and drops the
    // line.
    first.OnCommand(kMeasure);
    EXPECT_EQ(first.ViewMode(), VIEW_MODE_NONE);
    EXPECT_EQ(panes_[0], "");
    EXPECT_LT(first.Measuring().Line().ptLast.x(), 0);
    Orlo::Ui::SCommandState state;
    ASSERT_TRUE(first.OnUpdateCommand(kMeasure, state));
    EXPECT_TRUE(state.enabled);
    EXPECT_FALSE(state.checked);
}

TEST_F(LineViewMeasure, TheCommandIsOffOnCmpLinesAndWhileCalibrating) {
    const struct {
        const char* name;
        const char* survey;
        // The third case is a reflection survey by its mode and is refused for its remark alone,
        // so both sources have to be looked at.
        std::vector<std::string> remarks;
        bool calibrating;
        bool enabled;
    } cases[] = {
        {"reflection line", "Reflection", {}, false, true},
        {"CMP survey", "CMP", {}, false, false},
        {"velocity analysis", "Reflection", {"CMP VELOCITY ANALYSIS"}, false, false},
        {"calibrating", "Reflection", {}, true, false},
    };
    int line = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CGprTrevan& view = Open("LINE0" + std::to_string(++line), c.survey, c.remarks);
        if (c.calibrating) view.OnCommand(kCalibrate);
        // Another view chose the tool: this one shows it checked only where it can measure.
        shared_.viewMode = VIEW_MODE_MEASURE;
        Orlo::Ui::SCommandState state;
        ASSERT_TRUE(view.OnUpdateCommand(kMeasure, state));
        EXPECT_EQ(state.enabled, c.enabled);
        EXPECT_EQ(state.checked, c.enabled);
        // The state outlives the loop pass; without this the next window would open with the tool
        // already chosen.
        shared_.viewMode = VIEW_MODE_NONE;
    }
}

}  // namespace
}  // namespace Trevan
