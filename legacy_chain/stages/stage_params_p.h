#pragma once
// What every stage does with its parameters in the same way: the parameter-text parser and the
// printers of parameter texts and declarations, driven by a table of the stage's parameters.

#include <cstdint>
#include <span>
#include <string>

namespace Orlo::Legacy {

/// How a parameter's numbers are printed: "%.*f" with its precision; whole ("%d", current value "%d");
/// padded ("%*.f" in three columns, current value "%i").
enum class EPrintKind { Real, Whole, Padded };

/// One declared parameter: key, decimals, default, limits, resolution, and the choices, name,
/// description (and unit) lines.
struct SParamSpec {
    const char* key;
    int precision;
    double def;
    double min;
    double max;
    double resolution;
    const char* text;
    EPrintKind kind = EPrintKind::Real;
};

/// Where the parser stores a parameter: a real or a whole number.
struct SParamSlot {
    const SParamSpec* spec;
    double* real = nullptr;
    int32_t* whole = nullptr;
};

/// A parameter's current value for the printers.
struct SParamValue {
    const SParamSpec* spec;
    double value;
};

/// Parses a parameter text into the slots: 0 all accepted, n the first line whose value was rejected
/// (later lines still applied), -n the line that stopped parsing (earlier lines applied), -9999 no
/// memory. gainRules skips lines of seven characters or fewer; ignoreBlankKey skips lines whose key is
/// "@@@@@@".
int ParseParamText(const char* text, bool gainRules, std::span<const SParamSlot> slots,
                   bool ignoreBlankKey = false);
/// "KEY=value" lines joined by "\n", copied into buffer as far as it goes; the full length.
int PrintParamText(char* buffer, int size, std::span<const SParamValue> values);
/// A stage's declaration: -1 name, -2 description, 0.. the parameter's; copied as far as it goes; the
/// full length (0 for any other index). currentValue receives the parameter's value as text.
int PrintDeclarationText(std::string& currentValue, char* buffer, int size, int index,
                         std::span<const SParamValue> values, const char* name, const char* description);
/// Copies text into buffer (at most size - 1 characters and a zero); the text's length.
int CopyText(const std::string& text, char* buffer, int size);

}  // namespace Orlo::Legacy
