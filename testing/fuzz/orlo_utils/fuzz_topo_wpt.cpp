// Waypoint and topography files are outside input: every line must parse or be refused (CError for a
// waypoint), never crash, and the stream readers must stop at the end of any bytes.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "utils/core/orlo_error.h"
#include "utils/gps/wpt.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (const char* dir = std::getenv("ORLO_FUZZ_SEED_DIR")) {
        std::ofstream(std::string(dir) + "/seed_wpt", std::ios::binary)
            << "1, 683241.25, 5334112.5, 512.3, 45, *, 0.5\r\n*, 1.5, 2.5\r\n\"3\", 4, 5, 6\r\n";
        std::ofstream(std::string(dir) + "/seed_topo", std::ios::binary)
            << "# distance elevation\r\n0.0 512.25\r\n1.5\t512.5\r\n3.0,513\r\n";
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    for (const auto separator : {Orlo::Topo::SEP_WHITESPACE, Orlo::Topo::SEP_COMMA}) {
        std::istringstream lines(bytes);
        std::string line;
        while (std::getline(lines, line)) {
            Orlo::Topo topo;
            topo.ParseSentence(line, separator);
        }
    }
    {
        std::istringstream in(bytes);
        Orlo::Topo topo;
        for (int i = 0; i < 10000 && in >> topo; ++i) {
        }
    }
    std::istringstream in(bytes);
    for (int i = 0; i < 10000 && in; ++i) {
        Orlo::Wpt wpt;
        try {
            if (!(in >> wpt)) break;
        } catch (const Orlo::CError& e) {
            if (e.Code() != -1301) std::abort();
        }
    }
    return 0;
}
