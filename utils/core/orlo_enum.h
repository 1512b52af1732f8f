#pragma once
// A 32-bit integer that holds a value of the enumeration declared inside the struct T, so the values can
// be combined (the speed units pack a distance and a time unit into one integer) and still be stored and
// passed between libraries as plain integers.

#include <cstdint>

namespace Orlo {

/// Wraps one int32_t holding a value of `typename T::type`. Default: 0.
template <class T>
class Enum {
public:
    using enum_type = typename T::type;

    constexpr Enum() = default;
    constexpr Enum(enum_type value) : value_(static_cast<int32_t>(value)) {}
    constexpr Enum(int32_t value) : value_(value) {}

    /// The integer held.
    constexpr int32_t Value() const { return value_; }
    constexpr explicit operator int32_t() const { return value_; }

    /// Shifts the integer; the right shift is arithmetic.
    constexpr Enum operator<<(int bits) const {
        return Enum(static_cast<int32_t>(static_cast<uint32_t>(value_) << bits));
    }
    constexpr Enum operator>>(int bits) const { return Enum(value_ >> bits); }
    constexpr Enum operator+(int32_t n) const {
        return Enum(static_cast<int32_t>(static_cast<uint32_t>(value_) + static_cast<uint32_t>(n)));
    }

    friend constexpr bool operator==(Enum a, Enum b) { return a.value_ == b.value_; }
    friend constexpr bool operator!=(Enum a, Enum b) { return a.value_ != b.value_; }

private:
    int32_t value_ = 0;
};

}  // namespace Orlo
