// The points of a trace inside a time window, found by binary search in its x
// array (x never decreases along a trace), and the distance range of the
// points that a zoomed window shows.
#pragma once

#include "io/panel_view.h"

// Points first .. end - 1 of a trace.
struct point_range {
    int32_t first;
    int32_t end;
};

// The points whose x lies between low and high, both included.
point_range plt_points_in(const sv_trace &trace, float low, float high);

// The y range over the points between low and high of the traces that the
// view shows, values that are not finite left out, as the whole-file
// autoscale takes them. False, and the outputs untouched, when no such point
// exists.
bool plt_visible_y(const plot_file &file, const panel_view &view, float low, float high,
                   float *y_low, float *y_high);

// The data box that a panel shows for the window low .. high: x the window,
// y the visible range of the traces that the view shows (visible_y) or the whole-file
// range of whole. A window or range without width is widened by half a unit
// each way, as the autoscale widens it.
plot_box plt_window_box(const plot_file &file, const panel_view &view, const plot_box &whole,
                        float low, float high, bool visible_y);
