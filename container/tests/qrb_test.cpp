#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "container/held_project.h"
#include "container/qrb.h"
#include "container/tests/container_fixture.h"
#include "testing/child_process.h"
#include "testing/kill_points.h"
#include "testing/recording_messenger.h"
#include "testing/scratch_dir.h"
#include "utils/core/orlo_error.h"
#include "utils/files/work_folder.h"
#include "utils/files/zip/orlo_zip.h"

namespace fs = std::filesystem;
using Orlo::QRB;
using Orlo::Testing::ReadFileBytes;
using Orlo::Testing::ScratchDir;
using Orlo::Testing::WriteFileBytes;

namespace {

class QrbTest : public Orlo::Testing::PrivateTempTest {
protected:
    QrbTest() : PrivateTempTest("qrb-test") {}

    static std::string Run(const std::string& command) { return Orlo::Testing::RunCommand(command); }
};

/// A stored (uncompressed) ZIP archive with entries of any name and Unix mode, written byte by byte.
class RawZip {
public:
    void Add(const std::string& name, const std::string& data, std::uint32_t mode = 0100644) {
        const std::uint32_t crc = crc32(0, reinterpret_cast<const Bytef*>(data.data()), uInt(data.size()));
        const std::uint32_t offset = std::uint32_t(body_.size());
        Header(body_, 0x04034b50, false, crc, data.size(), name, 0, 0);
        body_ += data;
        Header(central_, 0x02014b50, true, crc, data.size(), name, mode, offset);
        ++count_;
    }
    std::string Bytes() const {
        std::string out = body_ + central_;
        U32(out, 0x06054b50);
        U16(out, 0);
        U16(out, 0);
        U16(out, count_);
        U16(out, count_);
        U32(out, std::uint32_t(central_.size()));
        U32(out, std::uint32_t(body_.size()));
        U16(out, 0);
        return out;
    }

private:
    static void U16(std::string& s, std::uint32_t v) {
        s += char(v & 0xff);
        s += char((v >> 8) & 0xff);
    }
    static void U32(std::string& s, std::uint32_t v) {
        U16(s, v & 0xffff);
        U16(s, v >> 16);
    }
    static void Header(std::string& s, std::uint32_t sig, bool central, std::uint32_t crc, std::size_t size,
                       const std::string& name, std::uint32_t mode, std::uint32_t offset) {
        U32(s, sig);
        if (central) U16(s, (3u << 8) | 20u);  // made on Unix: the mode counts
        U16(s, 20);
        U16(s, 0);     // flags
        U16(s, 0);     // stored
        U16(s, 0);     // time
        U16(s, 0x21);  // 1980-01-01
        U32(s, crc);
        U32(s, std::uint32_t(size));
        U32(s, std::uint32_t(size));
        U16(s, std::uint32_t(name.size()));
        U16(s, 0);  // extra
        if (central) {
            U16(s, 0);  // comment
            U16(s, 0);  // disk
            U16(s, 0);  // internal attributes
            U32(s, mode << 16);
            U32(s, offset);
        }
        s += name;
    }

    std::string body_, central_;
    std::uint32_t count_ = 0;
};

}  // namespace

TEST_F(QrbTest, DefaultObjectTouchesNothing) {
    const auto folders = BaseEntries();
    {
        QRB project;
        EXPECT_TRUE(project.WorkDir().empty());
        EXPECT_FALSE(project.IsNew());
        EXPECT_FALSE(project.IsChanged());
        EXPECT_FALSE(project.Save(nullptr));
    }
    EXPECT_EQ(fs::current_path(), scratch_.path());
    EXPECT_EQ(BaseEntries(), folders);
}

// Nested files and an empty folder survive a save and a reopen; the archive is an ordinary ZIP file.
TEST_F(QrbTest, SaveAndReopenKeepTheTree) {
    std::map<std::string, std::string> tree;
    fs::path work;
    {
        QRB project;
        ASSERT_TRUE(project.Create("survey", ""));
        EXPECT_TRUE(project.IsNew());
        work = project.WorkDir();
        EXPECT_EQ(work.parent_path(), QRB::BaseDir());
        EXPECT_EQ(fs::current_path(), work);
        EXPECT_EQ(fs::status(work).permissions() & fs::perms::all, fs::perms::owner_all);

        fs::create_directories("lines1/LINE01");
        fs::create_directories("empty/inner");
        WriteFileBytes("lines1/LINE01/LINE01.HD", "header\r\n");
        WriteFileBytes("lines1/LINE01/LINE01.DT1", std::string(1000, '\x7f') + std::string(3, '\0'));
        WriteFileBytes("settings.json", "{}");
        tree = Tree(work);
        ASSERT_TRUE(project.ProjectName(scratch_ / "survey"));
        EXPECT_TRUE(project.IsChanged());
        ASSERT_TRUE(project.Save(nullptr));
        EXPECT_FALSE(project.IsChanged());
        EXPECT_EQ(fs::current_path(), work);
    }
    EXPECT_FALSE(fs::exists(work));
    EXPECT_EQ(fs::current_path(), scratch_.path());

    const fs::path archive = scratch_ / "survey.qrb";
    ASSERT_TRUE(fs::exists(archive));
    std::istringstream listing(Run("unzip -Z1 '" + archive.string() + "'"));
    std::set<std::string> names;
    // Folder entries come from the archive layer as "./name/"; what counts is that no name is absolute or
    // climbs out, and that the tree comes back whole.
    for (std::string line; std::getline(listing, line);) {
        EXPECT_NE(line.front(), '/');
        EXPECT_EQ(line.find(".."), std::string::npos);
        names.insert(line.rfind("./", 0) == 0 ? line.substr(2) : line);
    }
    const std::set<std::string> expected = {
        "lines1/",      "lines1/LINE01/", "lines1/LINE01/LINE01.HD", "lines1/LINE01/LINE01.DT1", "empty/",
        "empty/inner/", "settings.json"};
    EXPECT_EQ(names, expected);
    EXPECT_EQ(Run("unzip -tq '" + archive.string() + "' >/dev/null && echo ok"), "ok\n");

    QRB reopened("survey.qrb", "");
    EXPECT_EQ(Tree(reopened.WorkDir()), tree);
    EXPECT_FALSE(reopened.IsNew());
}

// The project database's log and its index stay out of the archive once the log holds nothing (the
// project library folds it into the database before it packs); a log that still holds commits goes along
// with them, so that a reader of the archive gets them too.
TEST_F(QrbTest, TheDatabasesLogIsPackedOnlyWhileItHoldsCommits) {
    const struct {
        const char* name;
        const char* log;  // null: none
        bool packed;
    } cases[] = {
        {"no log", nullptr, false},
        {"an empty log", "", false},
        {"a log holding commits", "frames", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QRB project;
        ASSERT_TRUE(project.Create("logged", ""));
        WriteFileBytes("interp.sdb", "database");
        if (c.log) {
            WriteFileBytes("interp.sdb-wal", c.log);
            WriteFileBytes("interp.sdb-shm", "index");
        }
        ASSERT_TRUE(project.ProjectName(scratch_ / "logged"));
        ASSERT_TRUE(project.Save(nullptr));
        Orlo::Zip archive;
        archive.Open((scratch_ / "logged.qrb").c_str(), nullptr);
        EXPECT_TRUE(archive.ItemExists("interp.sdb"));
        EXPECT_EQ(archive.ItemExists("interp.sdb-wal"), c.packed);
        EXPECT_EQ(archive.ItemExists("interp.sdb-shm"), c.packed);
        archive.Close();
    }
}

TEST_F(QrbTest, OpenOfMissingFileStillMakesAWorkFolder) {
    fs::path work;
    {
        QRB project;
        EXPECT_FALSE(project.Open("nothing.qrb", "", nullptr));
        work = project.WorkDir();
        EXPECT_TRUE(fs::is_directory(work));
        EXPECT_EQ(fs::current_path(), work);
    }
    EXPECT_FALSE(fs::exists(work));
    EXPECT_EQ(fs::current_path(), scratch_.path());
}

// Entries that would land outside the work folder, and links, fail the open before anything is written.
TEST_F(QrbTest, HostileArchivesAreRefused) {
    const char* const names[] = {"../e", "/abs", "a\\..\\..\\x", "ok/../../up", "C:/drive"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        RawZip zip;
        zip.Add("first.txt", "fine");
        zip.Add(name, "evil");
        WriteFileBytes(scratch_ / "bad.qrb", zip.Bytes());
        QRB project;
        EXPECT_THROW(project.Open(scratch_ / "bad.qrb", "", nullptr), Orlo::CError);
        EXPECT_TRUE(Tree(project.WorkDir()).empty());
        EXPECT_FALSE(fs::exists(project.WorkDir().parent_path() / "e"));
        EXPECT_FALSE(fs::exists("/abs"));
    }
    // Through the constructor too, which leaves no work folder behind.
    const auto folders = BaseEntries();
    EXPECT_THROW(QRB(scratch_ / "bad.qrb", ""), Orlo::CError);
    EXPECT_EQ(BaseEntries(), folders);
    EXPECT_EQ(fs::current_path(), scratch_.path());

    RawZip link;
    link.Add("link", "/etc/passwd", 0120777);
    WriteFileBytes(scratch_ / "link.qrb", link.Bytes());
    QRB project;
    EXPECT_THROW(project.Open(scratch_ / "link.qrb", "", nullptr), Orlo::CError);
    EXPECT_TRUE(Tree(project.WorkDir()).empty());

    // The same builder makes a harmless archive that opens.
    RawZip good;
    good.Add("a/b.txt", "fine");
    WriteFileBytes(scratch_ / "good.qrb", good.Bytes());
    QRB fine;
    ASSERT_TRUE(fine.Open(scratch_ / "good.qrb", "", nullptr));
    EXPECT_EQ(ReadFileBytes("a/b.txt"), "fine");
}

// A relative container name means the folder that was current before the work folder became current.
TEST_F(QrbTest, RelativeNamesResolveAgainstThePreviousFolder) {
    {
        QRB project;
        project.Create("first", "");
        WriteFileBytes("x.txt", "x");
        ASSERT_TRUE(project.ProjectName(scratch_ / "first"));
        ASSERT_TRUE(project.Save(nullptr));
    }
    fs::create_directories(scratch_ / "sub");
    fs::rename(scratch_ / "first.qrb", scratch_ / "sub" / "first.qrb");
    QRB project;
    EXPECT_TRUE(project.Open("sub/first.qrb", "", nullptr));
    EXPECT_EQ(ReadFileBytes("x.txt"), "x");
    EXPECT_EQ(project.ProjectPath(), scratch_ / "sub" / "first.qrb");
}

// The changed flag survives a save that did not write the archive.
TEST_F(QrbTest, FailedSaveKeepsTheChangedFlag) {
    QRB project;
    project.Create(scratch_ / "blocked.qrb", "");
    fs::create_directories(scratch_ / "blocked.qrb" / "inside");  // the target is a folder
    ASSERT_TRUE(project.ProjectName(scratch_ / "blocked.qrb"));
    WriteFileBytes("x.txt", "x");
    bool saved = true;
    try {
        saved = project.Save(nullptr);
    } catch (const Orlo::CError&) {
        saved = false;
    }
    EXPECT_FALSE(saved);
    EXPECT_TRUE(project.IsChanged());
    EXPECT_EQ(fs::current_path(), project.WorkDir());
    EXPECT_TRUE(fs::is_directory(scratch_ / "blocked.qrb" / "inside"));
    // The failed save took its temporary with it.
    for (const auto& e : fs::directory_iterator(scratch_.path()))
        EXPECT_EQ(e.path().filename().string().find("blocked.qrb."), std::string::npos) << e.path();
}

// A container the owner may not write is refused whoever saves, and stays byte for byte; one reached
// through a link is replaced where the link points, with its mode.
TEST_F(QrbTest, ReadOnlyAndLinkedContainers) {
    {
        QRB project;
        project.Create(scratch_ / "kept.qrb", "");
        WriteFileBytes("x.txt", "x");
        ASSERT_TRUE(project.Save(nullptr));
    }
    const std::string bytes = ReadFileBytes(scratch_ / "kept.qrb");
    fs::permissions(scratch_ / "kept.qrb", fs::perms(0444));
    {
        QRB project;
        ASSERT_TRUE(project.Open(scratch_ / "kept.qrb", "", nullptr));
        WriteFileBytes("y.txt", "y");
        bool saved = true;
        try {
            saved = project.Save(nullptr);
        } catch (const Orlo::CError&) {
            saved = false;
        }
        EXPECT_FALSE(saved);
    }
    EXPECT_EQ(ReadFileBytes(scratch_ / "kept.qrb"), bytes);

    fs::permissions(scratch_ / "kept.qrb", fs::perms(0640));
    fs::create_symlink("kept.qrb", scratch_ / "link.qrb");
    {
        QRB project;
        ASSERT_TRUE(project.Open(scratch_ / "link.qrb", "", nullptr));
        WriteFileBytes("z.txt", "z");
        ASSERT_TRUE(project.Save(nullptr));
    }
    EXPECT_TRUE(fs::is_symlink(scratch_ / "link.qrb"));
    EXPECT_NE(ReadFileBytes(scratch_ / "kept.qrb"), bytes);
    EXPECT_EQ(fs::status(scratch_ / "kept.qrb").permissions(), fs::perms(0640));
}

using Answer = Orlo::Testing::RecordingMessenger;

// A project opened with a password is never written in clear without the user's consent.
TEST_F(QrbTest, PasswordProjectIsNotSavedInClearUnasked) {
    QRB project;
    project.Create(scratch_ / "secret.qrb", "pass phrase");
    WriteFileBytes("x.txt", "x");
    ASSERT_TRUE(project.ProjectName(scratch_ / "secret"));
    EXPECT_FALSE(project.Save(nullptr));
    auto no = std::make_shared<Answer>(false);
    EXPECT_FALSE(project.Save(no));
    EXPECT_EQ(no->questions, 1);
    EXPECT_FALSE(fs::exists(scratch_ / "secret.qrb"));
    EXPECT_TRUE(project.IsChanged());
    auto yes = std::make_shared<Answer>(true);
    EXPECT_TRUE(project.Save(yes));
    EXPECT_TRUE(fs::exists(scratch_ / "secret.qrb"));
    EXPECT_FALSE(project.IsChanged());
}

namespace {
struct Switching : QRB {
    using QRB::PopPath;
    using QRB::SetPath;
};
}  // namespace

TEST_F(QrbTest, AfterPopPathDestructionLeavesTheCurrentFolder) {
    fs::path work;
    fs::create_directories(scratch_ / "elsewhere");
    {
        Switching project;
        project.Create("p", "");
        work = project.WorkDir();
        project.SetPath((scratch_ / "elsewhere").string());
        EXPECT_EQ(fs::current_path(), scratch_ / "elsewhere");
        EXPECT_EQ(project.PopPath(), (scratch_ / "elsewhere").string());
        // Each switch restores the folder that was current before the first one.
        EXPECT_EQ(fs::current_path(), scratch_.path());
        EXPECT_EQ(project.PopPath(), "");
        EXPECT_TRUE(fs::is_directory(project.WorkDir()));
        fs::current_path(scratch_ / "elsewhere");
    }
    EXPECT_FALSE(fs::exists(work));
    EXPECT_EQ(fs::current_path(), scratch_ / "elsewhere");
}

namespace {
/// Notes the current folder at every progress step of an archive call.
struct FolderWatcher : Answer {
    void SetProgress(std::uint64_t done, std::uint64_t total) override {
        Answer::SetProgress(done, total);
        folders.insert(fs::current_path());
    }
    std::set<fs::path> folders;
};
}  // namespace

// Saving packs the work folder without making it current: the archive calls take the folder as an
// argument, so the current folder stays whatever the program made it.
TEST_F(QrbTest, SaveAndOpenPassTheWorkFolderInsteadOfChangingTheCurrentOne) {
    fs::create_directories(scratch_ / "elsewhere");
    WriteFileBytes(scratch_ / "elsewhere" / "stray.txt", "not the project's");
    {
        Switching project;
        project.Create(scratch_ / "moved", "");
        WriteFileBytes("x.txt", "x");
        fs::create_directories("lines");
        WriteFileBytes("lines/L.HD", "hd");
        project.SetPath((scratch_ / "elsewhere").string());
        auto watcher = std::make_shared<FolderWatcher>();
        ASSERT_TRUE(project.ProjectName(scratch_ / "moved"));
        ASSERT_TRUE(project.Save(watcher));
        EXPECT_EQ(watcher->folders, std::set<fs::path>{scratch_ / "elsewhere"});
        EXPECT_EQ(fs::current_path(), scratch_ / "elsewhere");
    }
    auto watcher = std::make_shared<FolderWatcher>();
    QRB reopened;
    ASSERT_TRUE(reopened.Open(scratch_ / "moved.qrb", "", watcher));
    // Open makes the work folder current, as the project's rule says, and unpacks into it.
    EXPECT_EQ(fs::current_path(), reopened.WorkDir());
    EXPECT_EQ(watcher->folders, std::set<fs::path>{reopened.WorkDir()});
    EXPECT_EQ(Tree(reopened.WorkDir()),
              (std::map<std::string, std::string>{{"x.txt", "x"}, {"lines", "/"}, {"lines/L.HD", "hd"}}));
}

TEST_F(QrbTest, ProjectPathsAndNames) {
    EXPECT_EQ(QRB::MakeProjectPath("survey", ""), Orlo::cfile::document_save_dir() / "survey.qrb");
    EXPECT_EQ(QRB::MakeProjectPath("survey", "/data"), fs::path("/data/survey.qrb"));
    EXPECT_EQ(QRB::MakeProjectPath("/data/survey.bak", "/other"), fs::path("/data/survey.bak"));
    EXPECT_EQ(QRB::MakeProjectPath("sub/survey", "/other"), scratch_ / "sub" / "survey.qrb");

    QRB project;
    EXPECT_EQ(project.ProjectName(), fs::path());
    project.Create("/data/old.qrb", "");
    EXPECT_EQ(project.ProjectName(), fs::path("old"));
    for (const char* refused : {"con", "", "  ", "/data/"}) {
        SCOPED_TRACE(refused);
        EXPECT_FALSE(project.ProjectName(refused));
        EXPECT_EQ(project.OriginalProjectPath(), fs::path("/data/old.qrb"));
    }
    EXPECT_FALSE(project.IsChanged());
    EXPECT_TRUE(project.ProjectName("a*b"));
    EXPECT_EQ(project.OriginalProjectPath(), fs::path("/data/a_b"));
    EXPECT_EQ(project.ProjectPath(), fs::path("/data/a_b.qrb"));
    EXPECT_TRUE(project.IsChanged());

    EXPECT_EQ(QRB::DeletePrefixDir("/w/abc", "/w/abc/L1/x"), fs::path("L1/x"));
    EXPECT_EQ(QRB::DeletePrefixDir("/a/b", "/a/c/d"), fs::path("c/d"));
    EXPECT_EQ(QRB::DeletePrefixDir("/a/b", "/a/b"), fs::path());

    WriteFileBytes("here.txt", "x");
    EXPECT_TRUE(project._exists("here.txt"));
    EXPECT_TRUE(project.Exists("here.txt"));
    const fs::path second = "here.txt";
    EXPECT_TRUE(project.Exists(".", &second));
    EXPECT_FALSE(project.Exists("missing.txt"));
}

// A process killed while it holds an open project: another process lists its work folder as left behind,
// with the dead owner and the unsaved work, and not while the owner lives (the lock is held, as flock -n
// shows). An archive cannot bring a lock of its own, and packing the folder never takes the lock along.
TEST_F(QrbTest, WorkFolderOfAKilledProcessIsListedAsStale) {
    RawZip zip;
    zip.Add("a.txt", "saved");
    zip.Add(Orlo::CWorkFolder::kLockFile, "1\n");
    WriteFileBytes(scratch_ / "p.qrb", zip.Bytes());
    const fs::path archive = scratch_ / "p.qrb";
    const auto [child, line] = Orlo::Testing::ForkHolding([&archive] {
        static std::optional<QRB> project;  // kept open by the child until it is killed
        project.emplace(archive, "");
        WriteFileBytes("unsaved.txt", "work");
        return project->WorkDir().string();
    });
    const fs::path work = line;
    ASSERT_TRUE(fs::is_directory(work));
    const fs::path lock = work / Orlo::CWorkFolder::kLockFile;

    EXPECT_EQ(Run("flock -n '" + lock.string() + "' true || echo held"), "held\n");
    // The owner, then the container it has open, which other programs are told is held.
    EXPECT_EQ(ReadFileBytes(lock), std::to_string(child) + "\n" + archive.string() + "\n");
    EXPECT_EQ(Orlo::ProjectHeldElsewhere(archive), child);
    EXPECT_EQ(Orlo::ProjectHeldElsewhere(scratch_ / "other.qrb"), 0);
    EXPECT_TRUE(Orlo::ListStaleWorkFolders(QRB::BaseDir()).empty());
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    EXPECT_EQ(Orlo::ProjectHeldElsewhere(archive), 0);

    QRB mine;  // a project open in this process is never listed
    mine.Create("mine", "");
    const auto stale = Orlo::ListStaleWorkFolders(QRB::BaseDir());
    ASSERT_EQ(stale.size(), 1u);
    EXPECT_EQ(stale[0].folder, work);
    EXPECT_EQ(stale[0].owner, child);
    EXPECT_EQ(Tree(work), (std::map<std::string, std::string>{{"a.txt", "saved"}, {"unsaved.txt", "work"}}));

    // Recovery packs the folder as it lies; the archive holds the project's files only.
    Orlo::Zip recovered;
    ASSERT_EQ(recovered.ZipAll((scratch_ / "recovered.qrb").c_str(), ".", nullptr, work.c_str()), 0u);
    EXPECT_EQ(Run("unzip -Z1 '" + (scratch_ / "recovered.qrb").string() + "' | sort"),
              "a.txt\nunsaved.txt\n");
}

namespace {

/// Stops the process dead at the first progress step of a pack, as a kill in the middle of a save would.
struct KillAtProgress : Orlo::Testing::RecordingMessenger {
    void SetProgress(std::uint64_t, std::uint64_t) override { ::raise(SIGKILL); }
};

/// Runs `work` in a forked child; true when the child died of SIGKILL.
bool KilledIn(const std::function<void()>& work) {
    const pid_t child = ::fork();
    if (child < 0) return false;
    if (child == 0) {
        try {
            work();
        } catch (...) {
        }
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

/// What dead processes may leave: temporaries of saves of `archive` beside it, and folders of the base
/// of work folders still under their birth names.
std::vector<std::string> Litter(const fs::path& archive) {
    std::vector<std::string> found;
    const std::string temporary = "." + archive.filename().string() + ".tmp-";
    for (const auto& e : fs::directory_iterator(archive.parent_path()))
        if (e.path().filename().string().rfind(temporary, 0) == 0) found.push_back(e.path().string());
    std::error_code ec;
    for (fs::directory_iterator it(QRB::BaseDir(), ec), end; !ec && it != end; it.increment(ec))
        if (it->path().filename().string().rfind(".new-", 0) == 0) found.push_back(it->path().string());
    return found;
}

}  // namespace

// Starts, opens, imports and saves killed part way leave a folder under its birth name in the base of
// work folders or a temporary archive beside the project; once the project opens again, nothing of a dead
// process is left, the project holds one of its two versions whole, and the work folders of the dead
// (their work is kept for recovery) are still listed.
TEST_F(QrbTest, KilledStartsAndSavesLeaveNothingOnceTheProjectOpensAgain) {
    const fs::path archive = scratch_ / "p.qrb";
    WriteFileBytes(scratch_ / "survey.txt", std::string(200000, 's'));
    {
        QRB project;
        ASSERT_TRUE(project.Create(archive, ""));
        WriteFileBytes("marker.txt", "old");
        WriteFileBytes("bulk.bin", std::string(300000, 'b'));
        ASSERT_TRUE(project.Save(nullptr));
    }
    // One session: open, import a file, change one, save.
    const auto session = [&archive, this](const Orlo::MessengerPtr& messenger) {
        QRB project(archive, "");
        project.ImportFile(scratch_ / "survey.txt");
        WriteFileBytes("marker.txt", "new");
        project.Save(messenger);
    };
    const auto reopened = [&archive] {
        QRB project(archive, "");
        return ReadFileBytes(project.WorkDir() / "marker.txt");
    };

    // A start killed at each step of making its work folder, and a save killed while it packs.
    for (int step = 1; step <= 3; ++step) {
        SCOPED_TRACE(step);
        ASSERT_TRUE(KilledIn([&] {
            const Orlo::CScopedWorkFolderHook hook([step](int at) {
                if (at == step) ::raise(SIGKILL);
            });
            session(nullptr);
        }));
        EXPECT_EQ(Litter(archive).size(), 1u);
        EXPECT_EQ(reopened(), "old");
        EXPECT_TRUE(Litter(archive).empty());
    }
    ASSERT_TRUE(KilledIn([&] { session(std::make_shared<KillAtProgress>()); }));
    EXPECT_EQ(Litter(archive).size(), 1u);
    EXPECT_EQ(reopened(), "old");
    EXPECT_TRUE(Litter(archive).empty());

    // Kills at random moments of whole sessions, one after another.
    std::mt19937 random(20261217);
    const auto took = Orlo::Testing::TimeOf([&] { session(nullptr); });
    const auto window = static_cast<unsigned long>(2 * took.count() + 1);
    for (int k = 0; k < 20; ++k)
        Orlo::Testing::KilledAfter([&] { session(nullptr); }, std::chrono::microseconds(random() % window),
                                   true);
    const std::string marker = reopened();
    EXPECT_TRUE(marker == "old" || marker == "new") << marker;
    EXPECT_TRUE(Litter(archive).empty());
    EXPECT_EQ(Run("unzip -tq '" + archive.string() + "' >/dev/null && echo ok"), "ok\n");
    for (const Orlo::SStaleWorkFolder& stale : Orlo::ListStaleWorkFolders(QRB::BaseDir()))
        EXPECT_NE(stale.owner, 0) << stale.folder;
}
