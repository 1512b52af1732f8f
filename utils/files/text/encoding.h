#pragma once
// Text encodings of stored files. In memory every string is UTF-8; files made on Windows hold text in
// code page 1252, so text that is not valid UTF-8 is read as Windows-1252, and where a file format fixes a
// byte (0xB0 for the degree sign, 0x85 for the ellipsis) the writer encodes back to that code page.

#include <optional>
#include <string>
#include <string_view>

namespace Orlo {

/// True when text is well-formed UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF).
bool IsValidUtf8(std::string_view text);

/// Decodes Windows-1252 bytes to UTF-8. The five bytes that code page leaves undefined (0x81, 0x8D, 0x8F,
/// 0x90, 0x9D) become the C1 control characters of the same number, so no byte is lost.
std::string Cp1252ToUtf8(std::string_view bytes);

/// Appends the UTF-8 form of one code point.
void AppendUtf8(std::string& out, char32_t cp);

/// The Unicode code point of one Windows-1252 byte.
char32_t Cp1252CodePoint(unsigned char byte);

/// Stored text to UTF-8: valid UTF-8 is returned unchanged, anything else is decoded as Windows-1252.
std::string StoredTextToUtf8(std::string_view bytes);

/// Encodes UTF-8 text to Windows-1252. Characters the code page cannot hold become `replacement`; bytes
/// that are not valid UTF-8 are taken as already being Windows-1252 and copied unchanged.
std::string Utf8ToCp1252(std::string_view text, char replacement = '?');

/// As `Utf8ToCp1252`, but empty when a character cannot be encoded (for callers that must not lose text).
std::optional<std::string> Utf8ToCp1252Exact(std::string_view text);

}  // namespace Orlo
