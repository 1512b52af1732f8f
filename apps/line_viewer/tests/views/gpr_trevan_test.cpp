/*
 * Tests the line view from the inside out: first the free functions that turn a window into trace
 * ranges, stretch factors and row cuts, then a live view in a bare MDI area, and finally the main
 * window passing commands to its active view. The fixture writes a synthetic line into a private
 * home folder, opens it in one document and puts a window over it. Tests then send commands, keys
 * and mouse events and look at the window, the pixels, the status texts and the settings file on
 * disk. The render count is the usual witness: it is read before an action and compared
 * afterwards, so needless rendering fails as surely as missing rendering. External programs only
 * add checks where they are installed.
 */
#include "apps/line_viewer/views/gpr_trevan.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QFontDialog>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMessageBox>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTest>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "apps/line_viewer/app/vadro_view_app.h"
#include "apps/line_viewer/dialogs/splash_dlg.h"
#include "apps/line_viewer/document/vadro_view_doc.h"
#include "apps/line_viewer/frame/child_frame.h"
#include "apps/line_viewer/frame/main_frame.h"
#include "apps/line_viewer/tests/line_window_fixture.h"
#include "apps/line_viewer/views/cross_section.h"
#include "dialogs/modal_run.h"
#include "dialogs/widgets/edit_validation.h"
#include "testing/synthetic/synthetic_line.h"
#include "testing/test_paths.h"
#include "testing/ui/modal_script.h"
#include "utils/core/units/numeric.h"
#include "utils/gps/ll2utm.h"

namespace Trevan {
namespace {

namespace fs = std::filesystem;

/// The output of a program found on the path, or none when it is not installed or fails.
std::optional<std::string> RunTool(const QString& program, const QStringList& arguments,
                                   const QByteArray& input = {}) {
    // The search path is asked first, so a missing tool ends here and is not mistaken for a start
    // that failed.
    const QString found = QStandardPaths::findExecutable(program);
    if (found.isEmpty()) return std::nullopt;
    QProcess process;
    // The arguments go as a list without a shell, so a file name with spaces needs no quoting.
    process.start(found, arguments);
    if (!process.waitForStarted()) return std::nullopt;
    process.write(input);
    // A tool that reads its input to the end, such as cs2cs, would otherwise keep waiting, and the
    // wait below has no time limit.
    process.closeWriteChannel();
    // A non-zero exit code gives the same empty result as a missing tool. A caller that must tell
    // the two apart asks findExecutable again.
    if (!process.waitForFinished(-1) || process.exitCode() != 0) return std::nullopt;
    return process.readAllStandardOutput().toStdString();
}

// The lower bound is rounded down, the upper one up, and both are held to 0..traces-1. For 2.4 to
// 7.2 that gives 2..8, and the same when the two are swapped. If both ends fall on one index, the
// last one moves up by one and the range is marked as widened: 5..5 becomes 5..6. With a single
// trace the widened range 0..1 reaches past the only index, 0.
TEST(CrossSection, TheWindowsTracesAreWidenedAndKeptInTheLine) {
    const struct {
        const char* name;
        double start, end;
        int traces;
        int first, last;
        bool widened;
    } cases[] = {
        {"one trace: half a step becomes two traces", 0.0, 0.5, 1, 0, 1, true},
        {"start down, end up", 2.4, 7.2, 100, 2, 8, false},
        {"reversed", 7.2, 2.4, 100, 2, 8, false},
        {"before the line", -3.0, 5.0, 100, 0, 5, false},
        {"longer than the line", 0.0, 150.0, 100, 0, 99, false},
        {"one index", 5.0, 5.0, 100, 5, 6, true},
        {"not a number", std::nan(""), std::nan(""), 10, 0, 1, true},
    };
    for (const auto& c : cases) {
        // Adds the row's name to the message of a failing check, since all rows share the same
        // lines.
        SCOPED_TRACE(c.name);
        const STraceRange r = WindowTraces(c.start, c.end, c.traces);
        EXPECT_EQ(r.first, c.first);
        EXPECT_EQ(r.last, c.last);
        EXPECT_EQ(r.widened, c.widened);
    }
}

// Up to 4,000 traces the window does not matter and the whole line is taken. Beyond that the range
// is the window plus 4,000 traces on either side, cut at the line's ends: 10000..10100 gives
// 6000..14100, while 49000..49999 gives 45000 and, instead of 53999, the last index 49999.
TEST(CrossSection, ShortLinesRenderWholeLongOnesTheWindowAndItsMargins) {
    const struct {
        const char* name;
        STraceRange window;
        int traces;
        int first, last;
    } cases[] = {
        {"4,000 traces whole", {100, 200}, 4000, 0, 3999},
        {"4,001 traces: the window +/- 4,000", {0, 1}, 4001, 0, 4000},
        {"long line, inside", {10000, 10100}, 50000, 6000, 14100},
        {"long line, near the end", {49000, 49999}, 50000, 45000, 49999},
        {"long line, start below 1 goes to 0", {4000, 4100}, 50000, 0, 8100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const STraceRange r = RenderedTraces(c.window, c.traces);
        EXPECT_EQ(r.first, c.first);
        EXPECT_EQ(r.last, c.last);
    }
}

TEST(CrossSection, ARenderedImageServesOnlyTheCasesItCovers) {
    const struct {
        const char* name;
        STraceRange window;
        bool reused;
    } cases[] = {
        {"identical range", {6000, 14100}, true},
        {"narrower than 4,000 inside: rendered anew", {11000, 14100}, false},
        {"wide enough, same end", {8000, 14100}, true},
        {"ends before the rendered end", {6000, 14000}, false},
        {"starts before", {5000, 14100}, false},
        {"widened", {6000, 14100, true}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CanReuseImage(c.window, 6000, 14100), c.reused);
    }
}

// The factor is the target width divided by the image width, in whole numbers, with the target at
// most 1,200. For 500 and 100 that is 5, for 2000 and 100 it is 1200 / 100 = 12. The result stays
// within 1..20: 1200 / 10 = 120 is held to 20, and 500 / 2000 = 0 is raised to 1. A width of zero
// must return 1 before any division.
TEST(CrossSection, TheStretchAimsAtTheAreaWithinItsLimits) {
    const struct {
        int area, width, height, factor;
    } cases[] = {
        {500, 100, 100, 5},    // the area's width
        {2000, 100, 100, 12},  // capped at the 1,200-pixel target
        {500, 100, 9000, 1},   // two would make 18,000 rows
        {1200, 10, 10, 20},    // at most 20
        {100, 100, 100, 12},   // an area of 120 or less aims at 1,200
        {500, 2000, 100, 1},   // already wider than the area
        {500, 0, 0, 1},        // no image
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.area << " " << c.width << "x" << c.height);
        EXPECT_EQ(StretchFactor(c.area, c.width, c.height), c.factor);
    }
}

// A time maps to a row by its share of the span from t0 to tN. With 400 rows over 0..100, the
// limits 25 and 75 give rows 100 and 300; over -20..80 the limits 10 and 60 give (10 + 20) / 100 *
// 400 = 120 and 320. Crossed limits leave the bottom at the top, row 240, so the height is zero
// and not negative.
TEST(CrossSection, TheTimeLimitsCutRowsAndLimitsBeyondTheSamplesCutAtTheEdges) {
    const struct {
        const char* name;
        double start, limit, t0, tN;
        int top, bottom;
    } cases[] = {
        {"inside", 25, 75, 0, 100, 100, 300},
        {"before the first and beyond the last sample", -50, 500, 0, 100, 0, 400},
        {"times offset", 10, 60, -20, 80, 120, 320},
        {"no time span keeps every row", 10, 60, 5, 5, 0, 400},
        {"limits crossed give no rows", 60, 10, 0, 100, 240, 240},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const SRowCut cut = CutRows(400, c.start, c.limit, c.t0, c.tN);
        EXPECT_EQ(cut.top, c.top);
        EXPECT_EQ(cut.bottom, c.bottom);
    }
    QImage image(10, 40, QImage::Format_RGB32);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 10; ++x) image.setPixel(x, y, qRgb(y, 0, 0));
    // The stretch comes into both sides: 10 columns become 30 and 40 rows become 120. A quarter to
    // three quarters of these are rows 30 to 90, which leaves 60.
    const QImage cut = StretchAndCut(image, 3, false, 25, 75, 0, 100);
    EXPECT_EQ(cut.size(), QSize(30, 60));
    EXPECT_EQ(MapToPixel(5, 3, 3, 10, 100), 10);  // a window of no width maps to its start
}

/// A line window over a synthetic line, its view drawing with the shipped colour maps.
class LineView : public Orlo::Testing::ApplicationTest, public IChildFrameHost {
protected:
    void SetStatusText(const std::string& text) override { status_ = text; }
    // Pane 1 and the plain status text land in the same string, so a test sees the read-out
    // whichever way the view reports it. Texts for other panes than 1 and 2 are dropped.
    void SetStatusPaneText(int pane, const std::string& text) override {
        if (pane == 1) status_ = text;
        if (pane == 2) gps_ = text;
    }
    // The document is a member of the fixture and outlives its windows, so a closed window leaves
    // nothing to release here.
    void LineWindowClosed(CVadro_ViewDoc* /*document*/) override {}

    // Each call writes the files of LINE01 and opens them in the fixture's one document. A
    // non-empty positions text switches the GPS data on and goes into the line's comments, which
    // is how a test picks UTM or local coordinates. The view comes back painted once and rendered
    // with the colour map on, so render counts are to be read after this call.
    CGprTrevan& Open(uint32_t traces, uint32_t samples = 32, double step = 0.05,
                     const std::string& surveyMode = "Reflection", const std::string& positions = "") {
        Orlo::Testing::SyntheticLineOptions options;
        options.surveyMode = surveyMode;
        if (!positions.empty()) {
            options.gps = true;
            options.comments.push_back(positions);
        }
        options.traces = traces;
        options.samples = samples;
        options.stepSize = step;
        Orlo::Testing::WriteSyntheticLine(home_ / "LINE01", options);
        // An EXPECT and not an ASSERT, since the ASSERT macros return without a value and this
        // function must return a reference.
        EXPECT_TRUE(document_.OnOpenDocument((home_ / "LINE01.HD").string()));
        // The box service is looked up each time a box is wanted, so a test's own handler is used
        // if there is one. Without it the answer is OK, and no box can stop the test.
        auto* view = &AddLineWindow(app_, *this, document_, area_, [this](const SBox& box) {
            return app_.Services().boxes ? app_.Services().boxes(box) : kBoxOk;
        });
        // The first paint loads the settings; then the colour image is switched on with a shipped map.
        Paint(*view);
        view->Settings().settings.colourMap = "bone.cmp";
        view->Settings().settings.colorMap = true;
        view->Settings().settings.bipolarMode = true;
        // The settings were changed directly, which renders nothing by itself. This call brings
        // the image in line with them.
        view->CreateCrossSection(true, true, true);
        return *view;
    }
    /// The view as the screen shows it once what its paint asked to prepare was prepared.
    static QImage Paint(CGprTrevan& view) {
        // The first grab only triggers the paint and whatever it posts. sendPostedEvents delivers
        // that without an event loop, and the second grab shows the result. With a single grab a
        // test could compare a picture from before the preparation.
        view.viewport()->grab();
        QCoreApplication::sendPostedEvents();
        return view.viewport()->grab().toImage();
    }

    // Members are destroyed from the last to the first: the area with its windows, the strings,
    // the document, the application and then this folder guard. A closing window can thus still
    // write its settings and report its texts.
    Orlo::Testing::PrivateHome home_;
    CVadro_ViewApp app_;
    // The windows go first: they show the line and report to the status text while they close.
    CVadro_ViewDoc document_{app_};
    std::string status_;
    std::string gps_;
    QMdiArea area_;
};

// Separates painting from rendering: paints must leave the render count alone, whereas a forced
// CreateCrossSection must raise it by one each time.
TEST_F(LineView, RepaintsRenderNothingAndTheColourToggleRendersEachTime) {
    CGprTrevan& view = Open(60);
    ASSERT_NE(view.RenderedImage(), nullptr);
    // One pixel column per trace before the stretch, so 60 traces give a width of 60 and the
    // indexes 0 to 59.
    EXPECT_EQ(view.RenderedImage()->width(), 60);
    EXPECT_EQ(view.FirstTrace(), 0);
    EXPECT_EQ(view.LastTrace(), 59);
    EXPECT_FALSE(view.ImageRect().isEmpty());
    const int renders = view.RenderCount();
    const QImage first = Paint(view);
    const QImage second = Paint(view);
    EXPECT_EQ(view.RenderCount(), renders);
    EXPECT_EQ(first, second);
    // The data area shows the colour image: more than one colour inside it.
    const QRect area = view.ImageRect().adjusted(2, 2, -2, -2);
    const QImage inside = first.copy(area);
    // Both pixels lie in the same column, one near the top and one halfway down. A flat fill would
    // make them equal.
    EXPECT_NE(inside.pixel(inside.width() / 2, 2), inside.pixel(inside.width() / 2, inside.height() / 2));
    // A fit with nothing changed reuses the image.
    view.CreateCrossSection(false, false, false);
    // With all three arguments false the call may keep the image. The third one set to true, as in
    // the loop below, asks for a new one.
    EXPECT_EQ(view.RenderCount(), renders);
    for (const bool on : {false, true, false, true}) {
        view.Settings().settings.colorMap = on;
        const int before = view.RenderCount();
        view.CreateCrossSection(false, false, true);
        // Switching off counts as well: the count rises though no image is left, which the null
        // check on the next line confirms.
        EXPECT_EQ(view.RenderCount(), before + 1) << on;
        EXPECT_EQ(view.RenderedImage() != nullptr, on);
        Paint(view);  // without a colour image the frame and axes are still drawn
    }
}

// The line has no length of its own, so its window is given half a step: 0.2 m apart makes 0 to
// 0.1 m. Without that width the mapping from position to pixel would divide by zero.
TEST_F(LineView, ALineOfOneTraceSpansHalfAStepAndRendersTwoTraces) {
    CGprTrevan& view = Open(1, 32, 0.2);
    const CGprTrevan::ViewWindow home = view.HomeWindow();
    // The smaller and the larger end are compared, so the check holds for a line shown in either
    // direction.
    EXPECT_DOUBLE_EQ(std::min(home.position.x, home.position.y), 0.0);
    EXPECT_DOUBLE_EQ(std::max(home.position.x, home.position.y), 0.1);
    // The view reports the line's real range, index 0 to 0, although WindowTraces hands out two
    // indexes for it.
    EXPECT_EQ(view.LastTrace() - view.FirstTrace(), 0);
    const STraceRange r = WindowTraces(0, 0.5, 1);
    EXPECT_EQ(r.last - r.first, 1);
    Paint(view);  // no division by the single trace's zero span
}

// With traces 1 m apart a position in metres is also a trace index, which makes the ranges easy to
// follow. The 9,001 traces are more than the 4,000 that are rendered whole.
TEST_F(LineView, ALongLineRendersTheWindowAndItsMarginsAndPanningInsideRendersNothing) {
    CGprTrevan& view = Open(9001, 8, 1.0);
    // The fitted window covers the line, so the range with its margins is cut at both ends and
    // every trace is rendered.
    EXPECT_EQ(view.FirstTrace(), 0);
    EXPECT_EQ(view.LastTrace(), 9000);
    CGprTrevan::ViewWindow window = view.GetViewWindow();
    window.position.x = 4500;
    window.position.y = 4600;
    view.SetViewWindow(window);
    view.CreateCrossSection(false, false, false);
    // 4500 - 4000 = 500 and 4600 + 4000 = 8600.
    EXPECT_EQ(view.FirstTrace(), 500);
    EXPECT_EQ(view.LastTrace(), 8600);
    const int renders = view.RenderCount();
    window.position.x = 4000;
    window.position.y = 4100;
    view.SetViewWindow(window);
    // The window 4000 to 4100 lies within the rendered 500 to 8600, so the check reports no change
    // and renders nothing.
    EXPECT_FALSE(view.CheckRenderedRange());
    EXPECT_EQ(view.RenderCount(), renders);
    window.position.x = 100;
    window.position.y = 200;
    view.SetViewWindow(window);
    // 100 lies before the rendered start of 500, so the check renders by itself and says so. The
    // new start would be 100 - 4000 and is cut to 0.
    EXPECT_TRUE(view.CheckRenderedRange());
    EXPECT_EQ(view.RenderCount(), renders + 1);
    EXPECT_EQ(view.FirstTrace(), 0);
}

TEST_F(LineView, TheTimeLimitsCutTheViewImage) {
    CGprTrevan& view = Open(60, 40);
    view.Settings().settings.timeRange.x = -1000;  // before the first sample
    view.Settings().settings.timeRange.y = 1000;   // beyond the last
    view.ChopImage();
    // The image as rendered times the stretch is the height before any cut. Limits outside the
    // samples must leave all of it.
    const int fullRows = view.RenderedImage()->height() * view.Stretch();
    EXPECT_EQ(view.ViewImage().height(), fullRows);
    const double t0 = view.Conversions().SampleIdx2Time(0, false);
    // Index 40 is one past the last of the 40 samples, so the span covers 40 whole sample steps.
    const double tN = view.Conversions().SampleIdx2Time(40, false);
    view.Settings().settings.timeRange.x = t0 + (tN - t0) / 4;
    view.Settings().settings.timeRange.y = t0 + (tN - t0) * 3 / 4;
    view.ChopImage();
    // From a quarter to three quarters is half the rows. One row of tolerance covers the rounding
    // of the two edges.
    EXPECT_NEAR(view.ViewImage().height(), fullRows / 2, 1);
}

// Follows a preview from start to end: the other line's settings arrive through OnUpdate, are
// withdrawn again, and the current ones are then marked as saved.
TEST_F(LineView, SettingsOfAnotherLineAreTakenOverKeepingThisLinesLimits) {
    CGprTrevan& view = Open(60);
    // A copy of the view's own settings in which two values are changed, so what the view takes
    // over or keeps can be told from just these two.
    CViewParam other = view.Settings();
    other.settings.sensitivity = 17;
    other.settings.timeRange.y = 1.0;
    const double ownLimit = view.Settings().settings.timeRange.y;
    const int renders = view.RenderCount();
    view.OnUpdate(nullptr, HINT_PREVIEW_SETTINGS, &other);
    EXPECT_EQ(view.Settings().settings.sensitivity, 17);
    // The time limit of 1.0 in the copy must not get through, since it belongs to the samples of
    // another line.
    EXPECT_EQ(view.Settings().settings.timeRange.y, ownLimit);
    EXPECT_EQ(view.RenderCount(), renders + 1);
    view.OnUpdate(nullptr, HINT_WITHDRAW_PREVIEW, &other);
    EXPECT_NE(view.Settings().settings.sensitivity, 17);
    view.OnUpdate(&view, HINT_MARK_SAVED, nullptr);
    // Zero differences means that the saved settings now equal the current ones.
    EXPECT_EQ(CViewParam::IsDifferent(view.Settings(), view.SavedSettings()), 0);
}

TEST_F(LineView, TheReadOutNamesPositionDepthTimeAmplitudeTraceAndSample) {
    CGprTrevan& view = Open(60, 40);
    Paint(view);
    const QRect r = view.ImageRect();
    const CGprTrevan::ViewWindow w = view.GetViewWindow();
    const std::string corner = view.Readouts().At(r.topLeft());
    // rfind with position 0 matches only at the start, so this checks the beginning of the text.
    // Positions start at 0.000 while traces are counted from 1, hence Trace#:1 for index 0.
    EXPECT_EQ(corner.rfind("Pos(m):0.000 Depth(m):", 0), 0u) << corner;
    EXPECT_NE(corner.find(" Time(ns):"), std::string::npos) << corner;
    EXPECT_NE(corner.find(" Amp(mV):"), std::string::npos) << corner;
    EXPECT_NE(corner.find(" Trace#:1 Sample#:"), std::string::npos) << corner;
    // The right edge is the window's end: trace 60 of a 60-trace line.
    const std::string right = view.Readouts().At(QPoint(r.right(), r.center().y()));
    // The expected text is built from the window's end with the same three decimals: 59 steps of
    // 0.05 m make 2.950.
    EXPECT_NE(
        right.find(QString::asprintf("Pos(m):%.3f", std::max(w.position.x, w.position.y)).toStdString()),
        std::string::npos)
        << right;
    EXPECT_NE(right.find(" Trace#:60 Sample#:"), std::string::npos) << right;
    // One pixel outside the data area gives an empty text, not the values of the nearest trace.
    EXPECT_EQ(view.Readouts().At(r.topLeft() - QPoint(1, 1)), "");
    // A window that reaches past the last sample: no amplitude, no sample number.
    CGprTrevan::ViewWindow longer = w;
    // The bottom carries its unit with it, so it can be set as a time here although other tests
    // read it as a depth.
    longer.bottom = Orlo::SMeasure(10000.0, Orlo::UNIT_TYPE::NANOSECOND);
    view.SetViewWindow(longer);
    Paint(view);
    const std::string past = view.Readouts().At(QPoint(r.center().x(), view.ImageRect().bottom()));
    EXPECT_NE(past.find("Sample#:N/A"), std::string::npos) << past;
    EXPECT_EQ(past.find("Amp(mV)"), std::string::npos) << past;
}

TEST_F(LineView, TheCrossHairIsDrawnOverThePictureOnceWhereverItWentBefore) {
    CGprTrevan& view = Open(60, 40);
    view.Settings().settings.cursorColor = 0x0000FF;  // red
    const QRect r = view.ImageRect();
    // Paints afresh on each call, so a count includes any trace of a cross hair that was left
    // behind.
    auto redPixels = [&] {
        const QImage image = Paint(view);
        int count = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x) count += image.pixel(x, y) == qRgb(255, 0, 0);
        return count;
    };
    // Taken before the pointer enters the view. Red pixels that belong to the picture itself are
    // subtracted through this count below.
    const int none = redPixels();
    QTest::mouseMove(view.viewport(), r.topLeft() + QPoint(30, 40));
    // The second move leaves the first place, where an old cross hair would remain if it were not
    // taken away.
    QTest::mouseMove(view.viewport(), r.center());
    const int once = redPixels();
    QTest::mouseMove(view.viewport(), r.center());
    EXPECT_EQ(redPixels(), once);
    // The row and the column share the pixel where they cross, hence the -1. Leftovers from the
    // earlier position would push the difference above this.
    EXPECT_EQ(once - none, r.width() + r.height() - 1);
    EXPECT_EQ(status_, view.Readouts().At(r.center()));
}

// Only the extension of the file name itself counts, so the dot in "dir.png/a" picks nothing. No
// extension and an unknown one both fall back to JPG.
TEST(CrossSection, ExportFormatsFollowTheExtensionWhateverItsCase) {
    const struct {
        const char* name;
        std::string format;
    } cases[] = {{"a.png", "PNG"},  {"a.PNG", "PNG"},     {"a.jpg", "JPG"},
                 {"a.Tif", "TIFF"}, {"a.gif", "GIF"},     {"a.BMP", "BMP"},
                 {"a.txt", "JPG"},  {"dir.png/a", "JPG"}, {"a", "JPG"}};
    for (const auto& c : cases) EXPECT_EQ(ExportFormatFor(c.name), c.format) << c.name;
}

TEST_F(LineView, ExportedPrintedAndCopiedPicturesHaveNoCursor) {
    CGprTrevan& view = Open(60, 40);
    view.Settings().settings.cursorColor = 0x0000FF;  // red, which the grey colour map never shows
    // A move to where the pointer already is would not reach the view: two moves.
    QTest::mouseMove(view.viewport(), view.ImageRect().center() + QPoint(3, 3));
    QTest::mouseMove(view.viewport(), view.ImageRect().center());
    // Each file is the type its extension names, whatever the case; another extension gets a JPEG.
    const struct {
        const char* name;
        // The bytes the format's files begin with. They come from the content, so a file with the
        // right name but the wrong format is caught.
        std::string magic;
        const char* mime;
    } files[] = {{"v.png", "\x89PNG", "image/png"},       {"v.PNG", "\x89PNG", "image/png"},
                 {"v.jpg", "\xFF\xD8\xFF", "image/jpeg"}, {"v.tif", "II*", "image/tiff"},
                 {"v.gif", "GIF8", "image/gif"},          {"v.bmp", "BM", "image/bmp"},
                 {"v.dat", "\xFF\xD8\xFF", "image/jpeg"}};
    for (const auto& f : files) {
        const fs::path file = home_ / f.name;
        // Stops the test on failure, since the checks below read the file that should have been
        // written.
        ASSERT_TRUE(view.Picture().Export(file.string())) << f.name;
        std::ifstream in(file, std::ios::binary);
        const std::string head(std::istreambuf_iterator<char>(in), {});
        EXPECT_EQ(head.substr(0, f.magic.size()), f.magic) << f.name;
        // The system's own reading of the type, where the tool is installed.
        if (auto type = RunTool("file", {"--brief", "--mime-type", QString::fromStdString(file.string())})) {
            EXPECT_EQ(QString::fromStdString(*type).trimmed().toStdString(), f.mime) << f.name;
        }
    }
    const QImage picture = view.RenderArea();
    const QRect r = view.ImageRect();
    int red = 0;
    // Counts along the middle row, where the pointer was left and the horizontal hair would run
    // from edge to edge.
    for (int x = r.left(); x <= r.right(); ++x) red += picture.pixel(x, r.center().y()) == qRgb(255, 0, 0);
    EXPECT_EQ(red, 0);
    view.Picture().Copy();
    EXPECT_EQ(QGuiApplication::clipboard()->image().size(), picture.size());
    // Printing goes into a PDF file, so the test needs no printer and can read the outcome back.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString((home_ / "v.pdf").string()));
    EXPECT_TRUE(view.Picture().Print(printer));
    std::ifstream pdf(home_ / "v.pdf", std::ios::binary);
    const std::string text(std::istreambuf_iterator<char>(pdf), {});
    EXPECT_EQ(text.rfind("%PDF", 0), 0u);
    std::size_t pages = 0;
    // The line break belongs to the search text: without it "/Type /Pages", the node that groups
    // the pages, would be counted as a page too.
    for (std::size_t at = text.find("/Type /Page\n"); at != std::string::npos;
         at = text.find("/Type /Page\n", at + 1))
        ++pages;
    EXPECT_EQ(pages, 1u);
    // A second opinion on the page count that does not depend on how the PDF text is laid out.
    if (auto info = RunTool("pdfinfo", {QString::fromStdString((home_ / "v.pdf").string())})) {
        const std::size_t at = info->find("Pages:");
        ASSERT_NE(at, std::string::npos) << *info;
        EXPECT_EQ(std::stoi(info->substr(at + 6)), 1) << *info;
    }
    // The screen still shows the cursor: only the copies leave it out.
    const QImage screen = Paint(view);
    red = 0;
    for (int x = r.left(); x <= r.right(); ++x) red += screen.pixel(x, r.center().y()) == qRgb(255, 0, 0);
    // More than half the row must be red, which a few stray pixels could not reach.
    EXPECT_GT(red, r.width() / 2);
}

// Runs the export and print commands with scripted answers in place of a user. Each answer is kept
// in its own block, so it ends before the next dialog is expected.
TEST_F(LineView, ExportAndPrintCommandsAskThroughTheirDialogs) {
    CGprTrevan& view = Open(60, 40);
    const fs::path chosen = home_ / "chosen.PNG";
    {
        Orlo::CScopedModalAnswer answer([&](QDialog& dialog) {
            auto& files = dynamic_cast<QFileDialog&>(dialog);
            EXPECT_EQ(files.windowTitle(), "Save File.");
            EXPECT_EQ(files.defaultSuffix(), "jpg");
            // The name is chosen with an extension, so the default suffix is not added and the
            // chosen one decides the format.
            files.selectFile(QString::fromStdString(chosen.string()));
            dialog.accept();
        });
        EXPECT_TRUE(view.OnCommand(32817));
    }
    std::ifstream in(chosen, std::ios::binary);
    const std::string head(std::istreambuf_iterator<char>(in), {});
    EXPECT_EQ(head.substr(0, 4), "\x89PNG");  // upper-case extension, PNG all the same

    // Without a default printer the user is told so and nothing is printed; the view stays usable.
    Orlo::CScopedPrinterLookup none([] { return std::optional<std::string>(); });
    int boxes = 0, printDialogs = 0;
    {
        Orlo::CScopedModalAnswer answer([&](QDialog& dialog) {
            // Every dialog is rejected, and its type is counted. The numbers then show which
            // dialogs the command went through.
            if (qobject_cast<QMessageBox*>(&dialog)) ++boxes;
            if (qobject_cast<QPrintDialog*>(&dialog)) ++printDialogs;
            dialog.reject();
        });
        EXPECT_TRUE(view.OnCommand(32819));
    }
    EXPECT_EQ(boxes, 1);
    EXPECT_EQ(printDialogs, 0);
    EXPECT_TRUE(view.isEnabled());
    // With one, the print dialog is asked; cancelled, it prints nothing and leaves the view enabled.
    Orlo::CScopedPrinterLookup one([] { return std::optional<std::string>("Office"); });
    {
        Orlo::CScopedModalAnswer answer([&](QDialog& dialog) {
            if (qobject_cast<QPrintDialog*>(&dialog)) {
                ++printDialogs;
                // Checked while the dialog is up, as the view is enabled again by the time the
                // command returns.
                EXPECT_FALSE(view.isEnabled());
            }
            dialog.reject();
        });
        view.OnCommand(32819);
    }
    EXPECT_EQ(printDialogs, 1);
    EXPECT_TRUE(view.isEnabled());
}

TEST_F(LineView, AFailedExportSaysProblemSavingFile) {
    std::string shown;
    // Set before the view is opened. The box callback that the view was given asks for this
    // handler at the moment of use.
    app_.Services().boxes = [&](const SBox& box) {
        shown = box.text + "|" + box.title;
        return kBoxOk;
    };
    CGprTrevan& view = Open(60, 40);
    // The folder "missing" does not exist, so the file cannot be created and the export must
    // return false and raise the box.
    EXPECT_FALSE(view.Picture().Export((home_ / "missing" / "v.png").string()));
    EXPECT_EQ(shown, "Problem saving file|Error");
}

// StepValue returns the size of the step, not the new value. Without keys the steps lead to
// multiples of 5: 37 goes up by 3 to 40 or down by 2 to 35, and 35 goes down by a full 5. Shift
// aims at multiples of 10, so 3 goes down by 3. Control makes steps of 1, but with both keys the
// step is 10.
TEST(CrossSection, ColourStepsSnapToTheirMultiples) {
    const struct {
        int value;
        bool increase, shift, control;
        int step;
    } cases[] = {
        {37, true, false, false, 3}, {37, false, false, false, 2}, {35, false, false, false, 5},
        {98, true, false, false, 2}, {3, false, true, false, 3},   {40, true, false, true, 1},
        {40, true, true, true, 10},  {0, true, true, false, 10},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StepValue(c.value, c.increase, c.shift, c.control), c.step)
            << c.value << c.increase << c.shift << c.control;
}

// One key press has to do three things together: change the setting, render once and write the
// file. At the end of the range it must do none of them.
TEST_F(LineView, SensitivityAndContrastKeysStepRenderAndWriteTheLinesFileAtOnce) {
    CGprTrevan& view = Open(60, 40);
    view.Settings().settings.sensitivity = 98;
    view.Settings().settings.contrast = 3;
    const fs::path ini = home_ / "LINE01.ini";
    // Reads the file from disk on each call, so it shows what was written and not what the view
    // has in memory.
    auto saved = [&](const char* key) {
        std::ifstream in(ini);
        std::string line;
        while (std::getline(in, line))
            if (line.rfind(std::string(key) + "=", 0) == 0) return line.substr(std::strlen(key) + 1);
        return std::string();
    };
    const int renders = view.RenderCount();
    QTest::keyClick(view.viewport(), Qt::Key_BracketRight);
    // From 98 the next multiple of 5 is 100, so the step is 2.
    EXPECT_EQ(view.Settings().settings.sensitivity, 100);
    EXPECT_EQ(view.RenderCount(), renders + 1);
    EXPECT_TRUE(view.Commands().Gain().ColourAdjusted());
    // Only the first characters are compared, because the value read above may still carry a
    // carriage return or decimals.
    EXPECT_EQ(saved("Sensitivity").substr(0, 3), "100");
    EXPECT_FALSE(view.Commands().Gain().CanStepSensitivity(true));
    QTest::keyClick(view.viewport(), Qt::Key_BracketRight);
    // The setting is already at its upper end, so the second press must not render again.
    EXPECT_EQ(view.RenderCount(), renders + 1);
    QTest::keyClick(view.viewport(), Qt::Key_Greater, Qt::ShiftModifier);
    // With Shift the step from 3 goes to the multiple of 10 below, a step of 3 to the lower end.
    EXPECT_EQ(view.Settings().settings.contrast, 0);
    EXPECT_EQ(saved("Contrast").substr(0, 1), "0");
    EXPECT_FALSE(view.Commands().Gain().CanStepContrast(false));
}

TEST_F(LineView, ZoomHalvesAndDoublesTheWindowAroundItsCentre) {
    // 101 traces 0.1 m apart: a fitted line of 10 m.
    CGprTrevan& view = Open(101, 40, 0.1);
    // Each step doubles the width around the centre at 5 m: 0..10 becomes -5..15 and then -15..25.
    // Zooming out is not held to the line's ends.
    view.OnCommand(ID_ZOOM_OUT);
    view.OnCommand(ID_ZOOM_OUT);
    CGprTrevan::ViewWindow w = view.GetViewWindow();
    EXPECT_NEAR(w.position.x, -15.0, 1e-9);
    EXPECT_NEAR(w.position.y, 25.0, 1e-9);
    EXPECT_TRUE(view.Zoomed());
    view.OnCommand(ID_ZOOM_FIT);
    EXPECT_FALSE(view.Zoomed());
    EXPECT_NEAR(view.GetViewWindow().position.y, 10.0, 1e-9);
    view.OnCommand(ID_ZOOM_IN);
    // Half of 10 m around the centre at 5 m is 2.5 to 7.5 m.
    EXPECT_NEAR(view.GetViewWindow().position.x, 2.5, 1e-9);
    EXPECT_NEAR(view.GetViewWindow().position.y, 7.5, 1e-9);
    // A 5 cm window would narrow by 1.25 cm on each side, under 3 cm: it stays as it is.
    w = view.GetViewWindow();
    w.position.x = 5.0;
    w.position.y = 5.05;
    view.SetViewWindow(w);
    view.OnCommand(ID_ZOOM_IN);
    EXPECT_DOUBLE_EQ(view.GetViewWindow().position.x, 5.0);
    EXPECT_DOUBLE_EQ(view.GetViewWindow().position.y, 5.05);
}

// Draws the same rectangle from its upper left and from its lower right corner. Both must give the
// same window, so the corners have to be put in order before they are used.
TEST_F(LineView, ARubberBandZoomsToItsRectangleWhicheverCornerItStartsFrom) {
    CGprTrevan& view = Open(101, 40, 0.1);
    Paint(view);
    const QRect r = view.ImageRect();
    const CGprTrevan::ViewWindow fitted = view.GetViewWindow();
    auto band = [&](bool downRight) {
        // Each run starts from the fitted line. Otherwise the second band would zoom into the
        // first one's window.
        view.OnCommand(ID_ZOOM_FIT);
        Paint(view);
        // Read again after the paint, since the layout may have moved the data area.
        const QRect r = view.ImageRect();
        const QPoint a = r.topLeft() + QPoint(r.width() / 4, r.height() / 4);
        const QPoint b = r.topLeft() + QPoint(r.width() * 3 / 4, r.height() / 2);
        const QPoint from = downRight ? a : b, to = downRight ? b : a;
        view.OnCommand(ID_SELECT_AREA);
        EXPECT_EQ(view.ViewMode(), VIEW_MODE_SELECT_AREA);
        EXPECT_EQ(view.ToolCursor(), 5);
        QTest::mousePress(view.viewport(), Qt::LeftButton, {}, from);
        QTest::mouseMove(view.viewport(), to);
        // The release ends the tool by itself: the mode is back to none without a second command.
        QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, to);
        EXPECT_EQ(view.ViewMode(), VIEW_MODE_NONE);
        EXPECT_TRUE(view.Zoomed());
        return view.GetViewWindow();
    };
    const CGprTrevan::ViewWindow downRight = band(true);
    const CGprTrevan::ViewWindow upLeft = band(false);
    EXPECT_DOUBLE_EQ(downRight.position.x, upLeft.position.x);
    EXPECT_DOUBLE_EQ(downRight.position.y, upLeft.position.y);
    EXPECT_DOUBLE_EQ(downRight.top.value, upLeft.top.value);
    EXPECT_DOUBLE_EQ(downRight.bottom.value, upLeft.bottom.value);
    // A quarter of the width in from the left, to three quarters: 2.5 m to 7.5 m of the 10 m line.
    const double width = fitted.position.y - fitted.position.x;
    // The tolerance is the width of two pixels in metres, since the corners are whole pixels.
    EXPECT_NEAR(downRight.position.x, fitted.position.x + width / 4, width / r.width() * 2);
    EXPECT_NEAR(downRight.position.y, fitted.position.x + width * 3 / 4, width / r.width() * 2);
    EXPECT_GT(downRight.top.value, fitted.top.value);
    // A band of no height still leaves a window 0.001 ns high.
    view.OnCommand(ID_ZOOM_FIT);
    Paint(view);
    const QRect r2 = view.ImageRect();
    const QPoint a = r2.topLeft() + QPoint(r2.width() / 4, r2.height() / 4);
    const QPoint b = r2.topLeft() + QPoint(r2.width() * 3 / 4, r2.height() / 2);
    view.OnCommand(ID_SELECT_AREA);
    QTest::mousePress(view.viewport(), Qt::LeftButton, {}, a);
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, QPoint(b.x(), a.y()));
    const CGprTrevan::ViewWindow flat = view.GetViewWindow();
    // The top is a time but the bottom is read as a depth, so it is converted before the two are
    // subtracted.
    EXPECT_NEAR(view.Conversions().Depth2Time(flat.bottom.Meters(), 0, false) - flat.top.value, 0.001, 1e-6);
}

TEST_F(LineView, PanningDragsTheWindowAlongAndTheWheelAndKeysScrollIt) {
    CGprTrevan& view = Open(101, 40, 0.1);
    Paint(view);
    const QRect r = view.ImageRect();
    view.OnCommand(ID_ZOOM_IN);  // 2.5 m to 7.5 m
    view.OnCommand(ID_PAN);
    EXPECT_EQ(view.ToolCursor(), 2);
    const QPoint from = r.center();
    QTest::mousePress(view.viewport(), Qt::LeftButton, {}, from);
    // Pressing turns the pan tool into a running drag with its own mode and cursor. The release
    // returns to the tool, ready for another drag, and only the command given again leaves it.
    EXPECT_EQ(view.ViewMode(), VIEW_MODE_PANNING);
    EXPECT_EQ(view.ToolCursor(), 3);
    // Dragging the picture a quarter of the width to the left shows 1.25 m further along.
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, from - QPoint(r.width() / 4, 0));
    EXPECT_EQ(view.ViewMode(), VIEW_MODE_PAN);
    // The division by 4 is in whole pixels, just like the drag above, so the expected shift holds
    // to 1e-9 even when the width is not a multiple of 4.
    const double moved = 5.0 * (r.width() / 4) / r.width();
    EXPECT_NEAR(view.GetViewWindow().position.x, 2.5 + moved, 1e-9);
    EXPECT_NEAR(view.GetViewWindow().position.y, 7.5 + moved, 1e-9);
    view.OnCommand(ID_PAN);
    EXPECT_EQ(view.ViewMode(), VIEW_MODE_NONE);

    // The wheel and the arrows step by the position ticks; Home fits the line again.
    Paint(view);
    const double start = view.GetViewWindow().position.x;
    QWheelEvent wheel(QPointF(from), view.viewport()->mapToGlobal(QPointF(from)), {}, QPoint(0, 120),
                      Qt::NoButton, {}, Qt::NoScrollPhase, false);
    // Sent directly to the viewport, so the window has already moved when the next line reads it.
    QApplication::sendEvent(view.viewport(), &wheel);
    const double back = view.GetViewWindow().position.x;
    EXPECT_LT(back, start);
    QTest::keyClick(view.viewport(), Qt::Key_Right);
    // One arrow key undoes one notch of the wheel, which shows that both use the same step.
    EXPECT_NEAR(view.GetViewWindow().position.x, start, 1e-6);
    // Page Down moves a whole window width along, without a limit.
    const double width = view.GetViewWindow().position.y - view.GetViewWindow().position.x;
    QTest::keyClick(view.viewport(), Qt::Key_PageDown);
    // From about 2.5 m a width of 5 m carries the window past the line's end at 10 m, and it is
    // not stopped there.
    EXPECT_NEAR(view.GetViewWindow().position.x, start + width, 1e-3);
    QTest::keyClick(view.viewport(), Qt::Key_Home);
    EXPECT_FALSE(view.Zoomed());
    EXPECT_NEAR(view.GetViewWindow().position.x, 0.0, 1e-9);
}

TEST_F(LineView, TheScrollBarsMoveTheWindowAndPageUpStopsAtTheTimeStart) {
    CGprTrevan& view = Open(101, 40, 0.1);
    Paint(view);
    const double timeStart = view.Settings().settings.timeRange.x;
    const double timeLimit = view.Settings().settings.timeRange.y;
    const QRect r = view.ImageRect();
    // The lower half of the picture, then a page up: the window starts at the time start.
    view.OnZoomArea(QRect(QPoint(r.left(), r.center().y()), r.bottomRight()));
    // The bottom is held as a depth, so it is turned into a time to get the height in the unit of
    // the top.
    const double height = view.Conversions().Depth2Time(view.GetViewWindow().bottom.Meters(), 0, false) -
                          view.GetViewWindow().top.value;
    ASSERT_GT(view.GetViewWindow().top.value, timeStart + height / 4);
    view.verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepSub);
    // One page up from the lower half just about reaches the start. The second has no way left to
    // go and must stop there.
    view.verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepSub);
    EXPECT_NEAR(view.GetViewWindow().top.value, timeStart, 1e-6);
    // The window keeps its height when it is stopped. Holding back only the top would have
    // squeezed it.
    EXPECT_NEAR(view.Conversions().Depth2Time(view.GetViewWindow().bottom.Meters(), 0, false),
                timeStart + height, 2e-3);
    // Page down stops at the time limit.
    for (int i = 0; i < 4; ++i) view.verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_NEAR(view.Conversions().Depth2Time(view.GetViewWindow().bottom.Meters(), 0, false), timeLimit,
                2e-3);

    // The horizontal bar's ends take the line's ends, the window's other edge staying.
    view.OnCommand(ID_ZOOM_FIT);
    view.OnCommand(ID_ZOOM_IN);
    QScrollBar* bar = view.horizontalScrollBar();
    bar->triggerAction(QAbstractSlider::SliderToMaximum);
    // The start stays at 2.5 m while the end goes to 10 m, so the window widens and does not
    // slide.
    EXPECT_NEAR(view.GetViewWindow().position.x, 2.5, 1e-9);
    EXPECT_NEAR(view.GetViewWindow().position.y, 10.0, 1e-9);
    bar->triggerAction(QAbstractSlider::SliderToMinimum);
    EXPECT_NEAR(view.GetViewWindow().position.x, 0.0, 1e-9);
    EXPECT_NEAR(view.GetViewWindow().position.y, 10.0, 1e-9);
    // A thumb moved to the bar's start brings the window there, a page wide.
    view.OnCommand(ID_ZOOM_FIT);
    view.OnCommand(ID_ZOOM_IN);
    view.OnCommand(ID_ZOOM_IN);  // 3.75 to 6.25 m
    // The bar counts in thousandths of a metre: 3.75 m is 3750.
    EXPECT_EQ(bar->value(), 3750);
    // The position is set before the action is triggered, because the handler of a moved thumb
    // reads it.
    bar->setSliderPosition(0);
    bar->triggerAction(QAbstractSlider::SliderMove);
    EXPECT_NEAR(view.GetViewWindow().position.x, 0.0, 1e-9);
    // The width of 2.5 m, from 3.75 to 6.25, is kept when the thumb is moved. Going to an end, as
    // above, changes it.
    EXPECT_NEAR(view.GetViewWindow().position.y, 2.5, 1e-9);
    EXPECT_EQ(bar->value(), 0);
}

TEST_F(LineView, DisplayTogglesFontAndUnitsAreKeptInTheLinesFile) {
    CGprTrevan& view = Open(101, 40, 0.1);
    Paint(view);
    const fs::path ini = home_ / "LINE01.ini";
    auto saved = [&](const std::string& key) {
        std::ifstream in(ini);
        std::string line;
        while (std::getline(in, line))
            if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
        // A text that no setting has, so a missing key can be told from one with an empty value.
        return std::string("<none>");
    };
    const struct {
        int command;
        const char* key;  // empty: the file keeps no such key
    } toggles[] = {{32812, "Legend_Display"},
                   {32842, "Skip_Traces"},
                   {32830, "Wiggle_Trace"},
                   {32814, ""},
                   {32829, "ColorMap"}};
    for (const auto& t : toggles) {
        const std::string before = saved(t.key);
        Orlo::Ui::SCommandState state;
        // The check mark is asked through the update handler, as a menu would do, so this covers
        // the handler together with the command.
        ASSERT_TRUE(view.OnUpdateCommand(t.command, state)) << t.command;
        const bool checked = state.checked;
        const int renders = view.RenderCount();
        EXPECT_TRUE(view.OnCommand(t.command));
        Orlo::Ui::SCommandState after;
        view.OnUpdateCommand(t.command, after);
        EXPECT_NE(after.checked, checked) << t.command;
        if (*t.key) {
            EXPECT_NE(saved(t.key), before) << t.key;
        }
        // Only the colour image toggle renders the image anew.
        EXPECT_EQ(view.RenderCount(), renders + (t.command == 32829 ? 1 : 0)) << t.command;
    }
    // The colour image toggled off disables the colour steps.
    Orlo::Ui::SCommandState step;
    // Relies on the last row of the table, which has just switched the colour image off.
    view.OnUpdateCommand(32793, step);
    EXPECT_FALSE(step.enabled);

    // The font dialog's choice is written at once.
    const std::string font = saved("Font");
    {
        // Answers the font dialog from the inside: it changes only the size of the font on offer
        // and accepts.
        Orlo::CScopedModalAnswer answer([](QDialog& dialog) {
            auto& fonts = dynamic_cast<QFontDialog&>(dialog);
            QFont font = fonts.currentFont();
            font.setPointSize(17);
            fonts.setCurrentFont(font);
            dialog.accept();
        });
        view.OnCommand(32813);
    }
    EXPECT_NE(saved("Font"), font);

    // Feet: the window and the line are re-expressed; feet again changes nothing.
    const CGprTrevan::ViewWindow metres = view.GetViewWindow();
    view.OnCommand(1029);
    const CGprTrevan::ViewWindow feet = view.GetViewWindow();
    // One foot is 0.3048 m, so the fitted 10 m become about 32.81 ft.
    EXPECT_NEAR(feet.position.y, metres.position.y / 0.3048, 1e-6);
    view.OnCommand(1029);
    EXPECT_DOUBLE_EQ(view.GetViewWindow().position.y, feet.position.y);
    Orlo::Ui::SCommandState unit;
    view.OnUpdateCommand(1029, unit);
    EXPECT_TRUE(unit.checked);
    view.OnCommand(1030);
    // The way back must end at the same window, so the two conversions may not add up an error.
    EXPECT_NEAR(view.GetViewWindow().position.y, metres.position.y, 1e-9);
}

// Two kinds of change are made in memory before the window closes. The unit must reach the file,
// whereas the processing switch must stay as the file had it.
TEST_F(LineView, ClosingTheWindowWritesItsSettingsOverTheProcessingItsFileKeeps) {
    CGprTrevan& view = Open(30);
    const fs::path ini = home_ / "LINE01.ini";
    auto saved = [&](const std::string& key) {
        std::ifstream in(ini);
        std::string line;
        while (std::getline(in, line)) {
            // The file's lines may end in a carriage return, which would make the comparisons of
            // whole values below fail.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
        }
        return std::string("<none>");
    };
    const std::string dewow = saved("Dewow");
    // Makes sure that the key already exists as the line is opened. With anything else the
    // inversion below would prove nothing.
    ASSERT_TRUE(dewow == "Y" || dewow == "N") << dewow;
    // Feet are shown, not written; nor is a processing switch the view turned for the screen alone.
    view.OnCommand(1029);
    // Turned to the opposite of the file, so a value written from memory would show up as a
    // change.
    view.Settings().processing.dewow = dewow == "Y" ? 0 : 1;
    auto* frame = qobject_cast<CChildFrame*>(area_.subWindowList().value(0));
    ASSERT_NE(frame, nullptr);
    frame->move(frame->pos() + QPoint(7, 3));
    EXPECT_NE(saved("Unit Of Measure"), "ft") << "a move keeps the window's place alone";
    frame->close();
    EXPECT_EQ(saved("Unit Of Measure"), "ft");
    EXPECT_EQ(saved("Dewow"), dewow);
}

// Puts two views over the same document, one in metres and one in feet, and checks that a window
// passes from one to the other in the receiver's unit. It also checks that the exchange comes to
// rest: a view that has taken over a range must not send it back as a new one.
TEST_F(LineView, LinkedViewsFollowEachOtherInTheirOwnUnitsAndOnlyOnARealChange) {
    CGprTrevan& metres = Open(101, 40, 0.1);
    auto* frame = new CChildFrame(document_, *this);
    SViewFileContext context;
    context.ini = &app_.Ini();
    context.programIni = app_.GetIniPath();
    context.dataFolder = Orlo::Testing::SourceDir() / "apps" / "project_manager" / "data";
    auto* second = new CGprTrevan(*frame, document_, context);
    area_.addSubWindow(frame);
    frame->show();
    frame->resize(700, 450);
    CGprTrevan& feet = *second;
    Paint(feet);
    feet.OnUnit(Orlo::UNIT_TYPE::FOOT);
    SViewShared shared;
    for (CGprTrevan* view : {&metres, &feet}) {
        view->SetShared(&shared);
        // A hint from either view is sent to the documents of both, with the sender as a QObject
        // pointer inside the QVariant. Without this connection a published range would not reach
        // the other view.
        QObject::connect(view, &CGprTrevan::Hint, view, [&](CGprTrevan* sender, int hint) {
            for (CGprTrevan* other : {&metres, &feet})
                other->Document().UpdateAllViews(hint, QVariant::fromValue(static_cast<QObject*>(sender)));
        });
    }
    Paint(metres);
    Paint(feet);
    EXPECT_FALSE(metres.SyncLinkedRange(false));  // without linking nothing is shared

    shared.linkMode = LINK_POSITION;
    metres.OnCommand(ID_ZOOM_IN);
    // The lower half is chosen so that the time window differs from the other view's. The check
    // that time is not linked depends on this.
    metres.OnZoomArea(metres.ImageRect().adjusted(0, metres.ImageRect().height() / 2, 0, 0));
    Paint(metres);  // the layout publishes the window
    const CGprTrevan::ViewWindow m = metres.GetViewWindow();
    CGprTrevan::ViewWindow f = feet.GetViewWindow();
    EXPECT_NEAR(f.position.x * 0.3048, m.position.x, 1e-6);
    EXPECT_NEAR(f.position.y * 0.3048, m.position.y, 1e-6);
    // The conversion to feet does not give back the very same double, so the ends are compared at
    // six decimals.
    EXPECT_EQ(Orlo::Round(f.position.x, 6),
              Orlo::Round(Orlo::SMeasure(m.position.x, Orlo::UNIT_TYPE::METER)(Orlo::UNIT_TYPE::FOOT), 6));
    // Position only: the other view's time window stays its own.
    EXPECT_NE(f.top.value, m.top.value);
    // Publishing the same range back changes nothing.
    const int renders = metres.RenderCount() + feet.RenderCount();
    Paint(feet);
    Paint(metres);
    // Painting both views again must not set off another round, or two linked views would keep
    // rendering each other.
    EXPECT_EQ(metres.RenderCount() + feet.RenderCount(), renders);
    // A difference in the seventh decimal is no difference.
    CGprTrevan::ViewWindow nudged = m;
    // 4e-8 is far below the sixth decimal at which ranges are compared, so it must not count as a
    // new range.
    nudged.position.x += 4e-8;
    metres.SetViewWindow(nudged);
    EXPECT_FALSE(metres.SyncLinkedRange(false));
    Paint(metres);
    EXPECT_EQ(metres.RenderCount() + feet.RenderCount(), renders);

    // Position and time: the vertical window is copied too.
    shared.linkMode = LINK_POSITION_AND_TIME;
    // Takes the nudge back first, so the scroll that follows starts from the window both views
    // agreed on.
    metres.SetViewWindow(m);
    metres.OnVScroll(CGprTrevan::SCROLL_LINE_FORWARD);
    // True means that the range differed from the shared one and was published.
    EXPECT_TRUE(metres.SyncLinkedRange(false));
    const CGprTrevan::ViewWindow moved = metres.GetViewWindow();
    f = feet.GetViewWindow();
    // The top is passed on as it is and must match as a double, whereas the positions went through
    // feet and need a tolerance.
    EXPECT_DOUBLE_EQ(f.top.value, moved.top.value);
    EXPECT_NEAR(f.bottom.Meters(), moved.bottom.Meters(), 1e-9);
    EXPECT_NEAR(f.position.x * 0.3048, moved.position.x, 1e-6);
}

struct SReadoutCase {
    const char* name;
    uint32_t traces;
    const char* survey;
    bool depth;
    const char* trace;
};

class LineViewReadout : public LineView, public testing::WithParamInterface<SReadoutCase> {};

// Looks at the labels of the read-out for three kinds of line. With 13,000 traces the label
// becomes " Trace :" in place of " Trace#:", which marks an image whose columns no longer stand
// for single traces.
TEST_P(LineViewReadout, MarksReducedImagesAndLeavesOutTheDepthOnCmpLines) {
    const SReadoutCase& c = GetParam();
    CGprTrevan& view = Open(c.traces, 8, 0.01, c.survey);
    Paint(view);
    const std::string text = view.Readouts().At(view.ImageRect().center());
    EXPECT_EQ(text.find(" Depth(m):") != std::string::npos, c.depth) << text;
    EXPECT_NE(text.find(" Time(ns):"), std::string::npos) << text;
    EXPECT_NE(text.find(c.trace), std::string::npos) << text;
    // These lines have no positions: the GPS pane says so, and F9 writes nothing.
    EXPECT_EQ(view.Readouts().GpsTextAt(0), "No GPS");
    EXPECT_FALSE(view.Readouts().ExportPositionKml());
}

// The last argument makes each row's name part of its test's name, so the names have to be unique
// and may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Lines, LineViewReadout,
                         testing::Values(SReadoutCase{"reflection", 60, "Reflection", true, " Trace#:"},
                                         SReadoutCase{"cmp", 60, "CMP", false, " Trace#:"},
                                         SReadoutCase{"averaged", 13000, "Reflection", true, " Trace :"}),
                         [](const testing::TestParamInfo<SReadoutCase>& info) { return info.param.name; });

// Follows one position from the cursor to the file and compares it with values reached in other
// ways: the conversion routine and, where they are installed, cs2cs and ogrinfo.
TEST_F(LineView, F9OnAUtmLineWritesOnePlacemarkAtItsLatitudeAndLongitude) {
    // The synthetic line's traces run from (500000, 4800000) in UTM zone 17T.
    CGprTrevan& view = Open(60, 40, 0.05, "Reflection", "X Y Z POSITIONS ADDED - UTM ZONE 17T");
    Paint(view);
    std::vector<std::string> opened;
    // Replaces the opening of the written file, so no program is started and the test learns the
    // file's name.
    view.Readouts().PositionKml().SetOpener([&](const std::string& file) {
        opened.push_back(file);
        return true;
    });
    // Without a move over the view since it opened, F9 does nothing.
    QTest::keyClick(view.viewport(), Qt::Key_F9);
    EXPECT_TRUE(opened.empty());
    // The left edge of the data area is the first trace, whose coordinates are known exactly.
    const QPoint left(view.ImageRect().left(), view.ImageRect().center().y());
    QTest::mouseMove(view.viewport(), left);
    EXPECT_NE(gps_, "");
    EXPECT_NE(gps_, "No GPS");
    QTest::keyClick(view.viewport(), Qt::Key_F9);
    ASSERT_EQ(opened.size(), 1u);
    const fs::path kml = opened.front();
    ASSERT_TRUE(fs::exists(kml));
    EXPECT_EQ(kml.filename(), "Trevan.kml");
    EXPECT_TRUE(fs::exists(kml.parent_path() / "kml" / "images" / "flag.png"));
    // The folder is the view's own: nobody else may write there.
    EXPECT_EQ(fs::status(kml.parent_path()).permissions() & (fs::perms::group_all | fs::perms::others_all),
              fs::perms::none);

    // The trace under the cursor is the first: easting 500000, northing 4800000.
    SUTM utm{4800000, 500000, ELLIPSOID_WGS84, 17, 'T'};
    SLatLong expected{};
    ASSERT_EQ(GPS_UTMtoLL(&utm, &expected), 1);
    const QString file = QString::fromStdString(kml.string());
    // An empty result can mean that the tool is missing or that it refused the file. The branch
    // below separates the two, so only a refusal fails.
    if (auto lint = RunTool("xmllint", {"--noout", file})) {
        SUCCEED() << "xmllint accepts the file";
    } else if (!QStandardPaths::findExecutable("xmllint").isEmpty()) {
        ADD_FAILURE() << "xmllint refuses the file";
    }
    double longitude = expected.longitude, latitude = expected.latitude;
    // An easting of 500000 lies on the central meridian of its zone. For zone 17 that is 17 * 6 -
    // 183 = -81 degrees, the longitude to be expected.
    if (auto cs2cs = RunTool(
            "cs2cs",
            {"+proj=utm", "+zone=17", "+datum=WGS84", "+to", "+proj=longlat", "+datum=WGS84", "-f", "%.9f"},
            "500000 4800000\n")) {
        std::istringstream in(*cs2cs);
        in >> longitude >> latitude;
        EXPECT_NEAR(longitude, expected.longitude, 1e-6);
        EXPECT_NEAR(latitude, expected.latitude, 1e-6);
    }
    if (auto ogr = RunTool("ogrinfo", {"-ro", "-al", file})) {
        std::size_t points = 0;
        // The search heeds upper and lower case, so it finds the geometry itself and not a type
        // written as "Point".
        for (std::size_t at = ogr->find("POINT"); at != std::string::npos; at = ogr->find("POINT", at + 1))
            ++points;
        EXPECT_EQ(points, 1u) << *ogr;
        const std::size_t at = ogr->find("POINT");
        ASSERT_NE(at, std::string::npos) << *ogr;
        // Starts reading behind the opening bracket. KML puts the longitude first, so x is the
        // longitude.
        std::istringstream in(ogr->substr(ogr->find('(', at) + 1));
        double x = 0, y = 0;
        in >> x >> y;
        EXPECT_NEAR(x, longitude, 1e-6) << *ogr;
        EXPECT_NEAR(y, latitude, 1e-6) << *ogr;
    } else {
        EXPECT_TRUE(QStandardPaths::findExecutable("ogrinfo").isEmpty()) << "ogrinfo cannot read the file";
        // Without the tools the placemark is read back from the text.
        std::ifstream in(kml);
        const std::string text(std::istreambuf_iterator<char>(in), {});
        // Only the first eight characters are searched for, -81.0000 out of -81.000000, so
        // differences in the last decimals or in their number do no harm.
        EXPECT_NE(text.find(QString::asprintf("%.6f", expected.longitude).left(8).toStdString()),
                  std::string::npos);
    }
    // A second export writes the file anew in the same private folder.
    QTest::keyClick(view.viewport(), Qt::Key_F9);
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[1], opened[0]);
}

TEST_F(LineView, F9OnALineOfLocalCoordinatesWritesNothing) {
    CGprTrevan& view = Open(60, 40, 0.05, "Reflection", "X Y Z POSITIONS ADDED - LOCAL");
    Paint(view);
    int opened = 0;
    // Counts the calls and reports success, so a file opened by mistake would be seen in the
    // number.
    view.Readouts().PositionKml().SetOpener([&](const std::string&) { return ++opened > 0; });
    QTest::mouseMove(view.viewport(), view.ImageRect().center());
    QTest::keyClick(view.viewport(), Qt::Key_F9);
    EXPECT_EQ(opened, 0);
    EXPECT_TRUE(view.Readouts().PositionKml().LastFile().empty());
    EXPECT_EQ(gps_, "");  // local coordinates have no GPS form
}

// The curves are drawn while painting. Switching them on or off must therefore change the pixels
// but leave the render count as it is.
TEST_F(LineView, WigglesAreDrawnOverTheDataAreaWithoutRenderingTheImage) {
    CGprTrevan& view = Open(60, 40);
    view.Settings().settings.wiggleColor = 0x0000FF;  // red, which the grey colour map never shows
    // One pixel is taken off on each side, which keeps the frame around the data out of the count.
    const QRect r = view.ImageRect().adjusted(1, 1, -1, -1);
    auto redPixels = [&] {
        const QImage image = Paint(view);
        int count = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x) count += image.pixel(x, y) == qRgb(255, 0, 0);
        return count;
    };
    EXPECT_EQ(redPixels(), 0);
    const int renders = view.RenderCount();
    view.OnCommand(ID_SHOW_WIGGLES);
    EXPECT_TRUE(view.Settings().settings.wiggleTrace);
    EXPECT_EQ(view.RenderCount(), renders);
    // About one curve every third pixel across, each a line down the whole area.
    EXPECT_GT(redPixels(), r.height() * 10);
    view.OnCommand(ID_SHOW_WIGGLES);
    EXPECT_EQ(redPixels(), 0);
}

// Uses a main window of its own in place of the fixture's area. It is a local object, so it is
// gone before the application it refers to.
TEST_F(LineView, TheMainWindowsCommandsReachTheActiveLinesView) {
    Orlo::Testing::SyntheticLineOptions options;
    options.traces = 40;
    options.samples = 16;
    Orlo::Testing::WriteSyntheticLine(home_ / "LINE02", options);
    CMainFrame frame(app_);
    frame.show();
    ASSERT_TRUE(app_.OpenDocumentFile((home_ / "LINE02").string()));
    ASSERT_EQ(frame.ChildFrames().size(), 1u);
    CGprTrevan* view = frame.ActiveLineView();
    ASSERT_NE(view, nullptr);
    view->viewport()->grab();
    const bool shown = view->Settings().settings.legendDisplay;
    EXPECT_TRUE(frame.Commands().Execute(32812));
    EXPECT_NE(view->Settings().settings.legendDisplay, shown);
    // The state is asked after the command, so the mark must be the opposite of what was shown
    // before.
    EXPECT_EQ(frame.Commands().State(32812).checked, !shown);
    // The tools are shared by every view of the window.
    EXPECT_TRUE(frame.Commands().Execute(32784));
    EXPECT_EQ(view->ViewMode(), VIEW_MODE_PAN);
    EXPECT_TRUE(frame.Commands().State(32784).checked);
    frame.Commands().Execute(32784);
    EXPECT_EQ(view->ViewMode(), VIEW_MODE_NONE);
    EXPECT_FALSE(frame.Commands().State(32783).enabled);  // fitted already
    // The window has to leave the fitted state first, as only then is there something for the fit
    // command to do.
    frame.Commands().Execute(32797);
    EXPECT_TRUE(frame.Commands().State(32783).enabled);
    // Linking publishes the active view's window at once; the same command again ends it.
    EXPECT_TRUE(frame.Commands().Execute(32848));
    EXPECT_EQ(app_.LinkMode(), LINK_POSITION_AND_TIME);
    EXPECT_TRUE(frame.Commands().State(32848).checked);
    // Compared without a paint in between, so the command itself must have filled the shared
    // range.
    EXPECT_DOUBLE_EQ(app_.ViewShared().linkedRange.position.y, view->GetViewWindow().position.y);
    frame.Commands().Execute(32848);
    EXPECT_EQ(app_.LinkMode(), LINK_NONE);
}

TEST_F(LineView, ALineReadsItsSettingsAsItOpensAndAShiftedOrGainedLineShowsItsNoticeOnce) {
    const struct {
        const char* name;
        std::vector<std::string> comments;
        const char* notice;  // none: no notice
    } cases[] = {
        {"plain", {}, nullptr},
        {"gained", {"GAIN APPLIED = SEC2(1.0,2.0)"}, kAlreadyGainedNotice},
        {"topographically shifted", {"30 TRACES TOPO SHIFTED. VELOCITY = 0.1000"}, kTopographicShiftNotice},
        {"both: the shift alone",
         {"GAIN = AGC(20)", "30 TRACES TOPO SHIFTED. VELOCITY = 0.1000"},
         kTopographicShiftNotice},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Orlo::Testing::SyntheticLineOptions options;
        options.traces = 30;
        options.comments = c.comments;
        const fs::path line = home_ / c.name;
        Orlo::Testing::WriteSyntheticLine(line, options);
        // A document for each row, declared ahead of the frame, so the frame is destroyed first
        // and does not outlive what it shows.
        CVadro_ViewDoc document(app_);
        ASSERT_TRUE(document.OnOpenDocument(line.string() + ".HD"));
        SViewFileContext context;
        context.ini = &app_.Ini();
        context.programIni = app_.GetIniPath();
        context.dataFolder = Orlo::Testing::SourceDir() / "apps" / "project_manager" / "data";
        auto frame = std::make_unique<CChildFrame>(document, *this);
        auto* view = new CGprTrevan(*frame, document, context);
        // Never shown nor painted, the view has its settings: the line's velocity, and its file.
        EXPECT_GT(view->Settings().settings.currentVelocity.value, 0);
        EXPECT_TRUE(fs::exists(line.string() + ".ini"));
        // Reading the settings must not render, so a line can be opened without the cost of an
        // image.
        EXPECT_EQ(view->RenderCount(), 0);
        if (!c.notice) {
            EXPECT_EQ(view->Notice(), nullptr);
            continue;
        }
        ASSERT_NE(view->Notice(), nullptr);
        EXPECT_EQ(view->Notice()->accessibleDescription(), QString::fromUtf8(c.notice));
        EXPECT_FALSE(view->Notice()->isVisible());
        // Shown over the line once its window is up; the next click closes it and reaches nothing else.
        area_.addSubWindow(frame.get());
        area_.show();
        frame->show();
        // The notice appears through the event loop and not within show(), so the test waits for
        // it.
        ASSERT_TRUE(QTest::qWaitFor([view] { return view->Notice()->isVisible(); }));
        EXPECT_EQ(view->Notice()->Bitmap().size(),
                  std::string(c.notice) == kTopographicShiftNotice ? QSize(291, 105) : QSize(158, 50));
        // Aims at the middle of the picture, where a click would otherwise belong to the view.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->ImageRect().center());
        EXPECT_TRUE(view->Notice()->Closed());
        frame->hide();
        frame->show();
        // Gives a second notice the chance to appear. Without it the check below would pass before
        // anything could have been shown.
        QCoreApplication::processEvents();
        EXPECT_FALSE(view->Notice()->isVisible()) << "once only";
        // The area became the frame's parent when it was added. Taking it out leaves the
        // unique_ptr as the only owner before it deletes the frame.
        area_.removeSubWindow(frame.get());
    }
}

}  // namespace
}  // namespace Trevan
