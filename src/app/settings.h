// The run-time settings of svplot: one table of integers that the options
// write, the 16-colour palette and the number of trace colours. The table is
// the app's own: the layers below take what they need from it as arguments
// (a drawing style, the reader's options, the autoscale and dump flags).
#pragma once

#include "gfx/style.h"

#include <cstdint>

// Indices of the named entries of plot_settings. Entries 0 to 14 are the trace
// colour cycle; the unnamed entries 16, 20, 26, 27 and 28 are read by nothing.
enum plot_setting : int {
    trace_colours = 0,
    y_together = 15,
    fg_colour = 17,
    bg_colour = 18,
    autoscale_all = 19,
    smooth_n = 21,
    decimate_n = 22,
    show_marks = 23,
    mono = 24,
    squares = 25,
};

constexpr int PLOT_SETTINGS_COUNT = 29;

extern int32_t plot_settings[PLOT_SETTINGS_COUNT];
// Colours packed as 0x00BBGGRR with 6-bit levels (0 to 63).
extern uint32_t palette[16];
extern int32_t n_trace_colours;

// The drawing style the settings give now: built anew after a key changes them.
draw_style app_draw_style();
