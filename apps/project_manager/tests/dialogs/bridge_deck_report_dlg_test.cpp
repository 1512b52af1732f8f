// The bridge-deck report's options: what the dialog offers from the document, the velocity and limit
// rules in the display unit, and what "Export CSV" and "Generate Report" hand on.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <optional>
#include <string>
#include <vector>

#include "apps/project_manager/dialogs/reports/bridge_deck_report_dlg.h"
#include "testing/ui/modal_script.h"
#include "utils/core/units/measure.h"

namespace Orlo::ProjectManager {
namespace {

// Expected feet values are written as the typed figure times this, because the dialog hands on
// metres. The default of 0.328 ft/ns becomes 0.0999744 m/ns, close to 0.1 but not equal to it.
constexpr double kMetresPerFoot = 0.3048;

/// A document answering with set values and noting what the dialog asked of it.
class FakeDocument : public IBridgeDeckReportDocument {
public:
    // The second name holds a quote and angle brackets, and the tests expect it unchanged both in
    // the list and in the export call.
    QStringList names{QStringLiteral("Top mat"), QStringLiteral("a'b<c>")};
    int units = UNIT_TYPE::METER;
    std::optional<double> north;
    // More than three decimals on purpose: the dialog shows "0.123", so a test can tell whether it
    // works on with the shown figure or with this one.
    double averageVelocity = 0.12345;
    QString localLabel = QStringLiteral("0.100 - 0.120 m/ns");
    bool enoughData = true;

    // One record serves both calls. An export fills only the first three members, and the rest
    // keep the defaults given here.
    struct SCall {
        QString interpretation;
        int type;
        double velocity;
        double limit = 0;
        bool hasNorth = false;
        double compass = 0;
        double scale = 0, length = 0;
        int lags = 0;
    };
    std::vector<SCall> exports, generated;

    QStringList CollectObservationNames() override { return names; }
    // The number is returned as it stands whatever `units` says, and the dialog takes it as
    // already being in the display unit: with feet chosen it reads 0.123 ft/ns.
    double SelectedLinesVelocityText(QString& label) override {
        label = localLabel;
        return averageVelocity;
    }
    void WriteInterpretationReport(const QString& interpretation, int type, double velocity) override {
        exports.push_back({interpretation, type, velocity});
    }
    bool GenerateBridgeDeckData(double& scale, const QString& interpretation, BridgeDeckReportData& record,
                                double& length, int& lags, int type, double velocity) override {
        // A record that still held the points of a report before would show here.
        EXPECT_TRUE(record.measurementPoints.empty());
        EXPECT_TRUE(record.gridPoints.empty());
        // The arguments are noted before anything is written to the record, so the entry shows
        // what the dialog passed in and not what the document answered.
        generated.push_back({interpretation, type, velocity, record.interpolationLimit,
                             record.hasNorthRotation, record.compassRotation, scale, length, lags});
        // The two counts differ so that the 12 seen by the preview can only be the grid points.
        // They also leave the record filled, so a dialog reusing it for its next report would fail
        // the two checks above.
        record.measurementPoints.assign(3, SReportPoint{1, 2, 3});
        record.gridPoints.assign(12, SReportPoint{1, 2, 3});
        // The points are filled in even when this is false, so the dialog has to go by the
        // returned value and cannot rely on an empty record.
        return enoughData;
    }
    int DisplayUnits() override { return units; }
    std::optional<double> NorthRotation() override { return north; }
};

/// What the preview was opened with.
struct SShown {
    size_t gridPoints;
    QString velocityLabel;
    int processType;
    bool automaticLimit;
    QWidget* parent;
};

// GoogleTest makes a new fixture for each test, so the notes start empty. The dialogs are locals
// of the test bodies and are gone before the document and the opener they were given.
class BridgeDeckReportDlgTest : public Testing::ApplicationTest {
protected:
    /// Types `text` into `field` and leaves it, as the user moving to another control does.
    static void Enter(QLineEdit* field, const QString& text) {
        // QLineEdit does not emit editingFinished when its text is set from code, so the signal is
        // sent by hand; without it the dialog's check on leaving the field would not run.
        field->setText(text);
        emit field->editingFinished();
    }

    FakeDocument document_;
    std::vector<SShown> shown_;
    /// What the dialogs made here show a computed report with: it only notes it.
    BridgeDeckPreviewOpener preview_ = [this](BridgeDeckReportData data, const QString& label, int type,
                                              QWidget* parent, bool automatic) {
        shown_.push_back({data.gridPoints.size(), label, type, automatic, parent});
    };
};

TEST_F(BridgeDeckReportDlgTest, OpensOnTheDocumentsChoicesInItsUnit) {
    for (const int unit : {int(UNIT_TYPE::METER), int(UNIT_TYPE::FOOT)}) {
        // The unit is set before the dialog is made, and each round makes a new dialog, so both
        // units are checked from the opening state.
        document_.units = unit;
        CBridgeDeckReportDlg dlg(document_, nullptr, preview_);
        const bool feet = unit == UNIT_TYPE::FOOT;
        SCOPED_TRACE(feet ? "feet" : "metres");
        ASSERT_EQ(dlg.ProcessingTypeList()->count(), 2);
        EXPECT_EQ(dlg.ProcessingTypeList()->itemText(0), "Absolute Amplitude");
        EXPECT_EQ(dlg.ProcessingTypeList()->itemText(1), "ASTM_D6087_08");
        EXPECT_EQ(dlg.ProcessingTypeList()->currentIndex(), 0);
        ASSERT_EQ(dlg.InterpretationList()->count(), 2);
        EXPECT_EQ(dlg.InterpretationList()->itemText(1), "a'b<c>");
        EXPECT_EQ(dlg.InterpretationList()->currentIndex(), 0);
        EXPECT_EQ(dlg.VelocityUnitLabel()->text(), feet ? "ft/ns" : "m/ns");
        EXPECT_EQ(dlg.LimitUnitLabel()->text(), feet ? "ft" : "m");
        EXPECT_TRUE(dlg.LocalButton()->isChecked());
        EXPECT_TRUE(dlg.AutoLimitButton()->isChecked());
        EXPECT_FALSE(dlg.VelocityField()->isEnabled());
        EXPECT_TRUE(dlg.VelocityField()->text().isEmpty());
        EXPECT_FALSE(dlg.LimitField()->isEnabled());
        EXPECT_EQ(dlg.AverageVelocityText(), "0.123");
        EXPECT_EQ(dlg.VelocityLabel(), document_.localLabel);
        // Zero is how the "Local" choice is handed on: no single velocity applies. In the same way
        // a limit of zero stands for the automatic one.
        EXPECT_EQ(dlg.Velocity(), 0);
        EXPECT_EQ(dlg.Limit(), 0);
        EXPECT_TRUE(dlg.ExportCsvButton()->isEnabled());
    }

    // Without point interpretations or selected lines: no CSV to write, but a report may still be asked.
    document_.names.clear();
    document_.averageVelocity = 0;
    document_.localLabel.clear();
    CBridgeDeckReportDlg dlg(document_, nullptr, preview_);
    EXPECT_FALSE(dlg.ExportCsvButton()->isEnabled());
    EXPECT_TRUE(dlg.GenerateButton()->isEnabled());
    EXPECT_EQ(dlg.AverageVelocityText(), "0.000");
    EXPECT_TRUE(dlg.VelocityLabel().isEmpty());
}

TEST_F(BridgeDeckReportDlgTest, VelocityRangeFollowsTheDisplayUnit) {
    // Both ends of each range are accepted. In feet the ends are rounded to three decimals and
    // stay inside the metre range: 0.033 ft/ns is 0.01006 m/ns and 0.984 ft/ns is 0.29992 m/ns,
    // while 0.985 would be 0.30023. After a refusal the velocity is the default again, 0.1 m/ns or
    // 0.328 ft/ns, and not the nearest end.
    const struct {
        int unit;
        const char* typed;
        bool refused;
        double metresPerNs;  // the velocity handed on once the field is left
    } cases[] = {
        {UNIT_TYPE::METER, "0.01", false, 0.01},
        {UNIT_TYPE::METER, "0.3", false, 0.3},
        {UNIT_TYPE::METER, "0.0099", true, 0.1},
        {UNIT_TYPE::METER, "0.301", true, 0.1},
        {UNIT_TYPE::METER, "-0.2", true, 0.1},
        {UNIT_TYPE::METER, "", true, 0.1},
        {UNIT_TYPE::FOOT, "0.033", false, 0.033 * kMetresPerFoot},
        {UNIT_TYPE::FOOT, "0.984", false, 0.984 * kMetresPerFoot},
        {UNIT_TYPE::FOOT, "0.032", true, 0.328 * kMetresPerFoot},
        {UNIT_TYPE::FOOT, "0.985", true, 0.328 * kMetresPerFoot},
        {UNIT_TYPE::FOOT, "1", true, 0.328 * kMetresPerFoot},
    };
    for (const auto& c : cases) {
        const bool feet = c.unit == UNIT_TYPE::FOOT;
        SCOPED_TRACE(testing::Message() << c.typed << (feet ? " ft/ns" : " m/ns"));
        document_.units = c.unit;
        CBridgeDeckReportDlg dlg(document_, nullptr, preview_);
        dlg.ManualVelocityButton()->click();
        EXPECT_TRUE(dlg.VelocityField()->isEnabled());
        EXPECT_EQ(dlg.VelocityField()->text(), feet ? "0.328" : "0.100");
        // A refused entry gets one OK for its message box. An accepted one gets no answers, and
        // `asked` must then stay empty.
        Testing::ModalScript script(c.refused ? std::deque<Testing::SAnswer>{Testing::Press(QMessageBox::Ok)}
                                              : std::deque<Testing::SAnswer>{});
        Enter(dlg.VelocityField(), QString::fromLatin1(c.typed));
        const std::string message = feet ? "Velocity should be between 0.033 and 0.984!"
                                         : "Velocity should be between 0.010 and 0.300!";
        EXPECT_EQ(script.asked, c.refused ? std::vector<std::string>{message} : std::vector<std::string>{});
        EXPECT_EQ(script.unexpected, 0);
        // The tolerance covers the floating-point conversion from feet only; it is far smaller
        // than the step between two velocities of three decimals.
        EXPECT_NEAR(dlg.Velocity(), c.metresPerNs, 1e-12);
    }
}

TEST_F(BridgeDeckReportDlgTest, VelocityChoices) {
    document_.units = UNIT_TYPE::FOOT;
    CBridgeDeckReportDlg dlg(document_, nullptr, preview_);
    dlg.AverageButton()->click();
    EXPECT_FALSE(dlg.VelocityField()->isEnabled());
    EXPECT_EQ(dlg.VelocityField()->text(), "0.123");
    // The velocity follows the rounded text in the field: 0.123 ft/ns gives 0.0374904 m/ns,
    // whereas the document's 0.12345 would give 0.0376276 and fail here.
    EXPECT_NEAR(dlg.Velocity(), 0.123 * kMetresPerFoot, 1e-12);
    EXPECT_EQ(dlg.VelocityLabel(), "Average (0.123 ft/ns)");
    dlg.ManualVelocityButton()->click();
    EXPECT_EQ(dlg.VelocityLabel(), "Manual (0.328 ft/ns)");
    // Only digits, one point and a leading minus stay in the field.
    dlg.VelocityField()->setText(QStringLiteral("0.2x5"));
    // The text is cut at the first character that does not fit. Dropping just that character would
    // have given "0.25".
    EXPECT_EQ(dlg.VelocityField()->text(), "0.2");
    dlg.VelocityField()->setText(QStringLiteral("-0.1.2"));
    EXPECT_EQ(dlg.VelocityField()->text(), "-0.1");
    dlg.LocalButton()->click();
    EXPECT_TRUE(dlg.VelocityField()->text().isEmpty());
    EXPECT_FALSE(dlg.VelocityField()->isEnabled());
    EXPECT_EQ(dlg.Velocity(), 0);
    // Leaving the field while "Local" is chosen checks nothing.
    Testing::ModalScript script;
    // The field is empty at this point, which the manual choice would refuse with a message, so
    // silence here shows that the check depends on the chosen button.
    emit dlg.VelocityField()->editingFinished();
    EXPECT_TRUE(script.asked.empty());
}

TEST_F(BridgeDeckReportDlgTest, LimitRefusesZeroAndKeepsItsText) {
    document_.units = UNIT_TYPE::FOOT;
    CBridgeDeckReportDlg dlg(document_, nullptr, preview_);
    dlg.ManualLimitButton()->click();
    EXPECT_TRUE(dlg.LimitField()->isEnabled());
    EXPECT_EQ(dlg.LimitField()->text(), "1.0");
    {
        // Both spellings of zero must be refused, one message box each, which shows that the value
        // is judged and not the text. The field goes back to the default after each.
        Testing::ModalScript script({Testing::Press(QMessageBox::Ok), Testing::Press(QMessageBox::Ok)});
        Enter(dlg.LimitField(), QStringLiteral("0"));
        EXPECT_EQ(dlg.LimitField()->text(), "1.0");
        Enter(dlg.LimitField(), QStringLiteral("0.000"));
        EXPECT_EQ(dlg.LimitField()->text(), "1.0");
        EXPECT_EQ(script.asked, std::vector<std::string>(2, "The inputed limit is not valid."));
    }
    // No minus sign: the field keeps what comes before it.
    dlg.LimitField()->setText(QStringLiteral("2.5-"));
    EXPECT_EQ(dlg.LimitField()->text(), "2.5");
    Testing::ModalScript none;
    emit dlg.LimitField()->editingFinished();
    EXPECT_TRUE(none.asked.empty());
    // 2.5 ft is handed on as 0.762 m.
    EXPECT_NEAR(dlg.Limit(), 2.5 * kMetresPerFoot, 1e-12);

    dlg.AutoLimitButton()->click();
    EXPECT_FALSE(dlg.LimitField()->isEnabled());
    EXPECT_TRUE(dlg.LimitField()->text().isEmpty());
    EXPECT_EQ(dlg.Limit(), 0);
    // Going through the automatic choice forgets the 2.5 typed before; the manual choice starts
    // from its default again.
    dlg.ManualLimitButton()->click();
    EXPECT_EQ(dlg.LimitField()->text(), "1.0");
}

TEST_F(BridgeDeckReportDlgTest, ExportCsvHandsOnTheChoices) {
    document_.units = UNIT_TYPE::FOOT;
    CBridgeDeckReportDlg dlg(document_, nullptr, preview_);
    dlg.InterpretationList()->setCurrentIndex(1);
    dlg.ProcessingTypeList()->setCurrentIndex(1);
    // The first export is made with "Local" still chosen and the second with the manual default,
    // so the two recorded velocities show that the choice is read at each click.
    dlg.ExportCsvButton()->click();
    dlg.ManualVelocityButton()->click();
    dlg.ExportCsvButton()->click();
    ASSERT_EQ(document_.exports.size(), 2u);
    EXPECT_EQ(document_.exports[0].interpretation, "a'b<c>");
    EXPECT_EQ(document_.exports[0].type, 1);
    EXPECT_EQ(document_.exports[0].velocity, 0);  // each line's own
    EXPECT_NEAR(document_.exports[1].velocity, 0.328 * kMetresPerFoot, 1e-12);
}

// The interpretation name handed on holds at most 258 characters, and is never cut inside a character.
TEST_F(BridgeDeckReportDlgTest, InterpretationNamesAreCutAt258Characters) {
    const QString clef = QString::fromUtf8("\xF0\x9D\x84\x9E");  // two UTF-16 units
    // Lengths are counted in UTF-16 units. In the last case the name has 257 + 2 + 1 = 260 units,
    // and a cut at 258 would fall between the two halves of the clef, so the whole clef goes and
    // 257 units are left.
    const struct {
        QString name;
        QString handed;
    } cases[] = {
        {QString(258, QLatin1Char('a')), QString(258, QLatin1Char('a'))},
        {QString(300, QLatin1Char('b')), QString(258, QLatin1Char('b'))},
        {QString(257, QLatin1Char('c')) + clef + QStringLiteral("d"), QString(257, QLatin1Char('c'))},
    };
    for (const auto& c : cases) {
        document_.names = {c.name};
        // The document is shared by all the cases, so its notes are emptied for the size checks
        // below to count this case's calls alone.
        document_.exports.clear();
        document_.generated.clear();
        CBridgeDeckReportDlg dlg(document_, nullptr, preview_);
        dlg.ExportCsvButton()->click();
        dlg.GenerateButton()->click();
        ASSERT_EQ(document_.exports.size(), 1u);
        EXPECT_EQ(document_.exports[0].interpretation, c.handed);
        ASSERT_EQ(document_.generated.size(), 1u);
        EXPECT_EQ(document_.generated[0].interpretation, c.handed);
    }
}

TEST_F(BridgeDeckReportDlgTest, GenerateReportShowsEachReportOnItsOwnData) {
    // The dialog hands the north rotation on with its sign turned: 0.25 here arrives as a compass
    // rotation of -0.25.
    document_.north = 0.25;
    CBridgeDeckReportDlg dlg(document_, nullptr, preview_);
    dlg.ManualVelocityButton()->click();
    dlg.ManualLimitButton()->click();
    Enter(dlg.LimitField(), QStringLiteral("2"));
    dlg.GenerateButton()->click();
    // The same dialog makes a second report with every choice but the interpretation changed.
    // Nothing of the first may remain: the fake checks that the record comes without points, and
    // the limit and velocity must be back at zero.
    dlg.AutoLimitButton()->click();
    dlg.LocalButton()->click();
    dlg.ProcessingTypeList()->setCurrentIndex(1);
    dlg.GenerateButton()->click();

    ASSERT_EQ(document_.generated.size(), 2u);
    const auto& first = document_.generated[0];
    EXPECT_EQ(first.interpretation, "Top mat");
    EXPECT_EQ(first.type, 0);
    EXPECT_DOUBLE_EQ(first.velocity, 0.1);
    // The fixture's default unit is metres, so the typed 2 is handed on without conversion.
    EXPECT_DOUBLE_EQ(first.limit, 2);
    EXPECT_TRUE(first.hasNorth);
    EXPECT_DOUBLE_EQ(first.compass, -0.25);
    // Scale, length and lags are passed by reference for the document to change; these are the
    // values the dialog starts them with.
    EXPECT_EQ(first.scale, 1);
    EXPECT_EQ(first.length, 1);
    EXPECT_EQ(first.lags, 20);
    EXPECT_EQ(document_.generated[1].limit, 0);
    EXPECT_EQ(document_.generated[1].velocity, 0);

    ASSERT_EQ(shown_.size(), 2u);
    EXPECT_EQ(shown_[0].gridPoints, 12u);
    EXPECT_EQ(shown_[0].velocityLabel, "Manual (0.100 m/ns)");
    EXPECT_EQ(shown_[0].processType, 0);
    EXPECT_FALSE(shown_[0].automaticLimit);
    // The preview is opened with the dialog as its parent, not with the dialog's own parent, which
    // is null here.
    EXPECT_EQ(shown_[0].parent, &dlg);
    EXPECT_EQ(shown_[1].velocityLabel, document_.localLabel);
    EXPECT_EQ(shown_[1].processType, 1);
    EXPECT_TRUE(shown_[1].automaticLimit);
}

TEST_F(BridgeDeckReportDlgTest, InsufficientDataIsToldAndNoPreviewOpens) {
    document_.enoughData = false;
    CBridgeDeckReportDlg dlg(document_, nullptr, preview_);
    Testing::ModalScript script({Testing::Press(QMessageBox::Ok)});
    dlg.GenerateButton()->click();
    EXPECT_EQ(script.asked,
              (std::vector<std::string>{
                  "There is insufficient data to generate the bridge deck condition report, please "
                  "check the placement of observations and try again"}));
    // The fake did fill in 12 grid points, so it is the false result alone that keeps the preview
    // from opening.
    EXPECT_TRUE(shown_.empty());
    // at() throws if no call was recorded, where indexing an empty vector would be undefined. No
    // rotation was set in this document, so the flag must be off.
    EXPECT_FALSE(document_.generated.at(0).hasNorth);
}

}  // namespace
}  // namespace Orlo::ProjectManager
