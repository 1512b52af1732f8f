// Every table the writer writes reads back whole: the input's lines are the text cells of a one-column
// table, which must read back with as many rows as were written, whatever the cells hold.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "testing/fuzz_private_dir.h"
#include "utils/files/text/csv_file.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Orlo::Testing::FuzzPrivateDir("fuzz_csv_cells");
    if (const char* dir = std::getenv("ORLO_FUZZ_SEED_DIR")) {
        std::ofstream(std::string(dir) + "/seed_paths", std::ios::binary)
            << "C:\\data\\line1.dt1\nplain\n\\n and \\, and \\\\\n";
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Cells are the input's lines; a cell the writer cannot put on one line (a line end, or more than the
    // reader's line takes) is not a cell it is given.
    std::vector<std::string> cells;
    std::istringstream lines(std::string(reinterpret_cast<const char*>(data), size));
    for (std::string cell; std::getline(lines, cell) && cells.size() < 200;) {
        if (cell.find('\r') != std::string::npos || cell.find('\0') != std::string::npos ||
            cell.size() > 1000)
            continue;
        cells.push_back(cell);
    }
    const std::string file = (Orlo::Testing::FuzzPrivateDir("fuzz_csv_cells") / "t.csv").string();
    {
        Orlo::CSVFileDB table;
        if (table.Create(file, false, {{"Name", "string", 0}}, {}) != 0) std::abort();
        for (const std::string& cell : cells) table.AppendRow(Orlo::CsvRow{cell});
        if (table.Close() != 0) std::abort();
    }
    Orlo::CSVFileDB reader;
    if (reader.Open(file) != 0) std::abort();
    std::size_t rows = 0;
    while (!reader.ReadRow().empty()) ++rows;
    if (rows != cells.size()) std::abort();
    return 0;
}
