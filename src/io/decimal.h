// Decimal conversion of the number part of a value token.
#pragma once

// Reads the longest decimal number at the start of text[0..n): an optional
// sign, digits with an optional decimal point (at least one digit), and an
// optional exponent ('e' or 'E', an optional sign, digits). The value is the
// nearest double, rounded once more to single precision, as strtod followed
// by a conversion to float gives it; 0 when no number can be read there.
// Overflow gives an infinity of the number's sign.
// *used (when given) gets the number of characters read, 0 when none. text may
// be shorter than n when it ends with a NUL: reading stops there.
float io_decimal_value(const char *text, int n, int *used = nullptr);
