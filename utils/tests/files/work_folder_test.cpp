// Work folders carry their owner's lock: a folder whose owner died is listed for recovery, one whose
// owner lives (in this process or another) never is.
#include "utils/files/work_folder.h"
#include "utils/files/work_folder_note.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "testing/child_process.h"
#include "testing/scratch_dir.h"
#include "utils/core/orlo_error.h"

namespace fs = std::filesystem;
using Orlo::CWorkFolder;
using Orlo::ListHeldWorkFolders;
using Orlo::ListStaleWorkFolders;
using Orlo::NoteWorkFolder;
using Orlo::Testing::ReadFileBytes;
using Orlo::Testing::RunCommand;
using Orlo::Testing::ScratchDir;
using Orlo::Testing::WriteFileBytes;

namespace {

/// A temporary folder of the test's own, so that the base of work folders is private to it.
class WorkFolderLockTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (const char* old = std::getenv("TMPDIR")) tmpdir_ = old;
        ASSERT_EQ(::setenv("TMPDIR", scratch_.path().c_str(), 1), 0);
    }
    void TearDown() override {
        if (tmpdir_)
            ::setenv("TMPDIR", tmpdir_->c_str(), 1);
        else
            ::unsetenv("TMPDIR");
    }

    fs::path Base() const { return scratch_ / "work"; }

    /// The stale folders of the base with their owners.
    std::vector<std::pair<fs::path, pid_t>> Stale() const {
        std::vector<std::pair<fs::path, pid_t>> found;
        for (const auto& s : ListStaleWorkFolders(Base())) found.emplace_back(s.folder, s.owner);
        return found;
    }

    /// Whether another process can take the folder's lock at once (util-linux flock -n).
    static bool LockIsFree(const fs::path& folder) {
        return RunCommand("flock -n '" + (folder / CWorkFolder::kLockFile).string() +
                          "' true && echo free") == "free\n";
    }

    ScratchDir scratch_{"work-folder"};
    std::optional<std::string> tmpdir_;
};

}  // namespace

// The life of one folder in this process: made locked with its owner recorded, listed only once it is
// let go, taken over, then removed whole.
TEST_F(WorkFolderLockTest, LockedWhileHeldListedOnceLetGo) {
    // An empty base name is refused rather than taking the temporary folder itself for the base.
    EXPECT_THROW(CWorkFolder::Make(""), Orlo::CError);
    CWorkFolder folder = CWorkFolder::Make("work");
    ASSERT_TRUE(folder);
    const fs::path path = folder.Path();
    EXPECT_EQ(path.parent_path(), Base());
    struct stat st {};
    ASSERT_EQ(::lstat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(ReadFileBytes(path / CWorkFolder::kLockFile), std::to_string(::getpid()) + "\n");
    WriteFileBytes(path / "interp.sdb", "data");
    EXPECT_FALSE(LockIsFree(path));
    EXPECT_TRUE(Stale().empty());
    EXPECT_FALSE(CWorkFolder::Adopt(path));

    // Held, the folder is listed with its owner and the note the owner left in the lock file after its
    // id; a note cannot break the owner's line.
    EXPECT_TRUE(NoteWorkFolder(folder, "/data/site a/survey.qrb"));
    EXPECT_FALSE(NoteWorkFolder(folder, "two\nlines"));
    EXPECT_EQ(ReadFileBytes(path / CWorkFolder::kLockFile),
              std::to_string(::getpid()) + "\n/data/site a/survey.qrb\n");
    const auto held = ListHeldWorkFolders(Base());
    ASSERT_EQ(held.size(), 1u);
    EXPECT_EQ(held[0].folder, path);
    EXPECT_EQ(held[0].owner, ::getpid());
    EXPECT_EQ(held[0].note, "/data/site a/survey.qrb");

    // Moving hands the lock on; destroying lets it go and leaves the folder with its files.
    std::optional<CWorkFolder> moved(std::move(folder));
    EXPECT_FALSE(folder);
    EXPECT_FALSE(LockIsFree(path));
    moved.reset();
    EXPECT_TRUE(LockIsFree(path));
    EXPECT_EQ(ReadFileBytes(path / "interp.sdb"), "data");
    EXPECT_EQ(Stale(), (std::vector<std::pair<fs::path, pid_t>>{{path, ::getpid()}}));
    EXPECT_TRUE(ListHeldWorkFolders(Base()).empty());

    CWorkFolder adopted = CWorkFolder::Adopt(path);
    ASSERT_TRUE(adopted);
    EXPECT_TRUE(Stale().empty());
    EXPECT_FALSE(LockIsFree(path));
    EXPECT_TRUE(adopted.Remove());
    EXPECT_FALSE(fs::exists(path));
    EXPECT_TRUE(fs::is_empty(Base()));
}

// A process killed while it holds a folder: a second process lists it with the dead owner's id, and
// not before; the folder keeps everything in it.
TEST_F(WorkFolderLockTest, FolderOfAKilledProcessIsListedWithItsOwner) {
    const auto [child, line] = Orlo::Testing::ForkHolding([] {
        static CWorkFolder held;  // kept by the child until it is killed
        held = CWorkFolder::Make("work");
        WriteFileBytes(held.Path() / "unsaved.txt", "work");
        return held.Path().string();
    });
    const fs::path path = line;
    ASSERT_TRUE(fs::is_directory(path));

    EXPECT_FALSE(LockIsFree(path));
    EXPECT_TRUE(Stale().empty());
    EXPECT_FALSE(CWorkFolder::Adopt(path));
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);

    EXPECT_TRUE(LockIsFree(path));
    EXPECT_EQ(Stale(), (std::vector<std::pair<fs::path, pid_t>>{{path, child}}));
    EXPECT_EQ(ReadFileBytes(path / "unsaved.txt"), "work");
}

// A program working in another's folder (a viewer in the project manager's) shares its lock: the folder
// is taken while either lives, so its maker's death alone never makes it left behind, and nobody adopts
// it meanwhile. A folder without a lock file, or a link to a work folder, is not shared.
TEST_F(WorkFolderLockTest, ASharedFolderIsTakenWhileAnyOfItsProgramsLives) {
    const auto [maker, line] = Orlo::Testing::ForkHolding([] {
        static CWorkFolder held;  // kept by the child until it is killed
        held = CWorkFolder::Make("work");
        return held.Path().string();
    });
    const fs::path path = line;
    const auto [viewer, shared] = Orlo::Testing::ForkHolding([path] {
        static Orlo::CWorkFolderShare share;
        share = Orlo::CWorkFolderShare::Take(path);
        return share ? share.Path().string() : std::string("none");
    });
    EXPECT_EQ(shared, path.string());
    ::kill(maker, SIGKILL);
    ::waitpid(maker, nullptr, 0);
    EXPECT_FALSE(LockIsFree(path));
    EXPECT_TRUE(Stale().empty());
    EXPECT_FALSE(CWorkFolder::Adopt(path));
    ::kill(viewer, SIGKILL);
    ::waitpid(viewer, nullptr, 0);
    EXPECT_EQ(Stale().size(), 1u);

    // Taken over by a recovery, the folder is not shared; given up, it is.
    {
        const CWorkFolder adopted = CWorkFolder::Adopt(path);
        ASSERT_TRUE(adopted);
        EXPECT_FALSE(Orlo::CWorkFolderShare::Take(path));
    }
    Orlo::CWorkFolderShare share = Orlo::CWorkFolderShare::Take(path);
    EXPECT_TRUE(share);
    EXPECT_TRUE(Stale().empty());
    share.Release();
    EXPECT_EQ(Stale().size(), 1u);

    fs::create_directories(scratch_ / "plain");
    fs::create_directory_symlink(path, scratch_ / "link");
    EXPECT_FALSE(Orlo::CWorkFolderShare::Take(scratch_ / "plain"));
    EXPECT_FALSE(Orlo::CWorkFolderShare::Take(scratch_ / "link"));
    EXPECT_FALSE(fs::exists(scratch_ / "plain" / CWorkFolder::kLockFile));
}

// A program started while a folder is held never holds its lock: the lock goes with the folder's owner.
TEST_F(WorkFolderLockTest, StartedProgramsDoNotInheritTheLock) {
    std::optional<CWorkFolder> folder(CWorkFolder::Make("work"));
    const fs::path path = folder->Path();
    const pid_t sleeper = Orlo::Testing::SpawnProgram({"/bin/sleep", "30"});
    ASSERT_GT(sleeper, 0);
    folder.reset();
    EXPECT_TRUE(LockIsFree(path));
    EXPECT_EQ(Stale().size(), 1u);
    ::kill(sleeper, SIGKILL);
    Orlo::Testing::WaitForExit(sleeper);
}

// What else lies in the base: only real folders whose lock nobody holds, or that have none, are listed;
// the listing changes nothing.
TEST_F(WorkFolderLockTest, OnlyUnownedRealFoldersAreListed) {
    const CWorkFolder live = CWorkFolder::Make("work");
    struct Entry {
        const char* name;
        void (*make)(const fs::path&);
        bool listed;
    };
    const Entry entries[] = {
        {"0000-0000-0000-0001", [](const fs::path& p) { fs::create_directory(p); }, true},  // no lock file
        {"0000-0000-0000-0002",
         [](const fs::path& p) {
             fs::create_directory(p);
             WriteFileBytes(p / CWorkFolder::kLockFile, "garbage");
         },
         true},
        {".new-0000-0000-0000-0003", [](const fs::path& p) { fs::create_directory(p); },
         false},  // being made
        {"0000-0000-0000-0004", [](const fs::path& p) { fs::create_directory_symlink("/", p); }, false},
        {"0000-0000-0000-0005", [](const fs::path& p) { WriteFileBytes(p, "file"); }, false},
        {"0000-0000-0000-0006",
         [](const fs::path& p) {
             fs::create_directory(p);
             fs::create_symlink("/etc/passwd", p / CWorkFolder::kLockFile);
         },
         false},
    };
    std::vector<std::pair<fs::path, pid_t>> expected;
    for (const Entry& e : entries) {
        e.make(Base() / e.name);
        if (e.listed) expected.emplace_back(Base() / e.name, 0);
    }
    const auto before = Orlo::Testing::FilesBelow(Base());
    const std::string passwd = ReadFileBytes("/etc/passwd");
    EXPECT_EQ(Stale(), expected);
    EXPECT_EQ(Orlo::Testing::FilesBelow(Base()), before);
    EXPECT_TRUE(ListStaleWorkFolders(scratch_ / "missing").empty());

    // A folder of an earlier version is taken over with a lock file of its own.
    CWorkFolder adopted = CWorkFolder::Adopt(Base() / entries[0].name);
    ASSERT_TRUE(adopted);
    EXPECT_EQ(ReadFileBytes(adopted.Path() / CWorkFolder::kLockFile), std::to_string(::getpid()) + "\n");
    EXPECT_FALSE(CWorkFolder::Adopt(Base() / entries[3].name));
    EXPECT_FALSE(CWorkFolder::Adopt(Base() / entries[5].name));
    EXPECT_TRUE(fs::is_symlink(Base() / entries[5].name / CWorkFolder::kLockFile));
    EXPECT_EQ(ReadFileBytes("/etc/passwd"), passwd);
    EXPECT_FALSE(fs::is_empty(live.Path()));
}

namespace {

/// A child process making a work folder that stops at one step of the making (CScopedWorkFolderHook):
/// killed there, or waiting there until the test lets it go on. The child keeps what it made until it is
/// killed.
class MakerAt {
public:
    MakerAt(int step, bool die) {
        if (::pipe2(at_, O_CLOEXEC) != 0 || ::pipe2(go_, O_CLOEXEC) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            std::string line;
            try {
                bool stopped = false;  // once: a maker whose folder was taken makes another
                const Orlo::CScopedWorkFolderHook hook([&](int at) {
                    if (at != step || std::exchange(stopped, true)) return;
                    if (die) ::raise(SIGKILL);
                    char c = '!';
                    (void)!::write(at_[1], &c, 1);
                    (void)!::read(go_[0], &c, 1);
                });
                static CWorkFolder held;
                held = CWorkFolder::Make("work");
                line = held.Path().string();
            } catch (...) {
            }
            line += '\n';
            (void)!::write(at_[1], line.data(), line.size());
            for (;;) ::pause();
        }
        ::close(at_[1]);
        ::close(go_[0]);
        at_[1] = go_[0] = -1;
        if (die) {
            int status = 0;
            ::waitpid(pid_, &status, 0);
            killed_ = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
            pid_ = -1;
        } else {
            char c = 0;
            stopped_ = pid_ > 0 && ::read(at_[0], &c, 1) == 1 && c == '!';
        }
    }
    ~MakerAt() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        for (int fd : {at_[0], at_[1], go_[0], go_[1]})
            if (fd >= 0) ::close(fd);
    }
    MakerAt(const MakerAt&) = delete;
    MakerAt& operator=(const MakerAt&) = delete;

    /// Whether a dying maker died at its step, and a waiting one waits there.
    bool AtStep() const { return killed_ || stopped_; }

    /// Lets a waiting maker go on; the folder it made in the end (empty when it failed).
    fs::path GoOn() {
        char c = '!';
        if (::write(go_[1], &c, 1) != 1) return {};
        std::string line;
        while (::read(at_[0], &c, 1) == 1 && c != '\n') line += c;
        return line;
    }

private:
    int at_[2] = {-1, -1};
    int go_[2] = {-1, -1};
    pid_t pid_ = -1;
    bool killed_ = false;
    bool stopped_ = false;
};

/// The folders under `base` that still have their birth name.
std::vector<fs::path> BirthsIn(const fs::path& base) {
    std::vector<fs::path> found;
    std::error_code ec;
    for (fs::directory_iterator it(base, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().filename().string().rfind(".new-", 0) == 0) found.push_back(it->path());
    return found;
}

}  // namespace

// A start killed at any step of making its folder leaves a folder under its birth name, which is never
// listed for recovery; the next start removes it, and leaves only its own folder.
TEST_F(WorkFolderLockTest, AStartKilledWhileMakingItsFolderLeavesNothingOnceTheNextStarts) {
    for (int step = 1; step <= 3; ++step) {
        SCOPED_TRACE(step);
        {
            const MakerAt maker(step, true);
            ASSERT_TRUE(maker.AtStep());
        }
        ASSERT_EQ(BirthsIn(Base()).size(), 1u);
        EXPECT_TRUE(Stale().empty());

        CWorkFolder next = CWorkFolder::Make("work");
        EXPECT_TRUE(BirthsIn(Base()).empty());
        std::vector<fs::path> left;
        for (const auto& entry : fs::directory_iterator(Base())) left.push_back(entry.path());
        EXPECT_EQ(left, std::vector<fs::path>{next.Path()});
        EXPECT_TRUE(next.Remove());
    }
}

// A start that is making its folder while another starts: before its lock is held, the other start may
// take its folder for a dead one's and remove it, and the maker then makes another; once the lock is held
// the folder is left alone. Either way the maker ends up with a locked folder of its own.
TEST_F(WorkFolderLockTest, AFolderBeingMadeIsRemadeOrLeftButNeverLost) {
    struct Case {
        int step;
        bool removed;  // whether the other start removes the folder being made
    };
    for (const Case c : {Case{1, true}, Case{2, true}, Case{3, false}}) {
        SCOPED_TRACE(c.step);
        // What the makers of earlier cases left (their processes are gone) does not count here.
        fs::remove_all(Base());
        MakerAt maker(c.step, false);
        ASSERT_TRUE(maker.AtStep());
        const std::vector<fs::path> births = BirthsIn(Base());
        ASSERT_EQ(births.size(), 1u);

        const CWorkFolder other = CWorkFolder::Make("work");
        EXPECT_EQ(fs::exists(fs::symlink_status(births[0])), !c.removed);

        const fs::path made = maker.GoOn();
        ASSERT_FALSE(made.empty());
        EXPECT_EQ(made.parent_path(), Base());
        EXPECT_TRUE(fs::is_directory(made));
        EXPECT_FALSE(LockIsFree(made));
        if (!c.removed) {
            EXPECT_EQ(made.filename().string(), births[0].filename().string().substr(5));
        }
        EXPECT_FALSE(fs::exists(fs::symlink_status(births[0])));
        EXPECT_TRUE(BirthsIn(Base()).empty());
        EXPECT_TRUE(Stale().empty());
    }
}

// What a start removes from the base: birth folders of dead makers (empty, or holding only a lock file
// nobody holds). Anything else under a birth name (more files, a link, a file, a lock file that is a
// link) and every named folder stay as they are.
TEST_F(WorkFolderLockTest, OnlyDeadMakersBirthFoldersAreRemoved) {
    fs::create_directories(Base());
    const fs::path elsewhere = scratch_ / "elsewhere";
    fs::create_directories(elsewhere);
    struct Entry {
        const char* name;
        void (*make)(const fs::path& entry, const fs::path& elsewhere);
        bool removed;
    };
    const Entry entries[] = {
        {".new-0000-0000-0000-0001", [](const fs::path& p, const fs::path&) { fs::create_directory(p); },
         true},
        {".new-0000-0000-0000-0002",
         [](const fs::path& p, const fs::path&) {
             fs::create_directory(p);
             WriteFileBytes(p / CWorkFolder::kLockFile, "12345\n");
         },
         true},
        {".new-0000-0000-0000-0003",
         [](const fs::path& p, const fs::path&) {
             fs::create_directory(p);
             WriteFileBytes(p / CWorkFolder::kLockFile, "12345\n");
             WriteFileBytes(p / "interp.sdb", "data");
         },
         false},
        {".new-0000-0000-0000-0004",
         [](const fs::path& p, const fs::path& e) { fs::create_directory_symlink(e, p); }, false},
        {".new-0000-0000-0000-0005", [](const fs::path& p, const fs::path&) { WriteFileBytes(p, "file"); },
         false},
        {".new-0000-0000-0000-0006",
         [](const fs::path& p, const fs::path& e) {
             fs::create_directory(p);
             WriteFileBytes(e / "target", "kept");
             fs::create_symlink(e / "target", p / CWorkFolder::kLockFile);
         },
         false},
        {"0000-0000-0000-0007", [](const fs::path& p, const fs::path&) { fs::create_directory(p); }, false},
    };
    std::size_t expected = 0;
    for (const Entry& e : entries) {
        e.make(Base() / e.name, elsewhere);
        if (e.removed) ++expected;
    }
    EXPECT_EQ(Orlo::RemoveStaleNewWorkFolders(Base()), expected);
    for (const Entry& e : entries) {
        SCOPED_TRACE(e.name);
        EXPECT_EQ(fs::exists(fs::symlink_status(Base() / e.name)), !e.removed);
    }
    EXPECT_EQ(ReadFileBytes(elsewhere / "target"), "kept");
    EXPECT_EQ(ReadFileBytes(Base() / entries[2].name / "interp.sdb"), "data");
    EXPECT_EQ(Orlo::RemoveStaleNewWorkFolders(scratch_ / "missing"), 0u);
}
