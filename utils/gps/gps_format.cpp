/*
 * Turns a display-format record into the numbers and texts of SGPSFormat, back into record text,
 * and into a token string. Reading moves one cursor through small helpers that each report
 * failure, so the first bad field ends it and the fields before it stay read. BuildGPSFormatString
 * joins the two steps, starting from a zeroed format.
 */
#include "utils/gps/gps_format.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace Orlo {

namespace {

// A whole number as scanf's "%i" reads it (blanks first, a sign, decimal, 0x hex or 0 octal).
bool ReadInt(const char*& at, int& value) {
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(at, &end, 0);
    // Without digits the cursor stays put and value keeps what it had.
    if (end == at) return false;
    // Where long has 64 bits, 3000000000 is held at 2147483647 instead of wrapping.
    value = int(std::clamp<long>(v, INT_MIN, INT_MAX));
    at = end;
    return true;
}

bool ReadChar(const char*& at, char c) {
    if (*at != c) return false;
    ++at;
    return true;
}

// A quoted text: at least one character up to the closing quote, kept to `limit` characters.
bool ReadQuoted(const char*& at, std::string& text, std::size_t limit) {
    if (!ReadChar(at, '"')) return false;
    const char* end = std::strchr(at, '"');
    const std::size_t length = end ? std::size_t(end - at) : std::strlen(at);
    if (length == 0) return false;
    text.assign(at, std::min(length, limit));
    // Steps over the whole text, not just the part kept, so the closing quote is still found after
    // a cut.
    at += length;
    return ReadChar(at, '"');
}

void AppendHemisphere(std::string& out, int hemisphere, const char* letter, const char* word) {
    if (hemisphere == 2) out += letter;
    if (hemisphere == 3) out += word;
}

}  // namespace

void SGPSFormat::Read(const char* record) {
    if (!record) return;
    const char* at = record;
    // Must stay in the same order as the list in Write, since fields are matched by place alone.
    int* numbers[] = {&showLatLong, &decimalDegrees, &hemisphere,     &latLongDecimals, &showUTM,
                      &ellipsoid,   &showZoneLetter, &showZoneNumber, &utmDecimals};
    for (std::size_t i = 0; i < std::size(numbers); ++i) {
        if (i > 0 && !ReadChar(at, ',')) return;
        if (!ReadInt(at, *numbers[i])) return;
    }
    for (std::string& text : texts) {
        if (!ReadChar(at, ',')) return;
        // A local takes the text first, because ReadQuoted fills it before knowing whether the
        // closing quote exists.
        std::string read;
        if (!ReadQuoted(at, read, kMaxText)) {
            // The cut part of a long text is not stored; a text that never closes is not read at all.
            return;
        }
        text = std::move(read);
    }
}

std::string SGPSFormat::Write() const {
    std::string out;
    for (const int v : {showLatLong, decimalDegrees, hemisphere, latLongDecimals, showUTM, ellipsoid,
                        showZoneLetter, showZoneNumber, utmDecimals}) {
        out += std::to_string(v);
        out += ',';
    }
    for (std::size_t i = 0; i < texts.size(); ++i) {
        // Never more than a reader keeps, and never a quote that would end the text early.
        std::string text = texts[i].substr(0, kMaxText);
        text.erase(std::remove(text.begin(), text.end(), '"'), text.end());
        out += '"' + text + '"';
        if (i + 1 < texts.size()) out += ',';
    }
    return out;
}

std::string SGPSFormat::Tokens() const {
    const std::string& separator = texts[0];
    std::string out;
    // Hemisphere 1 puts a minus inside the token, as in %-latd.7%; 2 and 3 append a token after
    // the coordinate instead.
    const char* sign = hemisphere == 1 ? "-" : "";
    if (showLatLong && (decimalDegrees == 0 || decimalDegrees == 1)) {
        // Decimal degrees get two places more than the record says: 5 in the default record gives
        // "Lat: %latd.7% %latc%".
        const std::string n = std::to_string(decimalDegrees == 1 ? latLongDecimals + 2 : latLongDecimals);
        const auto coordinate = [&](const char* axis, const std::string& label, const char* letter,
                                    const char* word) {
            out += label + "%" + sign;
            // In the other branch the space after \xB0 also ends the hex escape; a hex digit there
            // would be taken into it.
            if (decimalDegrees == 1)
                out += std::string(axis) + "d." + n + "%";
            else
                out += std::string(axis) + "d%\xB0 %" + axis + "m%' %" + axis + "s." + n + "%\"";
            AppendHemisphere(out, hemisphere, letter, word);
        };
        coordinate("lat", texts[1], " %latc%", " %latcF%");
        out += separator;
        coordinate("lon", texts[2], " %lonc%", " %loncF%");
    }
    if (showUTM) {
        if (!out.empty()) out += separator;
        const std::string m = std::to_string(utmDecimals);
        out += texts[3] + "%utme." + m + "%" + separator + texts[4] + "%utmn." + m + "%";
        // Number and letter share one label, number first.
        if (showZoneLetter || showZoneNumber) {
            out += separator + texts[5];
            if (showZoneNumber) out += "%utmz%";
            if (showZoneLetter) out += "%utml%";
        }
    }
    return out;
}

void BuildGPSFormatString(const char* record, std::string& tokens, int* ellipsoid) {
    SGPSFormat format;
    format.Read(record);
    // A null record, or one that breaks off before its sixth number, stores 0 here.
    if (ellipsoid) *ellipsoid = format.ellipsoid;
    tokens = format.Tokens();
}

}  // namespace Orlo
