// The data-to-screen map of a panel, its frame with minor ticks, the major tick
// stubs, tick labels and axis titles, and the width of the widest y label.
#pragma once

#include "io/plot_data.h"

// Column = a*x + b*y + c, row = d*x + e*y + f; b and d are always 0.
void plt_map(const plot_box *screen, const plot_box *data, float *a, float *b, float *c, float *d,
             float *e, float *f);
void plt_frame(const plot_file *file);
void plt_axis_labels(const plot_file *file);
int plt_y_label_width(const plot_file *file);
