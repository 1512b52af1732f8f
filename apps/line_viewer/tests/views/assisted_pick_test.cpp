// Assisted picking in the line view, on a line with one reflector at 250 MHz and 0.8 ns: a click with the
// smart-point tool puts a point of the active interpretation the pick offset above the strongest
// processed sample near it, and the assisted display, already shifted by that offset, puts it at the
// same place on the strongest sample itself. The line is processed once for the tool.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QMdiArea>
#include <QMouseEvent>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "apps/line_viewer/app/vadro_view_app.h"
#include "apps/line_viewer/document/vadro_view_doc.h"
#include "apps/line_viewer/frame/child_frame.h"
#include "apps/line_viewer/interp/interp_commands.h"
#include "apps/line_viewer/interp/interp_view_link.h"
#include "apps/line_viewer/tests/line_window_fixture.h"
#include "apps/line_viewer/views/gpr_trevan.h"
#include "apps/line_viewer/views/view_window.h"
#include "database/interp/interpretation.h"
#include "database/interp/observation.h"
#include "testing/fixture_project/fixture_project.h"
#include "testing/synthetic/synthetic_line.h"
#include "testing/test_paths.h"
#include "testing/ui/modal_script.h"
#include "utils/files/orlo_file.h"

namespace Trevan {
namespace {

constexpr int kSmartPoint = 33131;
constexpr int kAssistedPick = 33132;
constexpr int kTimeShift = 33134;
constexpr int kTimeShiftMenu = 33136;

class AssistedPick : public LineWindowTest {
protected:
    void SetUp() override {
        fixture_ = std::make_unique<Orlo::Testing::FixtureProject>();
        fixture_->Db().LoadGlobalData();
        // The project's first line becomes one diffraction over a flat direct wave, without noise:
        // 64 samples in 51.2 ns are 0.8 ns apart.
        Orlo::Testing::SyntheticLineOptions o;
        o.traces = 40;
        o.samples = 64;
        o.timeWindow_ns = 51.2;
        o.timeZeroPt = 8;
        o.stepSize = 0.05;
        o.frequency_MHz = 250;
        o.layers = 0;
        o.hyperbolas = 1;
        o.noise = 0;
        const auto line = fixture_->WorkFolder() / "set1" / "line 1";
        Orlo::Testing::WriteSyntheticLine(line, o);

        OpenLineWindow(line.string() + ".HD");
        if (HasFatalFailure()) return;
        const std::string name = InterpLineName(fixture_->WorkFolder().string(), document_->GetPathName());
        auto link = std::make_unique<CInterpViewLink>(*view_, fixture_->Db(), name, app_.InterpState());
        link->moveCursor = [](const QPoint&) {};
        link->showError = [this](const std::string& text) { errors_.push_back(text); };
        auto commands = std::make_unique<CInterpCommands>(*link, combo_, app_.InterpState(),
                                                          app_.InterpDialogMemory(), view_);
        commands->host.viewMode = [this] { return view_->ViewMode(); };
        commands->host.setViewMode = [this](int mode) { view_->SetViewMode(mode); };
        link_ = link.get();
        commands_ = commands.get();
        link->SetCommands(std::move(commands));
        view_->SetInterpLink(std::move(link));
        commands_->FillInterpCombo(0);
        view_->viewport()->grab();
        QCoreApplication::sendPostedEvents();
        workFolder_ = std::make_unique<Orlo::change_directory>(fixture_->WorkFolder().string());
    }

    void TearDown() override {
        workFolder_.reset();
        LineWindowTest::TearDown();
    }

    int RowNamed(const std::string& name) const {
        for (int row = 2; row < combo_.count(); ++row)
            if (combo_.itemText(row).endsWith(QString::fromStdString(name))) return row;
        return -1;
    }

    Orlo::Ui::SCommandState State(int id) {
        Orlo::Ui::SCommandState state;
        EXPECT_TRUE(view_->OnUpdateCommand(id, state)) << id;
        return state;
    }

    /// A real click: the pointer moves there, presses and lets go.
    void Click(const QPoint& at) {
        for (const QEvent::Type type :
             {QEvent::MouseMove, QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
            const Qt::MouseButtons buttons = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
            QMouseEvent event(type, QPointF(at), view_->viewport()->mapToGlobal(QPointF(at)), button, buttons,
                              Qt::NoModifier);
            QCoreApplication::sendEvent(view_->viewport(), &event);
        }
    }

    std::shared_ptr<Orlo::DB::CInterpretation> Points() {
        return GetActiveInterpretation(app_.InterpState(), -1, link_->List());
    }

    QComboBox combo_;
    CInterpCommands* commands_ = nullptr;
    std::vector<std::string> errors_;
    std::unique_ptr<Orlo::change_directory> workFolder_;
};

TEST_F(AssistedPick, ASmartPointLandsTheOffsetAboveTheBrightestSampleAndTheAssistedDisplayShowsItThere) {
    // The tool wants a point interpretation.
    const int polylines = RowNamed("a/b"), points = RowNamed("_Test");
    ASSERT_GE(polylines, 2);
    ASSERT_GE(points, 2);
    combo_.setCurrentIndex(polylines);
    commands_->OnInterpCombo(polylines);
    EXPECT_FALSE(State(kSmartPoint).enabled);
    combo_.setCurrentIndex(points);
    commands_->OnInterpCombo(points);
    ASSERT_TRUE(State(kSmartPoint).enabled);
    EXPECT_FALSE(State(kSmartPoint).checked);

    // At 250 MHz and 0.8 ns the offset is 3.3225 samples and the search reaches 3.75 samples up and
    // down and 2 traces to each side; the line is processed once while the tool is on.
    ASSERT_TRUE(view_->OnCommand(kSmartPoint));
    EXPECT_EQ(app_.InterpState().editMode, EDIT_AUTO_PICK);
    EXPECT_EQ(view_->ViewMode(), VIEW_MODE_INTERPRETATION);
    EXPECT_TRUE(State(kSmartPoint).checked);
    EXPECT_TRUE(State(kSmartPoint).checked);
    const CPickData& pick = view_->Picking().Data();
    EXPECT_EQ(pick.RunCount(), 1);
    EXPECT_NEAR(view_->Picking().Offset(), 3.3225, 1e-12);
    EXPECT_NEAR(pick.Geometry().halfHeight, 3.75, 1e-12);
    EXPECT_NEAR(pick.Geometry().halfWidth, 2, 1e-12);

    // The brightest processed sample of the line is the diffraction's apex.
    int apexTrace = 0, apexSample = 0;
    int16_t brightest = 0;
    for (int t = 0; t < 40; ++t)
        for (int s = 0; s < 64; ++s) {
            int16_t v = 0;
            ASSERT_TRUE(pick.ValueAt(t, s, v));
            if (v > brightest) {
                brightest = v;
                apexTrace = t;
                apexSample = s;
            }
        }
    ASSERT_GT(brightest, 0);

    // A click a trace and two samples off the apex places the point 3.3225 samples above it: stored
    // from 1, at trace apex + 1 and sample apex - 3.3225 + 1, to within a pixel.
    const int before = Points()->CountObservations();
    Click(view_->Picking().TraceSampleToPixel(apexTrace + 1, apexSample + 2));
    auto interp = Points();
    ASSERT_EQ(interp->CountObservations(), before + 1);
    const Orlo::DB::SObservation& placed = interp->Observations().back()->Get();
    EXPECT_NEAR(placed.trace_num, apexTrace + 1, 0.1);
    EXPECT_NEAR(placed.sample_num, apexSample - 3.3225 + 1, 0.2);
    EXPECT_EQ(errors_, std::vector<std::string>{});
    EXPECT_EQ(pick.RunCount(), 1);

    // The assisted display moves time zero down by the offset and rests the time-shift commands; a
    // smart point there goes onto the brightest sample itself, which is the same place of the line.
    const double timeZero = document_->RawLine().GetHDFile().GetHeader()->timeZeroPoint;
    ASSERT_TRUE(State(kAssistedPick).enabled);
    ASSERT_TRUE(State(kTimeShift).enabled);
    ASSERT_TRUE(view_->OnCommand(kAssistedPick));
    EXPECT_TRUE(State(kAssistedPick).checked);
    EXPECT_FALSE(State(kTimeShift).enabled);
    EXPECT_FALSE(State(kTimeShiftMenu).enabled);
    EXPECT_NEAR(document_->RawLine().GetHDFile().GetHeader()->timeZeroPoint, timeZero + 3.3225, 1e-9);
    const SProcessingSection& processing = view_->Settings().processing;
    EXPECT_TRUE(processing.backgroundSubtraction && processing.migration && processing.envelope);
    view_->viewport()->grab();
    QCoreApplication::sendPostedEvents();

    // (The apex holds a point already: this click is on the diffraction's flank, away from it.)
    const double clickTrace = apexTrace - 8, clickSample = apexSample + 4;
    double trace = clickTrace, sample = clickSample;
    ASSERT_TRUE(pick.FindBrightestNear(trace, sample));
    ASSERT_GT(std::abs(trace - apexTrace), 1);
    Click(view_->Picking().TraceSampleToPixel(clickTrace, clickSample));
    interp = Points();
    ASSERT_EQ(interp->CountObservations(), before + 2);
    const Orlo::DB::SObservation& onTop = interp->Observations().back()->Get();
    EXPECT_NEAR(onTop.trace_num, trace + 1, 0.1);
    EXPECT_NEAR(onTop.sample_num, sample - 3.3225 + 1, 0.2);
    // The display switched background removal on with a window as long as the line: a new window, so
    // the line was processed once more.
    EXPECT_EQ(pick.RunCount(), 2);

    // Off again: the line's own time zero and processing flags come back.
    ASSERT_TRUE(view_->OnCommand(kAssistedPick));
    EXPECT_FALSE(State(kAssistedPick).checked);
    EXPECT_TRUE(State(kTimeShift).enabled);
    EXPECT_NEAR(document_->RawLine().GetHDFile().GetHeader()->timeZeroPoint, timeZero, 1e-9);
    EXPECT_FALSE(processing.backgroundSubtraction || processing.migration || processing.envelope);

    // Clicks that place nothing: one whose point would lie above the first sample (the window shows
    // times before time zero), and one beside the data area.
    SViewWindow window = view_->GetViewWindow();
    window.top.value = -8;
    view_->SetViewWindow(window);
    view_->viewport()->grab();
    QCoreApplication::sendPostedEvents();
    const QPoint nearTop = view_->Picking().TraceSampleToPixel(apexTrace, -2);
    ASSERT_TRUE(view_->ImageRect().contains(nearTop));
    double topTrace = apexTrace, topSample = -2;
    pick.FindBrightestNear(topTrace, topSample);
    ASSERT_LE(topSample - 3.3225, 0);
    for (const QPoint& at : {nearTop, view_->ImageRect().topLeft() - QPoint(5, 5)}) {
        SCOPED_TRACE(testing::Message() << at.x() << "," << at.y());
        Click(at);
        EXPECT_EQ(Points()->CountObservations(), before + 2);
    }

    // The tool off: back to selecting, and a click adds nothing.
    ASSERT_TRUE(view_->OnCommand(kSmartPoint));
    EXPECT_EQ(app_.InterpState().editMode, EDIT_SELECT);
    EXPECT_FALSE(State(kSmartPoint).checked);
    Click(view_->Picking().TraceSampleToPixel(apexTrace, apexSample));
    EXPECT_EQ(Points()->CountObservations(), before + 2);
}

}  // namespace
}  // namespace Trevan
