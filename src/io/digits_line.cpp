#include "io/digits_line.h"

// Falls back to the general reading when the fast one returns 0.
float io_digits_token_long(const char *token)
{
    float value = 0.0f;
    if (io_decimal_fast(token, token + (IO_TOKEN_MAX - 1), &value) == 0)
        value = io_decimal_value(token, IO_TOKEN_MAX - 1);
    return value;
}
