/*
 * Copies the integer settings table into the style value that drawing takes, with the on/off
 * entries turned into bools.
 */
#include "app/settings.h"

draw_style app_draw_style(const app_settings &settings)
{
    draw_style style;
    style.fg_colour = settings[fg_colour];
    style.bg_colour = settings[bg_colour];
    // The sum is a plain int, which operator[] does not take, so the table is indexed directly.
    for (int k = 0; k < STYLE_MAX_TRACE_COLOURS; ++k)
        style.trace_colours[k] = settings.table[trace_colours + k];
    style.n_trace_colours = settings.n_trace_colours;
    style.mono = settings[mono] != 0;
    style.squares = settings[squares] != 0;
    style.show_marks = settings[show_marks] != 0;
    return style;
}
