/*
 * Strict parsers for the time options: each checks the whole text and writes its result only on
 * success, so a caller's default survives bad input.
 */
#include "app/time_options.h"

#include "scale/time_ticks.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace
{

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

// Two digits at p below limit; *value gets them.
bool two_digits(const char *p, int limit, int *value)
{
    // The second character is read only after the first proves a digit, so a short text is never
    // read past its end.
    if (!is_digit(p[0]) || !is_digit(p[1]))
        return false;
    *value = (p[0] - '0') * 10 + (p[1] - '0');
    return *value < limit;
}

} // namespace

bool app_parse_interval(const char *text, double *seconds)
{
    // strtod would also take leading blanks, hexadecimal, "inf" and "nan":
    // only a plain decimal number is an interval.
    const char first = text[0] == '+' ? text[1] : text[0];
    if (!is_digit(first) && first != '.')
        return false;
    // A hexadecimal number such as 0x10 starts with a digit and passes the test above.
    for (const char *p = text; *p != '\0'; ++p)
        if (*p == 'x' || *p == 'X')
            return false;
    errno = 0;
    char *end = nullptr;
    const double v = std::strtod(text, &end);
    // ERANGE also refuses values too small to represent; end == text catches a lone point.
    if (end == text || *end != '\0' || errno == ERANGE || !std::isfinite(v) || !(v > 0.0) ||
        v > TIME_INTERVAL_MAX_S)
        return false;
    *seconds = v;
    return true;
}

bool app_parse_start(const char *text, double *seconds)
{
    const char *p = text;
    if (!is_digit(*p))
        return false;
    int hours = *p++ - '0';
    if (is_digit(*p))
        hours = hours * 10 + (*p++ - '0');
    // The colon is stepped over here, so 7:05 goes on at 05 and gives 25500.
    if (hours > 23 || *p++ != ':')
        return false;
    int minutes = 0;
    if (!two_digits(p, 60, &minutes))
        return false;
    p += 2;
    int secs = 0;
    if (*p == ':') {
        if (!two_digits(p + 1, 60, &secs))
            return false;
        p += 3;
    }
    if (*p != '\0')
        return false;
    *seconds = hours * 3600.0 + minutes * 60.0 + secs;
    return true;
}
