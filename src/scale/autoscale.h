// The data box of a plot file, from its traces.
#pragma once

#include "io/plot_data.h"

// type 1: x range only; 2: y range only; 3: both.
void plt_autoscale(plot_file *file, int type);
