// Fuzzes the NMEA sentence parser and the zone designations. Seeds are generated GGA sentences and a few
// other sentence kinds.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "testing/synthetic/synthetic_gps.h"
#include "utils/gps/cgps.h"

// Writes seeds only when ORLO_FUZZ_SEED_DIR is set; the counter captured by reference gives each
// its own file name, seed_0 to seed_5.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (const char* dir = std::getenv("ORLO_FUZZ_SEED_DIR")) {
        const std::filesystem::path d(dir);
        int n = 0;
        auto seed = [&](const std::string& text) {
            std::ofstream(d / ("seed_" + std::to_string(n++))) << text;
        };
        seed(Orlo::Testing::GgaSentence(45319, 48.1173, 11.516666, 545.4));
        seed(Orlo::Testing::GgaSentence(86399.99, -33.9, -70.5, -12.0, 2, 12, 1.2, -20.1));
        // F replaces the unit letter in two fields; an XOR checksum cancels equal pairs, so 47
        // still matches.
        seed("$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,F,46.9,F,,*47");
        seed("$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A");
        seed("$GPGGA,\"12\\\"35\",4807.038,N");
        seed("17T");
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    Orlo::CGps gps;
    const bool fix = gps.ParseSentence(text.c_str());
    if (fix && gps.Quality() == Orlo::GPS_FIX_INVALID) std::abort();
    // A sentence taken as a fix holds a position on the globe: broken fields are refused, not read as 0.
    if (fix) {
        const double lat = gps.Lattitude(0), lon = gps.Longtitude(0);
        // The comparisons are negated so that NaN, which fails every ordering test, aborts too.
        if (!(std::fabs(lat) <= 90.0) || !(std::fabs(lon) <= 180.0)) std::abort();
        if (gps.Verdict() != Orlo::CGps::SentenceVerdict::Fix || !gps.ChecksumValid()) std::abort();
    }
    if (gps.Valid()) {
        const double lon = gps.Longtitude(0);
        // Valid is checked apart from the fix result, so a non-finite longitude is tolerated here;
        // the 1e-9 slack allows for rounding at 180 degrees.
        if (std::isfinite(lon) && (lon > 180.0 + 1e-9 || lon < -180.0 - 1e-9)) std::abort();
    }
    // Printing runs even when the sentence was refused, so each format must cope with whatever
    // state parsing left.
    for (auto format :
         {Orlo::GPS_FORMAT_UTM, Orlo::GPS_FORMAT_DMS, Orlo::GPS_FORMAT_DDM, Orlo::GPS_FORMAT_DD}) {
        gps.OutputFormat(format);
        std::ostringstream out;
        out << gps;
    }
    std::istringstream in(text);
    in >> gps;

    if (const auto zone = Orlo::CGps::Zone(text)) {
        if (zone->first < 1 || zone->first > 60) std::abort();
        // The inner call turns the pair into text and the outer parses it back; values are
        // compared, so the input's own spelling may differ.
        const auto again = Orlo::CGps::Zone(Orlo::CGps::Zone(*zone));
        if (!again || *again != *zone) std::abort();
    }
    return 0;
}
