// Number conversions shared by the scale code: a value stored in single
// precision, and the whole part of a double as a 32-bit count.
#pragma once

#include <cmath>
#include <cstdint>

// Rounds an intermediate result to the single precision in which it is kept.
inline float store(double v)
{
    return static_cast<float>(v);
}

// Truncation toward zero to 32 bits. Values beyond the 32-bit range are held
// at its ends and a value that is not a number gives 0, so hostile ranges
// still give defined tick and text positions.
inline int32_t trunc32(double v)
{
    if (std::isnan(v))
        return 0;
    if (v >= 2147483647.0)
        return INT32_MAX;
    if (v <= -2147483648.0)
        return INT32_MIN;
    return static_cast<int32_t>(v);
}
