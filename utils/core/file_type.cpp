/*
 * Packs up to six characters into a 32-bit number, five bits each, and unpacks them again. Text
 * given to a UID is padded, upper-cased and filtered before packing, and the constructor and
 * assignments from text all go through that one path. Comparing with text unpacks the number
 * first.
 */
#include "utils/core/file_type.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace Orlo {

uint32_t Str2UID(const char* text) {
    char buffer[7] = "@@@@@@";
    if (text) std::memcpy(buffer, text, std::min<size_t>(std::strlen(text), 6));
    uint32_t id = 0;
    for (unsigned i = 0; i < 6; ++i) {
        const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(buffer[i])));
        // Signed on purpose: a character below "@" sets the higher bits, as stored identifiers expect.
        const auto letter = static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(upper)) - 64);
        // The first letter lands in the lowest bits: "GPS" gives 7 + (16 << 5) + (19 << 10) =
        // 19975, and each "@" of padding adds 0.
        id |= letter << (5 * i);
    }
    return id;
}

void UID2Str(uint32_t id, char* out) {
    for (unsigned i = 0; i < 6; ++i) out[i] = static_cast<char>(((id >> (5 * i)) & 31u) + 64);
    out[6] = '\0';
}

UID::UID(const char* text) : id_(0) {
    Id(text);
}

void UID::Id(uint32_t id) {
    id_ = id;
    Validate();
}

void UID::Id(const char* text) {
    std::string six(text ? text : "");
    six.resize(6, '@');
    // Filtering comes before packing so that no character can spill into a neighbour's five bits.
    for (char& c : six) c = static_cast<char>(alphafill(std::toupper(static_cast<unsigned char>(c))));
    Id(Str2UID(six.c_str()));
}

UID UID::operator=(const uint32_t& id) {
    Id(id);
    return *this;
}

UID UID::operator=(const UID& other) {
    Id(other);
    return *this;
}

UID UID::operator=(const char* text) {
    Id(text);
    return *this;
}

bool UID::operator==(const char* text) const {
    return text && String() == text;
}

std::string UID::String() const {
    char out[7];
    UID2Str(id_, out);
    return std::string(out, 6);
}

int UID::alphafill(int character) {
    return (character >= 64 && character <= 94) ? character : 64;
}

}  // namespace Orlo
