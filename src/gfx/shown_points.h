// The points of a panel's traces that can show in its plot area: in a zoomed
// window most points lie left or right of it, and drawing visits only the rest.
#pragma once

#include "io/plot_data.h"

#include <vector>

// A copy of file whose traces hold only the points whose column can fall
// inside the plot area (a pixel of margin each side, so that every point the
// clip test would take is kept); the arrays are those of file, offset, and
// shown receives the trace records. Marks are not carried: the copy is for
// drawing traces. When every point can show, file itself is returned.
const plot_file *plt_shown_points(const plot_file *file, plot_file *copy,
                                  std::vector<sv_trace> *shown);
