// Table and position files are outside input: the tagged header parsers and the table reader must never
// crash, and the reader must never throw, whatever the bytes. Where a call may fail, only the library's
// CError (or std::bad_alloc) may leave it: anything else escapes here and counts as a crash.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <new>
#include <sstream>
#include <string>

#include "testing/fuzz_private_dir.h"
#include "utils/core/file_type.h"
#include "utils/core/orlo_error.h"
#include "utils/files/text/csv_file.h"
#include "utils/files/text/file_header_v2.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Orlo::Testing::FuzzPrivateDir("fuzz_table");
    if (const char* dir = std::getenv("ORLO_FUZZ_SEED_DIR")) {
        Orlo::FileHeaderV2 h(Orlo::Str2UID("WPT@@@"));
        h.SetDateTime("2021-Mar-05 14:07:09", nullptr);
        std::ofstream(std::string(dir) + "/seed0", std::ios::binary)
            << h.String() << "\"Trace\",\"X\",\"Y\"\r\n1,2.5,3\r\n2,\"a,b\",x\\ny\r\n";
        std::ofstream(std::string(dir) + "/seed1", std::ios::binary)
            << ";GPS@@@,\n;Ver=1,\n;Date=yesterday\n;-\n";
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    Orlo::FileHeaderV2 h;
    h.SetHdr(bytes.substr(0, 300));
    if (bytes.size() >= 256) h.SetHdr(bytes.data());
    std::istringstream text(bytes);
    h.ReadOpenTxtFileHdr(text, true);
    try {
        (void)h.String();  // a header that no longer fits its block is refused
    } catch (const Orlo::CError&) {
    } catch (const std::bad_alloc&) {
    }
    float seconds = 100.5f;
    h.SetDateTime(bytes.substr(0, 40), &seconds);
    (void)h.GetDateTime(true);

    Orlo::CsvRow row;
    try {
        Orlo::CSVFileDB::ParseCSV(bytes.substr(0, bytes.find('\n')), row);
    } catch (const Orlo::CError&) {  // a malformed escape
    } catch (const std::bad_alloc&) {
    }

    const std::string path = (Orlo::Testing::FuzzPrivateDir("fuzz_table") / "table.csv").string();
    std::ofstream(path, std::ios::binary) << bytes;
    {
        Orlo::CSVFileDB table;
        table.Open(path);
        for (int i = 0; i < 1000 && !table.ReadRow().empty(); ++i) {
        }
    }
    std::remove(path.c_str());
    return 0;
}
