/*
 * Scales an axis descriptor's ticks to data units and prepares its label and title texts. The
 * ratio from unit_ratio is what data_ticks multiplies by, and label_format vets the format that
 * print_value then prints with. An index, factor or format that cannot be used is replaced by a
 * fallback. Nothing is kept between calls; the callers own the text buffers.
 */
#include "scale/labels.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace
{

int unit_index(int32_t i)
{
    return i < 0 ? 0 : (i > 9 ? 9 : i);
}

// Whether a label format holds at most one conversion, of a floating-point
// kind, so it can be given one double safely.
bool numeric_format(const char *format)
{
    int conversions = 0;
    for (const char *p = format; *p != '\0'; ++p) {
        if (*p != '%')
            continue;
        ++p;
        if (*p == '%')
            continue;
        while (*p != '\0' && std::strchr("-+ #0", *p) != nullptr)
            ++p;
        while (*p >= '0' && *p <= '9')
            ++p;
        if (*p == '.') {
            ++p;
            while (*p >= '0' && *p <= '9')
                ++p;
        }
        // The end of the string is tested first because strchr would also match the terminator. A
        // lone % at the end, %d, %s, %lf and %*f are all refused here.
        if (*p == '\0' || std::strchr("fFeEgGaA", *p) == nullptr)
            return false;
        ++conversions;
    }
    return conversions <= 1;
}

} // namespace

float unit_ratio(const axis_units &axis)
{
    const float base = axis.units[unit_index(axis.base_unit)].factor;
    // With metres as base (1.0) and cm on display (0.01) the ratio is 0.01, so a tick at 50 cm
    // lands at 0.5 in data units.
    const float q =
        base != 0.0f
            ? store(static_cast<double>(axis.units[unit_index(axis.display_unit)].factor) / base)
            : 0.0f;
    return q != 0.0f && std::isfinite(q) ? q : 1.0f;
}

tick_run data_ticks(float first, float step, float last, float q)
{
    tick_run run;
    run.start = store(static_cast<double>(first) * q);
    run.step = store(static_cast<double>(step) * q);
    run.end = store(static_cast<double>(last) * q + static_cast<double>(run.step) * 0.01);
    return run;
}

const char *label_format(const axis_units &axis, char *copy)
{
    const size_t n = strnlen(axis.label_format, sizeof axis.label_format);
    // A field without a terminator is not copied; otherwise n + 1 bytes include it.
    if (n == sizeof axis.label_format)
        return "%11.5g";
    std::memcpy(copy, axis.label_format, n + 1);
    return numeric_format(copy) ? copy : "%11.5g";
}

void print_value(char *text, const char *format, double value)
{
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    std::snprintf(text, text_size, format, value);
#pragma GCC diagnostic pop
}

void remove_spaces(char *text)
{
    char *out = text;
    for (const char *in = text; *in != '\0'; ++in) {
        if (*in != ' ')
            *out++ = *in;
    }
    *out = '\0';
}

void axis_title(char *text, const char *pattern, const axis_units &axis)
{
    // Names are printed by length, so one that fills its field without a terminator is not read
    // past its end.
    const char *unit = axis.units[unit_index(axis.display_unit)].name;
    const int title_len = static_cast<int>(strnlen(axis.title, sizeof axis.title));
    const int unit_len = static_cast<int>(strnlen(unit, sizeof axis.units[0].name));
    std::snprintf(text, text_size, pattern, title_len, axis.title, unit_len, unit);
}
