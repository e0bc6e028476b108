// The data box of a panel's view, from its file's traces.
#pragma once

#include "io/panel_view.h"

// Which ranges of the data box the autoscale takes from the traces; the
// others stay as they are.
enum autoscale_range : int {
    AUTOSCALE_X = 1,
    AUTOSCALE_Y = 2,
    AUTOSCALE_XY = AUTOSCALE_X | AUTOSCALE_Y,
};

// With all, every point of every trace counts; without, only the traces that
// the view shows, and for the y range only their points inside the x range.
void plt_autoscale(const plot_file *file, panel_view *view, autoscale_range ranges, bool all);
// The same box from the points visited one at a time, on one thread: the
// reference that plt_autoscale is checked against.
void plt_autoscale_reference(const plot_file *file, panel_view *view, autoscale_range ranges,
                             bool all);
