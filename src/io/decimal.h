// Decimal conversion of the number part of a value token.
#pragma once

#include <cstdint>

// Reads the longest decimal number at the start of text[0..n): an optional
// sign, digits with an optional decimal point (at least one digit), and an
// optional exponent ('e' or 'E', an optional sign, digits). The value is the
// nearest double, rounded once more to single precision, as strtod followed
// by a conversion to float gives it; 0 when no number can be read there.
// Overflow gives an infinity of the number's sign. *used (when given) gets
// the number of characters read, 0 when none. text may be shorter than n
// when it ends with a NUL: reading stops there.
float io_decimal_value(const char *text, int n, int *used = nullptr);

// The commonest numbers at once: an optional '-', then at most 19 digits
// with an optional decimal point and at most 10 decimals, not followed by an
// exponent. Gives the same value as io_decimal_value and returns the number of
// characters read, or 0 when the number is not of that form. Reading stops
// at end or at the first character that cannot continue the number.
inline int io_decimal_quick(const char *text, const char *end, float *value)
{
    const char *p = text;
    const bool negative = p < end && *p == '-';
    p += negative;
    const char *first = p;
    uint64_t mantissa = 0;
    while (p < end && static_cast<unsigned char>(*p - '0') < 10)
        mantissa = mantissa * 10 + static_cast<uint64_t>(*p++ - '0');
    long digits = p - first;
    long decimals = 0;
    if (p < end && *p == '.') {
        const char *point = ++p;
        while (p < end && static_cast<unsigned char>(*p - '0') < 10)
            mantissa = mantissa * 10 + static_cast<uint64_t>(*p++ - '0');
        decimals = p - point;
        digits += decimals;
    }
    if (digits == 0 || digits > 19 || decimals > 10 || (p < end && (*p == 'e' || *p == 'E')))
        return 0;
    static constexpr float float_powers[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f,
                                             1e6f, 1e7f, 1e8f, 1e9f, 1e10f};
    static constexpr double double_powers[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5,
                                               1e6, 1e7, 1e8, 1e9, 1e10};
    float v;
    if (mantissa < (uint64_t{1} << 24)) {
        // Both operands exact in single precision: one float division rounds
        // as the double division followed by the rounding to float does.
        v = static_cast<float>(mantissa) / float_powers[decimals];
    } else if (mantissa <= (uint64_t{1} << 53)) {
        v = static_cast<float>(static_cast<double>(mantissa) / double_powers[decimals]);
    } else {
        return 0;
    }
    *value = negative ? -v : v;
    return static_cast<int>(p - text);
}
