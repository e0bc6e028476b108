// The run-time settings of svplot: one table of integers that the options
// write, the 16-colour palette and the number of trace colours. The table is
// the app's own: a run keeps its settings in its session, and the layers
// below take what they need from it as arguments (a drawing style, the
// reader's options, the autoscale and dump flags).
#pragma once

#include "gfx/style.h"

#include <cstdint>

// Indices of the named entries of the table. Entries 0 to 14 are the trace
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

// A value initialised as a run starts: what no option has changed.
struct app_settings {
    int32_t table[PLOT_SETTINGS_COUNT] = {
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
    // Colours packed as 0x00BBGGRR with 6-bit levels (0 to 63).
    uint32_t palette[16] = {
        0x00000000, 0x002A0000, 0x00002A00, 0x002A2A00, 0x0000002A, 0x002A002A,
        0x0000152A, 0x002A2A2A, 0x00151515, 0x003F1515, 0x00153F15, 0x003F3F15,
        0x0015153F, 0x003F153F, 0x00153F3F, 0x003F3F3F,
    };
    int32_t n_trace_colours = 15;

    int32_t &operator[](plot_setting k)
    {
        return table[k];
    }
    int32_t operator[](plot_setting k) const
    {
        return table[k];
    }
};

// The drawing style the settings give now: built anew after a key changes them.
draw_style app_draw_style(const app_settings &settings = app_settings{});
