/*
 * Checks how a router turns one resource string into an action's text, shortcut and tips, and
 * which target in an ordered list answers for a command id. The fake target records the ids it
 * runs and reports a state the test can switch, so a test flips a switch, calls UpdateAll and
 * reads the outcome off the actions.
 */
#include "platform/ui/command_router.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QSignalSpy>

namespace Orlo::Ui {
namespace {

/// Knows the commands it lists; runs them by counting, enables them by a switch.
class Target : public ICommandTarget {
public:
    explicit Target(std::vector<int> known) : known_(std::move(known)) {}
    bool OnCommand(int id) override {
        // Returning false for an unknown id lets the router go on to the next target; nothing is
        // recorded in that case.
        if (!Knows(id)) return false;
        ran.push_back(id);
        return true;
    }
    bool OnUpdateCommand(int id, SCommandState& state) override {
        if (!Knows(id)) return false;
        state.enabled = enabled;
        state.checked = checked;
        return true;
    }
    std::vector<int> ran;
    bool enabled = true;
    bool checked = false;

private:
    bool Knows(int id) const { return std::find(known_.begin(), known_.end(), id) != known_.end(); }
    std::vector<int> known_;
};

class CommandRouterTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // QApplication keeps referring to argc and argv for as long as it lives, so they are
        // static to outlast this function.
        static int argc = 1;
        static char name[] = "test";
        static char* argv[] = {name, nullptr};
        if (!QApplication::instance()) new QApplication(argc, argv);
    }
};

TEST_F(CommandRouterTest, SplitsTheResourceTextIntoTextShortcutAndTips) {
    CCommandRouter router;
    const auto* open = router.Action(57601, "&Open...\tCtrl+O");
    EXPECT_EQ(open->text(), "&Open...");
    EXPECT_EQ(open->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_O));
    // The part before the newline becomes the status tip; the part after it serves as both text
    // and tooltip.
    const auto* refresh = router.Action(32897, "Refresh project contents\nRefresh");
    EXPECT_EQ(refresh->text(), "Refresh");
    EXPECT_EQ(refresh->toolTip(), "Refresh");
    EXPECT_EQ(refresh->statusTip(), "Refresh project contents");
    EXPECT_EQ(router.Action(57601, "other"), open) << "one action per command";
}

TEST_F(CommandRouterTest, TheFirstTargetThatKnowsACommandRunsItAndDecidesItsState) {
    CCommandRouter router;
    // Both targets know id 2, so list order decides it; 1 and 3 have one taker each and 4 has
    // none. The null entry between them must be skipped.
    Target document({1, 2}), application({2, 3});
    router.SetTargets({&document, nullptr, &application});
    auto* one = router.Action(1, "One");
    auto* two = router.Action(2, "Two", {}, true);
    auto* three = router.Action(3, "Three");
    auto* four = router.Action(4, "Four");

    document.enabled = false;
    document.checked = true;
    router.UpdateAll();
    EXPECT_FALSE(one->isEnabled());
    EXPECT_FALSE(two->isEnabled()) << "the document's rule hides the application's";
    EXPECT_TRUE(two->isChecked());
    EXPECT_TRUE(three->isEnabled());
    EXPECT_FALSE(four->isEnabled()) << "a command nobody knows is disabled";

    // A command its handler reports checked shows the check, though nobody declared it checkable, and
    // keeps showing the state the handler reports.
    application.checked = true;
    router.UpdateAll();
    EXPECT_TRUE(three->isCheckable());
    EXPECT_TRUE(three->isChecked());
    EXPECT_FALSE(four->isCheckable()) << "nobody reports it checked";
    application.checked = false;
    router.UpdateAll();
    EXPECT_FALSE(three->isChecked());

    QSignalSpy executed(&router, &CCommandRouter::executed);
    // The document still reports its commands disabled, yet 2 runs there: that state does not
    // block a direct Execute. The refused 4 signals nothing, hence two signals for three calls.
    EXPECT_TRUE(router.Execute(2));
    EXPECT_TRUE(router.Execute(3));
    EXPECT_FALSE(router.Execute(4));
    EXPECT_EQ(document.ran, std::vector<int>{2});
    EXPECT_EQ(application.ran, std::vector<int>{3});
    EXPECT_EQ(executed.count(), 2);
}

}  // namespace
}  // namespace Orlo::Ui
