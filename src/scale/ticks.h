// Display unit, minor and major tick steps, first and last ticks and the label
// format of an axis; and the common y range of all panels.
#pragma once

#include "io/panel_view.h"

struct tick_steps {
    float minor_step;
    float major_step;
    float low;  // the range's low end in the chosen unit
    float high; // the range's high end in the chosen unit
    int unit;   // index into the unit table
};

// requested_unit < 0 lets the routine choose; snap_low/snap_high move the ends
// outward to the next multiple of the minor step.
tick_steps plt_tick_step(float low, float high, int base_unit, int requested_unit,
                         const unit_entry *units, int snap_low, int snap_high);
// The axis whose ticks plt_axis_ticks works out: the time axis (x) or the
// distance axis (y).
enum tick_axis : int {
    TICKS_X = 1,
    TICKS_Y = 2,
};

// Any value other than TICKS_X is taken as the distance axis.
void plt_axis_ticks(panel_view *view, tick_axis axis);
// Writes the label format for a major step into buffer (at least 10 bytes).
void plt_tick_format(float step, char *buffer);
// One distance range, the widest, for every panel of views.
void plt_common_y(panel_views *views);
