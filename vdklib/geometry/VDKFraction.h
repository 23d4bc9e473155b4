// Fraction approximation by continued fractions.
#pragma once

#include <cstdint>

// Approximates `value` by the continued-fraction convergent with the most
// terms whose numerator and denominator both stay within `limit`, stopping
// early once the remaining fraction is below 1 / limit. Examples:
// 0.5 -> 1/2, 3.14159265 (limit 100) -> 22/7, 0 -> 0/1; a value whose whole
// part exceeds limit gives 1/0. Defined for 0 <= value < 2^32; a value
// outside that range (or NaN) gives 1/0. Null pointers are not written.
void VDKGetFraction(double value, uint32_t* numerator, uint32_t* denominator, uint32_t limit);
