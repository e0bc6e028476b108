// The transform of a panel: data to screen and back, one per axis, with the
// kind of values the axis holds. The frame, the traces, the marks, the
// readout and the zoom all take positions from it and values back from it;
// nothing else inverts it.
//
// An affine axis maps a value v to the pixel float(scale * v + offset),
// formed in double. A polar panel (a sky plot) maps azimuth and elevation in
// degrees to a point of a circle: north up, east right, azimuth clockwise,
// the zenith at the centre and elevation 0 on the circle.
//
// Where x must ascend: the drawing of a zoomed window (gfx/shown_points),
// the visible range (scale/visible) and the readout's walk search a trace's
// x by bisection, so along every trace x never decreases. Loaded traces hold
// epochs, which grow; traces placed against elevation are sorted by it
// (io/geometry). A sky plot's traces keep their epochs as x; its positions
// come from each point's azimuth and elevation.
#pragma once

#include "io/panel_view.h"
#include "scale/map.h"

struct axis_transform {
    axis_kind kind = axis_kind::linear;
    float scale = 0.0f;  // pixels per unit (negative for rows, which grow downward)
    float offset = 0.0f; // the pixel of the value 0
};

// The circle of a sky plot in screen pixels.
struct sky_circle {
    float cx = 0.0f, cy = 0.0f, radius = 0.0f;
};

struct plot_transform {
    axis_transform x;
    axis_transform y;
    sky_circle sky; // used when x.kind is polar
};

// The panel's transform from its screen box, data box and axis kinds. A sky
// plot's circle stands in the left part of the plot area; its colour bar
// takes the right part (sky_bar_left).
plot_transform plt_transform_of(const plot_file *file, const panel_view &view);
// The affine part as the trace drawings take it (no cross terms).
plot_map plt_affine(const plot_transform &t);

// The pixel of a value along one affine axis, and the value of a pixel.
float axis_forward(const axis_transform &a, float v);
double axis_inverse(const axis_transform &a, double pixel);
// True when pixels grow with values along the axis (a finite, positive
// scale): only then can a column be turned back into a value.
bool axis_ascending(const axis_transform &a);

// Position of a data point: x and y on an affine panel; azimuth and
// elevation in degrees on a polar one. A non-number coordinate gives a
// non-number position.
void plt_forward(const plot_transform &t, float x, float y, float *sx, float *sy);
// The data coordinates of a screen position (azimuth 0 to 360 and elevation
// on a polar panel; elevation below 0 outside the circle).
void plt_inverse(const plot_transform &t, double sx, double sy, double *x, double *y);

// A sky plot's points projected once onto the unit circle: east and north
// from the zenith at the centre (radius 1 at elevation 0), and back.
void plt_sky_project(double azimuth, double elevation, float *east, float *north);
void plt_sky_unproject(double east, double north, double *azimuth, double *elevation);
// The position of a projected point on a polar panel.
inline void plt_sky_forward(const plot_transform &t, float east, float north, float *sx, float *sy)
{
    *sx = t.sky.cx + t.sky.radius * east;
    *sy = t.sky.cy - t.sky.radius * north;
}

// A sky plot's circle inside a plot area, and the column where its colour bar
// begins: the bar takes the right fifth of the area (at least bar_min pixels).
sky_circle plt_sky_circle(const plot_box &screen, float bar_min);
float plt_sky_bar_left(const plot_box &screen, float bar_min);
