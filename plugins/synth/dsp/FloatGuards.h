// Conversions of host-derived floating-point values to integers. A host may hand us NaN or a
// normalised value of 1e30; a plain cast of such a value to an integer is undefined behaviour,
// so every conversion that feeds an index, a length or a step goes through one of these.
#pragma once

#include <cmath>
#include <cstdint>

namespace felmar {

// Truncates toward zero like a cast, for values whose truncation lies in lo..hi; NaN and
// anything outside gives `fallback`.
inline int truncateOr(double value, int lo, int hi, int fallback)
{
    if (!(value > static_cast<double>(lo) - 1.0) || !(value < static_cast<double>(hi) + 1.0))
        return fallback;
    return static_cast<int>(value);
}

// Truncates toward zero and limits the result to lo..hi; NaN gives `nanValue`.
inline int64_t truncateClamped(double value, int64_t lo, int64_t hi, int64_t nanValue)
{
    if (std::isnan(value))
        return nanValue;
    if (value <= static_cast<double>(lo))
        return lo;
    if (value >= static_cast<double>(hi))
        return hi;
    return static_cast<int64_t>(value);
}

}  // namespace felmar
