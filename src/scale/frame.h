// The data-to-screen map of a panel, its frame with minor ticks, the major tick
// stubs, tick labels and axis titles, and the width of the widest y label.
#pragma once

#include "gfx/primitives.h"
#include "io/plot_data.h"

// Column = a*x + b*y + c, row = d*x + e*y + f; b and d are always 0.
void plt_map(const plot_box *screen, const plot_box *data, float *a, float *b, float *c, float *d,
             float *e, float *f);
void plt_frame(gr_canvas &cv, const plot_file *file);
void plt_axis_labels(gr_canvas &cv, const plot_file *file);
int plt_y_label_width(gr_canvas &cv, const plot_file *file);
