#include "utils/files/i_launch_manager.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <thread>

#include "testing/child_process.h"
#include "testing/scratch_dir.h"
#include "testing/started_programs.h"
#include "utils/core/orlo_error.h"

namespace fs = std::filesystem;
using Orlo::ILaunchManager;
using Orlo::Testing::ReadFileBytes;
using Orlo::Testing::ScratchDir;
using Orlo::Testing::WriteFileBytes;

namespace {

class Launcher : public ILaunchManager {
public:
    bool RegisterApp(Orlo::IProjectObserver*, const std::string&) override { return false; }
    bool CloseAll() override { return true; }
    bool SaveAll() override { return true; }
    bool SwitchToWindow(const std::string&) override { return false; }
};

// A helper program that writes each argument it gets as one "[...]" line beside itself.
fs::path MakeEcho(const fs::path& folder, const std::string& name) {
    const fs::path script = folder / name;
    WriteFileBytes(script,
                   "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]\\n' \"$a\"; done > \"$ORLO_ECHO_OUT.part\"\n"
                   "mv \"$ORLO_ECHO_OUT.part\" \"$ORLO_ECHO_OUT\"\n");
    fs::permissions(script, fs::perms::owner_all);
    return script;
}

std::string LaunchAndWait(const fs::path& program, const std::string& arguments, const fs::path& out) {
    setenv("ORLO_ECHO_OUT", out.c_str(), 1);
    Launcher launcher;
    EXPECT_TRUE(launcher.LaunchApp(program.string(), arguments));
    // The launcher reaps the program itself; its output appears whole when it is done.
    for (int i = 0; i < 500 && !fs::exists(out); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return ReadFileBytes(out);
}

}  // namespace

TEST(LaunchTest, ArgumentTextSplitting) {
    EXPECT_EQ(ILaunchManager::Quote("a b"), "\"a b\"");
    EXPECT_EQ(ILaunchManager::Quote("a\"b"), "\"a\"b\"");
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        {"a  b", {"a", "", "b"}}, {"\"x y\" z", {"x y", "z"}}, {"", {}},
        {"a ", {"a", ""}},        {"a`nb", {"a\nb"}},          {"`\"q``` x", {"\"q` x"}},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(ILaunchManager::SplitArguments(text), expected);
        EXPECT_EQ(ILaunchManager::SplitArguments(ILaunchManager::JoinArguments(expected)), expected);
    }
    // A malformed escape is the library's own error, with the tokenizer's text.
    const struct {
        const char* text;
        const char* message;
    } malformed[] = {{"a`x", "unknown escape sequence"}, {"a`", "cannot end with escape"}};
    for (const auto& m : malformed) {
        SCOPED_TRACE(m.text);
        try {
            ILaunchManager::SplitArguments(m.text);
            FAIL() << "split a malformed escape";
        } catch (const Orlo::CError& e) {
            EXPECT_EQ(e.Code(), -1);
            EXPECT_THAT(e.what(), testing::HasSubstr(m.message));
        }
    }
}

TEST(LaunchTest, ProgramGetsExactlyTheArgumentsMeant) {
    ScratchDir dir;
    const fs::path echo = MakeEcho(dir.path(), "echo args");
    EXPECT_EQ(LaunchAndWait(echo, "a  b", dir / "out1"), "[a]\n[]\n[b]\n");
    // Quotes, blanks and shell characters in names stay inside one argument.
    const std::string odd = "say \"hi\"; rm -rf x $(id) 'q'";
    EXPECT_EQ(LaunchAndWait(echo, ILaunchManager::JoinArguments({odd, "two"}), dir / "out2"),
              "[" + odd + "]\n[two]\n");
    const fs::path quoted = MakeEcho(dir.path(), "my \"prog\"");
    EXPECT_EQ(LaunchAndWait(quoted, "x", dir / "out3"), "[x]\n");
}

TEST(LaunchTest, MissingProgramThrowsLaunchError) {
    Launcher launcher;
    try {
        launcher.LaunchApp("orlo-no-such-program", "a");
        FAIL() << "no error";
    } catch (const Orlo::CError& e) {
        EXPECT_EQ(e.Code(), ENOENT - 1600);
        EXPECT_EQ(e.Severity(), 5);
        EXPECT_STREQ(e.what(), "Failed to launch child process: orlo-no-such-program");
        EXPECT_STREQ(e.Source(), "i_launch_manager");
    }
}

// A program that is found but cannot be executed fails the launch with the exec's own error, even
// though the program is started by a child that has already gone.
TEST(LaunchTest, ProgramThatCannotRunThrowsItsError) {
    ScratchDir dir;
    WriteFileBytes(dir / "plain", "#!/bin/sh\n");
    fs::permissions(dir / "plain", fs::perms::owner_read | fs::perms::owner_write);
    WriteFileBytes(dir / "garbage", std::string("\x7f"
                                                "ELF\x01\x01",
                                                6));
    fs::permissions(dir / "garbage", fs::perms::owner_all);
    const struct {
        fs::path program;
        int error;
    } cases[] = {{dir / "plain", EACCES}, {dir / "garbage", ENOEXEC}};
    Launcher launcher;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program);
        try {
            launcher.LaunchApp(c.program.string(), "");
            ADD_FAILURE() << "no error";
        } catch (const Orlo::CError& e) {
            EXPECT_EQ(e.Code(), c.error - 1600);
        }
    }
}

TEST(LaunchTest, FileWithoutAssociationStartsNothing) {
    ScratchDir dir;
    WriteFileBytes(dir / "report.zzq", "x");
    // No association tools on the path: nothing is associated and nothing is started.
    const std::string old_path = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", dir.path().c_str(), 1);
    Launcher launcher;
    EXPECT_EQ(ILaunchManager::AssociatedApp((dir / "report.zzq").string()), "");
    EXPECT_FALSE(launcher.LaunchAssociatedApp((dir / "report.zzq").string()));
    setenv("PATH", old_path.c_str(), 1);
}

namespace {

// The children of this process that have ended but were not waited for.
int Zombies() {
    int count = 0;
    const std::string self = std::to_string(::getpid());
    for (const auto& e : fs::directory_iterator("/proc")) {
        const std::string name = e.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::string stat;
        try {
            stat = ReadFileBytes(e.path() / "stat");
        } catch (const std::exception&) {
            continue;  // gone meanwhile
        }
        // "pid (name) S ppid ...": the fields after the last parenthesis.
        std::istringstream rest(stat.substr(stat.rfind(')') + 1));
        std::string state;
        std::string parent;
        rest >> state >> parent;
        if (state == "Z" && parent == self) ++count;
    }
    return count;
}

}  // namespace

// Programs the suite starts are reaped as they end, not kept as zombies until the suite exits, and no
// child of this process is left running for a thread to wait on: the program belongs to init.
TEST(LaunchTest, EndedProgramsAreReaped) {
    Launcher launcher;
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(launcher.LaunchApp("true", ""));
    EXPECT_TRUE(launcher.LaunchApp("sleep", "2"));
    int status = 0;
    EXPECT_EQ(::waitpid(-1, &status, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
    int zombies = -1;
    for (int i = 0; i < 200 && zombies != 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        zombies = Zombies();
    }
    EXPECT_EQ(zombies, 0);
}

// What a test starts ends with the test: the guard kills and reaps a program the launcher's double fork
// handed to init and a child of the test's own, and leaves alone a program started before it.
TEST(LaunchTest, TheTestsGuardEndsTheProgramsStartedWhileItLived) {
    const pid_t before = Orlo::Testing::SpawnProgram({"/bin/sleep", "600"});
    ASSERT_GT(before, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    {
        Orlo::Testing::CStartedPrograms guard;
        EXPECT_TRUE(guard.Running().empty());
        Launcher launcher;
        ASSERT_TRUE(launcher.LaunchApp("/bin/sleep", "601"));
        const pid_t child = Orlo::Testing::SpawnProgram({"/bin/sleep", "602"});
        ASSERT_GT(child, 0);
        std::vector<pid_t> running;
        for (int i = 0; i < 500 && running.size() < 2; ++i) {
            running = guard.Running();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ASSERT_EQ(running.size(), 2u);
        EXPECT_THAT(running, ::testing::Contains(child));
        const pid_t launched = running[0] == child ? running[1] : running[0];
        EXPECT_NE(ReadFileBytes("/proc/" + std::to_string(launched) + "/cmdline").find("601"),
                  std::string::npos);
        EXPECT_EQ(guard.EndAll(), 2);
        EXPECT_TRUE(guard.Running().empty());
        EXPECT_FALSE(fs::exists("/proc/" + std::to_string(child)));  // reaped, not a zombie
        EXPECT_FALSE(fs::exists("/proc/" + std::to_string(launched)));
    }
    EXPECT_TRUE(fs::exists("/proc/" + std::to_string(before)));
    ::kill(before, SIGKILL);
    EXPECT_EQ(Orlo::Testing::WaitForExit(before), -1);
}
