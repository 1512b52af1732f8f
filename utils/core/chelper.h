#pragma once
// The string toolbox of the suite: trimming, case-blind comparison, printf-style formatting into a
// std::string without a length limit, tokenising, recognisers for numbers and dates, and the natural
// ordering that sorts "Line9" before "Line10". Strings are byte strings handled in the C locale.

#include <boost/shared_array.hpp>

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <list>
#include <locale>
#include <string>
#include <string_view>

#define ORLO_PRINTF_FORMAT(fmt, args) __attribute__((format(printf, fmt, args)))

namespace Orlo {

/// Version text of the string helpers: five tab-separated fields.
const char* StringGetVerStr();

/// Static string operations; objects of the class carry no state.
class CStr {
public:
    CStr() = default;
    CStr(const CStr&) = default;
    CStr& operator=(const CStr&) { return *this; }

    /// `text` without its trailing run of the characters listed in `chars`.
    static std::string TrimRight(const std::string& text, const char* chars);
    /// `text` without its leading run of the characters listed in `chars`.
    static std::string TrimLeft(const std::string& text, const char* chars);
    static std::string Trim(const std::string& text, const char* chars);

    /// Case-blind comparison: 0 when equal, -1/1 when one is a prefix of the other, else the difference of
    /// the first differing upper-cased characters (CompareUpperCased, with its prefix rule).
    static int CompareNoCase(const std::string& a, const std::string& b);
    /// Upper-cased copy; ends at the first NUL of the input.
    static std::string ToUpper(const std::string& text);
    /// Lower-cased copy; ends at the first NUL of the input.
    static std::string ToLower(const std::string& text);
    /// True for an empty text and for the single character CR.
    static bool Empty(const std::string& text);

    /// out = printf-style formatting of the arguments, of any length. The format is always program text,
    /// never outside input. A formatting error leaves out empty.
    static void Format(std::string& out, const char* format, ...) ORLO_PRINTF_FORMAT(2, 3);
    static void VFormat(std::string& out, const char* format, va_list arguments) ORLO_PRINTF_FORMAT(2, 0);
    /// Appends the formatted text to out.
    static void AppendFormat(std::string& out, const char* format, ...) ORLO_PRINTF_FORMAT(2, 3);
    /// A copy of the text (up to its first NUL) on the C heap; the caller releases it with free().
    static char* MallocCharArray(const std::string& text);

    /// Extracts the field starting at position up to the next delimiter and moves position past it.
    /// Empty fields are returned too; false once position has passed the end of text.
    static bool Token(std::string& token, size_t& position, const char* text, char delimiter);
    static bool Tokenize(std::string& token, size_t& position, const char* text, char delimiter);
    /// `Token` into one process-wide buffer; the text stays valid until the next call from anywhere.
    static const char* StrToken(const char* text, char delimiter, size_t& position);
    /// Zero-based number of the first field of list equal to item, or -1.
    static int FindWithDelimeters(const std::string& list, const std::string& item, char delimiter);

    /// Recognises a date of numbers and an optional English month abbreviation; a complete date is
    /// written to normalised (when given) year first, with a numeric or abbreviated month.
    static bool LooksLikeDate(const std::string& text, std::string* normalised, bool numericMonth);
};

/// Lower-cased copy through the ctype facet of loc; keeps the full length.
std::string ToLower(const std::string& text, std::locale loc);

// ---- case-blind comparison ----
// The one case-blind comparison of the suite folds ASCII letters only (files never follow the locale);
// other bytes compare as unsigned values, and the end of a text counts as a byte 0. Two orders exist
// because two were kept: folding to lower case (the order of strcasecmp and of SQLite's NOCASE) and
// folding to upper case (the older string helper's order, which puts "_" and "^" after the letters).

/// Equal but for the case of ASCII letters.
bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b);
/// Case-blind order with letters folded to lower case: the difference of the first differing folded
/// bytes, 0 when equal; what strcasecmp gives in the C locale.
int CompareIgnoringAsciiCase(std::string_view a, std::string_view b);
/// Case-blind order with letters folded to upper case, otherwise as CompareIgnoringAsciiCase.
int CompareUpperCased(std::string_view a, std::string_view b);

/// strcmp that accepts null texts: a null text orders after every text, two nulls are equal.
int sq_strcmp(const char* a, const char* b);
/// Case-blind `sq_strcmp` (CompareIgnoringAsciiCase).
int sq_stricmp(const char* a, const char* b);

/// A copy allocated with new[] (the caller releases it with delete[]); null for null.
char* orlo_strdup(const char* text);
boost::shared_array<char> orlo_strdup(boost::shared_array<char> text);

/// The element at index, or an empty text when index is past the end.
std::string at(std::list<std::string> list, size_t index);

/// True when text holds anything besides a plain decimal number (digits, "-" and "." as allowed). With
/// parsed given, only the leading number is examined and parsed receives its length.
bool NonNumericContent(const char* text, bool allowMinus, bool allowPoint, size_t* parsed);
/// 0: a decimal number (value set); 1: other characters; 2: does not survive a round trip; 3: null/empty.
int IsNotRealNumber(const char* text, bool allowMinus, bool trim, double* value, size_t* parsed);
/// As `IsNotRealNumber` for 32-bit whole numbers in their canonical form (no leading zeros, no "-0").
int IsNotWholeNumber(const char* text, bool allowMinus, bool trim, int32_t* value, size_t* parsed);

/// Wide text of the same length; each byte becomes its Windows-1252 character.
std::wstring mkwide(const std::string& text);

/// text with every occurrence of what replaced by with, searching again from the start after each
/// replacement ("aab", "ab" -> "b" gives "b"). An empty what changes nothing; when with contains what,
/// the occurrences of the original text are replaced in one pass.
std::string Replace(const std::string& text, const std::string& what, const std::string& with);

// ---- natural ordering ----
// Names sort naturally ("Line9" before "Line10") in two ways that give different results, both built on
// the same pieces (the text before a digit, the number at it):
// - by the first number: the text before the first digit, then the number there (line and item names,
//   the project database's sort key);
// - piece by piece (DictionaryCompare): every run of text and every number in turn, a number read as a
//   decimal and kept to six significant digits.

/// The text before the first decimal digit (the whole text when it holds none).
std::string_view TextBeforeFirstDigit(std::string_view text);
/// The value of the run of digits at the first decimal digit: 0 without digits, saturated at INT32_MAX.
int32_t FirstNumberIn(std::string_view text);
/// Natural order by the first number: TextBeforeFirstDigit compared as bytes, then FirstNumberIn.
bool FirstNumberNaturalLess(std::string_view a, std::string_view b);
/// The project database's sort key: TextBeforeFirstDigit, then FirstNumberIn right-aligned in ten
/// characters. Its text order is the first-number order, except where the text before the digits of one
/// name is a prefix of the other's: then the padding takes part ("L 3" sorts before "L3" by key, after
/// it by FirstNumberNaturalLess).
std::string FirstNumberNaturalKey(std::string_view text);

/// Natural ordering piece by piece: runs of digits compare by their value, so "Line9" sorts before
/// "Line10".
int DictionaryCompare(const std::string& a, const std::string& b, bool ignoreCase);
/// `DictionaryCompare` < 0, as a sort predicate.
bool DictionaryLessThan(const std::string& a, const std::string& b, bool ignoreCase);
/// The first piece of text (a number or a run of non-digits); next receives where the next one begins.
std::string NextBit(const std::string& text, const char** next);
/// The number at the start of text, written with six significant digits.
std::string NumPart(const std::string& text, const char** next);
/// The characters of text up to the next decimal digit.
std::string AlphaPart(const std::string& text, const char** next);
/// Compares two pieces of `NextBit`.
int BitCompare(const std::string& a, const std::string& b, bool ignoreCase);

/// The decimal number at the start of text as strtod reads it, but without hexadecimal, infinity or NaN
/// forms; 0 when there is none. consumed (when given) receives the characters read (0 for none).
double ReadDecimal(const char* text, size_t* consumed = nullptr);

}  // namespace Orlo
