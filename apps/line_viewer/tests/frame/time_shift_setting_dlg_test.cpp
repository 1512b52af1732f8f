// The time-zero offset dialog: which response starts checked, what OK gives back, and that Cancel
// gives back what it was given.
#include "apps/line_viewer/dialogs/time_shift_setting_dlg.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <functional>
#include <vector>

#include "dialogs/modal_run.h"
#include "testing/ui/modal_script.h"

namespace Trevan {
namespace {

class TimeShiftSettingDlgTest : public Orlo::Testing::ApplicationTest {};

TEST_F(TimeShiftSettingDlgTest, TheGivenOffsetChecksItsResponseAndOkGivesTheChoice) {
    // The given offset decides which of the three responses starts checked; the act then changes
    // the choice, and OK or Cancel decides whether that counts.
    struct SCase {
        double given;
        int checked;  ///< the response checked at the start, -1 none
        std::function<void(CTimeShiftSettingDlg&)> act;
        bool ok;
        double offset;
        bool applyToAll;
    };
    // Returns the action for a case. The numbers are captured by value because the action runs
    // long after this call, and click() goes through the button as a user would.
    const auto choose = [](int i, bool all) {
        return [i, all](CTimeShiftSettingDlg& d) {
            d.ResponseButton(i)->click();
            if (all) d.ApplyToAllBox()->click();
        };
    };
    // The responses stand for 0.0, 0.21 and 0.349. A near value counts as a match and comes back
    // exact: 0.2101 gives 0.21. A value such as 0.3 matches none and is returned unchanged.
    const std::vector<SCase> cases{
        {0.2101, 1, {}, true, 0.21, false},
        {0.3, -1, {}, true, 0.3, false},
        {0.0004, 0, {}, true, 0.0, false},
        {0.3, -1, choose(2, true), true, 0.349, true},
        {0.2101, 1, choose(0, false), true, 0.0, false},
        {0.3, -1, choose(2, true), false, 0.3, false},
        {0.349, 2, choose(1, true), false, 0.349, false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "given " << c.given << (c.ok ? " OK" : " Cancel"));
        CTimeShiftSettingDlg dialog(c.given);
        EXPECT_EQ(dialog.windowTitle().toStdString(), "Time zero offset preference");
        int result = 0;
        {
            // The handler must be in place before the dialog runs, since that call returns only
            // once the dialog is closed.
            Orlo::CScopedModalAnswer answer([&](QDialog& shown) {
                auto& d = static_cast<CTimeShiftSettingDlg&>(shown);
                // With -1 expected no index matches, so all three buttons have to be unchecked.
                for (int i = 0; i < 3; ++i) EXPECT_EQ(d.ResponseButton(i)->isChecked(), i == c.checked) << i;
                EXPECT_FALSE(d.ApplyToAllBox()->isChecked());
                if (c.act) c.act(d);
                if (c.ok)
                    d.accept();
                else
                    d.reject();
            });
            result = Orlo::RunModal(dialog);
        }
        EXPECT_EQ(result, c.ok ? Orlo::kDialogOk : Orlo::kDialogCancel);
        EXPECT_DOUBLE_EQ(dialog.GetTimeShift(), c.offset);
        EXPECT_EQ(dialog.GetApplyToAll(), c.applyToAll);
    }
}

}  // namespace
}  // namespace Trevan
