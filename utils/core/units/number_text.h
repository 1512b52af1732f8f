#pragma once
// Numbers as files hold them: always with a decimal point, whatever locale the program runs under. Every
// reader and writer of a number in a file goes through these, so a program started under a decimal-comma
// locale writes "0.1" and reads it back as 0.1.

#include <charconv>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <ios>
#include <locale>
#include <string>
#include <string_view>

namespace Orlo::NumberText {

/// The number at the start of `text` as the C library's strtod reads it in the "C" locale: leading
/// white space, an optional sign, digits with an optional point and exponent, or "inf"/"nan". 0 when the
/// text does not begin with a number; an out-of-range value gives infinity or 0 like strtod. `used`
/// receives the number of characters read (0 when there was no number).
double ToDouble(std::string_view text, std::size_t* used = nullptr);

/// The leading decimal integer as strtoll reads it (white space, optional sign, digits); saturated at the
/// 64-bit limits, 0 when there is none.
long long ToInteger(std::string_view text, std::size_t* used = nullptr);

/// ToInteger held inside 32 bits, as atol reads into a 32-bit long: the nearest limit when it is outside.
std::int32_t ToInt32(std::string_view text, std::size_t* used = nullptr);

/// A whole number as printf's "%d" family writes it ("-12", "4294967295").
template <std::integral T>
requires(!std::same_as<T, bool>) std::string Integer(T value) {
    char buffer[24];
    return std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
}

/// The shortest text that reads back as exactly `value` ("0.1", "12345.678", "1e+20", "inf", "nan").
std::string Shortest(double value);

/// `value` with `digits` significant digits as printf's "%.*g" writes it.
std::string General(double value, int digits);

/// `value` with six significant digits as printf's "%g" writes it ("25", "0.05", "12345.7").
std::string General6(double value);

/// "%g" text when that reads back as exactly `value`, else the shortest text that does: values that fit
/// six significant digits keep their familiar form, longer ones keep every digit.
std::string Exact(double value);

/// `value` with `decimals` digits after the point, as printf's "%.*f" writes it: a negative count means
/// six, as for printf; infinities and NaN as "inf", "-inf", "nan". Any count is written in full.
std::string Fixed(double value, int decimals);

/// Room that Fixed's text of any double needs with `decimals` digits after the point: a sign, the 309
/// digits of the largest double, the point and the decimals.
constexpr std::size_t FixedRoom(int decimals) {
    return 311 + static_cast<std::size_t>(decimals < 0 ? 6 : decimals);
}

/// Fixed's text written into [first, last) for writers that fill a buffer of their own; returns the end
/// of the text, or nullptr when it does not fit (FixedRoom(decimals) characters always do).
char* FixedTo(char* first, char* last, double value, int decimals);

/// Digits after the point of the shortest text of `value` (0.05: 2, 25: 0, 1e-07: 7); 0 for infinities
/// and NaN.
int Decimals(double value);

/// The double nearest to `value` written with `decimals` digits after the point: a computed value
/// without the binary noise of its arithmetic (16.900000000000002 to one decimal is 16.9).
double Rounded(double value, int decimals);

/// While it lives, the stream formats and parses numbers in the "C" locale (its buffer is not touched);
/// the stream's own locale comes back afterwards. For writers and readers of files that take the caller's
/// stream.
class ClassicNumbers {
public:
    explicit ClassicNumbers(std::ios_base& stream)
        : stream_(stream), old_(stream.imbue(std::locale::classic())) {}
    ~ClassicNumbers() { stream_.imbue(old_); }
    ClassicNumbers(const ClassicNumbers&) = delete;
    ClassicNumbers& operator=(const ClassicNumbers&) = delete;

private:
    std::ios_base& stream_;
    std::locale old_;
};

}  // namespace Orlo::NumberText
