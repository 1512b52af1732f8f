/*
 * Drives the GPS latency and GPS offset dialogs without a user: each case types text into the
 * fields, accepts or rejects the dialog, then reads back the values and the messages shown. In the
 * OK cases a ModalScript is created before the accept, because a refused entry opens a message box
 * that the script must answer, and its record of messages is then compared with the case. Accepted
 * text must come back as the number typed, while refused or cancelled text must leave the getters
 * at zero.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <array>
#include <string>

#include "apps/project_manager/dialogs/positions/gps_latency_dlg.h"
#include "apps/project_manager/dialogs/positions/gps_offset_dlg.h"
#include "dialogs/widgets/data_exchange.h"
#include "testing/ui/modal_script.h"

namespace Orlo::ProjectManager {
namespace {

using Testing::ModalScript;
using Testing::Press;

class GpsDialogs : public Testing::ApplicationTest {};

// Presses OK with `script` answering any message; true when the dialog closed accepted.
bool PressOk(QDialog& dialog) {
    // accept() emits its signal before it returns, so the flag is final by then. A dialog that
    // refuses its input emits nothing and leaves it false.
    bool accepted = false;
    QObject::connect(&dialog, &QDialog::accepted, [&] { accepted = true; });
    dialog.accept();
    return accepted;
}

TEST_F(GpsDialogs, LatencyTakesZeroAndMoreAndRefusesTheRest) {
    const struct {
        const char* text;
        bool accepted;
        double latency;
        const char* message;
    } cases[] = {
        {"0", true, 0.0, nullptr},
        {" 0.25 ", true, 0.25, nullptr},
        {"0.001", true, 0.001, nullptr},
        {"-0.001", false, 0.0, "Please enter a number above 0"},
        // The dialog library's exchange reads the field and says what is wrong with it.
        {"abc", false, 0.0, kRealOnlyNumeric},
        {"1e-3", false, 0.0, kRealOnlyNumeric},
        {"0,25", false, 0.0, kRealOnlyNumeric},
        {"", false, 0.0, kRealUnknown},
        {"inf", false, 0.0, kRealOnlyNumeric},
    };
    // A new dialog for each case, so a zero read after a refusal is the untouched starting value
    // and not a leftover from the case before.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        CGPSLatencyDlg dialog;
        EXPECT_EQ("GPS Latency", dialog.windowTitle());
        ModalScript script({Press(QMessageBox::Ok)});
        dialog.LatencyField()->setText(QString::fromLatin1(c.text));
        EXPECT_EQ(c.accepted, PressOk(dialog));
        EXPECT_EQ(c.latency, dialog.Latency());
        if (c.message) {
            // ASSERT ends the test here when no message came, before front() would read an empty
            // list.
            ASSERT_EQ(1u, script.asked.size());
            EXPECT_EQ(c.message, script.asked.front());
        } else {
            EXPECT_TRUE(script.asked.empty());
        }
    }
}

TEST_F(GpsDialogs, CancelledDialogsKeepTheirStartingValues) {
    CGPSLatencyDlg latency;
    latency.LatencyField()->setText(QStringLiteral("2.5"));
    latency.reject();
    EXPECT_EQ(0.0, latency.Latency());

    CGPSOffsetDlg offset(UNIT_TYPE::METER);
    offset.Field(CGPSOffsetDlg::kHeight)->setText(QStringLiteral("1.5"));
    offset.reject();
    EXPECT_EQ(0.0, offset.Height());
}

TEST_F(GpsDialogs, OffsetsTakeAnyFiniteNumberInTheDisplayUnit) {
    const struct {
        UNIT_TYPE::type unit;
        const char* unitText;
        std::array<const char*, 3> texts;
        bool accepted;
        // One bad field refuses all three: with "1", "y", "2" the valid 1 and 2 are not taken
        // either.
        std::array<double, 3> offsets;
        int refused;  // the field made active, -1 when none
    } cases[] = {
        {UNIT_TYPE::METER, "m", {"0", "0", "0"}, true, {0, 0, 0}, -1},
        {UNIT_TYPE::METER, "m", {"-0.35", "1.2", "-2"}, true, {-0.35, 1.2, -2}, -1},
        {UNIT_TYPE::FOOT, "ft", {"-1.5", "-0", "3.25"}, true, {-1.5, -0.0, 3.25}, -1},
        {UNIT_TYPE::FOOT, "ft", {"1", "y", "2"}, false, {0, 0, 0}, CGPSOffsetDlg::kSurveyLine},
        {UNIT_TYPE::METER, "m", {"1", "2", "1e999"}, false, {0, 0, 0}, CGPSOffsetDlg::kHeight},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.texts[0]) + "," + c.texts[1] + "," + c.texts[2]);
        CGPSOffsetDlg dialog(c.unit);
        EXPECT_EQ("GPS Offset", dialog.windowTitle());
        EXPECT_TRUE(dialog.Unit() == c.unit);
        ModalScript script({Press(QMessageBox::Ok)});
        for (int axis = 0; axis < 3; ++axis) {
            EXPECT_EQ(c.unitText, dialog.UnitLabel(CGPSOffsetDlg::EAxis(axis))->text().toStdString());
            dialog.Field(CGPSOffsetDlg::EAxis(axis))->setText(QString::fromLatin1(c.texts[axis]));
        }
        EXPECT_EQ(c.accepted, PressOk(dialog));
        // The getters give the number in the dialog's own unit: -1.5 under FOOT reads -1.5, not
        // its metres. EXPECT_EQ treats -0.0 and 0.0 as equal, so the sign of "-0" is not checked.
        EXPECT_EQ(c.offsets[0], dialog.Lateral());
        EXPECT_EQ(c.offsets[1], dialog.SurveyLine());
        EXPECT_EQ(c.offsets[2], dialog.Height());
        if (c.refused >= 0) {
            ASSERT_EQ(1u, script.asked.size());
            EXPECT_EQ(kRealOnlyNumeric, script.asked.front());
            // focusWidget() names the child that would get the focus once the window is active, so
            // this works though the dialog is never shown.
            EXPECT_EQ(dialog.Field(CGPSOffsetDlg::EAxis(c.refused)), dialog.focusWidget());
        } else {
            EXPECT_TRUE(script.asked.empty());
        }
    }
}

}  // namespace
}  // namespace Orlo::ProjectManager
