// The Data Processing dialog over answers made up for each case (the resolution list and sample count,
// the data-limit fall-back, the depth/time switch, the stored values, the range checks, the PCD scale,
// the first-break questions, a velocity of 0, the read-me, the numbers of the lists under a decimal-comma
// locale), and over a document (Cancel after Preview, the velocity estimate's round trip).
#include "apps/slice_viewer/dialogs/data_processing_dlg.h"
#include "apps/slice_viewer/tests/scripted_host.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <string>
#include <vector>

#include "apps/slice_viewer/app/app_services.h"
#include "apps/slice_viewer/document/drn_doc.h"
#include "apps/slice_viewer/slices/tests/slice_grid.h"
#include "apps/viewer_common/paint/ini_access.h"
#include "testing/global_locale.h"
#include "testing/scratch_dir.h"
#include "testing/test_paths.h"
#include "testing/ui/modal_script.h"

namespace Orlo::Kordel {
namespace {

using Orlo::Testing::ModalScript;
using Orlo::Testing::Press;

// A velocity unit packs two units into one value: the length in the upper 16 bits and the time in
// the lower, here metres per nanosecond. The cases use it both to make velocities and to read them
// back in a known unit.
const Enum<UNIT_TYPE> kMps(int32_t(UNIT_TYPE::METER) << 16 | int32_t(UNIT_TYPE::NANOSECOND));

/// Settings a grid of 20 m by 20 m might have.
SDRNSettings Sample() {
    SDRNSettings s;
    SProcessParams& p = s.process;
    // Dewow and background subtraction are on together because the second depends on the first: a
    // later case turns dewow off and sees the subtraction stored as off.
    p.dewow = p.backgroundSubtraction = p.sliceProcessing = p.migration = p.envelope = true;
    // The depth and time figures in the cases rest on this velocity: at 0.1 m/ns a thickness of
    // 0.05 m is 2 * 0.05 / 0.1 = 1 ns there and back.
    p.gprVelocity = SMeasure(0.1, kMps);
    p.sliceThickness = SMeasure(0.05, UNIT_TYPE::METER);
    p.maxSliceDepth = SMeasure(2.0, UNIT_TYPE::METER);
    p.interpolationLimit = SMeasure(1.0, UNIT_TYPE::METER);
    p.interpolationLimitUser = true;
    // The first and third numbers bound one axis, the fourth and second the other. So (0, 10, 25,
    // 0) in a later case is 25 m by 10 m.
    p.dataLimit = SRectMeasure(0, 20, 20, 0, UNIT_TYPE::METER);
    p.sliceResolution = SMeasure(0.05, UNIT_TYPE::METER);
    p.bgrSubLocalValue = SMeasure(1.0, UNIT_TYPE::METER);
    // Not 0, so that Auto has document gains to show; a case sets it to 0 to see the fields left
    // empty.
    p.ampEqMaxGain = 2000;
    p.ampEqAttenuation = p.ampEqStartGain = 1;
    s.view.displayUnit = UNIT_TYPE::METER;
    return s;
}

class DataProcessingDlgTest : public Orlo::Testing::ApplicationTest {
protected:
    // The answers capture the fixture and read its fields when they are called. A case can thus
    // change finest_ or hasInner_ in its body, and the next question gets the new value.
    DataProcessingDlgTest() {
        answers_.maxResolution = [this] { return finest_; };
        answers_.maxDepth = [](double) { return SMeasure(2.0, UNIT_TYPE::METER); };
        // Two-way travel time, so the path is twice the depth: 2 m at 0.1 m/ns gives 40 ns. It
        // reports success even for a velocity of 0, so a refusal has to come from the dialog
        // itself.
        answers_.depthToTime = [](double d, double v, double& t) {
            t = 2 * d / v;
            return true;
        };
        // The exact inverse of depthToTime, so that switching to time and back returns to the
        // first value: 40 ns * 0.1 / 2 is 2 m again.
        answers_.timeToDepth = [](double t, double v, double& d) {
            d = t * v / 2;
            return true;
        };
        // Type 2 asks for the inner rectangle, which a grid may lack; false then leaves `r`
        // untouched. Any other type gets the full 20 m by 20 m.
        answers_.dataBounds = [this](SRectMeasure& r, int type) {
            if (type == 2 && !hasInner_) return false;
            r = SRectMeasure(0, 20, 20, 0, UNIT_TYPE::METER);
            return true;
        };
        answers_.averageLineSeparation = [](SMeasure& s) {
            s = SMeasure(0.5, UNIT_TYPE::METER);
            return true;
        };
        // The distance between traces. It is also the smallest local background window the dialog
        // accepts, shown as 0.0500 in its message.
        answers_.stepSize = [] { return SMeasure(0.05, UNIT_TYPE::METER); };
        answers_.samplingInterval = [] { return SMeasure(0.4, UNIT_TYPE::NANOSECOND); };
        answers_.rangeAvailable = [] { return true; };
        // The return type is spelled out because a lambda would otherwise return a copy, and the
        // reference handed to the caller would then point to a temporary.
        answers_.current = [this]() -> const SDRNSettings& { return document_; };
        // Applied settings are only collected; document_ stays as Show left it. A case reads
        // applied_.back() for the last ones stored.
        answers_.apply = [this](const SDRNSettings& s) { applied_.push_back(s); };
        answers_.loadDefaults = [](SDRNSettings&) { return false; };
    }
    /// A dialog over the answers, loaded with `settings` and shown (as the modal run shows it).
    std::unique_ptr<CDataProcessingDlg> Show(const SDRNSettings& settings) {
        // Set before the dialog is built, so that the document's settings and the loaded ones
        // agree at the start. It also changes what an earlier dialog of the same case gets from
        // `current`.
        document_ = settings;
        // state_ belongs to the fixture and is shared by the dialogs of one case, which is how a
        // question asked in one showing is known in the next.
        auto dialog = std::make_unique<CDataProcessingDlg>(answers_, state_);
        dialog->LoadSettings(settings);
        dialog->show();
        return dialog;
    }
    static void Click(CDataProcessingDlg& d, int id) {
        // The cast is unchecked, so the id has to be a button's. Qt ignores click() on a disabled
        // button, so a case that clicks one sees nothing change.
        static_cast<QAbstractButton*>(d.Control(id))->click();
    }
    static std::string Text(CDataProcessingDlg& d, int id) { return d.Edit(id)->text().toStdString(); }

    // Reported after the body has run, so a box that no case planned for fails the test even where
    // the dialog carried on without harm to the other checks.
    void TearDown() override {
        for (const std::string& text : unexpected_) ADD_FAILURE() << "unexpected box: " << text;
    }

    /// Boxes no case expects are noted and left to the modal run, which closes them.
    std::vector<std::string> unexpected_;
    // Declared after unexpected_, which it writes to, and so destroyed before it. A case that
    // expects a box sets up its own ModalScript or CScopedModalAnswer for that stretch of the
    // test.
    Orlo::CScopedModalAnswer guard_{[this](QDialog& dialog) {
        auto* box = qobject_cast<QMessageBox*>(&dialog);
        unexpected_.push_back(box ? box->text().toStdString() : dialog.objectName().toStdString());
    }};
    SProcessingGridAnswers answers_;
    SDataProcessingState state_;
    SDRNSettings document_;
    // The finest resolution the grid allows, which becomes the "(max)" entry of the list.
    SMeasure finest_{0.01, UNIT_TYPE::METER};
    bool hasInner_ = true;
    std::vector<SDRNSettings> applied_;
};

TEST_F(DataProcessingDlgTest, ResolutionListAndSampleCount) {
    SDRNSettings s = Sample();
    // A stored resolution of 0 means none was chosen, so the entry marked with an asterisk is
    // selected: index 1, 0.05 m, and 20 m / 0.05 m gives the 400 samples a side below.
    s.process.sliceResolution = SMeasure(0.0, UNIT_TYPE::METER);
    auto d = Show(s);
    QComboBox* list = d->ResolutionBox();
    ASSERT_EQ(list->count(), 4);
    // The list runs from coarse to fine and ends at finest_, so a higher index means smaller
    // cells.
    const char* expected[] = {"0.1000 (low)", "0.0500 (med)*", "0.0200 (high)", "0.0100 (max)"};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(list->itemText(i).toStdString(), expected[i]);
    EXPECT_EQ(list->currentIndex(), 1);
    EXPECT_EQ(d->SamplesLabel()->text().toStdString(), "Samples: 400 x 400");

    // 25 m by 10 m at 0.05 m: 500 cells of the high entry along the longer side.
    finest_ = SMeasure(0.05, UNIT_TYPE::METER);
    // With type 3 the rectangle stored in dataLimit counts, and not the 20 m by 20 m that
    // dataBounds would give.
    s.process.dataLimitType = 3;
    s.process.dataLimit = SRectMeasure(0, 10, 25, 0, UNIT_TYPE::METER);
    auto wide = Show(s);
    // The asterisk has moved from the second entry to the third: the recommended cell depends on
    // the grid and has no fixed place in the list.
    EXPECT_EQ(wide->ResolutionBox()->itemText(2).toStdString(), "0.0500 (high)*");
    EXPECT_EQ(wide->ResolutionBox()->itemText(0).toStdString(), "0.2000 (low)");

    // The limits snapped to whole cells.
    s.process.dataLimit = SRectMeasure(0.02, 5, 10.01, 0, UNIT_TYPE::METER);
    s.process.sliceResolution = SMeasure(0.05, UNIT_TYPE::METER);
    auto snapped = Show(s);
    // In cells of 0.05 m, 0.02 lies at 0.4 and 10.01 at 200.2, which snap to 0 and 200. The other
    // axis is 5 / 0.05 = 100.
    EXPECT_EQ(snapped->SamplesLabel()->text().toStdString(), "Samples: 200 x 100");
    snapped->Edit(1108)->setText(QStringLiteral("0"));
    // QLineEdit emits textEdited for typing but not for setText, so the signal is sent by hand. A
    // cell size of 0 has no sample count, and the label is left with its caption alone.
    emit snapped->Edit(1108)->textEdited(QStringLiteral("0"));
    EXPECT_EQ(snapped->SamplesLabel()->text().toStdString(), "Samples:");
}

TEST_F(DataProcessingDlgTest, AGridWithoutAnInnerRectangleOpensAStoredInnerAsClipped) {
    hasInner_ = false;
    SDRNSettings s = Sample();
    // Stored settings can name an inner rectangle that the grid does not have; the dialog has to
    // open on another choice.
    s.process.dataLimitType = 2;
    auto d = Show(s);
    EXPECT_FALSE(d->Control(1090)->isEnabled());
    EXPECT_TRUE(static_cast<QAbstractButton*>(d->Control(1091))->isChecked());
    EXPECT_FALSE(static_cast<QAbstractButton*>(d->Control(1090))->isChecked());
    ASSERT_TRUE(d->Apply());
    // The replacement is stored as well as shown: type 1 goes to the document, not the 2 it was
    // loaded with.
    EXPECT_EQ(applied_.back().process.dataLimitType, 1);
}

TEST_F(DataProcessingDlgTest, ThicknessTurnsIntoTimeAndBack) {
    auto d = Show(Sample());
    EXPECT_EQ(Text(*d, 1109), "0.05");
    Click(*d, 1100);
    EXPECT_EQ(Text(*d, 1109), "1.00");
    EXPECT_EQ(Text(*d, 1111), "40.00");
    EXPECT_NE(static_cast<QLabel*>(d->Control(1117))->text().indexOf(QLatin1String("(ns")), -1);
    // Switching between depth and time counts as a change, so there is something to preview.
    EXPECT_TRUE(d->PreviewButton()->isEnabled());
    Click(*d, 1099);
    EXPECT_EQ(Text(*d, 1109), "0.05");
    EXPECT_EQ(Text(*d, 1111), "2.00");
    EXPECT_NE(static_cast<QLabel*>(d->Control(1117))->text().indexOf(QLatin1String("(m")), -1);
}

TEST_F(DataProcessingDlgTest, TheDisplayUnitConvertsEveryLengthAndItsLabels) {
    auto d = Show(Sample());
    Click(*d, 1093);  // the unit in effect: nothing changes
    EXPECT_FALSE(d->PreviewButton()->isEnabled());
    Click(*d, 1094);
    // Divided by 0.3048 and shown with two decimals: the velocity is 0.328, the 20 m limit 65.617
    // and the thickness 0.164.
    EXPECT_EQ(Text(*d, 1056), "0.33");  // 0.1 m/ns in ft/ns
    EXPECT_EQ(Text(*d, 1085), "65.62");
    EXPECT_EQ(Text(*d, 1109), "0.16");
    EXPECT_NE(static_cast<QLabel*>(d->Control(1122))->text().indexOf(QLatin1String("(ft/ns)")), -1);
    EXPECT_NE(static_cast<QLabel*>(d->Control(1117))->text().indexOf(QLatin1String("(ft)")), -1);
    ASSERT_TRUE(d->Apply());
    EXPECT_EQ(applied_.back().view.displayUnit, UNIT_TYPE::FOOT);
    // Shown values equal to the stored ones keep their unit; the limits are the grid's.
    EXPECT_NEAR(applied_.back().process.gprVelocity(kMps), 0.1, 0.001);
    Click(*d, 1093);
    EXPECT_EQ(Text(*d, 1085), "20.00");
    EXPECT_NE(static_cast<QLabel*>(d->Control(1117))->text().indexOf(QLatin1String("(m)")), -1);
}

// The resolution list, the stored resolution and the gain presets are read with a decimal point whatever
// the user's locale: a resolution picked from the list under a decimal comma is no resolution of 0.
TEST_F(DataProcessingDlgTest, ListAndPresetNumbersKeepTheirFractionUnderADecimalComma) {
    // Holds until the end of the test, so building the dialogs, picking from the list and applying
    // all run under the decimal comma.
    Orlo::Testing::GlobalLocale user(Orlo::Testing::kDecimalCommaLocale);
    ASSERT_TRUE(user.ok) << "the locale is made by scripts/setup";
    SDRNSettings s = Sample();
    s.process.sliceResolution = SMeasure(0.0, UNIT_TYPE::METER);
    s.process.amplitudeEqualization = true;
    auto d = Show(s);
    QComboBox* list = d->ResolutionBox();
    ASSERT_EQ(list->count(), 4);
    // Each entry gives another count for the 20 m side: 20 / 0.01 = 2000, 20 / 0.02 = 1000 and 20
    // / 0.1 = 200. A number cut off at its point would read as 0 and give no count.
    const struct {
        int index;
        const char* samples;
    } picks[] = {{3, "Samples: 2000 x 2000"}, {2, "Samples: 1000 x 1000"}, {0, "Samples: 200 x 200"}};
    for (const auto& pick : picks) {
        list->setCurrentIndex(pick.index);
        // QComboBox emits activated only when the user picks an entry, not for setCurrentIndex, so
        // the pick is completed by hand.
        emit list->activated(pick.index);
        EXPECT_EQ(d->SamplesLabel()->text().toStdString(), pick.samples)
            << list->itemText(pick.index).toStdString();
    }
    // The first level's preset gains, read from their texts.
    Click(*d, 1049);
    EXPECT_EQ(Text(*d, 1127), "0.50");
    EXPECT_EQ(Text(*d, 1113), "500.00");

    // A resolution that is not in the list is shown as a text of its own with six decimals.
    // Applying it must give back exactly 0.0125, hence the comparison without a tolerance below.
    s.process.sliceResolution = SMeasure(0.0125, UNIT_TYPE::METER);
    auto stored = Show(s);
    EXPECT_EQ(stored->ResolutionBox()->currentText().toStdString(), "0.012500");
    ASSERT_TRUE(stored->Apply());
    EXPECT_EQ(applied_.back().process.sliceResolution.value, 0.0125);
}

TEST_F(DataProcessingDlgTest, AmplitudeEqualisationLevelsFillTheGainsFromThePresets) {
    SDRNSettings s = Sample();
    s.process.amplitudeEqualization = true;
    auto d = Show(s);
    // Auto with the document's gains: shown but not editable.
    EXPECT_EQ(Text(*d, 1113), "2000.00");
    EXPECT_FALSE(d->Edit(1113)->isEnabled());
    // Leaves Auto for the preset levels: the level control 1131 comes alive and the fields take
    // the first level's gains in place of the document's 2000.
    Click(*d, 1049);
    EXPECT_TRUE(d->Control(1131)->isEnabled());
    EXPECT_EQ(Text(*d, 1107), "0.00");
    EXPECT_EQ(Text(*d, 1127), "0.50");
    EXPECT_EQ(Text(*d, 1113), "500.00");
    // The third way to set the gains: they can be typed, and the level control is disabled as it
    // no longer decides them.
    Click(*d, 1106);
    EXPECT_TRUE(d->Edit(1113)->isEnabled());
    EXPECT_FALSE(d->Control(1131)->isEnabled());
    // With a document maximum gain of 0, Auto shows no gains.
    document_.process.ampEqMaxGain = 0;
    // Show copies `s` over document_, so the 0 has to be in `s` for the new dialog to find it.
    s.process.ampEqMaxGain = 0;
    auto empty = Show(s);
    EXPECT_EQ(Text(*empty, 1113), "");
}

TEST_F(DataProcessingDlgTest, StoredValuesFollowWhatIsShown) {
    // 25 mm shows as 0.03 m and is stored as shown.
    SDRNSettings s = Sample();
    s.process.sliceThickness = SMeasure(25, UNIT_TYPE::MILLIMETER);
    auto d = Show(s);
    // The rounding to 0.03 happens in the display only; opening the dialog must not count as a
    // change by the user.
    EXPECT_FALSE(d->PreviewButton()->isEnabled());
    EXPECT_EQ(Text(*d, 1109), "0.03");
    ASSERT_TRUE(d->Apply());
    EXPECT_EQ(applied_.back().process.sliceThickness.units, UNIT_TYPE::METER);
    // 0.025 m rounded to two decimals is read back from the field, so the stored value is 0.03 m
    // and no longer 25 mm.
    EXPECT_DOUBLE_EQ(applied_.back().process.sliceThickness.value, 0.03);
    // A value shown as stored keeps its unit.
    EXPECT_EQ(applied_.back().process.maxSliceDepth.units, UNIT_TYPE::METER);

    // Dewow off: background subtraction cannot be chosen and is stored off, though still checked.
    Click(*d, 1112);
    EXPECT_FALSE(d->Control(1101)->isEnabled());
    EXPECT_TRUE(static_cast<QAbstractButton*>(d->Control(1101))->isChecked());
    EXPECT_TRUE(d->PreviewButton()->isEnabled());
    ASSERT_TRUE(d->Apply());
    // The check mark on 1101 survives, but what is stored follows what can be used, so both steps
    // are off.
    EXPECT_FALSE(applied_.back().process.dewow);
    EXPECT_FALSE(applied_.back().process.backgroundSubtraction);
    // Once applied, nothing is left to preview, so the button goes off until the next change.
    EXPECT_FALSE(d->PreviewButton()->isEnabled());
}

TEST_F(DataProcessingDlgTest, OutOfRangeFieldsAreRefusedWithTheRange) {
    struct Case {
        int id;
        const char* text;
        bool accepted;
    };
    // The pairs sit on either side of a limit: an overlap of 99 is taken and 100 is not. The
    // maximum depth of 3 m is accepted although the grid's answer is 2 m.
    const Case cases[] = {
        {1110, "100", false}, {1110, "99", true},   {1109, "0", false}, {1109, "0.02", true},
        {1108, "0", false},   {1108, "0.01", true}, {1111, "3", true},  {1056, "0.5", false},
        {1135, "50", false},  {1036, "-1", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.id) + " " + c.text);
        SDRNSettings s = Sample();
        // A stored scale other than 0 opens the PCD field for typing, so that the row with 50 in
        // field 1135 is really checked.
        s.process.pcdScale = 200;
        auto d = Show(s);
        // The fixture lives through the whole loop, so results of earlier rows are dropped before
        // the count below.
        applied_.clear();
        ModalScript script({Press(QMessageBox::Ok)});
        d->Edit(c.id)->setText(QString::fromLatin1(c.text));
        EXPECT_EQ(d->Apply(), c.accepted);
        EXPECT_EQ(applied_.size(), c.accepted ? 1u : 0u);
        if (!c.accepted) {
            ASSERT_EQ(script.asked.size(), 1u);
            // rfind from position 0 finds the text only at the very start, so this asks whether
            // the message begins with it; the limits that follow differ by field.
            EXPECT_EQ(script.asked[0].rfind("Valid values are ", 0), 0u) << script.asked[0];
        } else {
            EXPECT_TRUE(script.asked.empty());
        }
    }
}

TEST_F(DataProcessingDlgTest, ALocalWindowBelowOneTraceStepIsRefused) {
    struct Case {
        const char* window;
        const char* message;
    };
    // The lower limit is the trace step of 0.05 m, and it belongs to the range: 0.05 passes while
    // 0.01 and 0 do not. A null message marks the accepted case.
    const Case cases[] = {{"0.01", "Local Background invalid.\nRange=0.0500 to 1000000"},
                          {"0", "Local Background invalid.\nRange=0.0500 to 1000000"},
                          {"0.05", nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.window);
        SDRNSettings s = Sample();
        s.process.backgroundSubtractionLocal = true;
        auto d = Show(s);
        ModalScript script({Press(QMessageBox::Ok)});
        d->Edit(1055)->setText(QString::fromLatin1(c.window));
        EXPECT_EQ(d->Apply(), c.message == nullptr);
        if (c.message) {
            EXPECT_EQ(script.asked, std::vector<std::string>{c.message});
        }
    }
}

TEST_F(DataProcessingDlgTest, PcdScaleOutOfRangeStopsPreviewAndAutoRestoresIt) {
    // 0 stands for Auto, which shows 100; 250 is a scale the user has set.
    for (const int stored : {0, 250}) {
        SCOPED_TRACE(stored);
        SDRNSettings s = Sample();
        s.process.pcdScale = stored;
        auto d = Show(s);
        EXPECT_EQ(Text(*d, 1135), stored ? "250" : "100");
        // A dialog opened on Auto has the field locked, so the manual choice comes first. With 250
        // stored it is already made.
        if (!stored) Click(*d, 1134);
        d->Edit(1135)->setText(QStringLiteral("50"));
        EXPECT_FALSE(d->PreviewButton()->isEnabled());
        Click(*d, 1133);
        // Auto brings back the value the dialog opened with, whichever it was, in place of the
        // refused 50.
        EXPECT_EQ(Text(*d, 1135), stored ? "250" : "100");
        EXPECT_FALSE(d->Edit(1135)->isEnabled());
    }
}

TEST_F(DataProcessingDlgTest, DifferingFirstBreaksSwitchATotalBackgroundToLocalOnce) {
    // 2 stands for first breaks that differ and have not been reported yet. Showing the dialog
    // reports them and moves the state to 1, which keeps the next showing quiet.
    state_.firstBreakState = 2;
    // The answers are used up in order: the notice on opening, then No and Yes to the two attempts
    // at total subtraction. The script has to stand before Show, since opening already raises a
    // box.
    ModalScript script({Press(QMessageBox::Ok), Press(QMessageBox::No), Press(QMessageBox::Yes)});
    SDRNSettings s = Sample();
    s.process.dataLimit = SRectMeasure(0, 12, 20, 2, UNIT_TYPE::METER);
    auto d = Show(s);
    ASSERT_EQ(script.asked.size(), 1u);
    EXPECT_NE(script.asked[0].find("Defaulting to local background subtraction."), std::string::npos);
    EXPECT_EQ(state_.firstBreakState, 1);
    EXPECT_TRUE(static_cast<QAbstractButton*>(d->Control(1103))->isChecked());
    // The rectangle is 20 m by 10 m, and the window takes its 20 m side, replacing the 1 m of the
    // sample settings.
    EXPECT_EQ(Text(*d, 1055), "20.00");

    // Total asks every time; No keeps Local.
    Click(*d, 1102);
    EXPECT_TRUE(static_cast<QAbstractButton*>(d->Control(1103))->isChecked());
    Click(*d, 1102);
    EXPECT_TRUE(static_cast<QAbstractButton*>(d->Control(1102))->isChecked());
    ASSERT_EQ(script.asked.size(), 3u);
    EXPECT_NE(script.asked[1].find("Are you sure you want to apply total background subtraction?"),
              std::string::npos);
    // defaults[1] belongs to the second box: pressing Enter there keeps the local subtraction.
    EXPECT_EQ(script.defaults[1], QMessageBox::No);

    // The next showing asks nothing.
    auto again = Show(state_.working);
    // state_ still holds 1 from the first dialog, so the count of boxes stays where it was.
    EXPECT_EQ(script.asked.size(), 3u);
}

TEST_F(DataProcessingDlgTest, AVelocityOfZeroRefusesSlicingAndTheTimeSwitch) {
    SDRNSettings s = Sample();
    s.process.gprVelocity = SMeasure(0.0, kMps);
    // Slicing starts off, so that the click on 1048 is an attempt to turn it on; the refusal then
    // takes the check mark back and leaves the thickness locked.
    s.process.sliceProcessing = false;
    auto d = Show(s);
    ModalScript script({Press(QMessageBox::Ok), Press(QMessageBox::Ok)});
    Click(*d, 1048);
    EXPECT_FALSE(static_cast<QAbstractButton*>(d->Control(1048))->isChecked());
    EXPECT_FALSE(d->Control(1109)->isEnabled());
    // Grids stored slicing at a velocity of 0 offer the switch, which refuses too.
    s.process.sliceProcessing = true;
    auto slicing = Show(s);
    Click(*slicing, 1100);
    // The choice falls back to depth and the thickness keeps its value, since neither can be
    // converted without a velocity.
    EXPECT_TRUE(static_cast<QAbstractButton*>(slicing->Control(1099))->isChecked());
    EXPECT_EQ(Text(*slicing, 1109), "0.05");
    // Exactly two boxes: one for each refused click and none for opening either dialog, even the
    // one stored with slicing on.
    EXPECT_EQ(script.asked, (std::vector<std::string>(2, CDataProcessingDlg::kNoVelocityText)));
}

TEST_F(DataProcessingDlgTest, TheVelocityReadMeIsShownOrItsAbsenceSaid) {
    Orlo::Testing::ScratchDir folder("kordel-readme");
    // Set before the dialogs are built, and still without the read-me, so the first request has to
    // fail.
    answers_.programFolder = folder.path();
    auto d = Show(Sample());
    {
        ModalScript script({Press(QMessageBox::Ok)});
        d->ShowVelocityReadMe();
        ASSERT_EQ(script.asked.size(), 1u);
        EXPECT_EQ(script.asked[0],
                  "An error occurred while attempting to access file:\n" +
                      (folder.path() / "VelocityChartReadMe.txt").string() +
                      "\nOperation aborted.\nReinstalling application may fix this problem.");
    }
    // Windows line ends and no line end after the last line: the text shown has plain ones and a
    // closing one added.
    Orlo::Testing::WriteFileBytes(folder.path() / "VelocityChartReadMe.txt", "first\r\nsecond");
    auto shown = Show(Sample());
    ModalScript script({Press(QMessageBox::Ok)});
    shown->ShowVelocityReadMe();
    EXPECT_EQ(script.asked, std::vector<std::string>{"first\nsecond\n"});
    // The program folder carries the read-me.
    EXPECT_TRUE(
        std::filesystem::is_regular_file(Orlo::Testing::ProgramDir() / CDataProcessingDlg::kReadMeName));
}

/// The command over a document opened on a generated grid.
class DataProcessingCommandTest : public DataProcessingDlgTest {
protected:
    // Checks in here are EXPECTs, because an ASSERT returns from the function and cannot be used
    // in a constructor.
    DataProcessingCommandTest() {
        path_ = Testing::WriteGrid(dir_.path(), Testing::CrossedGrid()).string();
        ini_.Initialize((dir_ / "VQ_Mapper.ini").string(), false);
        CScriptedHost env;
        env.ini = &ini_;
        // Any message box the document raises is answered with OK at once, so opening the grid
        // does not wait for a user.
        env.box = [](const std::string&, Ui::EBoxIcon) { return Ui::kBoxOk; };
        doc_ = MakeDoc(1, env);
        EXPECT_TRUE(doc_->OnOpenDocument(path_));
    }
    // The order of the members matters: the document is declared last and destroyed first, while
    // the ini object it was given a pointer to and the folder of its grid still exist.
    Orlo::Testing::ScratchDir dir_{"kordel-processing"};
    std::string path_;
    INIAccess ini_{"Kordel"};
    std::unique_ptr<CDRNDoc> doc_;
};

TEST_F(DataProcessingCommandTest, CancelAfterTwoPreviewsRestoresTheDocumentsSettings) {
    // A copy and not a reference, since the previews change the document's own settings.
    const SDRNSettings before = doc_->GetSettings();
    std::vector<double> overlaps;
    // Runs inside the modal dialog. An ASSERT that fails in here leaves only the lambda, not the
    // test.
    Orlo::CScopedModalAnswer answer([&](QDialog& dialog) {
        auto* d = dynamic_cast<CDataProcessingDlg*>(&dialog);
        ASSERT_NE(d, nullptr);
        // Two previews with different values: Cancel has to return to the settings from before the
        // first, not to the 10 that the second replaced.
        for (const char* overlap : {"10", "20"}) {
            d->Edit(1110)->setText(QString::fromLatin1(overlap));
            ASSERT_TRUE(d->Apply());
            overlaps.push_back(doc_->GetProcessParams().sliceOverlap);
        }
        d->reject();
    });
    EXPECT_EQ(RunDataProcessing(*doc_, 0, nullptr, &ini_, {}), kDialogCancel);
    EXPECT_EQ(overlaps, (std::vector<double>{10, 20}));
    EXPECT_TRUE(doc_->GetProcessParams() == before.process);
    EXPECT_DOUBLE_EQ(doc_->GetProcessParams().sliceOverlap, before.process.sliceOverlap);
}

TEST_F(DataProcessingCommandTest, TheVelocityEstimateKeepsTheOtherUnappliedChanges) {
    std::vector<double> started;
    Orlo::CScopedModalAnswer first([&](QDialog& dialog) {
        auto* d = dynamic_cast<CDataProcessingDlg*>(&dialog);
        ASSERT_NE(d, nullptr);
        // Typed but never applied. The value has to outlast the calibration in the dialog's state,
        // because the document does not have it.
        d->Edit(1110)->setText(QStringLiteral("15"));
        d->RequestHyperbola();
    });
    // Stands in for the application's start of the calibration and notes the velocity it was
    // given, so the test can see how often and from where it began.
    const auto calibrate = [&](CDRNDoc& calibrated, const SMeasure& v) {
        started.push_back(v(kMps));
        calibrated.StartCalibrationFromDialog(v);
    };
    EXPECT_EQ(RunDataProcessing(*doc_, 0, nullptr, &ini_, {}, calibrate),
              CDataProcessingDlg::kHyperbolaResult);
    ASSERT_EQ(started.size(), 1u);
    EXPECT_NEAR(started[0], doc_->GetProcessParams().gprVelocity(kMps), 1e-9);
    SDataProcessingState& kept = DataProcessingState(*doc_);
    EXPECT_TRUE(kept.calibrating);
    EXPECT_EQ(doc_->CalibrationState(), -1);
    // The document must not have received the overlap: asking for the estimate is no Apply.
    EXPECT_NE(doc_->GetProcessParams().sliceOverlap, 15.0);

    // The calibration ends at 0.12 m/ns and the user keeps it: the document runs the command again
    // through the application's services.
    int returned = 0;
    // The document does not open the dialog itself; it goes through this service, which records
    // the result because the call is made deep inside the tool command.
    SServices services;
    services.dataProcessing = [&](CDRNDoc& shown, int startMode) {
        returned = RunDataProcessing(shown, startMode, nullptr, &ini_, {}, calibrate);
    };
    ScriptOf(*doc_).services = &services;
    // Yes to every question the document asks, which is how the user keeps the calibrated
    // velocity.
    ScriptOf(*doc_).ask = [](const std::string&, Ui::EBoxIcon, int) { return Ui::kBoxYes; };
    doc_->SetCalibratedVelocity(0.12);
    std::string velocity, overlap;
    bool preview = false;
    // Set up while `first` is still in scope and answering in its place: this one reads the fields
    // and accepts, where `first` would ask for another calibration.
    Orlo::CScopedModalAnswer second([&](QDialog& dialog) {
        auto* d = dynamic_cast<CDataProcessingDlg*>(&dialog);
        ASSERT_NE(d, nullptr);
        velocity = d->Edit(1056)->text().toStdString();
        overlap = d->Edit(1110)->text().toStdString();
        preview = d->PreviewButton()->isEnabled();
        d->accept();
    });
    // Called while the calibration is running, the command ends it, asks whether to keep the
    // velocity and runs the dialog again, all before it returns.
    doc_->OnToolHyperbolavelocitycalibration();
    EXPECT_EQ(returned, kDialogOk);
    EXPECT_EQ(doc_->CalibrationState(), 0);
    EXPECT_EQ(started.size(), 1u);
    // The two sources meet here: the velocity comes from the calibration and the overlap from the
    // state kept when the first dialog closed.
    EXPECT_EQ(velocity, "0.12");
    EXPECT_EQ(overlap, "15.00");
    // Neither value is in the document yet, so the reopened dialog must offer them as changes;
    // only the accept stores both.
    EXPECT_TRUE(preview);
    EXPECT_FALSE(kept.calibrating);
    EXPECT_NEAR(doc_->GetProcessParams().gprVelocity(kMps), 0.12, 1e-9);
    EXPECT_DOUBLE_EQ(doc_->GetProcessParams().sliceOverlap, 15.0);
}

}  // namespace
}  // namespace Orlo::Kordel
