// The view a run starts at when the command line names it: the SVs of --sv
// on in every panel, and the window of --from and --to, set as a zoom sets it.
#pragma once

#include "app/options.h"
#include "app/zoom_view.h"
#include "io/plot_data.h"

// Turns on, in every panel's view (views[k] of list[k]), the SVs that names
// lists (comma-separated numbers, "6", or names, "G06") and turns the others
// off; a panel with none of them keeps its SVs. A name that no panel has gets
// one line on standard output and is passed over.
void app_start_svs(plot_list list, panel_views *views, const char *names);

// A time of --from or --to in the window's epochs (those of the first
// panel): "hh:mm[:ss]" or "d+hh:mm[:ss]" (a day from 0) for the panels with a
// time axis, a number of epochs for those without one. False for text of
// neither kind, or of a kind no panel has.
bool app_start_time(const zoom_view &view, const char *text, double *epoch);

// Sets the view's window from --from and --to (either may be left out: the
// data's start or end stands in). A time that cannot be read or lies outside
// the data gets one line on standard output and the data's end stands in.
void app_start_window(zoom_view *view, const start_options &start);
