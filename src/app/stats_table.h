// --stats: the tables of the loaded files on standard output.
#pragma once

#include "io/panel_view.h"

// One table per file: a row per SV (points, segments, marks, mean, standard
// deviation, RMS, minimum, maximum) and a last row over all SVs, of files
// read with -S smooth and -D every; the units are those of each panel's
// distance axis (views[k] of list[k]).
void app_print_stats(plot_list list, const panel_views &views, int smooth, int every);
// The x step between two points of one pass of a file read with -S smooth
// and -D every: D times S epochs, or as many record intervals (seconds) in a
// file that keeps GPS time.
double app_pass_step(const plot_file &file, int smooth, int every);
// The count and RMS per 5-degree band of a file placed against elevation.
void app_print_bands(const plot_file &file, const panel_view &view);
