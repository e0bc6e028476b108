// The sky plot of a panel (--sky): the circle with its rings and compass
// letters, the points coloured by value on a sequential scale with its bar,
// and each SV's name at the end of its track. Drawn through the canvas like
// every panel, so the exports draw the same.
#pragma once

#include "gfx/primitives.h"
#include "gfx/style.h"
#include "io/plot_data.h"

// The horizon circle, the rings at 30 and 60 degrees, the lines through the
// zenith, the labels of the rings and the zenith (0, 30, 60, 90) and N, E,
// S, W.
void plt_sky_frame(gr_canvas &cv, const plot_file *file);
// The colour bar with its ticks and labels, then the points of the traces
// that are on and their SV names. The reference paints every point's box in
// turn (leaving out only a box that repeats the one before it); the fast
// path paints only the boxes that no later box at the same pixel paints
// over, which gives the same pixels with fewer calls.
void plt_sky_traces(gr_canvas &cv, const draw_style &style, const plot_file *file);
void plt_sky_traces_reference(gr_canvas &cv, const draw_style &style, const plot_file *file);
// The colour of a value on the panel's scale (its distance range, by
// magnitude with magnitude set): one of the SKY_COLOUR_COUNT colours.
int plt_sky_colour(const plot_file *file, float value, bool magnitude);

constexpr int SKY_COLOUR_COUNT = 8;
// From low to high: blue, light blue, cyan, light cyan, light green, yellow,
// light red, red (the palette's entries).
constexpr int SKY_COLOURS[SKY_COLOUR_COUNT] = {1, 9, 3, 11, 10, 14, 12, 4};
