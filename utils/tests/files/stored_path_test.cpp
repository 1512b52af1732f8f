/*
 * Exercises path text as stored in projects, where both backslash and slash separate, and its
 * conversion to native paths. The first tests work on text alone: converting, splitting, joining
 * and replacing extensions. The last one builds real folders and symbolic links, because a checked
 * join must refuse results that leave the base through a link as well as through the text. It also
 * holds the reusable resolved folder to the same answers as the single calls.
 */
#include "utils/files/stored_path.h"

#include <gtest/gtest.h>

#include "testing/scratch_dir.h"

namespace {

TEST(StoredPath, ConvertsBothWays) {
    EXPECT_EQ(Orlo::StoredToNative("lines\\LINE01.HD"), std::filesystem::path("lines/LINE01.HD"));
    EXPECT_EQ(Orlo::StoredToNative("lines/LINE01.HD"), std::filesystem::path("lines/LINE01.HD"));
    // The backslash is the default separator for stored text; passing '/' keeps slashes.
    EXPECT_EQ(Orlo::NativeToStored("lines/sub/a.dt1"), "lines\\sub\\a.dt1");
    EXPECT_EQ(Orlo::NativeToStored("lines/sub/a.dt1", '/'), "lines/sub/a.dt1");
    EXPECT_EQ(Orlo::NativeToStored(Orlo::StoredToNative("a\\b\\c.gp2")), "a\\b\\c.gp2");
}

// Only the last separator splits name from parent, whichever kind it is. A dot counts as the start
// of an extension only inside the name and not at its front, so ".hidden" and "dir.x\name" have
// none, while "a.b.c" has ".c". Text ending in a separator has an empty name.
TEST(StoredPath, TakesStoredTextApart) {
    const struct {
        std::string stored, name, parent, ext;
    } cases[] = {
        {"C:\\Data\\line01.hd", "line01.hd", "C:\\Data", ".hd"},
        {"data/sub\\LINE01.DT1", "LINE01.DT1", "data/sub", ".DT1"},
        {"file", "file", "", ""},
        {"dir\\.hidden", ".hidden", "dir", ""},
        {"a.b.c", "a.b.c", "", ".c"},
        {"dir.x\\name", "name", "dir.x", ""},
        {"dir\\", "", "dir", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        EXPECT_EQ(Orlo::StoredFileName(c.stored), c.name);
        EXPECT_EQ(Orlo::StoredParent(c.stored), c.parent);
        EXPECT_EQ(Orlo::StoredExtension(c.stored), c.ext);
    }
    // The leading and the doubled separator yield no empty parts, so this text gives three parts
    // and not five.
    EXPECT_EQ(Orlo::StoredPathParts("\\a\\\\b/c"), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_TRUE(Orlo::StoredPathParts("").empty());
}

TEST(StoredPath, EditsKeepTheStoredSeparator) {
    EXPECT_EQ(Orlo::StoredReplaceExtension("x\\line1.dt1", ".hd"), "x\\line1.hd");
    // The new extension may come without its dot. The dot in the folder "x.d" is not taken for
    // one, so ".ini" is added after "line1" and nothing is cut.
    EXPECT_EQ(Orlo::StoredReplaceExtension("x.d/line1", "ini"), "x.d/line1.ini");
    EXPECT_EQ(Orlo::StoredReplaceExtension("line1.dt1", ""), "line1");
    EXPECT_EQ(Orlo::StoredJoin("proj\\lines", "a.hd"), "proj\\lines\\a.hd");
    // A separator already at the end is not doubled.
    EXPECT_EQ(Orlo::StoredJoin("proj/lines/", "a.hd"), "proj/lines/a.hd");
    // With no separator to copy from the base, the join falls back to the backslash.
    EXPECT_EQ(Orlo::StoredJoin("proj", "a.hd"), "proj\\a.hd");
    EXPECT_EQ(Orlo::StoredJoin("", "a.hd"), "a.hd");
    EXPECT_EQ(Orlo::StoredSeparator("a/b\\c"), '/');
    EXPECT_TRUE(Orlo::IsStoredPathAbsolute("\\\\server\\share"));
    // A drive letter is enough to count as absolute, even with no separator after it.
    EXPECT_TRUE(Orlo::IsStoredPathAbsolute("c:data"));
    EXPECT_TRUE(Orlo::IsStoredPathAbsolute("/tmp"));
    EXPECT_FALSE(Orlo::IsStoredPathAbsolute("lines\\a.hd"));
}

}  // namespace

// Names stored in a project or typed by a user must never lead a delete, move or write outside the
// folder they are joined to, nor onto that folder itself.
TEST(StoredPath, CheckedJoinKeepsResultsBelowTheBase) {
    Orlo::Testing::ScratchDir dir;
    const auto base = dir.path() / "work";
    std::filesystem::create_directories(base / "set1");
    std::filesystem::create_directories(dir.path() / "outside");
    // One link leads out of the base and the other stays within it, so the cases can tell a
    // refusal of escaping links from a refusal of links in general.
    std::filesystem::create_directory_symlink(dir.path() / "outside", base / "link");
    std::filesystem::create_directory_symlink(base / "set1", base / "inner");

    struct Case {
        const char* stored;
        const char* expected;  // relative to base, or null when refused
    };
    // A ".." is refused even when the text would end below the base again, as in "set1\..\set1".
    // Targets need not exist, and an accepted link keeps its own name in the result: "inner/a.hd"
    // is not rewritten to "set1/a.hd".
    const Case cases[] = {
        {"set1", "set1"},
        {"set1\\LINE01.HD", "set1/LINE01.HD"},
        {"set1/./a.gps", "set1/a.gps"},
        {"new folder\\", "new folder"},
        {"", nullptr},
        {".", nullptr},
        {".\\", nullptr},
        {"..", nullptr},
        {"..\\x", nullptr},
        {"set1/../../x", nullptr},
        {"set1\\..\\set1", nullptr},
        {"/tmp/x", nullptr},
        {"\\tmp\\x", nullptr},
        {"C:\\data\\a.hd", nullptr},
        {"link", nullptr},
        {"link/a.hd", nullptr},
        {"inner/a.hd", "inner/a.hd"},
        {"set1/missing/a.hd", "set1/missing/a.hd"},
    };
    // A folder resolved once answers every join as the single join does, links met below it included.
    const Orlo::ResolvedFolder resolved(base);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        for (const auto& joined : {Orlo::CheckedJoin(base, c.stored), resolved.Join(c.stored)}) {
            if (!c.expected) {
                EXPECT_FALSE(joined);
                continue;
            }
            ASSERT_TRUE(joined);
            EXPECT_EQ(*joined, base / c.expected);
        }
    }
    // A base that climbs out of a link: its ".." leaves the link's target, which the lexical join ignores.
    const auto climbing = base / "link" / ".." / "work";
    // On disk this base is the work folder again, since ".." from "outside" is the scratch folder;
    // read as text it would be work/work. Both calls have to treat it alike.
    EXPECT_EQ(Orlo::ResolvedFolder(climbing).Join("set1"), Orlo::CheckedJoin(climbing, "set1"));
    // A folder below keeps the resolution: joins below it stay checked against links.
    const auto set1 = resolved.Below("set1\\");
    ASSERT_TRUE(set1);
    EXPECT_EQ(set1->Path(), base / "set1");
    EXPECT_EQ(set1->Join("a.hd"), base / "set1" / "a.hd");
    EXPECT_FALSE(resolved.Below("link"));
    // This link is made after set1 was resolved, so the refusal below shows that links are looked
    // up at each join and not remembered from the start.
    std::filesystem::create_directory_symlink(dir.path() / "outside", base / "set1" / "away");
    EXPECT_FALSE(set1->Join("away/a.hd"));
    EXPECT_FALSE(resolved.Below(".."));
    // Holds answers as IsInsideFolder does, for paths named below the folder and otherwise.
    for (const auto& path :
         {base / "set1" / "a.hd", base / "inner" / "a.hd", base / "link" / "a.hd", base,
          base / "set1" / ".." / "set1", dir.path() / "work" / "set1", dir.path() / "outside"}) {
        SCOPED_TRACE(path.string());
        // This proves agreement only; the fixed expectations after the loop pin down the answers
        // themselves.
        EXPECT_EQ(resolved.Holds(path), Orlo::IsInsideFolder(base, path));
    }
    EXPECT_TRUE(resolved.Holds(base / "set1" / "a.hd"));
    EXPECT_FALSE(resolved.Holds(base / "link" / "a.hd"));
    EXPECT_FALSE(Orlo::IsInsideFolder(base, base));
    // The path resolves to the base itself, which does not count as inside.
    EXPECT_FALSE(Orlo::IsInsideFolder(base, base / "set1" / ".."));
    // Appending an empty path adds a trailing separator to the base, which must not change the
    // answer.
    EXPECT_TRUE(Orlo::IsInsideFolder(base / "", base / "set1"));
}
