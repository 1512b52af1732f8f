/*
 * Converts text between UTF-8 and Windows-1252, one code point at a time and without any state
 * between calls. Reading judges a text as a whole: one malformed sequence makes StoredTextToUtf8
 * decode all of it as Windows-1252. Writing judges each sequence separately, so stray code-page
 * bytes pass through next to real UTF-8. Both directions use the same table for the bytes 0x80 to
 * 0x9F, which keeps them inverse to each other.
 */
#include "utils/files/text/encoding.h"

#include <array>
#include <cstdint>

namespace Orlo {
namespace {

// Code points of the bytes 0x80 to 0x9F; the undefined ones map to the C1 control of the same number.
constexpr std::array<char32_t, 32> kCp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Decodes one UTF-8 sequence at text[i]; returns its length, or 0 when it is not well-formed.
size_t DecodeUtf8(std::string_view text, size_t i, char32_t& cp) {
    const auto byte = [&](size_t k) { return static_cast<uint8_t>(text[k]); };
    const uint8_t b0 = byte(i);
    if (b0 < 0x80) {
        cp = b0;
        return 1;
    }
    size_t len;
    // The smallest code point that needs this length. The bytes C0 80 decode to 0, which is below
    // 0x80, so the final test rejects them as overlong.
    char32_t min;
    if ((b0 & 0xE0) == 0xC0) {
        len = 2, cp = b0 & 0x1F, min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        len = 3, cp = b0 & 0x0F, min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        len = 4, cp = b0 & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    // Also keeps the loop below inside the text when a sequence is cut off at its end.
    if (i + len > text.size()) return 0;
    for (size_t k = 1; k < len; ++k) {
        const uint8_t b = byte(i + k);
        if ((b & 0xC0) != 0x80) return 0;
        // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC, the euro
        // sign.
        cp = (cp << 6) | (b & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return len;
}

// The Windows-1252 byte of a code point, or -1 when the code page has none.
int EncodeCp1252(char32_t cp) {
    // These code points equal their byte. U+0085 is not among them and gives -1, because the table
    // has the ellipsis at byte 0x85.
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<int>(cp);
    for (size_t k = 0; k < kCp1252High.size(); ++k)
        if (kCp1252High[k] == cp) return static_cast<int>(0x80 + k);
    return -1;
}

// Shared walk of the two encoders: false as soon as `replacement` is empty and a character is lost.
bool EncodeCp1252Into(std::string_view text, std::string& out, const char* replacement) {
    // Enough for the whole result, as each sequence yields at most one byte.
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        char32_t cp = 0;
        const size_t len = DecodeUtf8(text, i, cp);
        if (len == 0) {  // not UTF-8: already a code-page byte
            out += text[i++];
            continue;
        }
        i += len;
        const int b = EncodeCp1252(cp);
        if (b >= 0) {
            out += static_cast<char>(b);
        } else if (replacement) {
            // One replacement per lost character, however many bytes its UTF-8 form had.
            out += *replacement;
        } else {
            return false;
        }
    }
    return true;
}

}  // namespace

// The code point is not checked, so surrogates and values above 0x10FFFF are for the caller to
// keep out. 0xE9 gives 0xC0 | 3 and 0x80 | 0x29, the bytes C3 A9.
void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

bool IsValidUtf8(std::string_view text) {
    for (size_t i = 0; i < text.size();) {
        char32_t cp = 0;
        const size_t len = DecodeUtf8(text, i, cp);
        if (len == 0) return false;
        i += len;
    }
    return true;
}

char32_t Cp1252CodePoint(unsigned char byte) {
    return (byte >= 0x80 && byte < 0xA0) ? kCp1252High[byte - 0x80] : char32_t{byte};
}

std::string Cp1252ToUtf8(std::string_view bytes) {
    std::string out;
    // The extra quarter is only an estimate; a high byte can grow to three bytes, and the string
    // then reallocates.
    out.reserve(bytes.size() + bytes.size() / 4);
    for (char c : bytes) {
        const auto b = static_cast<uint8_t>(c);
        if (b < 0x80)
            out += c;
        else
            AppendUtf8(out, Cp1252CodePoint(b));
    }
    return out;
}

std::string StoredTextToUtf8(std::string_view bytes) {
    return IsValidUtf8(bytes) ? std::string(bytes) : Cp1252ToUtf8(bytes);
}

std::string Utf8ToCp1252(std::string_view text, char replacement) {
    std::string out;
    // The replacement pointer is not null, so the walk cannot stop early and its result needs no
    // test.
    EncodeCp1252Into(text, out, &replacement);
    return out;
}

std::optional<std::string> Utf8ToCp1252Exact(std::string_view text) {
    std::string out;
    if (!EncodeCp1252Into(text, out, nullptr)) return std::nullopt;
    return out;
}

}  // namespace Orlo
