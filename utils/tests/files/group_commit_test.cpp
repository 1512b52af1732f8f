// A group of files is replaced as one: after a kill at any moment the next reader of any one of them finds
// the whole old group or the whole new one, and nothing else is left in the folder.
#include "utils/files/saves/group_commit.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "testing/kill_points.h"
#include "testing/scratch_dir.h"
#include "testing/small_disk.h"
#include "utils/files/saves/atomic_file.h"
#include "utils/files/saves/save_seams.h"

namespace {

namespace fs = std::filesystem;
using Orlo::Testing::ReadFileBytes;
using Orlo::Testing::ScratchDir;
using Orlo::Testing::WriteFileBytes;

std::set<std::string> Names(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
    return names;
}

/// A folder ("files") on a memory disk where one can be mounted (flushing costs nothing there), else a
/// scratch one.
class FastFolder {
public:
    FastFolder() {
        path_ = (disk_.Mounted() ? disk_.path() : scratch_.path()) / "files";
        fs::create_directory(path_);
    }
    const fs::path& path() const { return path_; }
    fs::path operator/(const std::string& name) const { return path_ / name; }

private:
    ScratchDir scratch_{"orlo-group"};
    Orlo::Testing::SmallDisk disk_{16 << 20};
    fs::path path_;
};

/// Three files of one group: two that exist and one that is new.
struct Group {
    FastFolder dir;
    std::vector<std::string> names{"A.HD", "A.DT1", "A.new"};
    std::vector<std::string> before{"old header", "old traces", ""};
    std::vector<std::string> after{"new header!", "new traces, longer", "a new file"};

    Group() {
        for (std::size_t i = 0; i < 2; ++i) WriteFileBytes(dir / names[i], before[i]);
    }
    /// Saves the new group in `folder`.
    void Save(const fs::path& folder) const {
        std::vector<std::unique_ptr<Orlo::CAtomicFile>> files;
        Orlo::CFileGroupCommit group;
        for (std::size_t i = 0; i < names.size(); ++i) {
            files.push_back(std::make_unique<Orlo::CAtomicFile>(folder / names[i]));
            if (!files.back()->Open() || !files.back()->Write(after[i].data(), after[i].size())) return;
            group.Add(*files.back());
        }
        group.Commit();
    }
    /// "old" or "new" when every file holds that version, else what each holds.
    std::string Version(const fs::path& folder) const {
        std::string olds, news, each;
        bool allOld = true, allNew = true;
        for (std::size_t i = 0; i < names.size(); ++i) {
            const bool exists = fs::exists(folder / names[i]);
            const std::string bytes = exists ? ReadFileBytes(folder / names[i]) : "(none)";
            allOld = allOld && (i < 2 ? bytes == before[i] : !exists);
            allNew = allNew && bytes == after[i];
            each += names[i] + "=" + bytes + " ";
        }
        return allOld ? "old" : allNew ? "new" : each;
    }
};

// A kill just before any of the renames leaves a complete record: reading any one file of the group
// puts the whole new group in place and leaves nothing else. A normal save leaves no record either.
TEST(GroupCommit, AKillAtEachRenameIsFinishedByTheNextReaderOfAnyFile) {
    for (std::size_t member = 0; member < 3; ++member) {
        for (std::size_t reader = 0; reader < 3; ++reader) {
            SCOPED_TRACE("killed before rename " + std::to_string(member) + ", read " +
                         std::to_string(reader));
            Group g;
            ASSERT_TRUE(Orlo::Testing::KilledAtGroupRename([&] { g.Save(g.dir.path()); }, member));
            EXPECT_TRUE(fs::exists(Orlo::GroupCommitRecordOf(g.dir / g.names[reader])));
            Orlo::FinishInterruptedSaves(g.dir / g.names[reader]);
            EXPECT_EQ(g.Version(g.dir.path()), "new");
            // The other files' stale temporaries go when they are read in turn.
            for (const std::string& name : g.names) Orlo::FinishInterruptedSaves(g.dir / name);
            EXPECT_EQ(Names(g.dir.path()), (std::set<std::string>{"A.HD", "A.DT1", "A.new"}));
        }
    }
    Group g;
    g.Save(g.dir.path());
    EXPECT_EQ(g.Version(g.dir.path()), "new");
    EXPECT_EQ(Names(g.dir.path()), (std::set<std::string>{"A.HD", "A.DT1", "A.new"}));
}

// The record as a kill before the first rename leaves it, cut at every byte, changed in one byte or
// followed by one: only the record exactly as written rolls forward; every other one rolls back and
// leaves the old files alone.
TEST(GroupCommit, OnlyACompleteRecordRollsForward) {
    Group g;
    ASSERT_TRUE(Orlo::Testing::KilledAtGroupRename([&] { g.Save(g.dir.path()); }, 0));
    const std::string record = ReadFileBytes(Orlo::GroupCommitRecordOf(g.dir / "A.HD"));
    ASSERT_EQ(record.rfind("orlo-file-group 1 ", 0), 0u);

    struct Case {
        std::string bytes;
        const char* version;
    };
    std::vector<Case> cases;
    for (std::size_t cut = 0; cut < record.size(); ++cut) cases.push_back({record.substr(0, cut), "old"});
    std::string changed = record;
    changed[record.size() / 2] ^= 0x01;
    cases.push_back({changed, "old"});
    cases.push_back({record + "\n", "old"});
    cases.push_back({record, "new"});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        // The files as the kill left them; the record is one file under each target's record name.
        const fs::path copy = g.dir.path().parent_path() / "case";
        fs::remove_all(copy);
        fs::copy(g.dir.path(), copy, fs::copy_options::recursive);
        for (const std::string& name : g.names) fs::remove(Orlo::GroupCommitRecordOf(copy / name));
        WriteFileBytes(Orlo::GroupCommitRecordOf(copy / "A.HD"), c.bytes);
        for (const char* name : {"A.DT1", "A.new"})
            fs::create_hard_link(Orlo::GroupCommitRecordOf(copy / "A.HD"),
                                 Orlo::GroupCommitRecordOf(copy / name));

        for (const std::string& name : g.names) Orlo::FinishInterruptedSaves(copy / name);
        EXPECT_EQ(g.Version(copy), std::string(c.version));
        EXPECT_EQ(Names(copy),
                  (c.version == std::string("new") ? std::set<std::string>{"A.HD", "A.DT1", "A.new"}
                                                   : std::set<std::string>{"A.HD", "A.DT1"}));
    }
}

// The rename hook is called on the thread that installed it, before each member's rename, and never
// for a group committed on another thread.
TEST(GroupCommit, TheRenameHookSeesOnlyItsOwnThreadsCommits) {
    Group g;
    std::vector<std::size_t> seen;
    const Orlo::CScopedGroupRenameHook hook([&](std::size_t i) { seen.push_back(i); });
    std::thread([&] { g.Save(g.dir.path()); }).join();
    EXPECT_EQ(g.Version(g.dir.path()), "new");
    EXPECT_TRUE(seen.empty());
    g.Save(g.dir.path());
    EXPECT_EQ(seen, (std::vector<std::size_t>{0, 1, 2}));
}

// While the process that commits a group lives, nobody else touches what it made: its record, its
// temporaries and the old files it keeps aside stay through other saves' cleanup and through reads.
// Once it is dead, the next reader finishes it.
TEST(GroupCommit, ALiveCommitIsLeftAloneAndADeadOneFinished) {
    Group g;
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const Orlo::CScopedGroupRenameHook hook([&](std::size_t i) {
            if (i != 1) return;
            (void)::write(ready[1], "y", 1);
            ::pause();
        });
        g.Save(g.dir.path());
        ::_exit(0);
    }
    char ok = 0;
    ASSERT_EQ(::read(ready[0], &ok, 1), 1);
    const std::set<std::string> live = Names(g.dir.path());
    for (const std::string& name : g.names)
        EXPECT_TRUE(live.count(Orlo::GroupCommitRecordOf(name).filename().string())) << name;
    for (const std::string& name : g.names) {
        EXPECT_EQ(Orlo::RemoveStaleTemporaries(g.dir / name), 0u);
        Orlo::FinishInterruptedSaves(g.dir / name);
    }
    EXPECT_EQ(Names(g.dir.path()), live);

    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    ::close(ready[0]);
    ::close(ready[1]);
    Orlo::FinishInterruptedSaves(g.dir / "A.new");
    EXPECT_EQ(g.Version(g.dir.path()), "new");
    for (const std::string& name : g.names) Orlo::FinishInterruptedSaves(g.dir / name);
    EXPECT_EQ(Names(g.dir.path()), (std::set<std::string>{"A.HD", "A.DT1", "A.new"}));
}

// A rename that fails puts back the files already renamed: the old group stands and nothing is left.
TEST(GroupCommit, AFailedRenamePutsTheOldGroupBack) {
    for (std::size_t failing = 0; failing < 3; ++failing) {
        SCOPED_TRACE(failing);
        Group g;
        std::vector<std::unique_ptr<Orlo::CAtomicFile>> files;
        Orlo::CFileGroupCommit group([failing](std::size_t i) { return i == failing; });
        for (std::size_t i = 0; i < g.names.size(); ++i) {
            files.push_back(std::make_unique<Orlo::CAtomicFile>(g.dir / g.names[i]));
            ASSERT_TRUE(files.back()->Open() && files.back()->Write(g.after[i].data(), g.after[i].size()));
            group.Add(*files.back());
        }
        EXPECT_FALSE(group.Commit());
        EXPECT_EQ(group.FailedMember(), failing);
        EXPECT_EQ(group.Error(), std::error_code(EIO, std::generic_category()));
        files.clear();
        EXPECT_EQ(g.Version(g.dir.path()), "old");
        EXPECT_EQ(Names(g.dir.path()), (std::set<std::string>{"A.HD", "A.DT1"}));
    }
}

// The written temporaries go in under their own names: one that another file took after it was written is
// never moved in, nor removed (it is not the group's), and the old group stands. After a commit the atomic
// files hold nothing, and only the targets are left.
TEST(GroupCommit, AWrittenTemporaryGoesInOnlyWhileItIsTheFileWritten) {
    for (const bool replaced : {true, false}) {
        SCOPED_TRACE(replaced ? "replaced" : "as written");
        Group g;
        std::vector<std::unique_ptr<Orlo::CAtomicFile>> files;
        Orlo::CFileGroupCommit group;
        for (std::size_t i = 0; i < g.names.size(); ++i) {
            files.push_back(std::make_unique<Orlo::CAtomicFile>(g.dir / g.names[i]));
            ASSERT_TRUE(files.back()->Open() && files.back()->Write(g.after[i].data(), g.after[i].size()));
            group.Add(*files.back());
        }
        const fs::path taken = files[1]->TempPath();
        if (replaced) {
            WriteFileBytes(g.dir / "planted", "not ours");
            fs::rename(g.dir / "planted", taken);
        }
        EXPECT_EQ(group.Commit(), !replaced);
        std::set<std::string> left{"A.HD", "A.DT1", "A.new"};
        if (replaced) {
            EXPECT_EQ(group.FailedMember(), 1u);
            EXPECT_EQ(group.Error(), std::error_code(ESTALE, std::generic_category()));
            files.clear();
            EXPECT_EQ(g.Version(g.dir.path()), "old");
            EXPECT_EQ(ReadFileBytes(taken), "not ours");
            left = {"A.HD", "A.DT1", taken.filename().string()};
        } else {
            EXPECT_EQ(g.Version(g.dir.path()), "new");
            for (const auto& file : files) {
                EXPECT_TRUE(file->TempPath().empty());
                EXPECT_EQ(file->Descriptor(), -1);
            }
        }
        files.clear();
        EXPECT_EQ(Names(g.dir.path()), left);
    }
}

/// A group that writes one file over an old one and removes another: "A.HD" is rewritten, "A.gone" goes.
struct RemovingGroup {
    FastFolder dir;

    RemovingGroup() {
        WriteFileBytes(dir / "A.HD", "old header");
        WriteFileBytes(dir / "A.gone", "old and going");
    }
    bool Save(Orlo::CFileGroupCommit::Fault fault = {}) const {
        Orlo::CAtomicFile file(dir / "A.HD");
        const std::string bytes = "new header!";
        if (!file.Open() || !file.Write(bytes.data(), bytes.size())) return false;
        Orlo::CFileGroupCommit group(std::move(fault));
        group.Add(file);
        group.AddRemove(dir / "A.gone");
        return group.Commit();
    }
    /// "old" or "new" when the folder holds that version whole, else what it holds.
    std::string Version() const {
        const std::string header = ReadFileBytes(dir / "A.HD");
        const bool gone = !fs::exists(fs::symlink_status(dir / "A.gone"));
        if (header == "old header" && !gone && ReadFileBytes(dir / "A.gone") == "old and going") return "old";
        if (header == "new header!" && gone) return "new";
        return header + (gone ? " without A.gone" : " with A.gone");
    }
};

// A file the group removes goes with the group: a kill before any rename or removal leaves a record that
// the next reader of either file rolls forward whole; a record that never became complete leaves the old
// group whole; a failed step puts the removed file back.
TEST(GroupCommit, ARemovedFileGoesWithTheGroupOrStays) {
    for (std::size_t member = 0; member < 2; ++member) {
        for (const char* reader : {"A.HD", "A.gone"}) {
            SCOPED_TRACE("killed before step " + std::to_string(member) + ", read " + reader);
            RemovingGroup g;
            ASSERT_TRUE(Orlo::Testing::KilledAtGroupRename([&] { g.Save(); }, member));
            Orlo::FinishInterruptedSaves(g.dir / reader);
            EXPECT_EQ(g.Version(), "new");
            for (const char* name : {"A.HD", "A.gone"}) Orlo::FinishInterruptedSaves(g.dir / name);
            EXPECT_EQ(Names(g.dir.path()), (std::set<std::string>{"A.HD"}));
        }
    }
    {
        SCOPED_TRACE("the record cut short");
        RemovingGroup g;
        ASSERT_TRUE(Orlo::Testing::KilledAtGroupRename([&] { g.Save(); }, 0));
        const fs::path record = Orlo::GroupCommitRecordOf(g.dir / "A.HD");
        const std::string bytes = ReadFileBytes(record);
        fs::remove(record);
        WriteFileBytes(record, bytes.substr(0, bytes.size() - 1));
        fs::remove(Orlo::GroupCommitRecordOf(g.dir / "A.gone"));
        fs::create_hard_link(record, Orlo::GroupCommitRecordOf(g.dir / "A.gone"));
        for (const char* name : {"A.gone", "A.HD"}) Orlo::FinishInterruptedSaves(g.dir / name);
        EXPECT_EQ(g.Version(), "old");
        EXPECT_EQ(Names(g.dir.path()), (std::set<std::string>{"A.HD", "A.gone"}));
    }
    for (std::size_t failing = 0; failing < 2; ++failing) {
        SCOPED_TRACE("step " + std::to_string(failing) + " fails");
        RemovingGroup g;
        EXPECT_FALSE(g.Save([failing](std::size_t i) { return i == failing; }));
        EXPECT_EQ(g.Version(), "old");
        EXPECT_EQ(Names(g.dir.path()), (std::set<std::string>{"A.HD", "A.gone"}));
    }
    RemovingGroup g;
    EXPECT_TRUE(g.Save());
    EXPECT_EQ(g.Version(), "new");
    EXPECT_EQ(Names(g.dir.path()), (std::set<std::string>{"A.HD"}));
}

// Only the name itself goes, and only a plain file's: a link is refused and left with what it leads to;
// a name that is not there is nothing to do.
TEST(GroupCommit, ARemovalTakesOnlyAPlainFilesName) {
    FastFolder dir;
    WriteFileBytes(dir / "target", "kept");
    fs::create_symlink(dir / "target", dir / "link");
    {
        Orlo::CFileGroupCommit group;
        group.AddRemove(dir / "link");
        EXPECT_FALSE(group.Commit());
        EXPECT_EQ(group.Error(), std::error_code(EINVAL, std::generic_category()));
    }
    EXPECT_TRUE(fs::is_symlink(dir / "link"));
    EXPECT_EQ(ReadFileBytes(dir / "target"), "kept");
    {
        Orlo::CFileGroupCommit group;
        group.AddRemove(dir / "absent");
        EXPECT_TRUE(group.Commit());
    }
    EXPECT_EQ(Names(dir.path()), (std::set<std::string>{"link", "target"}));
}

}  // namespace
