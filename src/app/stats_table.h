// --stats: the tables of the loaded files on standard output.
#pragma once

#include "io/plot_data.h"

// One table per file: a row per SV (points, segments, marks, mean, standard
// deviation, RMS, minimum, maximum) and a last row over all SVs. step is
// the epochs between two points of one pass (D times S).
void app_print_stats(plot_list list, double step);
// The count and RMS per 5-degree band of a file placed against elevation.
void app_print_bands(const plot_file &file);
