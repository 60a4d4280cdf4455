// Float-to-integer truncation that is defined for every input.
//
// A plain cast of NaN, an infinity or a value beyond the target's range is undefined behaviour in
// C++ (and on x86 yields INT_MIN for every such input, flipping the sign of loud positive peaks).
// The effects feed host audio and host-supplied tempos into such casts, so they saturate instead.
#pragma once

#include <cmath>
#include <cstdint>

namespace effects {

// Truncates toward zero; values beyond int32 give INT32_MIN / INT32_MAX, NaN gives 0.
inline int32_t saturatingTruncateToInt32(double x)
{
    if (std::isnan(x))
        return 0;
    if (x >= 2147483647.0)
        return INT32_MAX;
    if (x <= -2147483648.0)
        return INT32_MIN;
    return static_cast<int32_t>(x);
}

}  // namespace effects
