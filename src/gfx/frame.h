// The frame of a panel with minor ticks, the major tick stubs, tick labels and
// axis titles, and the width of the widest y label.
#pragma once

#include "gfx/primitives.h"
#include "io/panel_view.h"

void plt_frame(gr_canvas &cv, const plot_file *file, const panel_view &view);
// With fit set, labels that would overlap their neighbours are thinned to
// every k-th one (the smallest k that leaves them apart); their stubs stay.
void plt_axis_labels(gr_canvas &cv, const plot_file *file, const panel_view &view,
                     bool fit = false);
int plt_y_label_width(gr_canvas &cv, const panel_view &view);
