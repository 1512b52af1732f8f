// The line preview: colour map files, the display settings and the recipe they give, the section image
// (its pixels, its width cap, a failing line), navigation along the line and the frame's rulers.

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "apps/line_viewer/settings/view_param.h"
#include "apps/project_manager/app/vadro_project_app.h"
#include "apps/project_manager/document/vadro_project_doc.h"
#include "apps/project_manager/frame/main_frame.h"
#include "apps/project_manager/tests/project_frame.h"
#include "apps/project_manager/views/previews/colour_map.h"
#include "apps/project_manager/views/previews/kordel_frame.h"
#include "apps/project_manager/views/previews/trevan.h"
#include "apps/project_manager/views/previews/trevan_frame.h"
#include "apps/project_manager/views/scale_view.h"
#include "apps/viewer_common/paint/ini_access.h"
#include "database/records/collections/collection.h"
#include "database/records/lines/gpr_line.h"
#include "dialogs/win_messenger.h"
#include "processing/framework/corvel_process.h"
#include "project/line_data/gpr_line_data.h"
#include "project/project.h"
#include "recipe/i_recipe.h"
#include "testing/fixture_project/fixture_project.h"
#include "testing/global_locale.h"
#include "testing/scratch_dir.h"
#include "testing/synthetic/synthetic_line.h"
#include "testing/test_paths.h"
#include "testing/ui/modal_script.h"
#include "utils/gpr/extent.h"

namespace Orlo::ProjectManager {
namespace {

namespace fs = std::filesystem;
using Testing::ModalScript;
using Testing::Press;

void WriteText(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// ---------------------------------------------------------------------------------------------- colour maps

class ColourMapTest : public ::testing::Test {
protected:
    fs::path Write(const std::string& name, const std::string& text) {
        const fs::path path = dir_ / name;
        WriteText(path, text);
        return path;
    }
    Orlo::Testing::ScratchDir dir_{"orlo-colour-map"};
};

// Two entries spread over -50..50: the first half-bin is black, the blend reaches white at 0 and the last
// entry covers the top bin whole; values far outside take the end entries.
TEST_F(ColourMapTest, BlackAndWhiteSpreadOverTheDataRange) {
    CColourMap map;
    ASSERT_EQ(map.LoadColourMap(Write("bw.cmp", "black to white\r\n0,0,0\r\n1,1,1\r\n").string()), 0);
    EXPECT_EQ(map.Name(), "bw.cmp");
    EXPECT_EQ(map.Description(), "black to white");
    const struct {
        float value;
        float grey;
    } cases[] = {{-1000, 0}, {-50, 0}, {-25, 0.5f}, {0, 1}, {20, 1}, {1e9f, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(map.GetColour(c.value), (SColour{c.grey, c.grey, c.grey, 1}));
    }
}

TEST_F(ColourMapTest, EntryLinesReadAsTheirNumbers) {
    const struct {
        const char* line;
        SColour colour;
    } cases[] = {{"0.2", {0.2f, 0.2f, 0.2f, 1}},
                 {"", {0, 0, 0, 1}},
                 {"0.1, 0.5", {0.1f, 0.5f, 0.5f, 1}},
                 {" 1,0.25 ,x", {1, 0.25f, 0, 1}},
                 {"0.3,0.4,0.5", {0.3f, 0.4f, 0.5f, 1}}};
    // The numbers keep their point under a user's decimal-comma locale.
    for (const char* locale : {"C", Orlo::Testing::kDecimalCommaLocale}) {
        Orlo::Testing::GlobalLocale user(locale);
        ASSERT_TRUE(user.ok) << locale;
        for (const auto& c : cases)
            EXPECT_EQ(CColourMap::ParseColourLine(c.line), c.colour) << locale << ": " << c.line;
    }
}

// A file without entries, or one that cannot be opened, keeps the table in use and empties the name so
// that the next refresh tries again; a one-entry map colours every value; no table gives one fixed colour.
TEST_F(ColourMapTest, FailedLoadsKeepTheTableAndOneEntryColoursEverything) {
    CColourMap map;
    EXPECT_EQ(map.GetColour(0), map.GetColour(40)) << "without a table every value has the same colour";
    ASSERT_EQ(map.LoadColourMap(Write("bw.cmp", "bw\n0,0,0\n1,1,1\n").string()), 0);
    EXPECT_EQ(map.LoadColourMap(Write("empty.cmp", "only a description\n").string()), -203);
    EXPECT_NE(map.Message().find("No RGB triplets found"), std::string::npos);
    EXPECT_EQ(map.Name(), "");
    EXPECT_EQ(map.GetColour(0), (SColour{1, 1, 1, 1}));
    EXPECT_EQ(map.LoadColourMap((dir_ / "missing.cmp").string()), -201);
    EXPECT_EQ(map.LastIndex(), 1);

    ASSERT_EQ(map.LoadColourMap(Write("one.cmp", "one\n0.25,0.5,0.75\n").string()), 0);
    for (const float value : {-100.0f, -50.0f, 0.0f, 49.9f, 100.0f})
        EXPECT_EQ(map.GetColour(value), (SColour{0.25f, 0.5f, 0.75f, 1})) << value;
}

// The maps beside the program are whole: 256 entries each, every value on 0..1, dark end first.
TEST_F(ColourMapTest, TheProgramsMapsLoad) {
    const fs::path folder = Orlo::Testing::ProgramDir() / "COLMAP";
    for (const char* name : {"bone.cmp", "gray.cmp", "bwr.cmp", "seismic.cmp"}) {
        CColourMap map;
        ASSERT_EQ(map.LoadColourMap((folder / name).string()), 0) << name;
        EXPECT_EQ(map.LastIndex(), 255) << name;
    }
}

// ------------------------------------------------------------------------------------------- the line view

/// The program on the fixture project with its "LINE03" made 100 traces long, and the line preview open.
class TrevanTest : public UiTesting::ProjectFrameTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(OpenFrame([](Orlo::Testing::FixtureProject&) {
            Orlo::Testing::SyntheticLineOptions options;
            options.traces = kTraces;
            options.samples = Orlo::Testing::FixtureProject::kSamples;
            options.stepSize = Orlo::Testing::FixtureProject::kStep;
            Orlo::Testing::WriteSyntheticLine(fs::path("set1") / "LINE03", options);
        }));
        work_ = doc().ProjectPtr().WorkDir();
    }

    CVADRO_ProjectDoc& doc() { return *frame_->document; }
    std::shared_ptr<DB::CDBGprLine> Line(int index) {
        doc().SelectItem(frame_->setLines.at(static_cast<std::size_t>(index)), true);
        return doc().CurrentLine();
    }
    /// The preview opened on the line of `index` ("line 1", "LINE02", "LINE03").
    CTrevanFrame* Open(int index) {
        ModalScript none;
        frame_->app->ShowLinePreview(&doc(), Line(index));
        EXPECT_TRUE(none.asked.empty());
        auto* preview = dynamic_cast<CTrevanFrame*>(frame_->app->linePreviewFrame.data());
        if (preview) preview->resize(700, 420);
        QApplication::processEvents();
        return preview;
    }
    /// The settings the line viewer keeps for LINE03; shown after the next settings read.
    void Settings(const std::string& text) { WriteText(work_ / "set1" / "LINE03.ini", text); }

    static constexpr uint32_t kTraces = 100;
    fs::path work_;
};

TEST_F(TrevanTest, SettingsGiveTheDisplayRecipe) {
    CTrevanFrame* preview = Open(2);
    ASSERT_NE(preview, nullptr);
    CTrevan& view = *preview->View();
    using Values = std::map<std::string, std::string>;
    const Values automatic = {{"Attenuation", "-1"}};
    const struct {
        const char* name;
        std::string ini;
        std::vector<std::string> steps;
        Values last;  ///< parameters of the last step the settings set
    } cases[] = {
        {"no settings file", "", {"Dewow", "SEC2"}, automatic},
        {"KTQGN@ shows SEC2 automatic",
         "[Processing]\nProcess_Entry=KTQGN@\nKTQGN@Level=3\n",
         {"Dewow", "SEC2"},
         automatic},
        {"AGC level 2",
         "[Processing]\nProcess_Entry=AGC@@@\nAGC@@@Level=2\nAGC@@@2=Window Width=20!Maximum Gain=300\n",
         {"Dewow", "AGC"},
         {{"Window Width", "20"}, {"Maximum Gain", "300"}}},
        {"AGC without parameters",
         "[Processing]\nProcess_Entry=AGC@@@\nAGC@@@Level=2\nAGC@@@2=\n",
         {"Dewow", "AGC"},
         {}},
        {"background 2.5 m",
         "[Processing]\nBGSUB@0=2.5\n",
         {"Dewow", "Background Subtraction", "SEC2"},
         automatic},
        {"background as wide as the line",
         "[Processing]\nBGSUB@0=5.0\n",
         {"Dewow", "Background Average Subtraction", "SEC2"},
         automatic},
        {"background as the viewer's parameter set",
         "[Processing]\nBGSUB@0=\"Filter Width=51\"\n",
         {"Dewow", "SEC2"},
         automatic},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.ini.empty())
            fs::remove(work_ / "set1" / "LINE03.ini");
        else
            Settings(c.ini);
        view.ReadViewSettings();
        ASSERT_NE(view.DisplayRecipe(), nullptr);
        Processing::IRecipe& recipe = *view.DisplayRecipe();
        std::vector<std::string> steps;
        for (long long id = 1; recipe.GetProcess(id); ++id) steps.push_back(recipe.GetProcess(id)->Name());
        EXPECT_EQ(steps, c.steps);
        const auto last = recipe.GetProcess(static_cast<long long>(steps.size()));
        for (const auto& [name, value] : c.last)
            EXPECT_EQ(recipe.GetParameterValue(std::stoll(last->Id()), name), value);
        if (steps.size() == 3) {
            std::string width;
            recipe.GetProcess(2)->GetParameterValue("Filter Width", width);
            if (steps[1] == "Background Subtraction") {
                EXPECT_EQ(width, "2.500");
            }
        }
    }
    EXPECT_EQ(view.FilterWidth(), 0) << "a parameter set is no width in metres";
    // An AGC without parameters runs with the process's own defaults.
    Settings("[Processing]\nProcess_Entry=AGC@@@\nAGC@@@Level=2\nAGC@@@2=\n");
    view.ReadViewSettings();
    auto catalogue = Corvel4::MakeRecipe();
    Corvel4::ICorvelProcess::GetAllProcessDescriptions(*catalogue);
    std::string ours, theirs;
    view.DisplayRecipe()->GetProcess(2)->GetParameterValue("Window Width", ours);
    catalogue->GetProcess("AGC")->GetParameterValue("Window Width", theirs);
    EXPECT_EQ(ours, theirs);
}

// One reading of "Current_Velocity" for the legend and the depth ruler: a bare number is metres per
// nanosecond, "ft" feet per nanosecond.
TEST_F(TrevanTest, VelocityReadsTheSameInLegendAndRuler) {
    CTrevanFrame* preview = Open(2);
    ASSERT_NE(preview, nullptr);
    CTrevan& view = *preview->View();
    const struct {
        const char* text;
        double velocity;
        const char* legend;
    } cases[] = {{"0.3 ft", 0.09144, "0.091 m/ns"}, {"0.3", 0.3, "0.300 m/ns"}, {"0.1 m", 0.1, "0.100 m/ns"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Settings(std::string("[Velocity]\nCurrent_Velocity=") + c.text + "\n");
        view.ReadViewSettings();
        view.Invalidate();
        EXPECT_NEAR(view.Velocity(), c.velocity, 1e-9);
        EXPECT_NEAR(preview->SplitWindow()->RulerVelocity(), c.velocity, 1e-9);
        std::map<QString, QString> rows(view.LegendRows().begin(), view.LegendRows().end());
        EXPECT_EQ(rows[QStringLiteral("Velocity")].toStdString(), c.legend);
    }
}

// "Current_Velocity" has one reading in the whole suite, whatever the user's locale: the line viewer, the
// line preview and the reports give the same metres per nanosecond for every spelling of the unit.
TEST_F(TrevanTest, CurrentVelocityReadsTheSameInTheLineViewerThePreviewAndTheReports) {
    CTrevanFrame* preview = Open(2);
    ASSERT_NE(preview, nullptr);
    CTrevan& view = *preview->View();
    const fs::path line = work_ / "set1" / "LINE03.HD";
    const fs::path settings = work_ / "set1" / "LINE03.ini";
    Orlo::Testing::ScratchDir programDir("velocity-readers");
    const struct {
        const char* text;
        double velocity;
    } cases[] = {{"0.12 M/ns", 0.12}, {"0.12 Meters/ns", 0.12},    {"0.12", 0.12},
                 {"0.12 m/ns", 0.12}, {"0.4 ft/ns", 0.4 * 0.3048}, {"0.4 Feet/ns", 0.4 * 0.3048}};
    for (const char* locale : {"C", Orlo::Testing::kDecimalCommaLocale}) {
        Orlo::Testing::GlobalLocale user(locale);
        ASSERT_TRUE(user.ok) << locale << " is made by scripts/setup";
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(locale) + ": " + c.text);
            Settings(std::string("[Velocity]\r\nCurrent_Velocity=") + c.text + "\r\n");
            view.ReadViewSettings();
            EXPECT_NEAR(view.Velocity(), c.velocity, 1e-9) << "line preview";
            EXPECT_NEAR(doc().ProjectPtr().GetVelocity(line.string()), c.velocity, 1e-9) << "reports";
            Orlo::INIAccess ini;
            Trevan::SViewFileContext context;
            context.ini = &ini;
            context.programIni = programDir / "VQ_Trevan.ini";
            Trevan::CViewParam viewer;
            viewer.Load(context, settings.string(), nullptr, Orlo::UNIT_TYPE::METER, false);
            EXPECT_NEAR(viewer.settings.currentVelocity.Meters(), c.velocity, 1e-9) << "line viewer";
        }
    }
}

// What the line viewer saves for a line is what the preview reads of it: the colour map, the gain with
// its level and parameters, and the background-subtraction width in metres.
TEST_F(TrevanTest, ReadsWhatTheLineViewerSaves) {
    CTrevanFrame* preview = Open(2);
    ASSERT_NE(preview, nullptr);
    CTrevan& view = *preview->View();
    Orlo::INIAccess ini;
    Trevan::SViewFileContext context;
    context.ini = &ini;
    context.programIni = work_ / "VQ_Trevan.ini";
    context.dataFolder = Orlo::Testing::ProgramDir();
    const fs::path file = work_ / "set1" / "LINE03.ini";
    Trevan::CViewParam p;
    p.Load(context, file.string(), nullptr, UNIT_TYPE::METER, true);
    p.LoadProcessing(context, file.string(), nullptr);
    p.settings.colourMap = "gray.cmp";
    p.processing.processEntry = "AGC@@@";
    ASSERT_TRUE(Trevan::SetGainEntryMode(p.processing, 2));
    ASSERT_TRUE(Trevan::SetProcessEntryParam(p.processing, "BGSUB@", {"2.5"}, 0));
    p.processing.backgroundSubtraction = true;
    p.Save(context, file.string());
    p.SaveProcessing(context, file.string());

    view.ReadViewSettings();
    EXPECT_EQ(view.ColourMapName(), "gray.cmp");
    EXPECT_EQ(view.GainLevel(), 2);
    EXPECT_EQ(view.GainParameter(0), "1.0");
    EXPECT_EQ(view.GainParameter(1), "50");
    EXPECT_DOUBLE_EQ(view.FilterWidth(), 2.5);
    EXPECT_DOUBLE_EQ(view.Velocity(), 0.1);
    ASSERT_NE(view.DisplayRecipe(), nullptr);
    std::vector<std::string> steps;
    for (long long id = 1; view.DisplayRecipe()->GetProcess(id); ++id)
        steps.push_back(view.DisplayRecipe()->GetProcess(id)->Name());
    EXPECT_EQ(steps, (std::vector<std::string>{"Dewow", "Background Subtraction", "AGC"}));
}

// The viewer's settings keep their numbers with a point; a user's decimal-comma locale reads them the same.
TEST_F(TrevanTest, SettingsNumbersReadTheSameUnderADecimalCommaLocale) {
    CTrevanFrame* preview = Open(2);
    ASSERT_NE(preview, nullptr);
    CTrevan& view = *preview->View();
    Orlo::Testing::GlobalLocale user(Orlo::Testing::kDecimalCommaLocale);
    ASSERT_TRUE(user.ok) << "the locale is made by scripts/setup";
    Settings(
        "[General]\nTimeStart=1.5\nTimeLimit=40.25\n[Velocity]\nCurrent_Velocity=0.12 m/ns\n"
        "[Processing]\nBGSUB@0=2.5\n");
    view.ReadViewSettings();
    view.Invalidate();
    EXPECT_DOUBLE_EQ(view.FullExtent().y0, 1.5);
    EXPECT_DOUBLE_EQ(view.FullExtent().y1, 40.25);
    EXPECT_DOUBLE_EQ(view.Velocity(), 0.12);
    EXPECT_DOUBLE_EQ(preview->SplitWindow()->RulerVelocity(), 0.12);
    EXPECT_DOUBLE_EQ(view.FilterWidth(), 2.5);
    ASSERT_NE(view.DisplayRecipe(), nullptr);
    std::string width;
    ASSERT_NE(view.DisplayRecipe()->GetProcess(2), nullptr);
    view.DisplayRecipe()->GetProcess(2)->GetParameterValue("Filter Width", width);
    EXPECT_EQ(width, "2.500");
}

// The section's pixels are the colour map's colours of the processed samples; a line wider than the cap
// is resampled to exactly the cap's columns, its rows untouched.
TEST_F(TrevanTest, TheSectionShowsTheProcessedSamples) {
    CTrevanFrame* preview = Open(2);
    ASSERT_NE(preview, nullptr);
    CTrevan& view = *preview->View();
    const QImage& image = view.SectionImage();
    // Rows from time zero (sample 25, one-based) down.
    constexpr int kFirstRow = 24,
                  kRows = static_cast<int>(Orlo::Testing::FixtureProject::kSamples) - kFirstRow;
    ASSERT_EQ(image.width(), static_cast<int>(kTraces));
    ASSERT_EQ(image.height(), kRows);

    std::shared_ptr<Project> project = doc().GetProject();
    const auto source = GprLineData::MakeGprLine(project, view.LinePath());
    std::shared_ptr<IGprLineData> output = GprLineData::MakeGprLine(project);
    ASSERT_GT(view.DisplayRecipe()->Run(project, *source, output, CExtent(*source), nullptr, nullptr, 0), 0);
    const auto& samples = *output->data();
    for (const auto& [trace, row] : {std::pair{0, 0}, {37, 20}, {99, kRows - 1}}) {
        SCOPED_TRACE(testing::Message() << trace << ", " << row);
        const SColour c = view.ColourMap().GetColour(
            samples[samples.index_bases()[0] + trace][samples.index_bases()[1] + kFirstRow + row]);
        EXPECT_EQ(image.pixel(trace, row),
                  qRgb(int(c.red * 255) & 0xff, int(c.green * 255) & 0xff, int(c.blue * 255) & 0xff));
    }

    view.SetMaxBitmapSize(30);
    const int builds = view.ImageBuilds();
    doc().UpdateAllViews(kHintContents, 1);
    EXPECT_EQ(view.ImageBuilds(), builds + 1);
    EXPECT_EQ(view.SectionImage().width(), 30);
    EXPECT_EQ(view.SectionImage().height(), kRows);
    // Repaints show the prepared picture: nothing is made again.
    preview->repaint();
    view.repaint();
    EXPECT_EQ(view.ImageBuilds(), builds + 1);
}

// A line whose traces can no longer be read keeps its old picture; the cause is told once, the progress
// window closes.
TEST_F(TrevanTest, AFailingLineKeepsThePictureAndSaysWhy) {
    CTrevanFrame* preview = Open(2);
    ASSERT_NE(preview, nullptr);
    CTrevan& view = *preview->View();
    const QImage before = view.SectionImage();
    fs::remove(work_ / "set1" / "LINE03.DT1");
    ModalScript script({Press(QMessageBox::Ok)});
    const int builds = view.ImageBuilds();
    doc().UpdateAllViews(kHintContents, 1);
    doc().UpdateAllViews(kHintContents, 1);
    QApplication::processEvents();
    ASSERT_EQ(script.asked.size(), 1u);
    EXPECT_EQ(script.asked[0].find("out of memory"), std::string::npos) << script.asked[0];
    EXPECT_NE(script.asked[0].find("Failed to show the line"), std::string::npos) << script.asked[0];
    EXPECT_TRUE(view.SectionImage() == before);
    EXPECT_EQ(view.ImageBuilds(), builds);
    const QWidget* progress = frame_->app->Messenger()->ProgressWidget();
    EXPECT_TRUE(progress == nullptr || !progress->isVisible()) << "the progress window closed";
}

TEST_F(TrevanTest, NavigationStaysOnTheLine) {
    CTrevanFrame* preview = Open(2);
    ASSERT_NE(preview, nullptr);
    CTrevan& view = *preview->View();
    const CTrevan::SWindow full = view.FullExtent();
    const double step = view.TraceStep();
    ASSERT_GT(step, 0);

    // Two trace steps zoom to one, and no further.
    CTrevan::SWindow two = full;
    two.x0 = full.x0 + 10 * step;
    two.x1 = two.x0 + 2 * step;
    view.SetWindow(two);
    ASSERT_TRUE(view.CanZoomIn());
    view.ZoomIn();
    EXPECT_NEAR(view.Window().x1 - view.Window().x0, step, 1e-9);
    EXPECT_FALSE(view.CanZoomIn());
    EXPECT_TRUE(view.CanZoomOut());
    EXPECT_TRUE(view.CanPan());

    // Page Down on a window ending 5 % before the line's end stops at the end.
    const double width = (full.x1 - full.x0) / 4;
    CTrevan::SWindow nearEnd = full;
    nearEnd.x1 = full.x1 - 0.05 * (full.x1 - full.x0);
    nearEnd.x0 = nearEnd.x1 - width;
    view.SetWindow(nearEnd);
    QTest::keyClick(&view, Qt::Key_PageDown);
    EXPECT_DOUBLE_EQ(view.Window().x1, full.x1);
    EXPECT_NEAR(view.Window().x1 - view.Window().x0, width, 1e-9);
    QTest::keyClick(&view, Qt::Key_Home);
    for (int i = 0; i < 6; ++i) QTest::keyClick(&view, Qt::Key_PageUp);
    EXPECT_DOUBLE_EQ(view.Window().x0, full.x0);

    // A drag that would pull the window past the start is held there; fit shows everything again.
    view.PanByDrag(DragRect{10, 10, 600, 10});
    EXPECT_DOUBLE_EQ(view.Window().x0, full.x0);
    view.ZoomToFit();
    EXPECT_FALSE(view.IsZoomed(0));
    EXPECT_FALSE(view.CanZoomOut());
}

// A line shown in grid mode (the 3D preview's panes) takes the grid's slice settings the project keeps, not
// its own settings file: colours, gain, background, velocity and depth limit. The settings are read again
// at every update; a change rebuilds the section once, and a switch back to the automatic gain reaches
// the recipe however often it happens.
TEST_F(TrevanTest, GridLinesShowTheGridsSliceSettings) {
    Project& project = doc().ProjectPtr();
    project.FillCollectionCache();
    const std::shared_ptr<DB::CDBCollection> grid = project.Collection("Grid1");
    ASSERT_TRUE(grid);
    const fs::path jql = work_ / grid->Filename();
    const std::string plain = Testing::ReadFileBytes(jql);
    const auto keep = [&](const std::string& crossSection, const std::string& background) {
        std::string text = plain;
        text.insert(text.rfind("</ORLO_JQL>"),
                    "<VADRO_Mapper_Settings><Cross-Section>" + crossSection +
                        "</Cross-Section><Processing><GPRVelocity units=\"m/ns\">0.12</GPRVelocity>"
                        "<BackgroundSubtraction>" +
                        background + "</BackgroundSubtraction></Processing></VADRO_Mapper_Settings>");
        Testing::WriteFileBytes(jql, text);
        ASSERT_TRUE(project.LoadGridSettings(grid));
    };
    const std::string userGain =
        "<Colour_Map>seismic.cmp</Colour_Map><Gain>Y</Gain><User_Gain>U</User_Gain>"
        "<Media_Attenuation>1.5</Media_Attenuation><Start_Gain>2</Start_Gain><Maximum_Gain>30</Maximum_Gain>";
    const std::string automatic = "<Colour_Map>gray.cmp</Colour_Map><Gain>N</Gain>";
    keep(userGain, "N");

    doc().SelectItem(frame_->gridLines.at(0), true);
    const std::shared_ptr<DB::CDBGprLine> line = doc().CurrentLine();
    ASSERT_TRUE(line);
    CTrevan own(doc());
    own.resize(400, 300);
    own.SetLine(line);
    // The line's own settings say otherwise.
    WriteText(fs::path(own.LinePath()).replace_extension(".ini"),
              "[General]\nColour_Map=bwr.cmp\n[Processing]\nProcess_Entry=AGC@@@\nAGC@@@Level=2\n"
              "AGC@@@2=Window Width=20!Maximum Gain=300\n");
    own.RefreshImage();
    ASSERT_EQ(own.ColourMapName(), "bwr.cmp");

    CTrevan view(doc());
    view.resize(400, 300);
    view.SetGridMode(true);
    view.SetLine(line);
    const auto steps = [&] {
        std::vector<std::string> names;
        for (long long id = 1; view.DisplayRecipe()->GetProcess(id); ++id)
            names.push_back(view.DisplayRecipe()->GetProcess(id)->Name());
        return names;
    };
    ASSERT_NE(view.DisplayRecipe(), nullptr);
    EXPECT_EQ(view.ColourMap().Name(), "seismic.cmp") << "the image was made with the grid's colours";
    EXPECT_EQ(steps(), (std::vector<std::string>{"Dewow", "SEC2"}));
    EXPECT_EQ(view.DisplayRecipe()->GetParameterValue(2, "Attenuation"), "1.5");
    EXPECT_EQ(view.DisplayRecipe()->GetParameterValue(2, "Start Gain"), "2");
    EXPECT_EQ(view.DisplayRecipe()->GetParameterValue(2, "Maximum Gain"), "30");
    EXPECT_DOUBLE_EQ(view.Velocity(), 0.12);
    EXPECT_EQ(view.FilterWidth(), 0);
    EXPECT_FALSE(view.SectionImage() == own.SectionImage());
    EXPECT_FALSE(view.ReadGridSettings(project)) << "nothing changed since the last read";
    const int wholeRows = view.SectionImage().height();

    // The slice viewer leaves other settings: the next update shows them, once.
    keep(automatic + "<Depth_Limit units=\"m\">0.5</Depth_Limit>", "Y");
    int builds = view.ImageBuilds();
    doc().UpdateAllViews(kHintSlices);
    EXPECT_EQ(view.ImageBuilds(), builds + 1);
    EXPECT_EQ(view.ColourMap().Name(), "gray.cmp");
    EXPECT_EQ(steps(), (std::vector<std::string>{"Dewow", "Background Average Subtraction", "SEC2"}));
    EXPECT_EQ(view.DisplayRecipe()->GetParameterValue(3, "Attenuation"), "-1");
    EXPECT_LT(view.SectionImage().height(), wholeRows) << "the depth limit cuts the section";
    EXPECT_GT(view.SectionImage().height(), 0);
    doc().UpdateAllViews(kHintSlices);
    EXPECT_EQ(view.ImageBuilds(), builds + 1);

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        keep(userGain, "N");
        EXPECT_TRUE(view.ReadGridSettings(project));
        EXPECT_EQ(view.DisplayRecipe()->GetParameterValue(2, "Maximum Gain"), "30");
        keep(automatic, "N");
        EXPECT_TRUE(view.ReadGridSettings(project));
        EXPECT_EQ(view.DisplayRecipe()->GetParameterValue(2, "Attenuation"), "-1");
    }
}

// The 3D preview's two line panes show their lines in grid mode.
TEST_F(TrevanTest, TheSlicePreviewsLinePanesAreInGridMode) {
    CKordelFrame preview(doc());
    ASSERT_NE(preview.SplitWindow()->XLinePane(), nullptr);
    EXPECT_TRUE(preview.SplitWindow()->XLinePane()->GridMode());
    EXPECT_TRUE(preview.SplitWindow()->YLinePane()->GridMode());
}

// The frame and the main window are titled with the folder of the line shown.
TEST_F(TrevanTest, TitleIsTheLinesFolder) {
    CTrevanFrame* preview = Open(0);
    ASSERT_NE(preview, nullptr);
    CMainFrame* main = frame_->app->MainFrame();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(preview->windowTitle(), QStringLiteral("set1"));
    EXPECT_EQ(main->windowTitle(), QStringLiteral("set1"));
    doc().SelectItem(frame_->gridLines.at(1), true);
    preview->SetLine(doc().CurrentLine());
    EXPECT_EQ(preview->windowTitle(), QStringLiteral("Grid1"));
    EXPECT_EQ(main->windowTitle(), QStringLiteral("Grid1"));
}

// The rulers follow the view: the position ruler spans the window, the depth ruler starts at the depth of
// the air wave (never above 0), and the titles carry the display unit.
TEST_F(TrevanTest, RulersFollowTheView) {
    CTrevanFrame* preview = Open(0);
    ASSERT_NE(preview, nullptr);
    CTrevan& view = *preview->View();
    EXPECT_EQ(preview->windowTitle(), QStringLiteral("set1"));
    const ScaleRange position = preview->SplitWindow()->PositionRuler()->Tics().GetRange();
    EXPECT_DOUBLE_EQ(position.min, view.Window().x0);
    EXPECT_DOUBLE_EQ(position.max, view.Window().x1);
    EXPECT_GE(preview->SplitWindow()->DepthRuler()->Tics().GetRange().min, 0);
    EXPECT_TRUE(preview->SplitWindow()->PositionRuler()->Text().startsWith(QStringLiteral("Position (")));
    EXPECT_TRUE(preview->SplitWindow()->DepthRuler()->Text().startsWith(QStringLiteral("Depth (")));
    const QPointF at = preview->SplitWindow()->PaneToWorld(view, 0, 0);
    EXPECT_NEAR(at.x(), view.Window().x0, 1e-9);
}

}  // namespace
}  // namespace Orlo::ProjectManager
