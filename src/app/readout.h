// The readout: the shown point of a panel nearest to the cursor, and its text
// for the window title.
#pragma once

#include "io/panel_view.h"

#include <string>

struct readout_point {
    int trace = -1; // index into the panel's traces; -1 when no point is shown
    int32_t point = 0;
};

// The panel whose plot area holds the cursor, -1 when none does (views: one
// a panel, as the layout placed them).
int app_panel_at(const panel_views &views, float column, float row);
// The nearest point, in screen distance, among the points of the traces that
// are on and that the plot area shows.
readout_point app_nearest_point(const plot_file &file, const panel_view &view, float column,
                                float row);
// "SV05 epoch 1234 12.345 m S": the SV by its identity's name, as the titles
// name it (G05 with --labels and an entry 5:G05), the epoch (and its time of
// day with a time axis: "SV05 epoch 1234 10:17:00 12.345 m S"), the value in
// the distance axis's display unit and the marks of the point. A point placed
// against elevation adds its elevation ("epoch 1234 el 45.6"), one in a sky
// plot its azimuth and elevation ("epoch 1234 az 123.4 el 45.6"). With
// name_file the panel's file comes first: "a.cmp: SV05 epoch ...".
std::string app_readout_text(const plot_file &file, const panel_view &view, const readout_point &p,
                             bool name_file = false);
// A stored value times q (the display unit's ratio to the stored one) in the
// shortest digits that give back the stored float: 5.5 m in cm "550",
// 12.3456 "12.3456", 0.001 "0.001".
std::string app_value_text(float value, double q);
// The panel under the cursor's row, else the first one: the panel whose epochs
// app_epoch_at gives.
int app_panel_for_row(const panel_views &views, float row);
// The epoch under a column of the panels (all share their columns): the
// panel under the cursor's row, else the first one; the column is held to
// the plot area.
double app_epoch_at(plot_list list, const panel_views &views, float column, float row);
// Columns from the left to the right edge of the plot areas, for drags.
double app_plot_width(const panel_views &views, float row);
