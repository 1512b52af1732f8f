#pragma once
// One boundary of a line-editing process as the user gave it: a number, or one of the keywords that
// stand for the line's own first or last trace or sample.

#include <cstdint>
#include <limits>

namespace Orlo::Corvel4 {

/// How a boundary was given. The numbers are stored with recipes; 1 and 2 are not used.
enum EPositionOption : std::int32_t {
    ePosUnset = 0,          ///< nothing read yet
    ePosMin = 3,            ///< the keyword "min": the line's own first sample or trace
    ePosMax = 4,            ///< the keyword "max": the line's own last sample or trace
    ePosNotApplicable = 5,  ///< the parameter is not used
    ePosValue = 6,          ///< a number, held in the value
};

/// A boundary: its kind and, for ePosValue, its number (NaN until a number is assigned).
class CPositionValue {
public:
    CPositionValue(EPositionOption type = ePosUnset) : type_(type) {}
    CPositionValue(double value, EPositionOption type) : value_(value), type_(type) {}
    CPositionValue(const CPositionValue&) = default;
    CPositionValue& operator=(const CPositionValue&) = default;
    virtual ~CPositionValue() = default;

    /// Changes the kind only; the number stays.
    CPositionValue& operator=(EPositionOption type) {
        type_ = type;
        return *this;
    }
    /// Stores the number; the kind becomes ePosValue.
    CPositionValue& operator=(double value) {
        value_ = value;
        type_ = ePosValue;
        return *this;
    }

    double Value() const { return value_; }
    EPositionOption Type() const { return type_; }

    bool operator==(EPositionOption type) const { return type_ == type; }
    /// A number approximately equal to `value` (relative to the larger magnitude).
    bool operator==(double value) const;
    /// This is a number exactly equal to the other's number; the other's kind is not looked at.
    bool operator==(const CPositionValue& other) const;
    /// Both are numbers and this one is definitely the greater.
    bool operator>(const CPositionValue& other) const;

private:
    double value_ = std::numeric_limits<double>::quiet_NaN();
    EPositionOption type_ = ePosUnset;
};

}  // namespace Orlo::Corvel4
