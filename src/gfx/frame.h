// The frame of a panel with minor ticks, the major tick stubs, tick labels and
// axis titles, and the width of the widest y label.
#pragma once

#include "gfx/primitives.h"
#include "io/plot_data.h"

void plt_frame(gr_canvas &cv, const plot_file *file);
// With fit set, labels that would overlap their neighbours are thinned to
// every k-th one (the smallest k that leaves them apart); their stubs stay.
void plt_axis_labels(gr_canvas &cv, const plot_file *file, bool fit = false);
int plt_y_label_width(gr_canvas &cv, const plot_file *file);
