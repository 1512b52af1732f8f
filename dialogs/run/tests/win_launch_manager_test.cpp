#include "dialogs/run/win_launch_manager.h"

#include <signal.h>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "testing/scratch_dir.h"
#include "testing/test_paths.h"

using Orlo::CWinLaunchManager;
using Orlo::ILaunchManager;
using Orlo::Testing::ScratchDir;

namespace {

const std::string kViewer = (Orlo::Testing::ProgramDir() / "orlo_fake_viewer").string();

// Each test talks over channels in a runtime folder of its own, and the record of the fake viewer's
// command lines is kept there too.
class LaunchManagerTest : public ::testing::Test {
protected:
    LaunchManagerTest() {
        const char* v = std::getenv("XDG_RUNTIME_DIR");
        if (v) saved_ = v;
        ::setenv("XDG_RUNTIME_DIR", runtime_.path().c_str(), 1);
    }
    ~LaunchManagerTest() override {
        if (saved_)
            ::setenv("XDG_RUNTIME_DIR", saved_->c_str(), 1);
        else
            ::unsetenv("XDG_RUNTIME_DIR");
    }

    // The fake viewer's argument text: where it records, how it answers, then `rest`.
    std::string Arguments(const std::string& answer, std::vector<std::string> rest = {}) const {
        rest.insert(rest.begin(), {record_.string(), answer});
        return ILaunchManager::JoinArguments(rest);
    }

    // Every command line the fake viewers recorded, in order.
    std::vector<std::vector<std::string>> Recorded() const {
        std::vector<std::vector<std::string>> lines;
        if (!std::filesystem::exists(record_)) return lines;
        for (const QByteArray& line :
             QByteArray::fromStdString(Orlo::Testing::ReadFileBytes(record_)).split('\n')) {
            if (line.isEmpty()) continue;
            std::vector<std::string> argv;
            for (const QJsonValue& a : QJsonDocument::fromJson(line).array())
                argv.push_back(a.toString().toStdString());
            lines.push_back(argv);
        }
        return lines;
    }

    // Kills what a test left running, and lets the launch manager reap it.
    static void Kill(CWinLaunchManager& manager, const std::string& program = kViewer) {
        std::int64_t pid = 0;
        if (manager.GetProcessInformation(program, pid)) ::kill(static_cast<pid_t>(pid), SIGKILL);
        // Its end is seen when the event loop turns; the limit only keeps a broken build from hanging.
        QElapsedTimer guard;
        guard.start();
        while (manager.GetProcessInformation(program, pid) && guard.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        EXPECT_FALSE(manager.GetProcessInformation(program, pid));
    }

    ScratchDir runtime_{"orlo-launch"};
    std::filesystem::path record_ = runtime_ / "argv.jsonl";
    std::optional<std::string> saved_;
};

}  // namespace

TEST_F(LaunchManagerTest, SwitchToAppWaitsAndPassesEachArgumentWhole) {
    for (const bool keep : {false, true}) {
        SCOPED_TRACE(keep ? "keep" : "no keep");
        std::filesystem::remove(record_);
        CWinLaunchManager manager;
        // A joined command line would split the middle argument at its blanks and quotes.
        ASSERT_TRUE(
            manager.SwitchToApp(kViewer, Arguments("exit", {"a \"b\" c", "Line 1; rm -rf ~", ""}), keep));
        // It has ended when SwitchToApp returns: the record is complete and nothing is registered.
        const auto lines = Recorded();
        ASSERT_EQ(1u, lines.size());
        EXPECT_EQ((std::vector<std::string>{kViewer, record_.string(), "exit", "a \"b\" c",
                                            "Line 1; rm -rf ~", ""}),
                  lines[0]);
        std::int64_t pid = 0;
        EXPECT_FALSE(manager.GetProcessInformation(kViewer, pid));
    }
}

TEST_F(LaunchManagerTest, NothingToAskOrStart) {
    CWinLaunchManager manager;
    EXPECT_TRUE(manager.CloseAll());
    EXPECT_TRUE(manager.SaveAll());
    EXPECT_FALSE(manager.RegisterApp(nullptr, "x"));
    EXPECT_FALSE(manager.SwitchToWindow("x"));
    EXPECT_FALSE(manager.LaunchApp(runtime_.path().string() + "/no_such_program", "", true));
    EXPECT_FALSE(manager.SwitchToApp(runtime_.path().string() + "/no_such_program", "", false));
    EXPECT_FALSE(manager.PostMessageToApp(kViewer, CWinLaunchManager::_uwm_parent_saving, 0));
}

TEST_F(LaunchManagerTest, CloseAllAndSaveAllFollowTheAnswers) {
    const struct {
        const char* answer;
        bool quitting;
        bool result;
        bool stillRunning;
    } cases[] = {
        {"1", true, true, false},     {"2", true, true, false},     {"0", true, false, true},
        {"die", true, false, false},  {"never", true, false, true}, {"hangup", true, false, true},
        {"1", false, true, true},     {"2", false, true, true},     {"0", false, false, true},
        {"die", false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << (c.quitting ? "CloseAll, answer " : "SaveAll, answer ") << c.answer);
        CWinLaunchManager manager;
        manager.SetAnswerTimeout(std::chrono::milliseconds(c.answer == std::string("never") ? 300 : 20000));
        ASSERT_TRUE(manager.LaunchApp(kViewer, Arguments(c.answer), true));
        std::int64_t pid = 0;
        ASSERT_TRUE(manager.GetProcessInformation(kViewer, pid));
        EXPECT_EQ(c.result, c.quitting ? manager.CloseAll() : manager.SaveAll());
        // A child that quits is waited for and leaves the register; one that died is found ended.
        if (c.stillRunning) {
            EXPECT_TRUE(manager.GetProcessInformation(kViewer, pid));
        } else if (c.answer != std::string("2")) {
            // A child that died may close its connection a moment before the system reports its end:
            // the wait is over, and the register learns of the end from the event loop.
            QDeadlineTimer deadline(10000);
            while (manager.GetProcessInformation(kViewer, pid) && !deadline.hasExpired()) QTest::qWait(10);
            EXPECT_FALSE(manager.GetProcessInformation(kViewer, pid));
        }
        Kill(manager);
    }
}

TEST_F(LaunchManagerTest, ARunningViewerGetsTheNewCommandLine) {
    CWinLaunchManager manager;
    ASSERT_TRUE(manager.LaunchApp(kViewer, Arguments("1", {"LINE01.DT1"}), true));
    // The second launch starts nothing: the running viewer is handed the command line and has taken it
    // when the launch returns.
    EXPECT_FALSE(manager.LaunchApp(kViewer, Arguments("1", {"a \"b\" c"}), true));
    const auto lines = Recorded();
    ASSERT_EQ(2u, lines.size());
    EXPECT_EQ("LINE01.DT1", lines[0].back());
    EXPECT_EQ((std::vector<std::string>{kViewer, record_.string(), "1", "a \"b\" c"}), lines[1]);
    // A message posted without waiting reaches it as well.
    EXPECT_TRUE(manager.PostMessageToApp(kViewer, CWinLaunchManager::_uwm_parent_saving, 0));
    EXPECT_TRUE(manager.CloseAll());
}

TEST_F(LaunchManagerTest, OneRefusalOutweighsTheOthers) {
    // The same program under two program strings is two children.
    const std::string other = Orlo::Testing::ProgramDir().string() + "/./orlo_fake_viewer";
    CWinLaunchManager manager;
    ASSERT_TRUE(manager.LaunchApp(kViewer, Arguments("1"), true));
    ASSERT_TRUE(manager.LaunchApp(other, Arguments("0"), true));
    EXPECT_FALSE(manager.CloseAll());
    Kill(manager, other);
    Kill(manager);
}
