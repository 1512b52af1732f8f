#pragma once
// The exchange of numbers between a dialog's values and its text fields, both ways: filling a field from
// its value, and reading the value back with a check whose message keeps the dialog open on the field.
// Numbers are shown and read with a decimal point whatever the user's locale, as the fields' keystroke
// check (ValidateEditNo) allows no other.

class QLineEdit;

namespace Orlo {

/// The messages of a refused real number, by the check's result (1, 2, anything else).
inline constexpr char kRealOnlyNumeric[] = "Please use only numeric characters\n(0-9, '-' and '.').";
inline constexpr char kNotRecognisable[] = "Input is not in a recognizable numeric format.";
inline constexpr char kRealUnknown[] = "Invalid / unknown input.\nPlease enter a number.";
/// The messages of a refused whole number, by the check's result (1, 2, anything else).
inline constexpr char kWholeOnlyNumeric[] = "Please use only numeric characters\n('-' and 0-9).";
inline constexpr char kWholeUnknown[] = "Invalid / unknown input.\nPlease enter a whole number.";

/// One exchange of a dialog's values with its fields: filling the fields from the values, or (saving) reading
/// the values back. A field that refuses its text fails the exchange and becomes the active field.
class CDataExchange {
public:
    explicit CDataExchange(bool saveAndValidate) : save_(saveAndValidate) {}
    bool SaveAndValidate() const { return save_; }
    /// True once a field refused: the dialog stays open.
    bool Failed() const { return failed_; }
    /// Fails the exchange on `field`, which gets the focus with its text selected.
    void Fail(QLineEdit* field);

private:
    bool save_;
    bool failed_ = false;
};

/// A real number with `decimals` digits after the point. Filling writes the value so; saving checks the
/// text (digits, a leading "-", one "."; blanks around it ignored) and takes the value rounded to that many
/// decimals. The check's result (0 read, 1 other characters, 2 no number that reads back, 3 empty) goes
/// to `error` when given; a refusal leaves the value alone and, unless `quiet`, tells the user with a
/// warning and fails the exchange. True when the value was shown or taken.
bool DDX_Text_DblPrecision(CDataExchange& dx, QLineEdit* field, double& value, int decimals,
                           int* error = nullptr, bool quiet = false);

/// A whole number, negative ones too, as DDX_Text_DblPrecision does a real one: written as "%li", read in
/// its plain form (no leading zeros, within 32 bits).
bool DDX_Text_WholeNegative(CDataExchange& dx, QLineEdit* field, long& value, int* error = nullptr,
                            bool quiet = false);

/// A real number written with the printf format `printFormat` (one double) and read back with the scanf
/// format `scanFormat` (one double, "%lf"), both in the "C" locale; no check: text that does not match
/// leaves the value alone.
void DDX_Text_Formatted(CDataExchange& dx, QLineEdit* field, double& value, const char* printFormat,
                        const char* scanFormat);

}  // namespace Orlo
