// Temporaries of saves that died are removed by the next save of the same file; those of a save still
// running in another process, and those of other files, stay.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "testing/scratch_dir.h"
#include "utils/files/saves/atomic_file.h"

namespace fs = std::filesystem;
using Orlo::Testing::ReadFileBytes;
using Orlo::Testing::ScratchDir;
using Orlo::Testing::WriteFileBytes;

namespace {

std::set<std::string> Hidden(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) {
        const std::string name = e.path().filename().string();
        if (name[0] == '.') names.insert(name);
    }
    return names;
}

}  // namespace

TEST(StaleTemporaries, OnlyThoseNoLiveSaveHoldsGo) {
    ScratchDir dir;
    const fs::path target = dir / "line.DT1";
    WriteFileBytes(target, "old");
    // Left by saves that died: of this file (one with the second name a pair writer keeps beside it),
    // and of another file whose name starts alike.
    WriteFileBytes(dir / ".line.DT1.tmp-Dead01", "x");
    WriteFileBytes(dir / ".line.DT1.tmp-Dead02.old", "x");
    WriteFileBytes(dir / ".line.DT1x.tmp-Other1", "x");

    // A save of the same file running in another process, stopped halfway.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        Orlo::CAtomicFile save(target);
        char ok = save.Open() && save.Write("half", 4) ? 'y' : 'n';
        (void)::write(ready[1], &ok, 1);
        ::pause();
        ::_exit(0);
    }
    // The stopped save goes with the test, whatever fails first.
    struct Held {
        pid_t pid;
        void Kill() {
            if (pid <= 0) return;
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
            pid = -1;
        }
        ~Held() { Kill(); }
    } held{child};
    char ok = 0;
    ASSERT_EQ(::read(ready[0], &ok, 1), 1);
    ASSERT_EQ(ok, 'y');
    const std::set<std::string> before = Hidden(dir.path());
    std::string live;
    for (const std::string& name : before)
        if (name.rfind(".line.DT1.tmp-", 0) == 0 && name != ".line.DT1.tmp-Dead01" &&
            name != ".line.DT1.tmp-Dead02.old")
            live = name;
    ASSERT_FALSE(live.empty());
    // The live save keeps the old file under a second name beside its temporary, as a pair writer does
    // until its header has followed: it must outlive the stale temporaries around it.
    const std::string backup = live + ".old";
    WriteFileBytes(dir / backup, "old pair");

    ASSERT_TRUE(Orlo::WriteFileAtomically(target, "new"));
    EXPECT_EQ(ReadFileBytes(target), "new");
    EXPECT_EQ(Hidden(dir.path()), (std::set<std::string>{live, backup, ".line.DT1x.tmp-Other1"}));

    // Once that save has died too, the next save removes its temporary as well.
    held.Kill();
    ::close(ready[0]);
    ::close(ready[1]);
    ASSERT_TRUE(Orlo::WriteFileAtomically(target, "newer"));
    EXPECT_EQ(Hidden(dir.path()), (std::set<std::string>{".line.DT1x.tmp-Other1"}));
}

// Several files at once, as a line pair asks: each file's dead temporaries go, in whichever folder it
// lies, and those of other files stay.
TEST(StaleTemporaries, AListOfFilesLosesEachOnesDeadTemporaries) {
    ScratchDir dir;
    fs::create_directories(dir / "other");
    const fs::path hd = dir / "L.HD", dt1 = dir / "L.DT1", far = dir / "other" / "M.DT1";
    for (const fs::path& f : {hd, dt1, far}) WriteFileBytes(f, "x");
    for (const char* name : {".L.HD.tmp-Dead01", ".L.DT1.tmp-Dead02", ".L.DT1.tmp-Dead03.old",
                             ".L.DTX.tmp-Other1", ".L.HD.tmp-TooLong1"})
        WriteFileBytes(dir / name, "x");
    WriteFileBytes(dir / "other" / ".M.DT1.tmp-Dead04", "x");
    WriteFileBytes(dir / "other" / ".L.HD.tmp-Dead05", "x");  // another folder's file of the same name

    EXPECT_EQ(Orlo::RemoveStaleTemporaries(std::vector<fs::path>{hd, dt1, far}), 4u);
    EXPECT_EQ(Hidden(dir.path()), (std::set<std::string>{".L.DTX.tmp-Other1", ".L.HD.tmp-TooLong1"}));
    EXPECT_EQ(Hidden(dir / "other"), (std::set<std::string>{".L.HD.tmp-Dead05"}));
}
