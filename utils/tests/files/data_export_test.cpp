/*
 * Writes export files into scratch folders and compares the bytes on disk and the return codes
 * with exact expected values. ExportLine takes one row through the whole sequence of format,
 * folder, Open, Export and Close, and reads the file back only after Close. The second test drives
 * ExportFile directly: folder and name are settled before Open, and the failing Open, Write and
 * Close calls answer with negative codes.
 */
#include "utils/files/text/data_export.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "testing/scratch_dir.h"

namespace fs = std::filesystem;
using Orlo::Testing::ReadFileBytes;
using Orlo::Testing::ScratchDir;
using Orlo::Testing::WriteFileBytes;

namespace {

std::string ExportLine(Orlo::DataExport::EExportFormat format, std::vector<std::any> values) {
    ScratchDir dir;
    Orlo::DataExport e;
    e.ExportFormat(format);
    EXPECT_TRUE(e.Directory(dir.path()));
    EXPECT_EQ(e.Open("row.csv"), 0);
    EXPECT_EQ(e.Export(Orlo::AnyValueIterator(values.begin()), Orlo::AnyValueIterator(values.end())), 0);
    EXPECT_EQ(e.Close(), 0);
    return ReadFileBytes(dir / "row.csv");
}

}  // namespace

TEST(DataExportTest, RowsInBothFormats) {
    using F = Orlo::DataExport;
    EXPECT_EQ(ExportLine(F::COMMA, {1L, 2.5, std::string("ab")}), "1,2.5,\"ab\"\r\n");
    EXPECT_EQ(ExportLine(F::TAB, {1L, 2.5, std::string("ab")}), "1\t2.5\t\"ab\"\r\n");
    EXPECT_EQ(ExportLine(F::COMMA, {1L, 7, 0.1}), "1,,0.1000000000000000056\r\n");  // an int is no long
    EXPECT_EQ(ExportLine(F::COMMA, {2.5}), "2.5\r\n");
    // An empty row still succeeds but writes nothing, not even a line end.
    EXPECT_EQ(ExportLine(F::COMMA, {}), "");
    // Format 7 also returns 0 at every step and leaves an empty file.
    EXPECT_EQ(ExportLine(static_cast<F::EExportFormat>(7), {1L}), "");

    auto made = Orlo::DataExport::MakeDataExport();
    EXPECT_EQ(dynamic_cast<Orlo::DataExport&>(*made).ExportFormat(), F::COMMA);
}

TEST(DataExportTest, FolderNameAndStreamFailures) {
    ScratchDir dir;
    // The documents folder is the home's own: no user-dirs file in a configuration folder that is empty.
    const Orlo::Testing::ScopedEnv home("HOME", dir.path());
    const Orlo::Testing::ScopedEnv config("XDG_CONFIG_HOME", dir / ".config");
    Orlo::ExportFile binary(true);
    EXPECT_EQ(binary.Directory(), dir / "Documents");
    EXPECT_EQ(binary.Open("x.bin"), -1);  // the documents folder does not exist here
    EXPECT_FALSE(binary.Directory(dir / "missing"));
    EXPECT_TRUE(binary.Directory(dir.path()));
    WriteFileBytes(dir / "taken.bin", "");
    // False here means the name is already taken in the folder; it is stored all the same, as the
    // next line shows.
    EXPECT_FALSE(binary.Filename("taken.bin"));
    EXPECT_EQ(binary.Filename(), fs::path("taken.bin"));
    EXPECT_TRUE(binary.Filename("new.bin"));
    EXPECT_EQ(binary.Open(), 0);
    EXPECT_EQ(binary.Write("a\nb", 3), 0);
    EXPECT_EQ(binary.Close(), 0);
    EXPECT_EQ(ReadFileBytes(dir / "new.bin"), "a\nb");  // binary mode keeps line feeds

    Orlo::ExportFile never;
    EXPECT_EQ(never.Close(), -1);
    Orlo::ExportFile unopened;
    // The first Write without an open file gives -2 and the next one -1, so both calls must stay
    // on one object in this order.
    EXPECT_EQ(unopened.Write("x", 1), -2);
    EXPECT_EQ(unopened.Write("x", 1), -1);
    Orlo::ExportFile nameless;
    nameless.Directory(dir.path());
    EXPECT_EQ(nameless.Open(), -2);  // the folder itself cannot be opened as a file

    Orlo::DataExport closed;
    std::vector<std::any> v{1L};
    EXPECT_NE(closed.Export(Orlo::AnyValueIterator(v.begin()), Orlo::AnyValueIterator(v.end())), 0);
}
