/*
 * Looks up paths whose spelling may differ in case from what is on disk, and checks that the
 * answer carries the real names. Each test builds a small tree in its own scratch folder, asks
 * with altered spellings and compares the result with the names it created. The tie test needs a
 * file system that keeps names differing only in case apart.
 */
#include "utils/files/path_lookup.h"

#include <gtest/gtest.h>

#include "testing/scratch_dir.h"

namespace {

namespace fs = std::filesystem;
using Orlo::Testing::ScratchDir;
using Orlo::Testing::WriteFileBytes;

TEST(PathLookup, FindsEachComponentIgnoringCase) {
    ScratchDir dir;
    fs::create_directories(dir / "Survey" / "DATA");
    WriteFileBytes(dir.path() / "Survey" / "DATA" / "LINE01.HD", "x");
    WriteFileBytes(dir / "line01.dt1", "x");

    const struct {
        fs::path asked;
        fs::path found;
    } cases[] = {
        {dir / "line01.dt1", dir / "line01.dt1"},
        {dir / "LINE01.DT1", dir / "line01.dt1"},
        {dir.path() / "survey" / "data" / "line01.hd", dir.path() / "Survey" / "DATA" / "LINE01.HD"},
        {dir.path() / "SURVEY" / "Data", dir.path() / "Survey" / "DATA"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.asked);
        EXPECT_EQ(Orlo::FindExistingPath(c.asked), c.found);
        EXPECT_EQ(Orlo::ResolveExistingPath(c.asked), c.found);
    }
    EXPECT_FALSE(Orlo::FindExistingPath(dir / "line02.hd"));
    // A regular file in the middle of a path ends the search, so nothing is found below
    // line01.dt1.
    EXPECT_FALSE(Orlo::FindExistingPath(dir.path() / "line01.dt1" / "x"));
    EXPECT_FALSE(Orlo::FindExistingPath(""));
    // With no match the asked path comes back unchanged, so a caller can use it to create the
    // file.
    EXPECT_EQ(Orlo::ResolveExistingPath(dir / "NEW.HD"), dir / "NEW.HD");
    EXPECT_TRUE(Orlo::ExistsIgnoringCase(dir / "Line01.Dt1"));
}

TEST(PathLookup, ExactNameWinsAndTiesAreStable) {
    ScratchDir dir;
    WriteFileBytes(dir / "a.txt", "lower");
    WriteFileBytes(dir / "A.TXT", "upper");
    WriteFileBytes(dir / "A.txt", "mixed");
    EXPECT_EQ(Orlo::FindExistingPath(dir / "A.txt"), dir / "A.txt");
    EXPECT_EQ(Orlo::FindExistingPath(dir / "a.TXT"),
              dir / "A.TXT");  // byte order: "A.TXT" < "A.txt" < "a.txt"
}

TEST(PathLookup, RelativePathsStayRelative) {
    ScratchDir dir;
    fs::create_directories(dir / "Work");
    WriteFileBytes(dir.path() / "Work" / "INTERP.SDB", "x");
    const fs::path old = fs::current_path();
    fs::current_path(dir.path());
    const auto found = Orlo::FindExistingPath("work/interp.sdb");
    // The working directory belongs to the whole process, so it is put back before the check.
    fs::current_path(old);
    EXPECT_EQ(found, fs::path("Work/INTERP.SDB"));
}

}  // namespace
