/*
 * Checks the CSV table class from single cells up to whole files. Rows are sequences of std::any,
 * written in a form that depends on the type of the value and of its column, and read back as
 * plain texts. A writer goes through Create, AppendRow and then Close or the destructor, while a
 * reader goes through Open, ColumnNames and repeated ReadRow calls until an empty row. File
 * failures come back as non-zero results; a malformed line throws from ParseCSV but not from
 * ReadRow.
 */
#include "utils/files/csv_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <utility>
#include <vector>

#include "testing/scratch_dir.h"
#include "utils/core/file_type.h"
#include "utils/core/orlo_error.h"
#include "utils/files/text_mode.h"

namespace fs = std::filesystem;
using Orlo::CSV;
using Orlo::CSVFileDB;
using Orlo::CsvRow;
using Orlo::Testing::ReadFileBytes;
using Orlo::Testing::ScratchDir;
using Orlo::Testing::WriteFileBytes;

namespace {
std::vector<std::string> Texts(const CsvRow& row) {
    std::vector<std::string> out;
    // The cast throws on a cell that is not a string, so this suits parsed rows, not rows built
    // from numbers.
    for (const auto& v : row) out.push_back(std::any_cast<std::string>(v));
    return out;
}
}  // namespace

TEST(CsvFileTest, StreamStateBits) {
    // The result is a sum of fixed bits: 1 for end of file, 2 for fail, 4 for bad, so eof with
    // fail gives 3. The library's own flag values may differ between platforms.
    const std::vector<std::pair<std::ios::iostate, std::int32_t>> cases = {
        {std::ios::goodbit, 0},
        {std::ios::eofbit, 1},
        {std::ios::failbit, 2},
        {std::ios::eofbit | std::ios::failbit, 3},
        {std::ios::badbit, 4},
        {std::ios::failbit | std::ios::badbit, 6},
        {std::ios::eofbit | std::ios::failbit | std::ios::badbit, 7},
    };
    for (const auto& [state, expected] : cases) {
        SCOPED_TRACE(expected);
        // setstate adds to the bits already set, so every case needs a new stream.
        std::stringstream s;
        s.setstate(state);
        EXPECT_EQ(Orlo::StreamStateOf(s), expected);
    }
}

TEST(CsvCellTest, FormsOfValues) {
    EXPECT_EQ(CSV::CsvItem(2.5, 0), "2.5");
    // Zero decimals means up to 19 significant digits with trailing zeros dropped. This shows the
    // binary value nearest to 0.1, while 2.5 is exact and stays short.
    EXPECT_EQ(CSV::CsvItem(0.1, 0), "0.1000000000000000056");
    EXPECT_EQ(CSV::CsvItem(2.5, 3), "2.500");
    EXPECT_EQ(CSV::CsvItem(1e25, 0), "1.000000000000000091e+25");
    EXPECT_EQ(CSV::CsvItem(-42L), "-42");
    EXPECT_EQ(CSV::CsvItem("a\"b"), "\"a\"b\"");
    EXPECT_EQ(CSV::CsvItem(std::any(7L)), "7");
    EXPECT_EQ(CSV::CsvItem(std::any(std::string("t"))), "\"t\"");
    // The type inside the std::any must match exactly: a long gives its digits, an int or a float
    // gives an empty cell.
    EXPECT_EQ(CSV::CsvItem(std::any(7)), "");
    EXPECT_EQ(CSV::CsvItem(std::any(1.5f)), "");

    const std::list<Orlo::SColumnInfo> columns(7, Orlo::SColumnInfo{"c", "double", 0});
    // The row decides the number of cells: seven columns are described, but four values give four
    // cells.
    EXPECT_EQ(CSVFileDB::AssembleRow(CsvRow{1.0, 2.5, 0.1, -3.0}, columns), "1,2.5,0.1000000000000000056,-3");
    // A text in a column of type double is written as N/A, so the cells after it keep their
    // places.
    EXPECT_EQ(CSVFileDB::AssembleRow(CsvRow{1.0, std::string("x")}, columns), "1,N/A");
    // Without column descriptions each value is written by its own type, and here int, float and
    // short are accepted.
    EXPECT_EQ(CSVFileDB::AssembleRow(CsvRow{7, 1.5f, short{3}, std::string("s")}, {}), "7,1.5,3,\"s\"");
    EXPECT_EQ(CSVFileDB::AssembleRow(CsvRow{}, columns), "");
    EXPECT_EQ(CSVFileDB::AssembleRow(std::list<std::string>{"Trace", "X"}), "\"Trace\",\"X\"");
}

TEST(CsvCellTest, ParseCsvLines) {
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        {"\"Trace\",\"X\"", {"Trace", "X"}}, {"a,,b", {"a", "", "b"}}, {"a,", {"a", ""}}, {"", {}},
        {"\"a,b\",c", {"a,b", "c"}},         {"x\\ny", {"x\ny"}},
    };
    for (const auto& [line, cells] : cases) {
        SCOPED_TRACE(line);
        CsvRow row;
        // The result is the number of cells. An empty line has none, while "a," has two because
        // the comma opens another, empty cell.
        EXPECT_EQ(CSVFileDB::ParseCSV(line, row), static_cast<int>(cells.size()));
        EXPECT_EQ(Texts(row), cells);
    }
    CsvRow row;
    // A malformed escape is the library's error, not the tokenizer's.
    EXPECT_THROW(CSVFileDB::ParseCSV("a,b\\q,c", row), Orlo::CError);
    // Cells finished before the bad one stay in the row: a was complete, b\q was not.
    EXPECT_EQ(Texts(row), std::vector<std::string>{"a"});
    EXPECT_THROW(CSVFileDB::ParseCSV("a\\", row), Orlo::CError);
}

TEST(CsvFileTest, TableFileRoundTripAndPythonReadsIt) {
    ScratchDir dir;
    const fs::path file = dir / "positions.csv";
    {
        CSVFileDB db;
        const std::list<Orlo::SColumnInfo> columns = {
            {"Trace", "double", 0}, {"X", "double", 3}, {"Name", "string", 0}};
        ASSERT_EQ(db.Create(file.string(), true, columns, {}), 0);
        EXPECT_EQ(db.AppendRow(CsvRow{1.0, 2.5, std::string("a b")}), 0);
        EXPECT_EQ(db.AppendRow(CsvRow{2.0, 0.125, std::string("c,d")}), 0);
        EXPECT_EQ(db.Create(file.string(), true, columns, {}), 2);  // already open
        db.Close();
    }
    const std::string bytes = ReadFileBytes(file);
    // The tagged header as a text-mode stream stores it: CR CR LF line ends, 261 bytes.
    ASSERT_GT(bytes.size(), 261u);
    EXPECT_EQ(bytes.substr(0, 31), ";WPT@@@\r\r\n;Ver=1.1.0\r\r\n;DIP=730");
    Orlo::FileHeaderV2 header;
    // The text-mode line ends have to be undone first, since the header is parsed in its original
    // form.
    ASSERT_TRUE(header.SetHdr(Orlo::FromTextModeBytes(bytes.substr(0, 261))));
    EXPECT_EQ(header.Uid(), Orlo::Str2UID("WPT@@@"));
    EXPECT_FALSE(header.GetDateTime(true).empty());
    // The X column has three decimals, so 2.5 becomes 2.500, and the quotes keep the comma in c,d
    // from splitting the cell.
    EXPECT_EQ(bytes.substr(261), "\"Trace\",\"X\",\"Name\"\r\n1,2.500,\"a b\"\r\n2,0.125,\"c,d\"\r\n");

    // newline='' stops Python from translating line ends. With translation, CR CR LF would count
    // as two characters instead of three, and read(261) would run past the header into the table.
    WriteFileBytes(dir / "read.py",
                   "import csv\nf = open('" + file.string() +
                       "', newline='')\nf.read(261)\nfor row in csv.reader(f): print('|'.join(row))\n");
    const std::string out = (dir / "out.txt").string();
    ASSERT_EQ(std::system(("/usr/bin/python3 '" + (dir / "read.py").string() + "' > '" + out + "'").c_str()),
              0);
    EXPECT_EQ(ReadFileBytes(out), "Trace|X|Name\n1|2.500|a b\n2|0.125|c,d\n");

    CSVFileDB reader;
    EXPECT_EQ(reader.Open(file.string()), 0);
    EXPECT_EQ(reader.ColumnNames(), (std::list<std::string>{"Trace", "X", "Name"}));
    // Cells return as the text in the file, so 2.500 keeps its zeros and is not turned into a
    // number.
    EXPECT_EQ(Texts(reader.ReadRow()), (std::vector<std::string>{"1", "2.500", "a b"}));
    EXPECT_EQ(Texts(reader.ReadRow()), (std::vector<std::string>{"2", "0.125", "c,d"}));
    EXPECT_TRUE(reader.ReadRow().empty());
}

TEST(CsvFileTest, FilesWithoutHeaderAndMalformedLines) {
    ScratchDir dir;
    const fs::path file = dir / "plain.csv";
    {
        CSVFileDB db;
        EXPECT_EQ(db.Create(file.string(), false, {}, {}), 0);
    }
    // Even without columns or names the line for the names is written, here as a bare line end.
    EXPECT_EQ(ReadFileBytes(file), "\r\n");

    // The third line holds a backslash followed by t, an escape that the parser does not accept.
    WriteFileBytes(file, "\"A\",\"B\"\r\n1,2\r\nx,C:\\temp\r\n3,4\r\n");
    CSVFileDB reader;
    EXPECT_EQ(reader.Open(file.string()), 0);
    EXPECT_EQ(reader.ColumnNames(), (std::list<std::string>{"A", "B"}));
    EXPECT_EQ(Texts(reader.ReadRow()), (std::vector<std::string>{"1", "2"}));
    CsvRow bad;
    EXPECT_NO_THROW(bad = reader.ReadRow());
    EXPECT_EQ(Texts(bad), std::vector<std::string>{"x"});
    EXPECT_TRUE(reader.ReadRow().empty());  // the read has failed; nothing more comes

    CSVFileDB missing;
    EXPECT_NE(missing.Open((dir / "none.csv").string()), 0);
    EXPECT_TRUE(missing.ReadRow().empty());
}

TEST(CsvFileTest, FailedWriteKeepsTheOldFile) {
    ScratchDir dir;
    // A plain file cannot act as a folder, so no file can be created beneath it.
    WriteFileBytes(dir / "blocker", "");
    CSVFileDB under_file;
    EXPECT_NE(under_file.Create((dir / "blocker" / "t.csv").string(), true, {}, {"A"}), 0);
    EXPECT_NE(under_file.AppendRow(CsvRow{1.0}), 0);

    // A table that cannot replace what stands at its path leaves it as it was.
    fs::create_directories(dir / "table.csv" / "inside");
    {
        CSVFileDB db;
        // Create still succeeds. The clash shows only when the destructor finishes the table at
        // the end of this scope, and no exception may leave it.
        EXPECT_EQ(db.Create((dir / "table.csv").string(), false, {}, {"A"}), 0);
    }
    EXPECT_TRUE(fs::is_directory(dir / "table.csv" / "inside"));
    EXPECT_FALSE(fs::exists(dir / "table.csv.tmp"));
}
