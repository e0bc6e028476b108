// The data box of a plot file, from its traces.
#pragma once

#include "io/plot_data.h"

// type 1: x range only; 2: y range only; 3: both. With all, every point of
// every trace counts; without, only the traces that are on, and for the y
// range only their points inside the x range.
void plt_autoscale(plot_file *file, int type, bool all);
// The same box from the points visited one at a time, on one thread: the
// reference that plt_autoscale is checked against.
void plt_autoscale_reference(plot_file *file, int type, bool all);
