/*
 * Trims, folds, compares, formats, splits and replaces text, checks whether it holds a number or a
 * date, and orders it naturally. Decimal reading first measures the number with ScanDecimal and
 * hands just that stretch to NumberText, while the ASCII case-insensitive comparisons share the
 * CompareFolded template. Tokens are cut by repeated calls that carry a position, which the caller
 * starts at 0 and then leaves alone. Dictionary ordering cuts both texts into alternating text and
 * number bits and lets BitCompare settle the first pair that differs. The functions keep no state
 * between calls, except StrToken with its static buffer.
 */
#include "utils/core/chelper.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "utils/core/units/number_text.h"
#include "utils/core/units/numeric.h"
#include "utils/files/text/encoding.h"

namespace Orlo {
namespace {

constexpr bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
// The cast matters: the C character functions are undefined for negative values other than EOF,
// which a signed char above 127 would give.
int Upper(char c) {
    return std::toupper(static_cast<unsigned char>(c));
}
int Lower(char c) {
    return std::tolower(static_cast<unsigned char>(c));
}
bool IsSpace(char c) {
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

// Length of the decimal number at the start of s (strtod's decimal form only), 0 when there is none.
size_t ScanDecimal(const char* s) {
    // The returned length counts leading white space and the sign too, so text + length is where
    // reading stopped: "  -1.5e3x" gives 8.
    const char* p = s;
    while (IsSpace(*p)) ++p;
    if (*p == '+' || *p == '-') ++p;
    const char* digits = p;
    while (IsDigit(*p)) ++p;
    size_t count = static_cast<size_t>(p - digits);
    if (*p == '.') {
        const char* fraction = ++p;
        while (IsDigit(*p)) ++p;
        count += static_cast<size_t>(p - fraction);
    }
    // Digits on either side of the point are enough, so "5." and ".5" are numbers, while a lone
    // sign or point is not.
    if (count == 0) return 0;
    if (*p == 'e' || *p == 'E') {
        // The exponent is looked at through a second pointer and taken only when a digit follows,
        // so "2em" and "2e+" both have length 1.
        const char* e = p + 1;
        if (*e == '+' || *e == '-') ++e;
        if (IsDigit(*e)) {
            while (IsDigit(*e)) ++e;
            p = e;
        }
    }
    return static_cast<size_t>(p - s);
}

// atol in 32 bits: the leading decimal integer, clamped to the 32-bit range.
int32_t ReadLong32(const char* text) {
    return NumberText::ToInt32(text);
}

std::string FormatDouble(double v, size_t decimals) {
    // The cap is applied before narrowing, so a huge decimals value cannot turn into a negative
    // int.
    return NumberText::Fixed(v, static_cast<int>(std::min<size_t>(decimals, 1000)));
}

// The order carries meaning: index + 1 is the month number, and LooksLikeDate converts in both
// directions.
constexpr std::array<const char*, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// The pieces of the scanf patterns that the date recogniser uses, without scanf's buffer risks.
bool ScanInt(const char*& p, int& value) {
    // Works on a copy of the pointer, so on failure both p and value keep what they had and the
    // caller can try another pattern from the same place.
    const char* q = p;
    while (IsSpace(*q)) ++q;
    const char* start = q;
    if (*q == '+' || *q == '-') ++q;
    if (!IsDigit(*q)) return false;
    while (IsDigit(*q)) ++q;
    value = NumberText::ToInt32(std::string_view(start, static_cast<size_t>(q - start)));
    p = q;
    return true;
}

bool ScanWord(const char*& p, std::string& word) {
    const char* q = p;
    while (IsSpace(*q)) ++q;
    const char* start = q;
    while (*q && !IsSpace(*q)) ++q;
    if (q == start) return false;
    word.assign(start, q);
    p = q;
    return true;
}

// Pieces of the natural ordering, on C strings.
std::string NumPartAt(const char* p, const char** next) {
    size_t consumed = 0;
    // The whole decimal number is one bit, including a fraction or exponent, and it is written out
    // again from its value, so "007" becomes "7".
    const double value = ReadDecimal(p, &consumed);
    if (next) *next = p + consumed;
    // What a default-configured output stream writes: six significant digits, general form.
    return NumberText::General6(value);
}

std::string AlphaPartAt(const char* p, const char** next) {
    const std::string_view alpha = TextBeforeFirstDigit(p);
    // Stays at p when the text starts with a digit or is at its end, so a caller that loops must
    // test for the end itself.
    if (next) *next = p + alpha.size();
    return std::string(alpha);
}

std::string NextBitAt(const char* p, const char** next) {
    return IsDigit(*p) ? NumPartAt(p, next) : AlphaPartAt(p, next);
}

}  // namespace

const char* StringGetVerStr() {
    return "String\t1.1.0.0\tVersion 1 Release 1\t2006-08-22\tPN:ORL-UT-0106";
}

// ---- trimming, case ----

std::string CStr::TrimRight(const std::string& text, const char* chars) {
    // Null chars means an empty set: nothing is stripped and the text comes back whole.
    const size_t last = text.find_last_not_of(chars ? chars : "");
    return last == std::string::npos ? std::string() : text.substr(0, last + 1);
}

std::string CStr::TrimLeft(const std::string& text, const char* chars) {
    const size_t first = text.find_first_not_of(chars ? chars : "");
    return first == std::string::npos ? std::string() : text.substr(first);
}

std::string CStr::Trim(const std::string& text, const char* chars) {
    return TrimLeft(TrimRight(text, chars), chars);
}

int CStr::CompareNoCase(const std::string& a, const std::string& b) {
    // Gives the byte difference of the first unequal upper-cased characters. Only the prefix case
    // is replaced by a plain step: "ab" against "ABC" gives -67 here, but -1 is returned.
    const int order = CompareUpperCased(a, b);
    // A text that is a prefix of the other is one step before it, whatever the other goes on with.
    const size_t shorter = std::min(a.size(), b.size());
    if (order != 0 && EqualsIgnoringAsciiCase(std::string_view(a).substr(0, shorter),
                                              std::string_view(b).substr(0, shorter)))
        return a.size() < b.size() ? -1 : 1;
    return order;
}

std::string CStr::ToUpper(const std::string& text) {
    // Going through c_str() ends the copy at the first zero byte. The folding follows the C
    // library's current locale, unlike the ASCII-only comparisons.
    std::string out(text.c_str());
    for (char& c : out) c = static_cast<char>(Upper(c));
    return out;
}

std::string CStr::ToLower(const std::string& text) {
    std::string out(text.c_str());
    for (char& c : out) c = static_cast<char>(Lower(c));
    return out;
}

bool CStr::Empty(const std::string& text) {
    // A lone carriage return counts as empty, which is what remains of a blank CRLF line split at
    // the line feed.
    return text.empty() || text == "\r";
}

std::string ToLower(const std::string& text, std::locale loc) {
    std::string out(text);
    std::use_facet<std::ctype<char>>(loc).tolower(out.data(), out.data() + out.size());
    return out;
}

// Null sorts after every real string, and two nulls are equal through the pointer test, which must
// therefore come first.
int sq_strcmp(const char* a, const char* b) {
    if (a == b) return 0;
    if (!a) return 1;
    if (!b) return -1;
    return std::strcmp(a, b);
}

namespace {

constexpr int AsciiLower(unsigned char c) {
    return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
}
constexpr int AsciiUpper(unsigned char c) {
    return c >= 'a' && c <= 'z' ? c - ('a' - 'A') : c;
}

// Bytes are folded as unsigned, so those above 127 sort after ASCII. The result is the first
// difference, not just a sign: "ab" against "abC" with AsciiLower gives -99, the folded 'c'
// against the end.
template <int (*Fold)(unsigned char)>
int CompareFolded(std::string_view a, std::string_view b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const int d = Fold(static_cast<unsigned char>(a[i])) - Fold(static_cast<unsigned char>(b[i]));
        if (d != 0) return d;
    }
    if (a.size() == b.size()) return 0;
    // The end of the shorter text counts as a byte 0.
    return a.size() < b.size() ? -Fold(static_cast<unsigned char>(b[n]))
                               : Fold(static_cast<unsigned char>(a[n]));
}

}  // namespace

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    // The size test is not just a shortcut: CompareFolded also gives 0 when the longer text goes
    // on with a zero byte.
    return a.size() == b.size() && CompareFolded<AsciiLower>(a, b) == 0;
}

int CompareIgnoringAsciiCase(std::string_view a, std::string_view b) {
    return CompareFolded<AsciiLower>(a, b);
}

// The direction of folding changes the order around the characters between 'Z' and 'a'. For "_"
// against "A" this gives 95 - 65 = 30, whereas CompareIgnoringAsciiCase gives 95 - 97 = -2, so a
// sorted sequence must keep to one of them.
int CompareUpperCased(std::string_view a, std::string_view b) {
    return CompareFolded<AsciiUpper>(a, b);
}

int sq_stricmp(const char* a, const char* b) {
    if (a == b) return 0;
    if (!a) return 1;
    if (!b) return -1;
    return CompareIgnoringAsciiCase(a, b);
}

// ---- formatting ----

void CStr::VFormat(std::string& out, const char* format, va_list arguments) {
    // Cleared before the arguments are read, so no argument may point into out. On a null format
    // or an encoding error out stays empty.
    out.clear();
    if (!format) return;
    // The buffer starts at 8 x the format's length (at least 512 bytes) and doubles until the text fits
    // in size - 2 characters. The formatter tells the length it needs, so the doubling is done in one go.
    size_t size = std::max<size_t>(512, 8 * std::strlen(format));
    for (;;) {
        std::vector<char> buffer(size, '\0');
        va_list copy;
        // vsnprintf uses up the va_list it is given, so a second pass needs its own copy of the
        // untouched arguments.
        va_copy(copy, arguments);
        const int needed = std::vsnprintf(buffer.data(), size - 1, format, copy);
        va_end(copy);
        if (needed < 0) return;  // an encoding error: doubling would never end
        // needed leaves out the terminating zero. A 512-byte buffer thus takes up to 510
        // characters; for 600 the size doubles to 1024 and the second pass succeeds.
        if (static_cast<size_t>(needed) <= size - 2) {
            out.assign(buffer.data(), static_cast<size_t>(needed));
            return;
        }
        while (size - 2 < static_cast<size_t>(needed)) size *= 2;
    }
}

void CStr::Format(std::string& out, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    VFormat(out, format, arguments);
    va_end(arguments);
}

void CStr::AppendFormat(std::string& out, const char* format, ...) {
    // Formatting into a separate string lets the arguments refer to out itself, which is still
    // whole until the append.
    std::string text;
    va_list arguments;
    va_start(arguments, format);
    VFormat(text, format, arguments);
    va_end(arguments);
    out += text;
}

char* CStr::MallocCharArray(const std::string& text) {
    // The block comes from malloc, so the caller must release it with free, not delete[]. Text
    // after an embedded zero byte is left out.
    const size_t n = std::strlen(text.c_str());
    auto* block = static_cast<char*>(std::malloc(n + 1));
    if (!block) throw std::bad_alloc();
    std::memcpy(block, text.c_str(), n + 1);
    return block;
}

char* orlo_strdup(const char* text) {
    if (!text) return nullptr;
    const size_t n = std::strlen(text) + 1;
    auto copy = std::make_unique<char[]>(n);
    std::memcpy(copy.get(), text, n);
    return copy.release();  // the caller owns it and frees it with delete[]
}

boost::shared_array<char> orlo_strdup(boost::shared_array<char> text) {
    // shared_array frees with delete[], which matches the new[] behind the plain overload. A null
    // array gives a null array.
    return boost::shared_array<char>(orlo_strdup(text.get()));
}

// ---- tokens ----

bool CStr::Token(std::string& token, size_t& position, const char* text, char delimiter) {
    if (!text) text = "";
    const size_t n = std::strlen(text);
    // Position n is still valid and yields a last empty token; only n + 1 means finished. "a,,b"
    // gives "a", "", "b" with positions 2, 3 and 5, then false. "a," gives "a" and "", and an
    // empty text gives one empty token. On false the token is left as it was.
    if (position > n) return false;
    const char c = text[position];
    if (c == delimiter || c == '\0') {
        token.clear();
        ++position;
        return true;
    }
    const char* found = std::strchr(text + position, delimiter);
    if (found) {
        const auto end = static_cast<size_t>(found - text);
        token.assign(text + position, end - position);
        position = end + 1;
    } else {
        token.assign(text + position);
        position = n + 1;
    }
    return true;
}

bool CStr::Tokenize(std::string& token, size_t& position, const char* text, char delimiter) {
    return Token(token, position, text, delimiter);
}

const char* CStr::StrToken(const char* text, char delimiter, size_t& position) {
    // The returned pointer refers to this one buffer, shared by all callers, so the text must be
    // copied before the next call and calls must not run concurrently.
    static std::string buffer;
    return Token(buffer, position, text, delimiter) ? buffer.c_str() : nullptr;
}

int CStr::FindWithDelimeters(const std::string& list, const std::string& item, char delimiter) {
    std::string token;
    size_t position = 0;
    // Indexes count empty fields too: looking for "" in "a,,b" gives 1, and in an empty list 0.
    for (int index = 0; Token(token, position, list.c_str(), delimiter); ++index)
        if (token == item) return index;
    return -1;
}

std::string at(std::list<std::string> list, size_t index) {
    // Out of range gives an empty string, which the caller cannot tell from an empty element.
    if (index >= list.size()) return std::string();
    return *std::next(list.begin(), static_cast<std::ptrdiff_t>(index));
}

// ---- numbers ----

double ReadDecimal(const char* text, size_t* consumed) {
    const size_t n = text ? ScanDecimal(text) : 0;
    // A length of 0 is how a caller tells "no number" from a real zero, as both return 0.0. Only
    // the decimal form is read: "0x10" gives 0 with one character consumed.
    if (consumed) *consumed = n;
    if (n == 0) return 0.0;
    return NumberText::ToDouble(std::string_view(text, n));
}

// True means something offends. Without parsed the whole text must be numeric; with it only the
// leading number is examined and its length stored. So "12ab" is refused in the first case, but
// passes with a length of 2 in the second. A plus sign or an exponent is refused either way.
bool NonNumericContent(const char* text, bool allowMinus, bool allowPoint, size_t* parsed) {
    // Null and empty count as having no offending content, so the callers below reject them
    // beforehand with their own code.
    if (!text || !*text) return false;
    size_t length = std::strlen(text);
    if (parsed) {
        const size_t read = ScanDecimal(text);
        if (read == 0) return true;
        *parsed = read;
        length = read;
    }
    const std::string_view examined(text, length);
    for (char c : examined)
        if (!IsDigit(c) && !(allowMinus && c == '-') && !(allowPoint && c == '.')) return true;
    if (allowPoint && std::count(examined.begin(), examined.end(), '.') > 1) return true;
    if (allowMinus) {
        const size_t minus = examined.find('-');
        // A minus is accepted only once and only in front: "-5" passes, "5-3" and "--5" do not.
        if (minus != std::string_view::npos &&
            (minus != 0 || examined.find('-', minus + 1) != std::string_view::npos))
            return true;
    }
    return false;
}

// Returns 0 for a number, 3 for nothing to read, 1 for foreign characters and 2 for a value that
// does not survive the round trip. value is written only on 0, but parsed may already be set when
// 2 is returned, and it counts from the start of the trimmed copy.
int IsNotRealNumber(const char* text, bool allowMinus, bool trim, double* value, size_t* parsed) {
    if (!text) return 3;
    const std::string copy = trim ? CStr::Trim(text, " \t\r\n") : std::string(text);
    if (copy.empty()) return 3;
    if (NonNumericContent(copy.c_str(), allowMinus, true, parsed)) return 1;
    const double v = ReadDecimal(copy.c_str());
    if (!std::isfinite(v)) return 2;  // too large for a double: no round trip
    // The text's own length is used as the number of decimals, since it cannot have more digits
    // after its point than it has characters.
    const double back = ReadDecimal(FormatDouble(v, copy.size()).c_str());
    if (!ApproximatelyEqual(back, v)) return 2;
    if (value) *value = v;
    return 0;
}

int IsNotWholeNumber(const char* text, bool allowMinus, bool trim, int32_t* value, size_t* parsed) {
    if (!text || !*text) return 3;
    const std::string copy = trim ? CStr::Trim(text, " \t\r\n") : std::string(text);
    if (copy.empty()) return 3;
    if (NonNumericContent(copy.c_str(), allowMinus, false, parsed)) return 1;
    const int32_t v = ReadLong32(copy.c_str());
    // Comparing the texts catches overflow as well as unusual spelling: "3000000000" is clamped to
    // 2147483647 and "007" comes back as "7", so both give 2.
    if (NumberText::Integer(v) != copy) return 2;
    if (value) *value = v;
    return 0;
}

// ---- dates ----

bool CStr::LooksLikeDate(const std::string& text, std::string* normalised, bool numericMonth) {
    std::string copy(text);
    std::replace_if(
        copy.begin(), copy.end(), [](char c) { return c == '-' || c == '/'; }, ' ');

    bool result = false;
    int year = 0, month = 0, day = 0;
    const char* p = copy.c_str();
    std::string word;
    if (ScanInt(p, year) && ScanWord(p, word)) {
        // Month names must match exactly, including case, so "March" or "mar" falls through to the
        // numeric patterns.
        const auto it =
            std::find_if(kMonths.begin(), kMonths.end(), [&](const char* m) { return word == m; });
        if (it != kMonths.end()) {
            // A number followed by a month name is already enough for true. "2006 Mar" leaves day
            // at 0, fails the range test below and returns true with normalised unwritten, so
            // callers cannot rely on it being filled.
            result = true;
            month = static_cast<int>(it - kMonths.begin()) + 1;
            if (!ScanInt(p, day)) day = 0;
        }
    }
    if (!result) {
        int first = 0, second = 0, third = 0;
        const char* q = copy.c_str();
        int read = 0;
        if (ScanInt(q, first)) {
            ++read;
            if (ScanInt(q, second)) {
                ++read;
                if (ScanInt(q, third)) ++read;
            }
        }
        // Month first is chosen only when three numbers were read and the last looks like a year:
        // "8/22/2006" gives month 8, day 22. Otherwise the order is year, month, day, and numbers
        // that were not found stay 0 and fail the range test.
        if (read == 3 && first < 100 && (third > 1900 || third == 20)) {
            month = first, day = second, year = third == 20 ? 2000 : third;
        } else {
            year = first, month = second, day = third;
        }
    }
    // A plain bounds test that ignores the length of the month: 2006-02-31 passes.
    if (year > 1900 && month >= 1 && month <= 12 && day >= 1 && day <= 31) {
        result = true;
        if (normalised) {
            if (numericMonth)
                Format(*normalised, "%d-%02d-%02d", year, month, day);
            else
                Format(*normalised, "%d-%s-%02d", year, kMonths[static_cast<size_t>(month - 1)], day);
        }
    }
    return result;
}

// ---- wide text, replacement ----

std::wstring mkwide(const std::string& text) {
    // One wide character per input byte, so the output can be sized beforehand and filled in
    // place.
    std::wstring out(text.size(), L'\0');
    std::transform(text.begin(), text.end(), out.begin(), [](char c) {
        return static_cast<wchar_t>(Cp1252CodePoint(static_cast<unsigned char>(c)));
    });
    return out;
}

std::string Replace(const std::string& text, const std::string& what, const std::string& with) {
    std::string copy(text);
    // An empty search text matches at every position, so it is turned away before any searching.
    if (what.empty()) return copy;
    if (with.find(what) != std::string::npos) {
        // Searching again from the start would find the replacement itself for ever: one pass instead.
        std::string out;
        size_t from = 0;
        // from marks the end of the last match in the source, so replacements are never searched:
        // "a" to "aa" turns "aba" into "aabaa".
        for (size_t at = copy.find(what); at != std::string::npos; at = copy.find(what, from)) {
            out.append(copy, from, at - from).append(with);
            from = at + what.size();
        }
        return out.append(copy, from, std::string::npos);
    }
    // Search again from the start after each replacement. No occurrence begins before the last one found,
    // so the new search may start where a match could first overlap the replaced text. Rewriting with
    // one rule need not end in general, so the number of replacements is bounded as a last guard.
    const size_t limit = (copy.size() + 1) * (copy.size() + 1) + 1024;
    size_t count = 0;
    for (size_t at = copy.find(what); at != std::string::npos && count < limit; ++count) {
        copy.replace(at, what.size(), with);
        // Stepping back finds matches formed by the replacement. Removing "ab" from "aabb" at 1
        // leaves "ab"; the search resumes at 0, finds it, and the result is empty.
        at = copy.find(what, at >= what.size() - 1 ? at - (what.size() - 1) : 0);
    }
    return copy;
}

// ---- natural ordering ----

std::string_view TextBeforeFirstDigit(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && !IsDigit(text[i])) ++i;
    // A view into the caller's characters, valid only as long as they are. Without a digit it
    // covers the whole text.
    return text.substr(0, i);
}

int32_t FirstNumberIn(std::string_view text) {
    // 64 bits leave room for one more digit after a value within the 32-bit range, so the limit
    // can be tested after the multiplication. No digits give 0, and a minus sign belongs to the
    // text before the number.
    int64_t value = 0;
    for (size_t i = TextBeforeFirstDigit(text).size(); i < text.size() && IsDigit(text[i]); ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > INT32_MAX) return INT32_MAX;  // longer runs all sort last
    }
    return static_cast<int32_t>(value);
}

bool FirstNumberNaturalLess(std::string_view a, std::string_view b) {
    // "file9" comes before "file10" because the text parts are equal and 9 < 10. Whatever follows
    // the first number is ignored, so "a1x" and "a1y" are equivalent.
    const std::string_view alphaA = TextBeforeFirstDigit(a), alphaB = TextBeforeFirstDigit(b);
    if (alphaA != alphaB) return alphaA < alphaB;
    return FirstNumberIn(a) < FirstNumberIn(b);
}

std::string FirstNumberNaturalKey(std::string_view text) {
    char number[16];
    // INT32_MAX has ten digits, so the number field has a constant width. Padding with spaces,
    // which sort before digits, makes plain string comparison numeric for equal text parts: " 9"
    // comes before "10".
    std::snprintf(number, sizeof number, "%10d", FirstNumberIn(text));
    return std::string(TextBeforeFirstDigit(text)) + number;
}

std::string NextBit(const std::string& text, const char** next) {
    // next is set to point into text's own buffer, so text must outlive it unchanged; a temporary
    // argument would leave it dangling.
    return NextBitAt(text.c_str(), next);
}
std::string NumPart(const std::string& text, const char** next) {
    return NumPartAt(text.c_str(), next);
}
std::string AlphaPart(const std::string& text, const char** next) {
    return AlphaPartAt(text.c_str(), next);
}

int BitCompare(const std::string& a, const std::string& b, bool ignoreCase) {
    if (a.empty() || !IsDigit(a[0])) return ignoreCase ? CStr::CompareNoCase(a, b) : a.compare(b);
    // Both bits start with a digit, so neither value is negative and the subtraction cannot
    // overflow.
    if (!b.empty() && IsDigit(b[0])) return ReadLong32(a.c_str()) - ReadLong32(b.c_str());
    // A number against text is decided by the first bytes, with an empty b counted as a zero byte.
    return static_cast<signed char>(a[0]) - static_cast<signed char>(b.empty() ? '\0' : b[0]);
}

int DictionaryCompare(const std::string& a, const std::string& b, bool ignoreCase) {
    const char* pa = a.c_str();
    const char* pb = b.c_str();
    for (;;) {
        // Testing both ends first guarantees that the cuts below each take at least one character,
        // so the loop ends. A text that runs out is compared as a zero byte: "a" against "a1"
        // gives -49.
        if (*pa == '\0' || *pb == '\0') return static_cast<signed char>(*pa) - static_cast<signed char>(*pb);
        // The start is passed by value, so moving pa through its own address is harmless. For
        // "img12" and "img9" the first bits are equal and the second give 12 - 9 = 3, placing
        // "img9" first.
        const std::string bitA = NextBitAt(pa, &pa);
        const std::string bitB = NextBitAt(pb, &pb);
        const int result = BitCompare(bitA, bitB, ignoreCase);
        if (result != 0) return result;
    }
}

bool DictionaryLessThan(const std::string& a, const std::string& b, bool ignoreCase) {
    return DictionaryCompare(a, b, ignoreCase) < 0;
}

}  // namespace Orlo
