#include "utils/files/text/csv_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <utility>
#include <vector>

#include "testing/scratch_dir.h"
#include "utils/core/file_type.h"
#include "utils/core/orlo_error.h"
#include "utils/files/saves/save_seams.h"
#include "utils/files/text/text_mode.h"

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
    for (const auto& v : row) out.push_back(std::any_cast<std::string>(v));
    return out;
}
}  // namespace

TEST(CsvFileTest, StreamStateBits) {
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
        std::stringstream s;
        s.setstate(state);
        EXPECT_EQ(Orlo::StreamStateOf(s), expected);
    }
}

TEST(CsvCellTest, FormsOfValues) {
    EXPECT_EQ(CSV::CsvItem(2.5, 0), "2.5");
    EXPECT_EQ(CSV::CsvItem(0.1, 0), "0.1000000000000000056");
    EXPECT_EQ(CSV::CsvItem(2.5, 3), "2.500");
    EXPECT_EQ(CSV::CsvItem(1e25, 0), "1.000000000000000091e+25");
    EXPECT_EQ(CSV::CsvItem(-42L), "-42");
    EXPECT_EQ(CSV::CsvItem("a\"b"), "\"a\"b\"");
    EXPECT_EQ(CSV::CsvItem(std::any(7L)), "7");
    EXPECT_EQ(CSV::CsvItem(std::any(std::string("t"))), "\"t\"");
    EXPECT_EQ(CSV::CsvItem(std::any(7)), "");
    EXPECT_EQ(CSV::CsvItem(std::any(1.5f)), "");

    const std::list<Orlo::SColumnInfo> columns(7, Orlo::SColumnInfo{"c", "double", 0});
    EXPECT_EQ(CSVFileDB::AssembleRow(CsvRow{1.0, 2.5, 0.1, -3.0}, columns), "1,2.5,0.1000000000000000056,-3");
    EXPECT_EQ(CSVFileDB::AssembleRow(CsvRow{1.0, std::string("x")}, columns), "1,N/A");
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
        EXPECT_EQ(CSVFileDB::ParseCSV(line, row), static_cast<int>(cells.size()));
        EXPECT_EQ(Texts(row), cells);
    }
    // A backslash that starts no escape, or ends the line, is taken as itself: the writer escapes
    // nothing, so a Windows path in a cell must read back.
    const std::vector<std::pair<std::string, std::vector<std::string>>> lenient = {
        {"a,b\\q,c", {"a", "b\\q", "c"}},
        {"a\\", {"a\\"}},
        {"\"C:\\temp\\data\",1", {"C:\\temp\\data", "1"}},
        {"x\\\\y,\\,", {"x\\y", ","}},
    };
    for (const auto& [line, cells] : lenient) {
        SCOPED_TRACE(line);
        CsvRow row;
        EXPECT_EQ(CSVFileDB::ParseCSV(line, row), static_cast<int>(cells.size()));
        EXPECT_EQ(Texts(row), cells);
    }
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
    ASSERT_TRUE(header.SetHdr(Orlo::FromTextModeBytes(bytes.substr(0, 261))));
    EXPECT_EQ(header.Uid(), Orlo::Str2UID("WPT@@@"));
    EXPECT_FALSE(header.GetDateTime(true).empty());
    EXPECT_EQ(bytes.substr(261), "\"Trace\",\"X\",\"Name\"\r\n1,2.500,\"a b\"\r\n2,0.125,\"c,d\"\r\n");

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
    EXPECT_EQ(ReadFileBytes(file), "\r\n");

    // A text cell holding backslashes, as the writer writes it, reads back and the rows after it too.
    {
        CSVFileDB db;
        ASSERT_EQ(db.Create(file.string(), false, {{"A", "string", 0}, {"B", "double", 0}}, {}), 0);
        EXPECT_EQ(db.AppendRow(CsvRow{std::string("C:\\temp\\data"), 1.0}), 0);
        // A cell that ends in a backslash reads as one cell (its closing quote escaped), but the file
        // still reads on.
        EXPECT_EQ(db.AppendRow(CsvRow{std::string("\\"), 2.0}), 0);
        EXPECT_EQ(db.AppendRow(CsvRow{std::string("last"), 3.0}), 0);
        EXPECT_EQ(db.Close(), 0);
    }
    CSVFileDB reader;
    EXPECT_EQ(reader.Open(file.string()), 0);
    EXPECT_EQ(reader.ColumnNames(), (std::list<std::string>{"A", "B"}));
    EXPECT_EQ(Texts(reader.ReadRow()), (std::vector<std::string>{"C:\\temp\\data", "1"}));
    EXPECT_FALSE(reader.ReadRow().empty());
    EXPECT_EQ(Texts(reader.ReadRow()), (std::vector<std::string>{"last", "3"}));
    EXPECT_TRUE(reader.ReadRow().empty());

    CSVFileDB missing;
    EXPECT_NE(missing.Open((dir / "none.csv").string()), 0);
    EXPECT_TRUE(missing.ReadRow().empty());
}

// Long fields, blank lines and a last line without its line end: every row reads, and reads as Python's csv
// module reads the same bytes (blank lines give no row there either).
TEST(CsvFileTest, LongFieldsReadEveryRowAsPythonDoes) {
    ScratchDir dir;
    const std::string wide(10000, 'w');
    std::string quoted;
    for (int i = 0; i < 2000; ++i) quoted += "ab,c ";
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"field of 10,000", "\"A\",\"B\"\r\n1," + wide + "\r\n2,x\r\n3,y\r\n"},
        {"quoted with commas", "\"A\",\"B\"\r\n\"" + quoted + "\",1\r\n2,z\r\n"},
        {"blank lines", "\"A\",\"B\"\r\n1,a\r\n\r\n\r\n2," + wide + "\r\n\r\n3,b\r\n"},
        {"no last line end", "\"A\",\"B\"\r\n1,a\r\n2," + wide},
        {"line of 100,000", "\"A\"\r\n" + std::string(100000, 'v') + "\r\nlast\r\n"},
    };
    const fs::path script = dir / "read.py";
    WriteFileBytes(script,
                   "import csv, sys\n"
                   "for row in csv.reader(open(sys.argv[1], newline='')):\n"
                   "    if row: print('|'.join(row))\n");
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        const fs::path file = dir / "table.csv";
        WriteFileBytes(file, bytes);
        CSVFileDB reader;
        ASSERT_EQ(reader.Open(file.string()), 0);
        std::string ours;
        for (const auto& cell : reader.ColumnNames()) ours += (ours.empty() ? "" : "|") + cell;
        ours += '\n';
        for (CsvRow row = reader.ReadRow(); !row.empty(); row = reader.ReadRow()) {
            std::string line;
            for (const auto& cell : Texts(row)) line += (line.empty() ? "" : "|") + cell;
            ours += line + '\n';
        }
        EXPECT_TRUE(reader.AtEnd());
        EXPECT_EQ(ours, Orlo::Testing::RunCommand("/usr/bin/python3 '" + script.string() + "' '" +
                                                  file.string() + "'"));
    }
}

namespace {
// The names in a folder, hidden ones (temporaries) included.
std::set<std::string> FolderNames(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
    return names;
}
}  // namespace

TEST(CsvFileTest, FailedWriteKeepsTheOldFileAndCloseSaysSo) {
    ScratchDir dir;
    WriteFileBytes(dir / "blocker", "");
    CSVFileDB under_file;
    EXPECT_NE(under_file.Create((dir / "blocker" / "t.csv").string(), true, {}, {"A"}), 0);
    EXPECT_NE(under_file.AppendRow(CsvRow{1.0}), 0);
    EXPECT_EQ(under_file.Close(), 0);  // nothing was open

    // A table that cannot replace what stands at its path leaves it as it was, and Close reports it.
    fs::create_directories(dir / "table.csv" / "inside");
    {
        CSVFileDB db;
        EXPECT_NE(db.Create((dir / "table.csv").string(), false, {}, {"A"}), 0);
        EXPECT_NE(db.AppendRow(CsvRow{1.0}), 0);
    }
    EXPECT_TRUE(fs::is_directory(dir / "table.csv" / "inside"));

    // A rename that fails (a full or failing disk) is reported by Close, the old table stays and no
    // temporary is left.
    WriteFileBytes(dir / "old.csv", "old table");
    {
        CSVFileDB db;
        ASSERT_EQ(db.Create((dir / "old.csv").string(), false, {}, {"A"}), 0);
        EXPECT_EQ(db.AppendRow(CsvRow{std::string("x")}), 0);
        Orlo::CScopedSaveFaults faults(1, ENOSPC);
        EXPECT_EQ(db.Close(), 2 | 4);
    }
    EXPECT_EQ(ReadFileBytes(dir / "old.csv"), "old table");
    EXPECT_EQ(FolderNames(dir.path()), (std::set<std::string>{"blocker", "table.csv", "old.csv"}));
}

// A link planted at any name the writer might use for its temporary changes nothing outside the folder;
// an ordinary file of the old fixed temporary name is left alone.
TEST(CsvFileTest, PlantedLinksAtTemporaryNamesChangeNothingOutside) {
    ScratchDir dir;
    fs::create_directories(dir / "tables");
    fs::create_directories(dir / "outside");
    WriteFileBytes(dir / "outside" / "victim", "precious");
    const fs::path table = dir / "tables" / "t.csv";
    fs::create_symlink(dir / "outside" / "victim", table.string() + ".tmp");
    // Every temporary name is made fresh with O_EXCL; a planted link at the pattern's place never holds.
    for (const char* suffix : {"AAAAAA", "XXXXXX", "000000"})
        fs::create_symlink(dir / "outside" / "victim",
                           dir / "tables" / (std::string(".t.csv.tmp-") + suffix));
    WriteFileBytes(dir / "tables" / "t.csv.bak", "someone's file");
    {
        CSVFileDB db;
        ASSERT_EQ(db.Create(table.string(), false, {}, {"A"}), 0);
        EXPECT_EQ(db.Close(), 0);
    }
    EXPECT_EQ(ReadFileBytes(dir / "outside" / "victim"), "precious");
    EXPECT_EQ(FolderNames(dir / "outside"), (std::set<std::string>{"victim"}));
    EXPECT_EQ(ReadFileBytes(table), "\"A\"\r\n");
    EXPECT_TRUE(fs::is_symlink(table.string() + ".tmp"));
    EXPECT_EQ(ReadFileBytes(dir / "tables" / "t.csv.bak"), "someone's file");
}
