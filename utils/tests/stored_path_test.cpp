/*
 * Checks the helpers that convert between stored path text, which may use either slash, and native
 * paths, and those that take apart or edit stored text directly. Reading accepts both separators,
 * even mixed in one path, while editing keeps the separator the text already uses.
 */
#include "utils/files/stored_path.h"

#include <gtest/gtest.h>

namespace {

TEST(StoredPath, ConvertsBothWays) {
    EXPECT_EQ(Orlo::StoredToNative("lines\\LINE01.HD"), std::filesystem::path("lines/LINE01.HD"));
    EXPECT_EQ(Orlo::StoredToNative("lines/LINE01.HD"), std::filesystem::path("lines/LINE01.HD"));
    EXPECT_EQ(Orlo::NativeToStored("lines/sub/a.dt1"), "lines\\sub\\a.dt1");
    EXPECT_EQ(Orlo::NativeToStored("lines/sub/a.dt1", '/'), "lines/sub/a.dt1");
    // The round trip returns the same text only because it used backslashes: the separator is not
    // remembered, and backslash is the default.
    EXPECT_EQ(Orlo::NativeToStored(Orlo::StoredToNative("a\\b\\c.gp2")), "a\\b\\c.gp2");
}

TEST(StoredPath, TakesStoredTextApart) {
    // The extension starts at the last dot of the file name alone, so "dir.x\name" has none, and
    // neither has ".hidden", whose only dot leads the name.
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
    // Leading and doubled separators yield no empty parts, so the parts alone do not show whether
    // the path was absolute.
    EXPECT_EQ(Orlo::StoredPathParts("\\a\\\\b/c"), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_TRUE(Orlo::StoredPathParts("").empty());
}

TEST(StoredPath, EditsKeepTheStoredSeparator) {
    EXPECT_EQ(Orlo::StoredReplaceExtension("x\\line1.dt1", ".hd"), "x\\line1.hd");
    // The extension may be given without its dot, and the dot in "x.d" is left alone because it
    // belongs to the folder.
    EXPECT_EQ(Orlo::StoredReplaceExtension("x.d/line1", "ini"), "x.d/line1.ini");
    EXPECT_EQ(Orlo::StoredReplaceExtension("line1.dt1", ""), "line1");
    EXPECT_EQ(Orlo::StoredJoin("proj\\lines", "a.hd"), "proj\\lines\\a.hd");
    EXPECT_EQ(Orlo::StoredJoin("proj/lines/", "a.hd"), "proj/lines/a.hd");
    // With no separator in the parent to copy, the join falls back to a backslash.
    EXPECT_EQ(Orlo::StoredJoin("proj", "a.hd"), "proj\\a.hd");
    EXPECT_EQ(Orlo::StoredJoin("", "a.hd"), "a.hd");
    EXPECT_EQ(Orlo::StoredSeparator("a/b\\c"), '/');
    EXPECT_TRUE(Orlo::IsStoredPathAbsolute("\\\\server\\share"));
    // A drive letter is enough to count as absolute, even with no separator after the colon.
    EXPECT_TRUE(Orlo::IsStoredPathAbsolute("c:data"));
    EXPECT_TRUE(Orlo::IsStoredPathAbsolute("/tmp"));
    EXPECT_FALSE(Orlo::IsStoredPathAbsolute("lines\\a.hd"));
}

}  // namespace
