/*
 * Holds the start values of the settings and turns them into the style that drawing takes. The
 * options overwrite entries of the table, and app_draw_style reads the table as it stands at the
 * call, so a style made earlier does not follow a later change.
 */
#include "app/settings.h"

// Entries are found by position, with the enum in app/settings.h as their index: a value put in or
// left out shifts every later setting.
int32_t plot_settings[PLOT_SETTINGS_COUNT] = {
    15,         1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, // trace colour cycle
    0,                                                         // 15 y_together
    0,                                                         // 16 unused
    15,                                                        // 17 fg_colour
    0,                                                         // 18 bg_colour
    1,                                                         // 19 autoscale_all
    0x3727C5AC,                                                // 20 unused: the bits of 1e-5f
    1,                                                         // 21 smooth_n
    1,                                                         // 22 decimate_n
    1,                                                         // 23 show_marks
    0,                                                         // 24 mono
    1,                                                         // 25 squares
    1,          0, 1,                                          // 26 to 28 unused
};

// Entry 6, 0x0000152A, is red 42, green 21 and blue 0.
uint32_t palette[16] = {
    0x00000000, 0x002A0000, 0x00002A00, 0x002A2A00, 0x0000002A, 0x002A002A, 0x0000152A, 0x002A2A2A,
    0x00151515, 0x003F1515, 0x00153F15, 0x003F3F15, 0x0015153F, 0x003F153F, 0x00153F3F, 0x003F3F3F,
};

int32_t n_trace_colours = 15;

draw_style app_draw_style()
{
    draw_style style;
    style.fg_colour = plot_settings[fg_colour];
    style.bg_colour = plot_settings[bg_colour];
    // Index 15 is already y_together, so the colours copied must end at entry 14.
    for (int k = 0; k < STYLE_MAX_TRACE_COLOURS; ++k)
        style.trace_colours[k] = plot_settings[trace_colours + k];
    style.n_trace_colours = n_trace_colours;
    style.mono = plot_settings[mono] != 0;
    style.squares = plot_settings[squares] != 0;
    style.show_marks = plot_settings[show_marks] != 0;
    return style;
}
