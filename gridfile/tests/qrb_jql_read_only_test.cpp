// A grid file opened read-only is never rewritten by a save back to it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "gridfile/qrb_jql120.h"
#include "gridfile/tests/qrb_jql_fixture.h"

namespace fs = std::filesystem;
using Orlo::Testing::QrbJqlFixtureText;
using Orlo::Testing::ReadFileBytes;
using Orlo::Testing::ScratchDir;
using Orlo::Testing::WriteFileBytes;

TEST(GridFileReadOnly, SaveWithoutANameKeepsAReadOnlyFile) {
    ScratchDir dir;
    const fs::path file = dir / "grid.jql";
    WriteFileBytes(file, QrbJqlFixtureText());
    // Mode 0444 takes write permission from the file alone. The folder stays writable, so
    // replacing the file by a new one of the same name would still work and has to be refused by
    // Save itself.
    ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
    const std::string bytes = ReadFileBytes(file);

    Orlo::QrbJql120 document;
    ASSERT_EQ(document.Load(file), 1);
    EXPECT_FALSE(document.Save(nullptr));
    EXPECT_FALSE(document.Save(file.c_str()));
    EXPECT_EQ(ReadFileBytes(file), bytes);
    // One entry in the folder means that the refused saves left no second file beside the grid.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}
