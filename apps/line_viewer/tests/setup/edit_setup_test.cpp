// The view-settings dialog over a stand-in view: which tab opens, when Preview and OK are enabled, what
// Preview, OK and Cancel give the view and the other open views, the velocity check of OK, the files it
// loads and saves and the defaults it resets.
#include "apps/line_viewer/setup/edit_setup.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "apps/line_viewer/settings/display_processing.h"
#include "apps/line_viewer/setup/setup_gen_dlg.h"
#include "apps/line_viewer/setup/setup_legend_dlg.h"
#include "apps/line_viewer/tests/setup_test_host.h"
#include "testing/ui/modal_script.h"

namespace Trevan {
namespace {

namespace fs = std::filesystem;
using Testing::CSetupTestHost;

// Runs the view-settings dialog against a recording host and checks what reaches that host. The
// dialog edits a working copy of the host's parameters; a timer step looks for changes and enables
// Preview and OK, and the tests call that step themselves after changing the copy directly.
// Preview, OK and Cancel then show up as renders, numbered hints to the other views, command
// numbers, lineset writes and message boxes. The host keeps its parameters and choices from one
// dialog to the next, so loops over Preview, OK and Cancel clear its records and set its choices
// before opening another.
std::string Bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class EditSetupTest : public Orlo::Testing::ApplicationTest {
protected:
    // Each call builds a new dialog over the same host, so a second one starts from whatever the
    // first left there. The timer step is not called here; a test that depends on it has to call
    // it.
    std::unique_ptr<CEditSetup> Open() {
        auto dialog = std::make_unique<CEditSetup>(host_);
        dialog->show();
        return dialog;
    }

    // Declared before the host, so the private home is in place when the host is built and still
    // there when it is destroyed.
    Orlo::Testing::PrivateHome home_;
    CSetupTestHost host_;
};

TEST_F(EditSetupTest, TheStoredTabOpensAndAnUnknownOneOpensGeneral) {
    // The tabs run from 0 to 5. 5 is the last valid one, while 6 is one past the end and -1 one
    // before the start; both fall back to 0.
    const struct {
        int stored;
        int tab;
    } cases[] = {{6, 0}, {-1, 0}, {0, 0}, {1, 1}, {5, 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        host_.params.settings.currentTab = c.stored;
        auto dialog = Open();
        EXPECT_EQ(dialog->Tabs()->currentIndex(), c.tab);
        const char* texts[] = {"General", "Color Palette", "Gain/Filter", "Axes", "Limits", "Legend"};
        EXPECT_EQ(dialog->Tabs()->tabText(c.tab).toStdString(), texts[c.tab]);
        ASSERT_NE(dialog->Page(), nullptr);
        EXPECT_EQ(dialog->Page()->isVisible(), true);
        if (c.tab == 0) {
            EXPECT_NE(dynamic_cast<CSetupGenDlg*>(dialog->Page()), nullptr);
        }
        if (c.tab == 5) {
            EXPECT_NE(dynamic_cast<CSetupLegendDlg*>(dialog->Page()), nullptr);
        }
        EXPECT_FALSE(dialog->PreviewButton()->isEnabled());
        EXPECT_FALSE(dialog->OkButton()->isEnabled());
    }
}

TEST_F(EditSetupTest, TheCaptionNamesTheLineAndTheWindowsNumber) {
    EXPECT_EQ(Open()->windowTitle().toStdString(), "View Settings: LINE01.DT1");
    host_.frameTitle = "/data/LINE01.DT1:2";
    EXPECT_EQ(Open()->windowTitle().toStdString(), "View Settings: LINE01.DT1:2");
}

TEST_F(EditSetupTest, OnlyARealChangeEnablesPreviewAndTheTipsChoiceNeverDoes) {
    auto dialog = Open();
    dialog->Working().settings.disableTips = !dialog->Working().settings.disableTips;
    dialog->OnTimer();
    EXPECT_FALSE(dialog->PreviewButton()->isEnabled());
    EXPECT_FALSE(dialog->OkButton()->isEnabled());
    // The working copy keeps the choice.
    EXPECT_NE(dialog->Working().settings.disableTips, host_.params.settings.disableTips);
    dialog->Working().settings.contrast += 1;
    dialog->OnTimer();
    EXPECT_TRUE(dialog->PreviewButton()->isEnabled());
    EXPECT_TRUE(dialog->OkButton()->isEnabled());
    // Back at the opening contrast, Preview is disabled again: the check compares values and keeps
    // no record that something was touched. The tips choice still differs at this point and
    // doesn't count.
    dialog->Working().settings.contrast -= 1;
    dialog->OnTimer();
    EXPECT_FALSE(dialog->PreviewButton()->isEnabled());
}

TEST_F(EditSetupTest, ApplyToAllFromAnEarlierDialogEnablesPreviewAndOkAtOnce) {
    {
        auto first = Open();
        EXPECT_FALSE(first->ApplyToAllBox()->isChecked());
        // The click stores the choice in the host at once, without OK; that is how it outlives
        // this dialog.
        first->ApplyToAllBox()->click();
        EXPECT_TRUE(host_.choices.applyToAll);
    }
    auto second = Open();
    EXPECT_TRUE(second->ApplyToAllBox()->isChecked());
    EXPECT_TRUE(second->PreviewButton()->isEnabled());
    EXPECT_TRUE(second->OkButton()->isEnabled());
    EXPECT_FALSE(second->LinesetBox()->isChecked());
}

TEST_F(EditSetupTest, PreviewGivesTheViewTheWorkingCopyAndRendersOncePerPress) {
    auto dialog = Open();
    dialog->Working().settings.contrast = 42;
    dialog->Working().settings.currentVelocity.value += 0.02;
    dialog->OnTimer();
    ASSERT_TRUE(dialog->PreviewButton()->isEnabled());
    dialog->PreviewButton()->click();
    // A new velocity refits the view once.
    ASSERT_EQ(host_.renders.size(), 1u);
    EXPECT_TRUE(host_.renders[0]);
    EXPECT_EQ(host_.rendered[0].settings.contrast, 42);
    EXPECT_EQ(host_.params.settings.contrast, 42);
    EXPECT_FALSE(dialog->PreviewButton()->isEnabled());
    EXPECT_TRUE(dialog->Previewed());
    EXPECT_TRUE(host_.hints.empty());
    dialog->OnTimer();
    EXPECT_FALSE(dialog->PreviewButton()->isEnabled());
    // After a preview the view already has the working copy, so Preview stays disabled, yet OK
    // stays enabled because the previewed settings can still be confirmed.
    EXPECT_TRUE(dialog->OkButton()->isEnabled());
    // The handler is called directly because clicking a disabled button does nothing. It still
    // renders, this time without a refit since the velocity is unchanged.
    dialog->OnBnClickedPreview();
    ASSERT_EQ(host_.renders.size(), 2u);
    EXPECT_FALSE(host_.renders[1]);
}

TEST_F(EditSetupTest, CancelRestoresTheViewAndTheOtherViewsOnlyWhenTheyWereGivenThePreview) {
    const int opening = host_.params.settings.contrast;
    struct SCase {
        const char* name;
        bool applyToAll;
        bool preview;
        std::vector<int> hints;
        int command;
    };
    // Hint 110 takes a preview to the other views and 112 takes the opening settings back to them,
    // so both appear only in the round with apply to all.
    const SCase cases[] = {
        {"apply to all, previewed", true, true, {110, 112}, kSetupRestored},
        {"this view only, previewed", false, true, {}, kSetupRestored},
        {"nothing changed", false, false, {}, kSetupUnchanged},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        host_.hints.clear();
        host_.commands.clear();
        host_.renders.clear();
        host_.choices.applyToAll = c.applyToAll;
        auto dialog = Open();
        if (c.preview) {
            dialog->Working().settings.contrast = opening + 7;
            dialog->OnBnClickedPreview();
            EXPECT_EQ(host_.params.settings.contrast, opening + 7);
        }
        dialog->CancelButton()->click();
        EXPECT_FALSE(dialog->IsActive());
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_EQ(host_.HintNumbers(), c.hints);
        if (c.applyToAll) {
            EXPECT_EQ(host_.hints.back().second.settings.contrast, opening);
        }
        EXPECT_EQ(host_.params.settings.contrast, opening);
        EXPECT_EQ(host_.commands, std::vector<int>{c.command});
        // A previewed dialog renders twice, once for the preview and once for the restoring; one
        // without a preview doesn't render.
        EXPECT_EQ(host_.renders.size(), c.preview ? 2u : 0u);
    }
}

TEST_F(EditSetupTest, UncheckingApplyToAllAfterAPreviewRestoresTheOtherViewsAtOnce) {
    host_.choices.applyToAll = true;
    auto dialog = Open();
    dialog->Working().settings.sensitivity = 12;
    dialog->OnBnClickedPreview();
    EXPECT_EQ(host_.HintNumbers(), std::vector<int>{110});
    // The box opened ticked from the host's choice, so this click unticks it. The other views get
    // 112 without waiting for Cancel, and Preview is enabled with no timer step.
    dialog->ApplyToAllBox()->click();
    EXPECT_EQ(host_.HintNumbers(), (std::vector<int>{110, 112}));
    EXPECT_FALSE(host_.choices.applyToAll);
    EXPECT_TRUE(dialog->PreviewButton()->isEnabled());
}

TEST_F(EditSetupTest, OkAppliesAndHandsTheDialogBackAndCarriesTheSettingsWhereAsked) {
    struct SCase {
        const char* name;
        bool applyToAll;
        bool lineset;
        std::vector<int> hints;
    };
    // OK sends at most one hint: 111 for all open lines, 121 for the lineset. With both asked for,
    // 111 alone goes out, but the lineset is still written.
    const SCase cases[] = {
        {"this view", false, false, {}},
        {"all open lines", true, false, {111}},
        {"the lineset", false, true, {121}},
        {"both", true, true, {111}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        host_.hints.clear();
        host_.commands.clear();
        host_.linesetWrites.clear();
        host_.choices.applyToAll = c.applyToAll;
        host_.params.settings.currentTab = 0;
        auto dialog = Open();
        dialog->Tabs()->setCurrentIndex(5);
        // OK leaves its contrast in the host, so the value grows by 3 a round; starting from the
        // host's current one keeps each round a real change.
        const int contrast = host_.params.settings.contrast + 3;
        dialog->Working().settings.contrast = contrast;
        if (c.lineset) dialog->LinesetBox()->click();
        // This step has to enable OK first when only the working copy has changed, as a click on a
        // disabled button is ignored.
        dialog->OnTimer();
        dialog->OkButton()->click();
        EXPECT_FALSE(dialog->IsActive());
        EXPECT_EQ(dialog->Page(), nullptr);
        EXPECT_EQ(host_.params.settings.contrast, contrast);
        EXPECT_EQ(host_.params.settings.currentTab, 5);
        EXPECT_EQ(host_.HintNumbers(), c.hints);
        ASSERT_EQ(host_.linesetWrites.size(), c.lineset ? 1u : 0u);
        if (c.lineset) {
            EXPECT_EQ(host_.linesetWrites[0].first, host_.ViewParamFile());
        }
        EXPECT_EQ(host_.commands, std::vector<int>{kSetupApplied});
    }
}

TEST_F(EditSetupTest, AVelocityTooLowForTheLineIsRaisedAndTheDialogStaysOpenOnAxes) {
    // The line's settings allow nothing below 0.05 m/ns.
    host_.params.settings.minVelocity = 0.05;
    auto dialog = Open();
    Orlo::SMeasure& velocity = dialog->Working().settings.currentVelocity;
    velocity.Set(0.001, Orlo::UNIT_TYPE::METER);
    const double least = SDisplayProcessing::GetMinimumVelocity(host_.params, host_.source.header, velocity);
    ASSERT_DOUBLE_EQ(least, 0.05);
    dialog->OnTimer();
    // The first OK only corrects: 0.001 is below 0.05, so the box reads "Changed to 0.050", the
    // working copy takes 0.05, the Axes tab comes up and no command is sent.
    dialog->OkButton()->click();
    ASSERT_EQ(host_.boxes.size(), 1u);
    EXPECT_EQ(host_.boxes[0].text,
              QString::asprintf("Minimum velocity of 0.001 .\nChanged to %.3f", least).toStdString());
    EXPECT_EQ(host_.boxes[0].title, "Error");
    EXPECT_EQ(host_.boxes[0].icon, EBoxIcon::kInformation);
    EXPECT_DOUBLE_EQ(dialog->Working().settings.currentVelocity.value, least);
    EXPECT_EQ(dialog->Tabs()->currentIndex(), int(CEditSetup::kTabAxes));
    EXPECT_TRUE(dialog->IsActive());
    EXPECT_TRUE(host_.commands.empty());
    // Now 0.05 meets the minimum, so the second OK goes through and adds no box.
    dialog->OkButton()->click();
    EXPECT_EQ(host_.boxes.size(), 1u);
    EXPECT_EQ(host_.commands, std::vector<int>{kSetupApplied});
    EXPECT_DOUBLE_EQ(host_.params.settings.currentVelocity.Meters(), least);
}

TEST_F(EditSetupTest, ValuesTypedIntoAPageSurviveTheSwitchToAnotherTab) {
    auto dialog = Open();
    auto* general = dynamic_cast<CSetupGenDlg*>(dialog->Page());
    ASSERT_NE(general, nullptr);
    general->TitleEdit()->setText(QStringLiteral("Survey east"));
    // Turns null when the page is destroyed. Switching tabs deletes the old page at once, so its
    // text has to be kept outside it, and a pointer to a page must be fetched again after a
    // switch.
    QPointer<QWidget> gone = general;
    dialog->Tabs()->setCurrentIndex(5);
    EXPECT_TRUE(gone.isNull());
    dialog->Tabs()->setCurrentIndex(0);
    general = dynamic_cast<CSetupGenDlg*>(dialog->Page());
    ASSERT_NE(general, nullptr);
    EXPECT_EQ(general->TitleEdit()->text().toStdString(), "Survey east");
}

TEST_F(EditSetupTest, AdvancedShowsTheFileButtonsForEveryLaterDialog) {
    auto dialog = Open();
    EXPECT_EQ(dialog->AdvancedButton()->text().toStdString(), "Advanced >>");
    for (QPushButton* b : dialog->AdvancedButtons()) EXPECT_FALSE(b->isVisible());
    dialog->AdvancedButton()->click();
    EXPECT_EQ(dialog->AdvancedButton()->text().toStdString(), "Basic <<");
    for (QPushButton* b : dialog->AdvancedButtons()) EXPECT_TRUE(b->isVisible());
    // Opened while the first dialog still stands and with no click of its own: the choice is
    // shared between dialogs.
    auto later = Open();
    for (QPushButton* b : later->AdvancedButtons()) EXPECT_TRUE(b->isVisible());
}

TEST_F(EditSetupTest, SaveAsThenLoadGivesTheSameWorkingCopyButTheLinesOwnKind) {
    auto dialog = Open();
    CViewParam& w = dialog->Working();
    w.settings.contrast = 61;
    w.settings.colourMap = "rainbow.cmp";
    w.settings.userTitle = "Saved";
    w.settings.legend[0].order = 2;
    w.settings.legend[1].order = 1;
    w.processing.dewow = 1;
    const fs::path file = host_.Dir() / "Setting01.ini";
    {
        // The script answers the modal file dialog that opens inside the next call, so it has to
        // be in place before that call; otherwise the call would wait for a user.
        Orlo::Testing::ModalScript script({Orlo::Testing::SaveTo(file)});
        dialog->OnBnClickedSave();
        EXPECT_TRUE(script.Finished());
        EXPECT_EQ(script.suffix.toStdString(), "ini");
        EXPECT_EQ(script.filters, QStringList{QStringLiteral("Settings File (*.ini)")});
    }
    ASSERT_TRUE(fs::exists(file));
    const CViewParam saved = w;
    w.settings.contrast = 5;
    // Flipped after the saving, so the file holds the opposite kind and a load that took it over
    // would show.
    w.settings.velocityAnalysisLine = !saved.settings.velocityAnalysisLine;
    const bool kind = w.settings.velocityAnalysisLine;
    {
        Orlo::Testing::ModalScript script({Orlo::Testing::SaveTo(file)});
        dialog->OnBnClickedLoad();
        EXPECT_TRUE(script.Finished());
    }
    EXPECT_EQ(w.settings.velocityAnalysisLine, kind);
    CViewParam expected = saved;
    expected.settings.velocityAnalysisLine = kind;
    EXPECT_EQ(CViewParam::IsDifferent(expected, w), 0);
    EXPECT_FALSE(ProcessingSectionDiffers(expected.processing, w.processing));
    EXPECT_TRUE(dialog->OkButton()->isEnabled());
    // A cancelled load changes nothing.
    w.settings.contrast = 9;
    {
        Orlo::Testing::ModalScript script({Orlo::Testing::CancelDialog()});
        dialog->OnBnClickedLoad();
    }
    EXPECT_EQ(w.settings.contrast, 9);
}

TEST_F(EditSetupTest, FactoryDefaultsRecreateTheProgramIniWithBuiltInValuesOnly) {
    const fs::path ini = host_.FileContext().programIni;
    // Writes out what the ini still holds in memory, so that the text read and extended below has
    // the current settings.
    host_.Ini().Flush();
    {
        std::string text = Bytes(ini);
        ASSERT_NE(text.find("Contrast="), std::string::npos);
        // The extra section and the window position are put into the file directly. They are
        // looked for again after the reset, where their absence shows that nothing of the old file
        // was carried over.
        text += "\r\n[Extra]\r\nKept=1\r\n";
        std::ofstream(ini, std::ios::binary) << text << "[General]\r\nWindow Position=1 2 3 4\r\n";
    }
    auto dialog = Open();
    dialog->Working().settings.contrast = 88;
    // Saving as defaults asks first, No the default; No writes nothing.
    host_.answers = {kBoxNo};
    const std::string before = Bytes(ini);
    dialog->OnBnClickedMakedefaults();
    ASSERT_EQ(host_.boxes.size(), 1u);
    EXPECT_EQ(host_.boxes[0].text, "Overwrite the default settings with the current settings?");
    EXPECT_EQ(host_.boxes[0].defaultButton, kBoxNo);
    EXPECT_EQ(Bytes(ini), before);

    host_.answers = {kBoxYes};
    dialog->OnBnClickedResetDefaults();
    ASSERT_EQ(host_.boxes.size(), 2u);
    EXPECT_EQ(host_.boxes[1].text, "Overwrite the default settings with the factory defaults?");
    host_.Ini().Flush();
    ASSERT_TRUE(fs::exists(ini));
    const fs::path script = host_.Dir() / "read.py";
    // A separate parser reads the result. strict=False accepts repeated sections,
    // interpolation=None takes percent signs as plain text and latin-1 decodes any byte, so these
    // don't stop the reading; a missing Contrast raises an error and also gives a nonzero exit.
    // The temporary stream closes at the end of the statement, before the script is run.
    std::ofstream(script)
        << "import configparser, sys\n"
           "p = configparser.ConfigParser(interpolation=None, strict=False)\n"
           "p.read(sys.argv[1], encoding='latin-1')\n"
           "ok = p.get('General', 'Contrast') == '0' and not p.has_option('General', 'Window Position')"
           " and not p.has_section('Extra')\n"
           "sys.exit(0 if ok else 1)\n";
    const std::string command = "/usr/bin/python3 '" + script.string() + "' '" + ini.string() + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << Bytes(ini);
    // The working copy took the defaults and was previewed.
    EXPECT_EQ(dialog->Working().settings.contrast, 0);
    EXPECT_EQ(host_.params.settings.contrast, 0);
    EXPECT_FALSE(host_.renders.empty());
    EXPECT_TRUE(dialog->OkButton()->isEnabled());
}

}  // namespace
}  // namespace Trevan
