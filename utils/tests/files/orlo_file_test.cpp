/*
 * Exercises the file helpers: names, work folders, unique numbering, copying, backup, deletion and
 * listing. Tests that touch the disk build their files in a scratch folder and then check the
 * returned path or flag together with the bytes and permission bits left behind. Name clashes are
 * tested against the disk or against a fixed set of names that stands in for it. Failures are
 * expected as CError, and where a system error lies behind one, its errno is subtracted from
 * -1600.
 */
#include "utils/files/orlo_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "testing/scratch_dir.h"
#include "utils/core/orlo_error.h"

namespace fs = std::filesystem;
using Orlo::cfile;
using Orlo::Testing::ReadFileBytes;
using Orlo::Testing::ScratchDir;
using Orlo::Testing::WriteFileBytes;

namespace {

// Uses lstat, so a link reports its own bits and not its target's. The mask drops the file type,
// and a path that cannot be read gives 0 because the struct starts zeroed.
unsigned Mode(const fs::path& p) {
    struct stat st {};
    lstat(p.c_str(), &st);
    return st.st_mode & 07777;
}

// Looks at the owner's write bit instead of trying to write, since root could write to a read-only
// file anyway.
bool Writable(const fs::path& p) {
    return (Mode(p) & 0200) != 0;
}

// Answers existence questions from a fixed set, so numbering can be tested without creating files.
// The whole path string is compared, so a name must be spelled, folder included, just as the
// tested code will ask for it.
class KeptNames : public Orlo::IExists {
public:
    explicit KeptNames(std::set<std::string> names) : names_(std::move(names)) {}
    bool _exists(const fs::path& p) const override { return names_.count(p.string()) > 0; }

private:
    std::set<std::string> names_;
};

}  // namespace

TEST(FileNamesTest, SanitizeAndLegalNames) {
    struct Case {
        std::string in;
        bool allow_devices;
        std::string out;
        bool ok;
    };
    const std::vector<Case> cases = {
        {" a:b?\t", false, "a_b_", true}, {"Con", false, "Con", false}, {"lpt1", false, "lpt1", false},
        {"lpt0", false, "lpt0", true},    {"lpt", false, "lpt", true},  {"con", true, "con", true},
        {"a\x01|b", false, "a__b", true}, {"..", false, "..", false},   {".", true, ".", false},
    };
    // The name is changed in place while the result says whether it is usable. " a:b?\t" loses its
    // outer blanks and becomes "a_b_", but a refused name such as "Con" comes back unchanged.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        std::string name = c.in;
        EXPECT_EQ(cfile::SanitizeName(name, c.allow_devices), c.ok);
        EXPECT_EQ(name, c.out);
    }
    std::string longName(300, 'x');
    // An overlong name is cut and still accepted: 300 characters become 258.
    EXPECT_TRUE(cfile::SanitizeName(longName, false));
    EXPECT_EQ(longName.size(), 258u);

    EXPECT_FALSE(cfile::IsLegalFilename("con", false));
    EXPECT_TRUE(cfile::IsLegalFilename("CON", false));
    EXPECT_TRUE(cfile::IsLegalFilename("ab?c", true));
    EXPECT_FALSE(cfile::IsLegalFilename("ab?c", false));
    EXPECT_FALSE(cfile::IsLegalFilename("abcd?", true));
    EXPECT_FALSE(cfile::IsLegalFilename("a:b", true));
    EXPECT_FALSE(cfile::IsLegalFilename("..", true));
    // Both kinds of slash turn into underscores, which makes one folder name out of a path.
    EXPECT_EQ(cfile::SingleFolderFromPath("a/b\\c"), "a_b_c");
    EXPECT_TRUE(cfile::IsImage("x.JPEG"));
    // The last extension decides, whatever its case, so an inner ".jpg" does not count.
    EXPECT_FALSE(cfile::IsImage("x.jpg.txt"));
}

TEST(FileNamesTest, SplitAndMergeWindowsPaths) {
    // The drive buffer has room for a letter, the colon and the terminating zero.
    char drive[3], folder[260], name[260], ext[260], out[260];
    // The folder keeps its leading backslash but loses the trailing one, and the extension comes
    // without its dot. fnmerge has to put both back.
    cfile::fnsplit("C:\\data\\grid\\line.dt1", drive, folder, name, ext);
    EXPECT_STREQ(drive, "C:");
    EXPECT_STREQ(folder, "\\data\\grid");
    EXPECT_STREQ(name, "line");
    EXPECT_STREQ(ext, "dt1");
    // With a backslash at the very start and no other, the folder stays empty and the backslash
    // remains part of the name.
    cfile::fnsplit("\\f.txt", drive, folder, name, ext);
    EXPECT_STREQ(folder, "");
    EXPECT_STREQ(name, "\\f");
    cfile::fnmerge(out, "C:", "\\data", "line", "dt1");
    EXPECT_STREQ(out, "C:\\data\\line.dt1");
    // A null drive and an empty folder add nothing, not even a separator, and an extension that
    // already has its dot does not get a second one.
    cfile::fnmerge(out, nullptr, "", "line", ".hd");
    EXPECT_STREQ(out, "line.hd");
}

TEST(WorkFolderTest, TempdirIsPrivateUniqueAndNeverAnExistingFolder) {
    ScratchDir dir;
    // Put back as it was when the test ends, however it ends: the tests after it keep their own.
    const Orlo::Testing::ScopedEnv tmp("TMPDIR", dir.path());
    // The result has two levels: a shared folder with the given name, and in it a new one named by
    // sixteen hex digits. Both must be closed to other users.
    const fs::path a = cfile::tempdir("orlo_qrb", true);
    const fs::path b = cfile::tempdir("orlo_qrb", true);
    EXPECT_NE(a, b);
    EXPECT_EQ(a.parent_path(), dir / "orlo_qrb");
    EXPECT_THAT(a.filename().string(),
                testing::MatchesRegex("[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}"));
    EXPECT_EQ(Mode(a), 0700u);
    EXPECT_EQ(Mode(dir / "orlo_qrb"), 0700u);
    // With false the caller gets a name whose folder has not been created.
    const fs::path c = cfile::tempdir("orlo_qrb", false);
    EXPECT_FALSE(fs::exists(c));

    // A private folder that is a link to somewhere else is refused.
    fs::create_directory(dir / "elsewhere");
    fs::create_directory_symlink(dir / "elsewhere", dir / "linked");
    try {
        cfile::tempdir("linked", true);
        FAIL() << "a linked private folder was taken";
    } catch (const Orlo::CError& e) {
        // EACCES is 13 on Linux, which makes this -1613. The link's target must stay empty, so the
        // refusal has to come before anything is created through it.
        EXPECT_EQ(e.Code(), -1600 - EACCES);
        EXPECT_STREQ(e.Source(), "orlo_file");
    }
    EXPECT_TRUE(fs::is_empty(dir / "elsewhere"));
    // An existing private folder open to others is closed again.
    fs::permissions(dir / "orlo_qrb", fs::perms::all);
    cfile::tempdir("orlo_qrb", true);
    EXPECT_EQ(Mode(dir / "orlo_qrb"), 0700u);
}

TEST(WorkFolderTest, ChangeDirectoryRestoresAndReportsFailure) {
    ScratchDir dir;
    const fs::path before = fs::current_path();
    {
        // The block limits the object's life: its destructor goes back to the old folder, which
        // the last check of the test relies on.
        Orlo::change_directory cd(dir.path());
        EXPECT_EQ(fs::current_path(), dir.path());
        EXPECT_EQ(cd.old_directory(), before);
        try {
            // A constructor that throws gets no destructor call, so the failed change must itself
            // leave the current folder as it was.
            Orlo::change_directory wrong(dir / "missing");
            FAIL() << "no error";
        } catch (const Orlo::CError& e) {
            EXPECT_STREQ(e.Source(), "orlo_file");
        }
        EXPECT_EQ(fs::current_path(), dir.path());
        EXPECT_THROW(cfile::cwd_and_cd((dir / "missing").string()), Orlo::CError);
    }
    EXPECT_EQ(fs::current_path(), before);
}

// After-highest adds one to the largest number in use, with the plain name counting as 1: a, a (2)
// and a (7) give a (8), gaps ignored. First-free tries from (1) upwards, so a alone gives a (1). A
// number already in the wanted name is the starting point, and it is read from the file name, not
// from a folder such as "Grid1 (2)".
TEST(UniqueNameTest, NextItemNameTable) {
    struct Case {
        std::set<std::string> existing;
        std::string wanted;
        cfile::NEXT_ITEM_STRATEGY strategy;
        std::string expected;
    };
    const auto H = cfile::NIS_AFTER_HIGHEST;
    const auto F = cfile::NIS_FIRST_FREE;
    const std::vector<Case> cases = {
        {{}, "a.dt1", H, "a.dt1"},
        {{"a.dt1"}, "a.dt1", H, "a (2).dt1"},
        {{"a (4).dt1"}, "a.dt1", H, "a (5).dt1"},
        {{"a.dt1", "a (2).dt1", "a (7).dt1"}, "a.dt1", H, "a (8).dt1"},
        {{}, "a.dt1", F, "a.dt1"},
        {{"a.dt1"}, "a.dt1", F, "a (1).dt1"},
        {{"a.dt1", "a (1).dt1"}, "a.dt1", F, "a (2).dt1"},
        {{"notes"}, "notes", H, "notes (2)"},
        {{"d/survey (3).dt1"}, "d/survey (3).dt1", H, "d/survey (4).dt1"},
        // A free numbered name is kept, whatever else exists; from (1) the plain name comes first.
        {{}, "survey (3).dt1", H, "survey (3).dt1"},
        {{"survey.dt1", "survey (7).dt1"}, "survey (3).dt1", H, "survey (3).dt1"},
        {{"survey (3).dt1", "survey (4).dt1"}, "survey (3).dt1", H, "survey (5).dt1"},
        {{}, "survey (1).dt1", H, "survey.dt1"},
        {{"survey.dt1"}, "survey (1).dt1", H, "survey (1).dt1"},
        {{"Grid1 (2)/Grid1 (2).jql"}, "Grid1 (2)/Grid1 (2).jql", H, "Grid1 (2)/Grid1 (3).jql"},
        {{"survey (3).dt1"}, "survey (3).dt1", F, "survey (4).dt1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.wanted + " strategy " + std::to_string(c.strategy) + " expecting " + c.expected);
        KeptNames kept(c.existing);
        EXPECT_EQ(cfile::next_item_name(c.wanted, &kept, c.strategy).string(), c.expected);
    }
    // 999 is the last number allowed. After-highest does not go back to fill gaps, so this single
    // file uses up the range although a (2) is free.
    KeptNames full({"a (999).dt1"});
    try {
        cfile::next_item_name("a.dt1", &full, H);
        FAIL() << "no error";
    } catch (const Orlo::CError& e) {
        EXPECT_EQ(e.Code(), -1900);
        EXPECT_EQ(e.Severity(), 3);
        EXPECT_STREQ(e.what(), "No more unique files can be added.");
        EXPECT_STREQ(e.Source(), "orlo_file");
    }
    fs::path p("a.dt1");
    // FixName reports the same exhaustion by returning false instead of throwing, and leaves the
    // path alone.
    EXPECT_FALSE(cfile::FixName(p, &full, Orlo::CB_RENAME_NEW));
    EXPECT_EQ(p, "a.dt1");
}

// Without a checker the names come from the folder on disk, with one they come from its answers,
// and both ways must give the same result. In the third case a (07) is not the spelling the
// numbering would produce, so 4 is the highest number and (5) comes next.
TEST(UniqueNameTest, NextItemNameReadsTheFolderAsACheckerWouldAnswer) {
    struct Case {
        std::set<std::string> existing;
        std::string wanted;
        std::string expected;  // empty: no name is left
    };
    const std::vector<Case> cases = {
        {{}, "a.dt1", "a.dt1"},
        {{"a.dt1"}, "a.dt1", "a (2).dt1"},
        // Other stems, other extensions and other spellings of a number are other names.
        {{"a.dt1", "a (4).dt1", "a (07).dt1", "b (9).dt1", "a (8).txt", "a (12)x.dt1"}, "a.dt1", "a (5).dt1"},
        {{"a (998).dt1"}, "a.dt1", "a (999).dt1"},
        {{"a (999).dt1"}, "a.dt1", ""},
        {{"notes", "notes (3)"}, "notes", "notes (4)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.wanted + " expecting " + c.expected);
        ScratchDir dir;
        std::set<std::string> kept;
        // The same names go to the disk and into the set, so the two runs below start from equal
        // conditions.
        for (const std::string& name : c.existing) {
            WriteFileBytes(dir / name, "x");
            kept.insert((dir / name).string());
        }
        const KeptNames checker(kept);
        // The casts give both entries one type; a bare nullptr beside a pointer would leave the
        // list's element type undeducible.
        for (const Orlo::IExists* asked :
             {static_cast<const Orlo::IExists*>(nullptr), static_cast<const Orlo::IExists*>(&checker)}) {
            SCOPED_TRACE(asked ? "checker" : "file system");
            if (c.expected.empty()) {
                EXPECT_THROW(cfile::next_item_name(dir / c.wanted, asked, cfile::NIS_AFTER_HIGHEST),
                             Orlo::CError);
            } else {
                EXPECT_EQ(cfile::next_item_name(dir / c.wanted, asked, cfile::NIS_AFTER_HIGHEST),
                          dir / c.expected);
            }
        }
    }
}

TEST(CopyTest, BehavioursOnExistingTargets) {
    ScratchDir dir;
    WriteFileBytes(dir / "src.dt1", "new");
    WriteFileBytes(dir / "dst.dt1", "old");
    // Declining to overwrite is not an error: the empty path tells the caller that nothing was
    // copied.
    EXPECT_TRUE(
        cfile::copy_file(dir / "src.dt1", dir / "dst.dt1", nullptr, Orlo::CB_DONT_OVERWRITE, false, false)
            .empty());
    EXPECT_EQ(ReadFileBytes(dir / "dst.dt1"), "old");

    EXPECT_EQ(cfile::copy_file(dir / "src.dt1", dir / "dst.dt1", nullptr, Orlo::CB_RENAME_NEW, false, false),
              dir / "dst (2).dt1");
    EXPECT_EQ(ReadFileBytes(dir / "dst (2).dt1"), "new");

    // 256 is octal 0400, read permission for the owner alone.
    cfile::chmod(dir / "dst.dt1", 256);
    EXPECT_FALSE(Writable(dir / "dst.dt1"));
    // The last argument allows a read-only target to be replaced. The copy ends up writable and
    // does not take over the old file's protection.
    EXPECT_EQ(cfile::copy_file(dir / "src.dt1", dir / "dst.dt1", nullptr, Orlo::CB_OVERWRITE, false, true),
              dir / "dst.dt1");
    EXPECT_EQ(ReadFileBytes(dir / "dst.dt1"), "new");
    EXPECT_TRUE(Writable(dir / "dst.dt1"));

    // Into a folder, under the source's name; a move removes the source.
    fs::create_directory(dir / "sub");
    EXPECT_EQ(cfile::copy_file(dir / "src.dt1", dir / "sub", nullptr, Orlo::CB_OVERWRITE, true, false),
              dir / "sub" / "src.dt1");
    EXPECT_FALSE(fs::exists(dir / "src.dt1"));

    // A file copied onto itself with overwrite survives.
    EXPECT_EQ(cfile::copy_file(dir / "dst.dt1", dir / "dst.dt1", nullptr, Orlo::CB_OVERWRITE, false, false),
              dir / "dst.dt1");
    EXPECT_EQ(ReadFileBytes(dir / "dst.dt1"), "new");

    try {
        cfile::copy_file(dir / "missing.dt1", dir / "x", nullptr, Orlo::CB_OVERWRITE, false, false);
        FAIL();
    } catch (const Orlo::CError& e) {
        // The missing source is reported with the bare base code, with no errno worked in.
        EXPECT_EQ(e.Code(), -1600);
        EXPECT_EQ(std::string(e.what()), "File does not exist: " + (dir / "missing.dt1").string());
    }
    try {
        cfile::copy_file(dir / "dst.dt1", dir / "nofolder" / "x", nullptr, Orlo::CB_OVERWRITE, false, false);
        FAIL();
    } catch (const Orlo::CError& e) {
        // The message names the folder that is missing, not the full target path.
        EXPECT_EQ(std::string(e.what()), "Target folder does not exist: " + (dir / "nofolder").string());
    }
}

TEST(CopyTest, CopyDirCountsAndListsNestedFiles) {
    ScratchDir dir;
    fs::create_directories(dir / "src" / "a" / "b");
    WriteFileBytes(dir / "src" / "1.txt", "1");
    WriteFileBytes(dir / "src" / "a" / "2.txt", "2");
    WriteFileBytes(dir / "src" / "a" / "b" / "3.txt", "3");
    std::list<fs::path> copies;
    // The count and the list cover the three files at any depth; the folders a and b are created
    // but not counted.
    EXPECT_EQ(cfile::copy_dir(dir / "src", dir / "dst", true, &copies), 3u);
    EXPECT_EQ(ReadFileBytes(dir / "dst" / "a" / "b" / "3.txt"), "3");
    EXPECT_EQ(copies.size(), 3u);
    // An existing file in the target is the file-system layer's refusal, reported as ours.
    try {
        // The first copy has already filled dst, so this one meets existing files. EEXIST is 17 on
        // Linux, giving -1617.
        cfile::copy_dir(dir / "src", dir / "dst", false, nullptr);
        FAIL() << "copied over existing files";
    } catch (const Orlo::CError& e) {
        EXPECT_EQ(e.Code(), -1600 - EEXIST);
        EXPECT_STREQ(e.Source(), "orlo_file");
    }
    try {
        cfile::copy_dir(dir / "nothing", dir / "dst2", false, nullptr);
        FAIL();
    } catch (const Orlo::CError& e) {
        EXPECT_STREQ(e.what(), "Source does not exist, or is not a directory");
    }
}

TEST(CopyTest, BackupAndRestore) {
    ScratchDir dir;
    const fs::path line = dir / "line.hd";
    WriteFileBytes(line, "v1");
    // The suffix is added straight to the extension, so line.hd is kept as line.hdraw. That backup
    // is write-protected, and the second call must still be able to replace it.
    EXPECT_TRUE(cfile::Backup(line, "raw", Orlo::CB_OVERWRITE));
    EXPECT_FALSE(Writable(dir / "line.hdraw"));
    WriteFileBytes(line, "v2");
    EXPECT_TRUE(cfile::Backup(line, "raw", Orlo::CB_OVERWRITE));
    EXPECT_EQ(ReadFileBytes(dir / "line.hdraw"), "v2");

    WriteFileBytes(line, "v3");
    // Renaming puts the number before the extension and leaves the first backup untouched. Unlike
    // that one, the numbered copy stays writable.
    EXPECT_TRUE(cfile::Backup(line, "raw", Orlo::CB_RENAME_NEW));
    EXPECT_EQ(ReadFileBytes(dir / "line (2).hdraw"), "v3");
    EXPECT_TRUE(Writable(dir / "line (2).hdraw"));
    EXPECT_FALSE(Writable(dir / "line.hdraw"));

    // Restore takes the plain line.hdraw with v2, not the newer numbered copy with v3. The
    // restored file must be writable although its backup is not.
    EXPECT_TRUE(cfile::Restore(line, "raw"));
    EXPECT_EQ(ReadFileBytes(line), "v2");
    EXPECT_TRUE(Writable(line));
    EXPECT_FALSE(cfile::Restore(dir / "other.hd", "raw"));
}

TEST(DeleteTest, RemovesTreesWithoutFollowingLinks) {
    ScratchDir dir;
    fs::create_directories(dir / "outside");
    WriteFileBytes(dir / "outside" / "keep.txt", "keep");
    // The odd mode 0400 works as a marker: if deletion changed permissions through one of the
    // links, the later check would show it.
    fs::permissions(dir / "outside" / "keep.txt", fs::perms::owner_read);
    fs::create_directories(dir / "work" / "ro");
    WriteFileBytes(dir / "work" / "ro" / "f.txt", "x");
    // Without write permission on the folder an ordinary user cannot remove f.txt, so Delete has
    // to restore that permission before it can empty the folder.
    fs::permissions(dir / "work" / "ro", fs::perms::owner_read | fs::perms::owner_exec);
    fs::create_directory_symlink(dir / "outside", dir / "work" / "link");
    fs::create_symlink(dir / "outside" / "keep.txt", dir / "work" / "file-link");

    EXPECT_TRUE(cfile::Delete(dir / "work"));
    EXPECT_FALSE(fs::exists(dir / "work"));
    EXPECT_EQ(ReadFileBytes(dir / "outside" / "keep.txt"), "keep");
    EXPECT_EQ(Mode(dir / "outside" / "keep.txt"), 0400u);
    // A second delete finds nothing and says so, whereas chmod on the same absent path answers
    // true.
    EXPECT_FALSE(cfile::Delete(dir / "work"));
    EXPECT_TRUE(cfile::chmod(dir / "work", 128));
}

TEST(ListingTest, PrefixesFindingAndLikeFiles) {
    // A prefix that does not match gives an empty path, while an empty prefix returns the path
    // whole.
    EXPECT_EQ(cfile::RemovePrefixFromPath("a/b/c", "a"), fs::path("b/c"));
    EXPECT_EQ(cfile::RemovePrefixFromPath("a/b/c", "a/b"), fs::path("c"));
    EXPECT_EQ(cfile::RemovePrefixFromPath("a/b/c", "x"), fs::path());
    EXPECT_EQ(cfile::RemovePrefixFromPath("a/b/c", ""), fs::path("a/b/c"));

    std::string first;
    std::string second;
    // The first folder is split off, but the second is both reported and kept in the result.
    // Backslashes are accepted and come back as forward slashes.
    EXPECT_EQ(cfile::DecomposeLine("grids\\G1\\line.dt1", &first, &second), "G1/line.dt1");
    EXPECT_EQ(first, "grids");
    EXPECT_EQ(second, "G1");
    EXPECT_EQ(cfile::DecomposeLine("coll/line.dt1", &first, &second), "line.dt1");
    // This variable still held "G1" from the call before, so a line with one folder must clear it.
    EXPECT_EQ(second, "");

    ScratchDir dir;
    fs::create_directories(dir / "x" / "line");
    for (const char* f : {"x/line.hd", "x/LINE.dt1", "x/line2.dt1", "x/line/notes.txt"})
        WriteFileBytes(dir / f, "");
    std::list<fs::path> like;
    // Files count as alike when their stem matches regardless of case, and so do the contents of a
    // folder with that stem; line2 is a different stem. The listed paths start at the name of the
    // searched folder, here "x".
    EXPECT_EQ(cfile::GetLikeFiles(dir / "x" / "line.dt1", like, nullptr), 3u);
    EXPECT_THAT(like, testing::UnorderedElementsAre(fs::path("x/line.hd"), fs::path("x/LINE.dt1"),
                                                    fs::path("x/line/notes.txt")));

    // The last part of the path is a regular expression. "line.\\.dt1" needs one more character
    // before the dot, so it finds line2.dt1.
    EXPECT_EQ(cfile::FindFile(dir / "x" / "line\\.h."), dir / "x" / "line.hd");
    EXPECT_EQ(cfile::FindFile(dir / "x" / "line.\\.dt1"), dir / "x" / "line2.dt1");
    EXPECT_EQ(cfile::FindFile("line.hd"), fs::path());
    // The wanted type must include its dot; case does not matter.
    EXPECT_EQ(cfile::FindFileOfTypeInList(like, ".HD"), fs::path("x/line.hd"));
    EXPECT_EQ(cfile::FindFileOfTypeInList(like, "hd"), fs::path());

    // The new base replaces the stem alone, while folder and extension stay.
    EXPECT_TRUE(cfile::RenameBase(dir / "x" / "line2.dt1", "other"));
    EXPECT_TRUE(fs::exists(dir / "x" / "other.dt1"));
    EXPECT_FALSE(cfile::RenameBase(dir / "x" / "other.dt1", "LINE"));  // never over an existing file
    EXPECT_TRUE(fs::exists(dir / "x" / "other.dt1"));

    // Blanks, tabs and line ends around the file name go, and the folder part is kept.
    fs::path p = "d/ \tname \r\n";
    cfile::RemoveWhitespacesFromFileName(p, true, true);
    EXPECT_EQ(p, fs::path("d/name"));
}
