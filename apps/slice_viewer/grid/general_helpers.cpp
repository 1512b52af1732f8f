#include "apps/slice_viewer/grid/general_helpers.h"

#include <cstdlib>
#include <string>

namespace Orlo::Kordel {

uint32_t ParseColour(const std::string& text) {
    uint32_t parts[3] = {0, 0, 0};
    size_t at = 0;
    for (int k = 0; k < 3 && at <= text.size(); ++k) {
        const size_t comma = text.find(',', at);
        const std::string part = text.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
        parts[k] = uint32_t(std::strtol(part.c_str(), nullptr, 10)) & 0xFFu;
        if (comma == std::string::npos) break;
        at = comma + 1;
    }
    return parts[0] + parts[1] * 256u + parts[2] * 65536u;
}

std::string ColourText(uint32_t colour) {
    return std::to_string(colour & 0xFFu) + "," + std::to_string((colour >> 8) & 0xFFu) + "," +
           std::to_string((colour >> 16) & 0xFFu);
}

}  // namespace Orlo::Kordel
