// Writes the coordinate-system table of the DXF export from PROJ's database: for each system a line
// naming it ("EPSG:32617") and a line holding its WKT definition (the GDAL form of WKT 1, on one line).
// The export searches the definition lines for "GEOGCS["WGS 84"" (latitude and longitude) and for
// "PROJCS["WGS 84 / UTM zone 17N"," (a UTM zone), so the table holds WGS 84 first and then the 60
// northern and 60 southern UTM zones. The file is written beside the target and renamed over it, so a
// failed run leaves no partial table.
//
// Usage: make_epsg_wkt OUTPUT

#include <proj.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

namespace {

/// The longest line the export reads.
constexpr std::size_t kLongestLine = 1023;

std::vector<int> Codes() {
    std::vector<int> codes{4326};
    for (int zone = 1; zone <= 60; ++zone) codes.push_back(32600 + zone);
    for (int zone = 1; zone <= 60; ++zone) codes.push_back(32700 + zone);
    return codes;
}

/// The one-line WKT of EPSG:code; empty (after a message) when PROJ does not give one.
std::string Wkt(PJ_CONTEXT* context, int code) {
    const std::string name = std::to_string(code);
    PJ* crs = proj_create_from_database(context, "EPSG", name.c_str(), PJ_CATEGORY_CRS, 0, nullptr);
    std::string text;
    if (crs) {
        const char* const options[] = {"MULTILINE=NO", nullptr};
        if (const char* wkt = proj_as_wkt(context, crs, PJ_WKT1_GDAL, options)) text = wkt;
        proj_destroy(crs);
    }
    if (text.empty()) std::fprintf(stderr, "make_epsg_wkt: PROJ has no WKT for EPSG:%d\n", code);
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_epsg_wkt OUTPUT\n");
        return 2;
    }
    const std::filesystem::path target = argv[1];
    std::filesystem::path partial = target;
    partial += ".partial";
    PJ_CONTEXT* context = proj_context_create();
    bool ok = context != nullptr;
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        ok = ok && out.is_open();
        for (const int code : ok ? Codes() : std::vector<int>{}) {
            const std::string wkt = Wkt(context, code);
            if (wkt.empty() || wkt.size() > kLongestLine || wkt.find('\n') != std::string::npos) {
                if (!wkt.empty())
                    std::fprintf(stderr, "make_epsg_wkt: EPSG:%d does not fit one line\n", code);
                ok = false;
                break;
            }
            out << "EPSG:" << code << '\n' << wkt << '\n';
        }
        out.close();
        ok = ok && !out.fail();
    }
    if (context) proj_context_destroy(context);
    std::error_code ec;
    if (ok) std::filesystem::rename(partial, target, ec);
    if (!ok || ec) {
        std::filesystem::remove(partial, ec);
        std::fprintf(stderr, "make_epsg_wkt: %s was not written\n", target.c_str());
        return 1;
    }
    return 0;
}
