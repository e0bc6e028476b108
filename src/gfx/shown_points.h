// The points of a panel's traces that can show in its plot area: in a zoomed
// window most points lie left or right of it, and drawing visits only the rest.
#pragma once

#include "io/panel_view.h"

#include <vector>

// A panel whose traces hold only the points that can show, over the arrays
// of the panel it was made from.
struct shown_points {
    plot_file file;
    std::vector<sv_trace> traces;
    std::vector<int32_t> breaks; // the segment starts of the cut traces, moved with them
};

// The panel with each trace that is on cut to the points whose column can
// fall inside the plot area (a pixel of margin each side, so that every point
// the clip test would take is kept); the x and y arrays are those of file,
// offset, a trace read with gaps keeps its segments, and marks are not
// carried: the panel is for drawing traces. When every point can show, file
// itself is returned.
const plot_file *plt_shown_points(const plot_file *file, const panel_view &view,
                                  shown_points *store);
