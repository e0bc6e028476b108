#include "scale/frame.h"

#include "gfx/primitives.h"
#include "scale/stored.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace
{

constexpr int text_size = 120;
// No panel has room for more ticks than this; a hand-made descriptor with a
// step that is tiny against its range stops here.
constexpr double max_ticks = 100000.0;

int unit_index(int32_t i)
{
    return i < 0 ? 0 : (i > 9 ? 9 : i);
}

// Data units per display unit of an axis, by which its ticks are scaled. A
// descriptor without a usable unit table keeps its ticks in data units.
float unit_ratio(const axis_units &axis)
{
    const float base = axis.units[unit_index(axis.base_unit)].factor;
    const float q =
        base != 0.0f
            ? store(static_cast<double>(axis.units[unit_index(axis.display_unit)].factor) / base)
            : 0.0f;
    return q != 0.0f && std::isfinite(q) ? q : 1.0f;
}

// Calls mark(v) for v = start, start + step, ... while v <= end, each v the
// stored single-precision sum of the one before and the step. The walk also
// ends when adding the step no longer moves v, or after more ticks than the
// range holds steps (with a margin of a few), so far-off values with a small
// step, a step that is not positive and values that are not numbers all end.
template <class Mark> void walk_ticks(float start, float step, float end, Mark mark)
{
    if (!(start <= end))
        return;
    double allowed = step > 0.0f ? (static_cast<double>(end) - start) / step + 3.0 : 0.0;
    if (!(allowed < max_ticks))
        allowed = max_ticks;
    double count = 0.0;
    for (float v = start; v <= end;) {
        mark(v);
        if (++count > allowed)
            break;
        const float next = store(static_cast<double>(v) + step);
        if (next == v)
            break;
        v = next;
    }
}

// The first, step and last tick of an axis in data units; the last one a
// hundredth of a step further, so accumulated rounding cannot lose it.
struct tick_run {
    float start;
    float step;
    float end;
};

tick_run data_ticks(float first, float step, float last, float q)
{
    tick_run run;
    run.start = store(static_cast<double>(first) * q);
    run.step = store(static_cast<double>(step) * q);
    run.end = store(static_cast<double>(last) * q + static_cast<double>(run.step) * 0.01);
    return run;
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
        if (*p == '\0' || std::strchr("fFeEgGaA", *p) == nullptr)
            return false;
        ++conversions;
    }
    return conversions <= 1;
}

// The descriptor's label format, or general notation when it is not one the
// labels can be printed with.
const char *label_format(const axis_units &axis, char *copy)
{
    const size_t n = strnlen(axis.label_format, sizeof axis.label_format);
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

// "TIME [epochs]" or "DISTANCE -cm-": the axis title with its display unit.
void axis_title(char *text, const char *pattern, const axis_units &axis)
{
    const char *unit = axis.units[unit_index(axis.display_unit)].name;
    const int title_len = static_cast<int>(strnlen(axis.title, sizeof axis.title));
    const int unit_len = static_cast<int>(strnlen(unit, sizeof axis.units[0].name));
    std::snprintf(text, text_size, pattern, title_len, axis.title, unit_len, unit);
}

struct transform {
    float a, b, c, d, e, f;
};

transform panel_map(const plot_file *file)
{
    transform t;
    plt_map(&file->screen_box, &file->data_box, &t.a, &t.b, &t.c, &t.d, &t.e, &t.f);
    return t;
}

// Length of the minor tick marks: a tenth of the panel's width, at most 10.
float minor_length(const plot_box &s)
{
    const float length = store((static_cast<double>(s.x_high) - s.x_low) * 0.1);
    return length > 10.0f ? 10.0f : length;
}

} // namespace

void plt_frame(gr_canvas &cv, const plot_file *file)
{
    const plot_box &s = file->screen_box;
    const transform t = panel_map(file);

    gr_moveto(cv, s.x_high, s.y_high);
    gr_lineto(cv, s.x_high, s.y_low);
    gr_lineto(cv, s.x_low, s.y_low);
    gr_lineto(cv, s.x_low, s.y_high);
    gr_lineto(cv, s.x_high, s.y_high);

    // Time marks stand on the bottom edge and point up into the panel.
    float length = minor_length(s);
    const axis_units &x = file->x_axis;
    tick_run run = data_ticks(x.minor_start, x.minor_step, x.minor_end, unit_ratio(x));
    const float top = store(static_cast<double>(s.y_high) - length);
    walk_ticks(run.start, run.step, run.end, [&](float v) {
        const float col = store(static_cast<double>(t.a) * v + t.c);
        gr_moveto(cv, col, s.y_high);
        gr_lineto(cv, col, top);
    });

    // Distance marks stand on the left edge and point right; their length
    // also comes from the panel's width.
    length = minor_length(s);
    const axis_units &y = file->y_axis;
    run = data_ticks(y.minor_start, y.minor_step, y.minor_end, unit_ratio(y));
    const float inner = store(static_cast<double>(s.x_low) + length);
    walk_ticks(run.start, run.step, run.end, [&](float v) {
        const float row = store(static_cast<double>(t.e) * v + t.f);
        gr_moveto(cv, s.x_low, row);
        gr_lineto(cv, inner, row);
    });
}

void plt_axis_labels(gr_canvas &cv, const plot_file *file)
{
    plt_frame(cv, file);
    const plot_box &s = file->screen_box;
    const transform t = panel_map(file);
    char text[text_size];
    char format[10];

    // Time labels: a stub 2 pixels below the bottom edge, the label centred
    // under it with its top 3 pixels below the edge.
    const axis_units &x = file->x_axis;
    float q = unit_ratio(x);
    const char *fmt = label_format(x, format);
    tick_run run = data_ticks(x.major_start, x.major_step, x.major_end, q);
    walk_ticks(run.start, run.step, run.end, [&](float v) {
        const float col = store(static_cast<double>(t.a) * v + t.c);
        gr_moveto(cv, col, s.y_high);
        gr_lineto(cv, col, store(static_cast<double>(s.y_high) + 2.0));
        print_value(text, fmt, static_cast<double>(v) / q);
        remove_spaces(text);
        const int w = gr_text_width(cv, text);
        gr_text(cv, trunc32(col - w * 0.5), trunc32(s.y_high + 3.0), text);
    });

    // Time title, centred under the panel below the line of labels.
    axis_title(text, "%.*s [%.*s]", x);
    int w = gr_text_width(cv, text);
    int h = gr_text_height(cv);
    const float title_x =
        store((static_cast<double>(s.x_high) - s.x_low) * 0.5 + s.x_low - w * 0.5);
    const float title_y = store(s.y_high + 3.0 + h + 5.0);
    gr_text(cv, trunc32(title_x), trunc32(title_y), text);

    // Distance labels: a stub 2 pixels left of the frame, the label ending
    // 3 pixels left of it and centred on the tick's row.
    const axis_units &y = file->y_axis;
    q = unit_ratio(y);
    fmt = label_format(y, format);
    run = data_ticks(y.major_start, y.major_step, y.major_end, q);
    walk_ticks(run.start, run.step, run.end, [&](float v) {
        const float row = store(static_cast<double>(t.e) * v + t.f);
        gr_moveto(cv, s.x_low, row);
        gr_lineto(cv, store(static_cast<double>(s.x_low) - 2.0), row);
        print_value(text, fmt, static_cast<double>(v) / q);
        remove_spaces(text);
        const int lw = gr_text_width(cv, text);
        const int lh = gr_text_height(cv);
        gr_text(cv, trunc32(s.x_low - (lw + 3.0)), trunc32(row - lh * 0.5), text);
    });

    // Distance title, one character per line at the screen's left, the block
    // centred on the panel's middle and then moved down by one line.
    axis_title(text, "%.*s -%.*s-", y);
    const int pitch = gr_text_height(cv) + 3;
    const size_t n = std::strlen(text);
    const double middle = (static_cast<double>(s.y_high) - s.y_low) * 0.5 + s.y_low;
    float row = store(middle - static_cast<double>(n) * pitch * 0.5 + pitch);
    for (size_t i = 0; i < n; ++i) {
        const char one[2] = {text[i], '\0'};
        gr_text(cv, 5, trunc32(row), one);
        row = store(static_cast<double>(row) + pitch);
    }
}

// Widest distance label as printed, blanks included: the left margin the
// layout keeps free for the labels.
int plt_y_label_width(gr_canvas &cv, const plot_file *file)
{
    const axis_units &y = file->y_axis;
    char text[text_size];
    char format[10];
    const char *fmt = label_format(y, format);
    int widest = 0;
    walk_ticks(y.major_start, y.major_step, y.major_end, [&](float v) {
        print_value(text, fmt, static_cast<double>(v));
        const int w = gr_text_width(cv, text);
        if (w > widest)
            widest = w;
    });
    return widest;
}
