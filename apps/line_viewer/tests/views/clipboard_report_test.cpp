// The line viewer's clipboard texts (the cursor's read-outs as spreadsheet rows) and the report data it
// gives the interpretation reports for its open lines.

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <QClipboard>
#include <QGuiApplication>
#include <QMdiArea>
#include <QTest>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "apps/line_viewer/app/report_data.h"
#include "apps/line_viewer/app/vadro_view_app.h"
#include "apps/line_viewer/frame/main_frame.h"
#include "apps/line_viewer/interp/interp_view_link.h"
#include "apps/line_viewer/interp/interpretation_list.h"
#include "apps/line_viewer/views/gpr_trevan.h"
#include "database/interp/observation.h"
#include "database/records/lines/line_settings.h"
#include "platform/ui/command_router.h"
#include "testing/scratch_dir.h"
#include "testing/synthetic/synthetic_line.h"
#include "testing/ui/modal_script.h"
#include "utils/core/units/numeric.h"
#include "utils/files/work_folder.h"
#include "utils/gpr/dt1_file.h"

namespace Trevan {
namespace {

namespace fs = std::filesystem;
using Orlo::DB::SReportDataAtPoint;
using Orlo::DB::SReportLineData;
using Orlo::DB::SReportViewData;

// Each value is followed by a tab, the last one included, so a row ends in a tab and then CR LF.
// Text comparison is exact, down to the spelling of the column names.
TEST(ClipboardText, ReadOutsBecomeTabbedRowsEndedByCrLf) {
    // Some names change on the way: Amp becomes Amplitude, Elev becomes Elevation, E becomes
    // easting and Z becomes UTM Zone, while a unit in brackets stays. Extra spaces between items
    // or after a colon make no empty column. A read-out without an amplitude simply has no such
    // column, but N/A is kept as a value.
    const struct {
        const char* name;
        const char* data;
        // Both "No GPS" and an empty text add no columns.
        const char* gps;
        // When true, a row of names comes before the row of values.
        bool header;
        const char* text;
    } cases[] = {
        {"values only, no GPS", "Pos(m):12.500 Time(ns):40.2 Amp(mV):123", "No GPS", false,
         "12.500\t40.2\t123\t\r\n"},
        {"names first", "Pos(m):12.500 Time(ns):40.2 Amp(mV):123", "No GPS", true,
         "Pos(m)\tTime(ns)\tAmplitude(mV)\t\r\n12.500\t40.2\t123\t\r\n"},
        {"padded values keep names and values apart",
         "Pos(m):1.250 Depth(m):0.500  Time(ns): 5.00  Amp(mV):-12.345 Trace#:26 Sample#:9",
         "Lat: 43.3528554, Long: -81.0000000", true,
         "Pos(m)\tDepth(m)\tTime(ns)\tAmplitude(mV)\tTrace#\tSample#\tlatitude\tlongtitude\t\r\n"
         "1.250\t0.500\t5.00\t-12.345\t26\t9\t43.3528554\t-81.0000000\t\r\n"},
        {"elevation and a sample outside the trace",
         "Pos(ft):3.000 Elev(ft):101.500 Time(ns):12.00  Trace#:4 Sample#:N/A", "", true,
         "Pos(ft)\tElevation(ft)\tTime(ns)\tTrace#\tSample#\t\r\n3.000\t101.500\t12.00\t4\tN/A\t\r\n"},
        {"UTM names", "Pos(m):0.000", "E: 500000.00, N: 4800000.00, Z: 17T", true,
         "Pos(m)\teasting\tnorthing\tUTM Zone\t\r\n0.000\t500000.00\t4800000.00\t17T\t\r\n"},
        {"nothing read yet", "", "", false, "\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CoordinatesClipboardText(c.data, c.gps, c.header), c.text);
    }
}

/// Lines of the collection "set1" opened by the application as the project manager starts it, each in
/// its window of the main window.
class OpenLines : public Orlo::Testing::ApplicationTest {
protected:
    // What a test chooses about one line; the remaining sizes are the constants below and are the
    // same for all lines.
    struct SLine {
        std::string name;
        std::string positions;  ///< the header's positions remark; empty: none
        // Coordinates of the first trace, in the units that the positions remark implies: metres
        // for UTM, degrees for LATLONG with x as longitude. They are unused when positions is
        // empty.
        double x0 = 500000, y0 = 4800000;
        std::string survey = "Reflection";
    };
    // Trace t, counted from 0, lies at 2 + t: trace 2 is at 4 and the last one, 11, is at 13. The
    // start is not zero, so a position that leaves it out would show.
    static constexpr uint32_t kTraces = 12;
    static constexpr uint32_t kSamples = 16;
    static constexpr double kStep = 1.0;
    static constexpr double kStart = 2.0;

    // The order of the lines fixes the index used by Amplitude, ViewOf and ShownView: the files in
    // lines_ and the child windows are both in this order at first.
    void Open(const std::vector<SLine>& lines) {
        const fs::path work = home_ / "work";
        fs::create_directories(work / "set1");
        std::ofstream(work / Orlo::CWorkFolder::kLockFile);  // a work folder of the project manager's
        QStringList arguments{"-units=m",
                              QString::fromStdString("-project=" + (home_ / "P.qrb").string()),
                              QString::fromStdString("-workdir=" + work.string()),
                              "-project=P",
                              "-collection=set1",
                              "-coldir=set1"};
        for (const SLine& line : lines) {
            Orlo::Testing::SyntheticLineOptions options;
            options.traces = kTraces;
            options.samples = kSamples;
            options.stepSize = kStep;
            options.startPosition = kStart;
            // Coordinates are written only together with the remark that tells their kind, since
            // the numbers alone cannot show whether they are UTM, local or geographic.
            options.gps = !line.positions.empty();
            options.gpsX0 = line.x0;
            options.gpsY0 = line.y0;
            options.surveyMode = line.survey;
            if (options.gps) options.comments.push_back(line.positions);
            // The returned paths are kept so that Amplitude can read the trace file on its own
            // later.
            lines_.push_back(Orlo::Testing::WriteSyntheticLine(work / "set1" / line.name, options));
            arguments << QString::fromStdString("-line=" + line.name)
                      << QString::fromStdString("-lf=" + line.name + ".HD");
        }
        // Called after the loop, when all files named in the arguments exist.
        ASSERT_TRUE(app_.InitInstance(arguments));
        ASSERT_EQ(frame_.ChildFrames().size(), lines.size());
    }
    /// The raw sample of the line's trace file.
    double Amplitude(std::size_t line, int32_t trace, int32_t sample) const {
        // Reads the file apart from the application, which gives an independent expected value.
        // Trace and sample count from 0, and the raw number is converted to millivolts as the
        // report is expected to do.
        CDT1File traces;
        EXPECT_EQ(traces.Load(lines_[line].dt1.c_str(), kTraces, kSamples), 0);
        int16_t raw = 0;
        EXPECT_TRUE(traces.GetRawData(raw, trace, sample));
        return Orlo::ad_to_mv(raw);
    }
    // The index is the window's present place among the child frames. After a window is deleted,
    // the later ones move down by one and no longer match lines_.
    CGprTrevan& ViewOf(std::size_t line) {
        return *qobject_cast<CGprTrevan*>(frame_.ChildFrames().at(line)->View());
    }
    /// The line's window shown and painted once: its settings are loaded and its data area laid out.
    CGprTrevan& ShownView(std::size_t line) {
        // The window gets its size and becomes active before grab paints it at once, without an
        // event loop. The posted events are then delivered, so that the data area is settled
        // before a test points the mouse into it.
        frame_.resize(1000, 800);
        frame_.show();
        frame_.MdiArea()->setActiveSubWindow(frame_.ChildFrames().at(line));
        frame_.ChildFrames().at(line)->resize(800, 500);
        CGprTrevan& view = ViewOf(line);
        view.viewport()->grab();
        QCoreApplication::sendPostedEvents();
        EXPECT_FALSE(view.ImageRect().isEmpty());
        return view;
    }

    // The order of these members matters. The folder comes first because the runtime path lies
    // inside it, and the frame comes after the application it refers to. Destruction runs
    // backwards, so the frame goes before the application and the folder goes last.
    Orlo::Testing::PrivateHome home_;
    Orlo::Testing::ScopedEnv runtime_{"XDG_RUNTIME_DIR", home_ / "config"};
    Orlo::Testing::ModalScript script_;
    CVadro_ViewApp app_;
    CMainFrame frame_{app_};
    std::vector<Orlo::Testing::SyntheticLine> lines_;
};

TEST_F(OpenLines, APointReportReadsOneTraceForAmplitudeAndPositionAndConvertsUtm) {
    // The four lines differ in the kind of their positions. UTM stands first, so it is index 0 in
    // the amplitude checks below.
    Open({{"UTM", "X Y Z POSITIONS ADDED - UTM ZONE 17T"},
          {"LOCAL", "X Y Z POSITIONS ADDED - LOCAL"},
          {"PLAIN", ""},
          {"LL", "X Y Z POSITIONS ADDED - LATLONG", -81, 43}});
    // Latitude and longitude of the first and third traces' positions, (500000, 4800000) and
    // (500001.6, 4800001.2) in zone 17 on WGS-84, as PROJ's cs2cs gives them.
    const struct {
        int trace;
        double latitude, longitude;
    } utm[] = {{0, 43.352855392, -81.000000000}, {2, 43.352866198, -80.999980257}};
    constexpr int kSample = 7;
    for (const auto& c : utm) {
        SCOPED_TRACE(c.trace);
        // Neighbouring traces differ at the sample, so a trace off by one shows.
        ASSERT_NE(Amplitude(0, c.trace, kSample), Amplitude(0, c.trace + 1, kSample));
        SReportDataAtPoint point;
        ASSERT_TRUE(app_.ReportDataAtPoint("set1", "UTM.HD", point, c.trace, kSample, true));
        // Trace 2 gives 2 + 1 * 2 = 4.
        EXPECT_DOUBLE_EQ(point.position, kStart + kStep * c.trace);
        EXPECT_EQ(point.amplitude, Amplitude(0, c.trace, kSample));
        EXPECT_NEAR(point.latitude, c.latitude, 1e-6);
        EXPECT_NEAR(point.longitude, c.longitude, 1e-6);
        // One step moves 0.8 east and 0.6 north, which has length 1 and so agrees with the step
        // along the line. Trace 2 is thus at 500001.6, 4800001.2, the point whose latitude and
        // longitude are listed above.
        EXPECT_DOUBLE_EQ(point.easting, 500000 + c.trace * kStep * 0.8);
        EXPECT_DOUBLE_EQ(point.northing, 4800000 + c.trace * kStep * 0.6);
        EXPECT_DOUBLE_EQ(point.gps_elevation, 120);
        EXPECT_TRUE(std::isnan(point.elevation));  // the line has no elevation range
    }

    // Latitude and longitude stay as they are, the UTM position is computed (cs2cs, zone 17).
    SReportDataAtPoint geographic;
    ASSERT_TRUE(app_.ReportDataAtPoint("set1", "LL.HD", geographic, 2, kSample, true));
    // The same offsets are now degrees: trace 2 lies at latitude 44.2 and longitude -79.4, and the
    // easting and northing below belong to that point.
    EXPECT_DOUBLE_EQ(geographic.latitude, 43 + 2 * kStep * 0.6);
    EXPECT_DOUBLE_EQ(geographic.longitude, -81 + 2 * kStep * 0.8);
    EXPECT_NEAR(geographic.easting, 627847.373, 1e-2);
    EXPECT_NEAR(geographic.northing, 4895331.455, 1e-2);

    // The last trace has its values; past it there is no trace.
    SReportDataAtPoint last;
    // The valid traces are 0 to 11, so 11 succeeds and 12 is refused.
    EXPECT_TRUE(app_.ReportDataAtPoint("set1", "UTM.HD", last, kTraces - 1, kSample, true));
    EXPECT_EQ(last.amplitude, Amplitude(0, kTraces - 1, kSample));
    EXPECT_FALSE(app_.ReportDataAtPoint("set1", "UTM.HD", last, kTraces, kSample, true));

    // Local coordinates and a line without positions keep NaN on the globe, not their numbers.
    for (const char* line : {"LOCAL.HD", "PLAIN.HD"}) {
        // The local line has the same numbers as the UTM line, and its remark alone tells them
        // apart. NaN marks a value that is not known, while the position and amplitude are still
        // filled in.
        SCOPED_TRACE(line);
        SReportDataAtPoint point;
        ASSERT_TRUE(app_.ReportDataAtPoint("set1", line, point, 3, kSample, true));
        EXPECT_DOUBLE_EQ(point.position, kStart + 3 * kStep);
        EXPECT_FALSE(std::isnan(point.amplitude));
        for (const double value : {point.latitude, point.longitude, point.easting, point.northing})
            EXPECT_TRUE(std::isnan(value));
    }

    // A line that is not open is left alone, and so is a sample outside the trace.
    SReportDataAtPoint untouched;
    // An arbitrary mark: if it is still 77 after the two refused calls, they did not write the
    // position.
    untouched.position = 77;
    EXPECT_FALSE(app_.ReportDataAtPoint("set1", "OTHER.HD", untouched, 1, kSample, true));
    // The file name alone does not identify a line; the collection has to match as well.
    EXPECT_FALSE(app_.ReportDataAtPoint("other", "UTM.HD", untouched, 1, kSample, true));
    EXPECT_EQ(untouched.position, 77);
    SReportDataAtPoint outside;
    // A sample outside an existing trace is no failure. The call succeeds and only the amplitude
    // is checked to be without a value.
    EXPECT_TRUE(app_.ReportDataAtPoint("set1", "UTM.HD", outside, 1, -1, true));
    EXPECT_TRUE(std::isnan(outside.amplitude));
}

// The line's figures are compared with what Open wrote, while the velocity is compared with the
// view's own settings.
TEST_F(OpenLines, TheLineReportGivesTheHeadersAndTheViewsValues) {
    Open({{"UTM", "X Y Z POSITIONS ADDED - UTM ZONE 17T"}});
    SReportLineData line;
    SReportViewData view;
    const std::string collection = "set1", file = "UTM.HD";
    app_.ReportDataAtLine(collection.c_str(), file.c_str(), line, view);
    EXPECT_DOUBLE_EQ(line.step, kStep);
    // The window of 100 over 16 samples gives 6.25.
    EXPECT_DOUBLE_EQ(line.sample_interval, 100.0 / kSamples);
    EXPECT_EQ(line.survey_mode, 0);
    EXPECT_DOUBLE_EQ(line.start.Meters(), kStart);
    // The end is the place of the last trace, 2 + 1 * 11 = 13, and not one step past it.
    EXPECT_DOUBLE_EQ(line.end, kStart + kStep * (kTraces - 1));
    EXPECT_EQ(line.collection, collection.c_str());
    EXPECT_EQ(line.line, file.c_str());
    EXPECT_DOUBLE_EQ(view.time_zero, 25);
    EXPECT_DOUBLE_EQ(view.antenna_separation, 1);
    EXPECT_DOUBLE_EQ(view.velocity, ViewOf(0).Settings().settings.currentVelocity(Orlo::UNIT_TYPE::METER));
    EXPECT_FALSE(view.topography);

    SReportLineData other;
    // A preset value shows that a line which is not open leaves the record as it was.
    other.step = 5;
    app_.ReportDataAtLine("set1", "OTHER.HD", other, view);
    EXPECT_EQ(other.step, 5);
}

TEST_F(OpenLines, TheSurveyKindComesFromTheHeadersSurveyMode) {
    // Kind 1 is a CMP survey, kind 2 a transillumination, and 0 covers reflection as well as a
    // text that is not recognised. The match depends on capitals, hence the 0 for the last case.
    const struct {
        const char* name;
        const char* survey;
        int kind;
    } cases[] = {
        {"REFL", "Reflection", 0},
        {"CMP", "CMP", 1},
        {"TRANS", "BOREHOLE TRANSILLUMINATION", 2},
        {"MIXED", "Transillumination", 0},  // matched as written, as the project's own report does
    };
    std::vector<SLine> lines;
    // Without a positions remark no coordinates are written, so the zeros have no effect.
    for (const auto& c : cases) lines.push_back({c.name, "", 0, 0, c.survey});
    Open(lines);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SReportLineData line;
        SReportViewData view;
        app_.ReportDataAtLine("set1", (std::string(c.name) + ".HD").c_str(), line, view);
        EXPECT_EQ(line.survey_mode, c.kind);
        // Two cases expect kind 0, which a record left untouched might hold too; the step shows
        // that this one was filled in.
        EXPECT_DOUBLE_EQ(line.step, kStep);
    }
}

TEST_F(OpenLines, TheCoordinateZoneFollowsTheGpsReadOutAndTheLinesPositions) {
    Open({{"UTM", "X Y Z POSITIONS ADDED - UTM ZONE 17T"},
          {"LOCAL", "X Y Z POSITIONS ADDED - LOCAL"},
          {"PLAIN", ""}});
    const struct {
        std::size_t line;
        const char* configuration;
        int mode;
        const char* zone;
    } cases[] = {
        {0, "0,0,0,0,1", 2, "17T"},
        {0, "1,1,2,5,0,23", 3, "ll"},
        {0, "1,0,0,0,2", 2, "17T"},
        {0, "0,1,1,1,0", 0, ""},
        {0, "", 0, ""},
        {1, "0,0,0,0,1", 2, ""},
        {2, "1,1,2,5,0,23", 3, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.line << " " << c.configuration);
        CGprTrevan& view = ViewOf(c.line);
        // The settings are changed directly in the view, so its window need not be shown or
        // painted.
        view.Settings().processing.gpsConfiguration = c.configuration;
        // Feet differ from the metres the application was started with, so the unit in the result
        // can be traced to the view.
        view.Settings().settings.unitOfMeasure = Orlo::UNIT_TYPE::FOOT;
        EXPECT_EQ(GetGpsReadoutMode(view.Settings()), c.mode);
        Orlo::DB::SReportData zone;
        // A value other than zero, to show that the function resets the spacing and does not
        // merely leave it alone.
        zone.spacing = 3;
        GetLineCoordinateZone(view, zone);
        EXPECT_STREQ(zone.utm_zone, c.zone);
        EXPECT_EQ(zone.spacing, 0);
        EXPECT_EQ(zone.units, Orlo::UNIT_TYPE::FOOT);
    }
}

TEST_F(OpenLines, F8CopiesTheReadOutsAndShiftF8PutsTheirNamesFirst) {
    Open({{"UTM", "X Y Z POSITIONS ADDED - UTM ZONE 17T"}});
    CGprTrevan& view = ShownView(0);
    QClipboard& clipboard = *QGuiApplication::clipboard();
    clipboard.setText("before");
    // The read-outs come from the pointer's place, so the pointer must be over the data area
    // before the key is pressed.
    QTest::mouseMove(view.viewport(), view.ImageRect().center());

    QTest::keyClick(view.viewport(), Qt::Key_F8);
    // One row ended by CR LF splits into the row and an empty rest, hence two parts. The text
    // "before" would give one.
    const QStringList values = clipboard.text().split("\r\n");
    ASSERT_EQ(values.size(), 2) << clipboard.text().toStdString();
    EXPECT_TRUE(values[1].isEmpty());
    EXPECT_TRUE(values[0].endsWith('\t'));
    // The tab after the last value makes the last field empty, so the number of values is one less
    // than the number of fields.
    const QStringList fields = values[0].split('\t');
    for (const QString& field : fields) EXPECT_FALSE(field.contains(':')) << field.toStdString();

    QTest::keyClick(view.viewport(), Qt::Key_F8, Qt::ShiftModifier);
    const QStringList rows = clipboard.text().split("\r\n");
    // Names, values and the empty rest make three parts.
    ASSERT_EQ(rows.size(), 3) << clipboard.text().toStdString();
    EXPECT_TRUE(rows[0].startsWith("Pos(m)\tDepth(m)\tTime(ns)\t")) << rows[0].toStdString();
    EXPECT_TRUE(rows[0].endsWith("Trace#\tSample#\tlatitude\tlongtitude\t")) << rows[0].toStdString();
    // As many names as values, so the columns line up in a spreadsheet.
    EXPECT_EQ(rows[0].count('\t'), fields.size() - 1);
    // The pointer has not moved between the two keys, so the values must be identical.
    EXPECT_EQ(rows[1], values[0]);

    // While calibrating F8 copies nothing.
    view.Calibration().Toggle();
    ASSERT_EQ(view.Calibration().mode, 1);
    clipboard.setText("kept");
    QTest::keyClick(view.viewport(), Qt::Key_F8);
    EXPECT_EQ(clipboard.text(), "kept");
}

TEST_F(OpenLines, AClosingViewTakesItsCopyFromTheClipboardButNotWhatCameLater) {
    Open({{"A", ""}, {"B", ""}, {"C", ""}});
    QClipboard& clipboard = *QGuiApplication::clipboard();
    int moves = 0;  // the pointer goes somewhere new each time, so that it moves
    // Takes the window's present index, not the line's original one; the last call below passes 0
    // for C once A and B are gone.
    const auto copy = [&](std::size_t line) {
        CGprTrevan& view = ShownView(line);
        QTest::mouseMove(view.viewport(), view.ImageRect().center() + QPoint(++moves, 0));
        QTest::keyClick(view.viewport(), Qt::Key_F8);
        // A tab before the row end means that at least one value was copied; with nothing read the
        // text would be the bare CR LF.
        EXPECT_TRUE(clipboard.text().endsWith("\t\r\n")) << line << " " << clipboard.text().toStdString();
    };
    copy(0);
    copy(1);
    // B's copy is on the clipboard: closing A leaves it, closing B takes it.
    const QString copied = clipboard.text();
    // A copied first, but its text was replaced by B's, so A no longer owns what is on the
    // clipboard.
    delete frame_.ChildFrames().at(0);
    EXPECT_EQ(clipboard.text(), copied);
    // B has moved to index 0 after A's window was deleted.
    delete frame_.ChildFrames().at(0);
    EXPECT_TRUE(clipboard.text().isEmpty());
    // Replaced by another program after C's copy, the clipboard keeps that.
    copy(0);
    clipboard.setText("pasted elsewhere");
    delete frame_.ChildFrames().at(0);
    EXPECT_EQ(clipboard.text(), "pasted elsewhere");
}

TEST_F(OpenLines, CopyInterpretationPutsTheActiveInterpretationsReportOnTheClipboard) {
    Open({{"UTM", "X Y Z POSITIONS ADDED - UTM ZONE 17T"}});
    CGprTrevan& view = ShownView(0);
    ASSERT_NE(view.InterpLink(), nullptr);
    constexpr int kCopyInterpretation = 33070;
    // Reused for both queries, before and after an interpretation becomes active.
    Orlo::Ui::SCommandState state;
    ASSERT_TRUE(view.OnUpdateCommand(kCopyInterpretation, state));
    EXPECT_FALSE(state.enabled);  // no interpretation is active

    // A point at the third trace (traces count from 1 on the screen), 20 ns down.
    CInterpretationList& list = view.InterpLink()->List();
    list.NewInterpretation("Point", Orlo::DB::SLineSettings(), nullptr, "Picks", "");
    // The new interpretation's place in the list is not assumed but looked up by its name; -1 left
    // over means it was not added.
    int index = -1;
    for (int i = 0; i < list.InterpCount(); ++i)
        if (std::string(list.InterpNameAt(i)) == "Picks") index = i;
    ASSERT_GE(index, 0);
    const Orlo::SScaleInfo scale{0.5, 0, 1, 1};
    // Trace 3 on the screen is trace 2 counted from 0, which is the trace the values below are
    // worked out for.
    list.AddObservation(index, Orlo::POINT{3, 20}, scale, "pick", "", true);
    // Activated directly in the shared state, without going through a selection in the window; the
    // command's state follows it.
    view.InterpLink()->State().activeIndex = index;
    ASSERT_TRUE(view.OnUpdateCommand(kCopyInterpretation, state));
    EXPECT_TRUE(state.enabled);

    QClipboard& clipboard = *QGuiApplication::clipboard();
    clipboard.setText("before");
    ASSERT_TRUE(view.OnCommand(kCopyInterpretation));
    // Split at the line feed alone, so a carriage return, if there is one, would stay at the end
    // of a row.
    const QStringList rows = clipboard.text().split('\n');
    ASSERT_GE(rows.size(), 2) << clipboard.text().toStdString();
    // The pick's own trace: its place along the line and its GPS position, converted from UTM (the
    // empty comment at the row's end is trimmed).
    const QStringList names = rows[0].split('\t');
    const QStringList values = rows[1].split('\t');
    // The highest column read below is 14, so at least 15 fields are needed.
    ASSERT_GE(values.size(), 15) << clipboard.text().toStdString();
    EXPECT_EQ(names[3], "Position(m)");
    // The view reads out latitude and longitude: the report's zone says so.
    EXPECT_EQ(names[11], "GPS-Easting (ll)");
    // Trace 2 from 0 lies at 2 + 1 * 2 = 4, written with three decimals.
    EXPECT_EQ(values[3], "4.000");
    // 500000 + 2 * 0.8 and, in the next column, 4800000 + 2 * 0.6, both written with two decimals.
    EXPECT_EQ(values[11], "500001.60");
    EXPECT_EQ(values[12], "4800001.20");
    // The same latitude and longitude that the point report gives for trace 2 of a line with these
    // coordinates.
    EXPECT_NEAR(values[13].toDouble(), 43.352866198, 1e-6);
    EXPECT_NEAR(values[14].toDouble(), -80.999980257, 1e-6);
}

}  // namespace
}  // namespace Trevan
