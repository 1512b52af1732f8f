#pragma once
// Readable steps for scales and rulers: the tick spacing is rounded up to 1, 2 or 5 times a power of ten,
// and the labels carry just the decimals the step needs. Every scale of the suite takes its step here, so
// that rulers of the same range agree.

namespace Orlo {

/// The smallest of 1, 2, 5 and 10 times a power of ten that is not below x. A value that is not positive
/// and finite has no such step: 0, which callers treat as "no ticks".
double NiceCeil(double x);

/// The decimals that v needs when written with up to 13 decimals (0 for a whole number).
int DecimalsNeeded(double v);

}  // namespace Orlo
