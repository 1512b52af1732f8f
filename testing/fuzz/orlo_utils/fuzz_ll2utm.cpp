// Coordinate templates come from settings and other programs' files, and positions from GPS files. Whatever
// the template, the rendering must stay inside the caller's buffer; whatever the numbers, the conversions
// must neither crash nor invoke undefined behaviour.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "utils/gps/ll2utm.h"

namespace {

struct Header {
    double longitude;
    double latitude;
    double easting;
    double northing;
    int32_t zone;
    char letter;
    uint8_t size;  // the caller's buffer size
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (const char* dir = std::getenv("ORLO_FUZZ_SEED_DIR")) {
        const char* templates[] = {"%latd.5% %lonc%",
                                   "%-latd.12%%utmz%%utml%",
                                   "%latd%\xB0%latm%'%lats.2%\"%latc%",
                                   "%utme.2% %utmn.900%",
                                   "x%latd",
                                   "%%%%lat%foo%"};
        int n = 0;
        for (const char* t : templates) {
            Header h{10.0 + n, 45.0 - 20 * n, 578815.3, 4983436.76, 32, 'T', static_cast<uint8_t>(40 + n)};
            std::ofstream out(std::string(dir) + "/seed" + std::to_string(n++), std::ios::binary);
            out.write(reinterpret_cast<const char*>(&h), sizeof h);
            out << t;
        }
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < sizeof(Header)) return 0;
    Header h;
    std::memcpy(&h, data, sizeof h);
    const std::string tmpl(reinterpret_cast<const char*>(data) + sizeof h, size - sizeof h);

    SLatLong ll{h.longitude, h.latitude};
    SUTM utm{h.northing, h.easting, ELLIPSOID_WGS84, h.zone, h.letter};
    SUTM forward{};
    GPS_LLtoUTM(&ll, &forward, h.zone % 30);
    SUTM forced = utm;
    GPS_LLtoUTMZone(&ll, &forced, ELLIPSOID_WGS84);
    SLatLong back{};
    GPS_UTMtoLL(&utm, &back);
    GPS_UTMtoLLEQFix(&utm, &back, 1);
    SLatLong arc = ll;
    GPS_ConvertDecimalToArc(&arc);
    GPS_ConvertArcToDecimal(&arc);
    EvaluateLLforUTM(&arc);

    // Exactly the caller's buffer, so that the address sanitizer sees any write past it.
    std::vector<char> buffer(h.size == 0 ? 1 : h.size);
    char* out = buffer.data();
    const int n = GPS_FormatCoordinateString(out, h.size, tmpl.c_str(), &ll, &utm);
    if (n < 0 || (h.size == 0 && n != 0) ||
        (h.size > 0 && (n >= h.size || std::strlen(out) != static_cast<size_t>(n))))
        std::abort();
    UpdateGPS(tmpl.c_str(), h.zone, 3, &ll, &utm, out, h.size);

    const std::string zone_text(tmpl, 0, 6);
    const SGPSPos pos{h.easting, h.northing, 0, 2, zone_text.c_str()};
    UpdateUTM(&pos, &utm);
    return 0;
}
