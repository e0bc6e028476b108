// What a panel shows of its loaded file: the part that changes while the
// program runs. The series of a plot_file (identities, x, y, marks, segment
// starts) are read-only once the load phase has placed them; the layout, the
// zoom and the selection write only the panel's view, which sits beside the
// file (one per panel, in the order of the plot list).
#pragma once

#include "io/plot_data.h"

#include <vector>

// The data box and axes of a panel.
struct panel_ranges {
    plot_box data_box;
    axis_units x_axis;
    axis_units y_axis;
};

struct panel_view {
    // The selection: on[t] is 1 when traces[t] of the file is shown; and the
    // position in the SV list that key P selects: the one before the SV that
    // N, P, F or L last selected, after A the first SV that was on (the JSON
    // calls it cur_sv).
    std::vector<int32_t> on;
    int32_t p_returns_to;
    // Where the layout placed the panel: the plot area, and the lines of its
    // title (0 or 1 for one line; more when a legend title wraps).
    plot_box screen_box;
    int32_t title_lines;
    // What the panel shows now: zoomed, the window's ranges and ticks.
    plot_box data_box;
    axis_units x_axis;
    axis_units y_axis;
    // The ranges with nothing zoomed: the whole file, as the load phase and
    // the placing of the panels left them.
    panel_ranges whole;
};

using panel_views = std::vector<panel_view>;

// Whether the panel shows trace t (a trace the selection does not cover is
// not shown).
inline bool panel_shows(const panel_view &view, int32_t t)
{
    return t >= 0 && static_cast<size_t>(t) < view.on.size() &&
           view.on[static_cast<size_t>(t)] != 0;
}

// The selection a panel starts with: the first of its sv_count traces shown.
inline void panel_select_first(panel_view *view, int32_t sv_count)
{
    view->on.assign(static_cast<size_t>(sv_count > 0 ? sv_count : 0), 0);
    if (!view->on.empty())
        view->on[0] = 1;
    view->p_returns_to = 0;
}

inline panel_ranges panel_shown_ranges(const panel_view &view)
{
    return {view.data_box, view.x_axis, view.y_axis};
}
