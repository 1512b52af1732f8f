// The gain list of the main window, "Normal Settings", the header window of the line properties and the
// gain as the legend names it, driven through the main window as the user reaches them.

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <QComboBox>
#include <QMdiArea>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "apps/line_viewer/app/vadro_view_app.h"
#include "apps/line_viewer/dialogs/hd_file_list.h"
#include "apps/line_viewer/document/vadro_view_doc.h"
#include "apps/line_viewer/frame/child_frame.h"
#include "apps/line_viewer/frame/main_frame.h"
#include "apps/line_viewer/views/gpr_trevan.h"
#include "testing/synthetic/synthetic_line.h"
#include "testing/ui/modal_script.h"

namespace Trevan {
namespace {

namespace fs = std::filesystem;
using Orlo::Testing::ModalScript;

constexpr int kGainDecrease = 32851;
constexpr int kGainIncrease = 32831;
constexpr int kSensitivityIncrease = 32793;
constexpr int kNormalSettings = 32804;
constexpr int kShowLegend = 32812;
constexpr int kSettings = 32799;

class GainCommands : public Orlo::Testing::ApplicationTest {
protected:
    /// Opens a synthetic line of the main window and lays its view out.
    CGprTrevan& Open(const std::string& name) {
        Orlo::Testing::SyntheticLineOptions options;
        options.traces = 60;
        options.samples = 64;
        Orlo::Testing::WriteSyntheticLine(home_ / name, options);
        CVadro_ViewDoc* document = app_.OpenDocumentFile((home_ / name).string());
        EXPECT_NE(document, nullptr);
        CChildFrame* window = frame_.ChildFrameOf(document);
        EXPECT_NE(window, nullptr);
        frame_.MdiArea()->setActiveSubWindow(window);
        auto* view = qobject_cast<CGprTrevan*>(window->View());
        view->viewport()->grab();
        QCoreApplication::sendPostedEvents();
        return *view;
    }
    /// A value of the line's settings file as it is on the disk.
    std::string Saved(const std::string& name, const std::string& key) const {
        std::ifstream in(home_ / (name + ".ini"));
        std::string line;
        while (std::getline(in, line)) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
        }
        return {};
    }
    std::vector<std::string> Rows() const {
        std::vector<std::string> rows;
        for (int i = 0; i < combo_.count(); ++i) rows.push_back(combo_.itemText(i).toStdString());
        return rows;
    }
    bool Enabled(int id) { return frame_.Commands().State(id).enabled; }

    Orlo::Testing::PrivateHome home_;
    ModalScript script_;
    CVadro_ViewApp app_;
    CMainFrame frame_{app_};
    QComboBox& combo_ = *frame_.Combo(kIdComboGain);
};

TEST_F(GainCommands, TheListShowsTheActiveLinesLevelsAndAChosenRowSetsItsLevel) {
    frame_.show();
    EXPECT_EQ(combo_.count(), 0);
    EXPECT_FALSE(combo_.isEnabled());
    EXPECT_EQ(combo_.toolTip(), "Current Gain Level");
    CGprTrevan& view = Open("LINE01");
    SProcessingSection& p = view.Settings().processing;
    ASSERT_EQ(p.processEntry, "SECCGN");
    const int count = GetGainParamCount(nullptr, p);
    ASSERT_GT(count, 3);
    // "Auto" first, the stored levels, then the default and the user's; the level in force is selected.
    std::vector<std::string> rows = view.Commands().Gain().GainRows();
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(count + 2));
    EXPECT_EQ(rows.front(), "Auto");
    EXPECT_EQ(Rows(), rows);
    EXPECT_TRUE(combo_.isEnabled());
    const int level = GetProcessEntryMode(nullptr, p);
    EXPECT_EQ(combo_.currentIndex(), level == count + 1 ? 0 : level == 0 ? count + 1 : level);

    // The user picks level 1 with the keys: the level is kept in the line's file, the steps follow it.
    combo_.setFocus();
    QTest::keyClick(&combo_, Qt::Key_Home);
    QTest::keyClick(&combo_, Qt::Key_Down);
    EXPECT_EQ(combo_.currentIndex(), 1);
    EXPECT_EQ(GetProcessEntryMode(nullptr, p), 1);
    EXPECT_EQ(Saved("LINE01", "SECCGNLevel"), "1");
    EXPECT_FALSE(Enabled(kGainDecrease));
    EXPECT_TRUE(Enabled(kGainIncrease));
    // A step through the main window moves the list's selection along.
    ASSERT_TRUE(frame_.Commands().Execute(kGainIncrease));
    EXPECT_EQ(combo_.currentIndex(), 2);
    EXPECT_EQ(Rows(), rows);
    // "Auto" stands for the level past the stored ones.
    QTest::keyClick(&combo_, Qt::Key_Home);
    EXPECT_EQ(GetProcessEntryMode(nullptr, p), count + 1);

    // While the settings dialog is open the list waits for it; handed back, it is usable again.
    ASSERT_TRUE(frame_.Commands().Execute(kSettings));
    ASSERT_NE(view.Setup().Dialog(), nullptr);
    EXPECT_FALSE(combo_.isEnabled());
    view.Setup().Dialog()->OnBnClickedCancel();
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.Setup().Dialog() == nullptr; }));
    EXPECT_TRUE(combo_.isEnabled());

    // Another line's list while it is active, this one's again when it is back.
    CGprTrevan& other = Open("LINE02");
    other.Settings().processing.processEntry = "None";
    frame_.MdiArea()->setActiveSubWindow(frame_.ChildFrameOf(&view.Document()));
    frame_.MdiArea()->setActiveSubWindow(frame_.ChildFrameOf(&other.Document()));
    EXPECT_EQ(combo_.count(), 0) << "no gain, no levels";
    EXPECT_FALSE(combo_.isEnabled());
    frame_.MdiArea()->setActiveSubWindow(frame_.ChildFrameOf(&view.Document()));
    EXPECT_EQ(Rows(), rows);
    EXPECT_EQ(combo_.currentIndex(), 0);
    // No line, no list.
    frame_.MdiArea()->closeAllSubWindows();
    EXPECT_EQ(combo_.count(), 0);
    EXPECT_FALSE(combo_.isEnabled());
    EXPECT_EQ(script_.unexpected, 0);
}

// A step fired past either end of the stored levels (as a key held down may, whatever the commands'
// enabled state says) leaves the level where it is; a step inside moves it by one.
TEST_F(GainCommands, AStepPastEitherEndLeavesTheLevel) {
    frame_.show();
    CGprTrevan& view = Open("LINE01");
    SProcessingSection& p = view.Settings().processing;
    const int count = GetGainParamCount(nullptr, p);
    ASSERT_GT(count, 3);
    CGainCommands& gain = view.Commands().Gain();
    const struct {
        int from;
        bool increase;
        int to;
    } cases[] = {{count - 1, true, count - 1}, {1, false, 1}, {count - 2, true, count - 1}, {2, false, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + (c.increase ? " up" : " down"));
        gain.SetGainLevel(c.from);
        gain.StepGain(c.increase);
        EXPECT_EQ(GetProcessEntryMode(nullptr, p), c.to);
        EXPECT_EQ(Saved("LINE01", "SECCGNLevel"), std::to_string(c.to));
    }
}

TEST_F(GainCommands, NormalSettingsShowFullSensitivityWithoutContrastUntilTheLineIsOpenedAgain) {
    frame_.show();
    CGprTrevan& view = Open("LINE01");
    SViewParamSettings& s = view.Settings().settings;
    s.colourMap = "bone.cmp";
    s.colorMap = true;
    s.sensitivity = 40;
    s.contrast = 60;
    // A step writes the line's file: what it holds from here on is the user's.
    ASSERT_TRUE(frame_.Commands().Execute(kSensitivityIncrease));
    const int stored = s.sensitivity;
    ASSERT_EQ(Saved("LINE01", "Sensitivity"), std::to_string(stored));
    ASSERT_EQ(Saved("LINE01", "Contrast"), "60");
    ASSERT_NE(view.RenderedImage(), nullptr);
    const QImage before = *view.RenderedImage();
    const int renders = view.RenderCount();

    ASSERT_TRUE(Enabled(kNormalSettings));
    ASSERT_TRUE(frame_.Commands().Execute(kNormalSettings));
    EXPECT_EQ(s.sensitivity, 100);
    EXPECT_EQ(s.contrast, 0);
    EXPECT_EQ(view.RenderCount(), renders + 1);
    EXPECT_NE(*view.RenderedImage(), before);
    EXPECT_EQ(Saved("LINE01", "Sensitivity"), std::to_string(stored));
    EXPECT_EQ(Saved("LINE01", "Contrast"), "60");
    // A toggle writes every setting: the file keeps its colours all the same.
    const std::string legend = Saved("LINE01", "Legend_Display");
    ASSERT_TRUE(frame_.Commands().Execute(kShowLegend));
    ASSERT_NE(Saved("LINE01", "Legend_Display"), legend);
    EXPECT_EQ(Saved("LINE01", "Sensitivity"), std::to_string(stored));
    EXPECT_EQ(Saved("LINE01", "Contrast"), "60");
    ASSERT_TRUE(frame_.Commands().Execute(kSettings));
    EXPECT_FALSE(Enabled(kNormalSettings)) << "not while the settings dialog is open";
    view.Setup().Dialog()->OnBnClickedCancel();
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.Setup().Dialog() == nullptr; }));

    // Opened again, the line shows what its file holds, though closing wrote every setting.
    frame_.MdiArea()->closeAllSubWindows();
    ASSERT_TRUE(app_.GetAllDocuments().empty());
    CGprTrevan& again = Open("LINE01");
    EXPECT_EQ(again.Settings().settings.sensitivity, stored);
    EXPECT_EQ(again.Settings().settings.contrast, 60);
    EXPECT_EQ(script_.unexpected, 0);
}

TEST_F(GainCommands, TheLegendNamesTheGainWithTheValuesOfItsLevel) {
    frame_.show();
    const std::string name = "LINE01";
    Orlo::Testing::SyntheticLineOptions options;
    options.traces = 20;
    options.samples = 16;
    Orlo::Testing::WriteSyntheticLine(home_ / name, options);
    CVadro_ViewDoc* document = app_.OpenDocumentFile((home_ / name).string());
    ASSERT_NE(document, nullptr);
    auto& view = *qobject_cast<CGprTrevan*>(frame_.ChildFrameOf(document)->View());
    view.viewport()->grab();
    QCoreApplication::sendPostedEvents();

    const struct {
        const char* code;
        const char* values;
        const char* text;
    } cases[] = {
        {"KTQGN@", "ALPHA@=0.50\nBETA@@=0.80\n", "KTQ Gain (\tAlpha: \t0.50 \tBeta: \t0.80)"},
        {"CONST@", "GAIN@@=20.00\n", "Constant Gain (\tGain: \t20.00)"},
        {"SECCGN", "MAXGN@=200\n", "SEC2 Gain (\tAttenuation: \t \tStart Gain: \t \tMaximum Gain: \t200)"},
        {"none", "GAIN@@=20.00\n", ""},
    };
    SProcessingSection& p = view.Settings().processing;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        p.processEntry = c.code;
        bool found = false;
        for (SProcessEntry& entry : p.entries)
            if (entry.code == c.code) {
                entry.params.insert(entry.params.begin(), c.values);
                entry.mode = 0;
                found = true;
            }
        if (!found) p.entries.push_back({c.code, {c.values}, 0});
        EXPECT_EQ(view.Commands().Gain().Description(), c.text);
    }

    // The legend's gain item shows it after the dewow.
    p.processEntry = "CONST@";
    p.dewow = 1;
    SViewParamSettings& s = view.Settings().settings;
    s.legendDisplay = true;
    for (SLegendItem& item : s.legend) item.shown = false;
    s.legend[6].shown = true;
    view.InvalidatePicture();
    view.viewport()->grab();
    QCoreApplication::sendPostedEvents();
    EXPECT_NE(view.LegendText().indexOf("\tGain/Filter: \tDewow + Constant Gain (\tGain: \t20.00)"), -1)
        << view.LegendText().toStdString();
}

TEST_F(GainCommands, TheLinePropertiesWindowIsCheckedWhileUpAndComesBackFromAnIcon) {
    frame_.show();
    CGprTrevan& view = Open("LINE01");
    const int properties = kIdLineProperties;
    EXPECT_FALSE(frame_.Commands().State(properties).checked);
    ASSERT_TRUE(frame_.Commands().Execute(properties));
    const auto windows = frame_.findChildren<CHDFileList*>();
    ASSERT_EQ(windows.size(), 1);
    CHDFileList& window = *windows[0];
    EXPECT_EQ(window.Path(), view.Document().RawLine().GetHDFile().GetPath());
    EXPECT_TRUE(frame_.Commands().State(properties).checked);
    window.showMinimized();
    ASSERT_TRUE(frame_.Commands().Execute(properties));
    EXPECT_FALSE(window.isMinimized());
    EXPECT_EQ(frame_.findChildren<CHDFileList*>().size(), 1);
    // Closed by the user, the command makes a new one.
    window.accept();
    EXPECT_FALSE(frame_.Commands().State(properties).checked);
    ASSERT_TRUE(frame_.Commands().Execute(properties));
    EXPECT_EQ(frame_.findChildren<CHDFileList*>().size(), 1);
    EXPECT_TRUE(frame_.Commands().State(properties).checked);
}

}  // namespace
}  // namespace Trevan
