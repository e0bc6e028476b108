// The data-to-screen map of a panel: one affine map from data units to
// screen pixels, used by the frame, the traces, the marks and the selection.
#pragma once

#include "io/panel_view.h"

// Column = a*x + b*y + c, row = d*x + e*y + f; b and d are always 0.
struct plot_map {
    float a, b, c, d, e, f;
};

void plt_map(const plot_box *screen, const plot_box *data, float *a, float *b, float *c, float *d,
             float *e, float *f);
// The map of a panel, from its screen box and data box.
plot_map plt_map_of(const panel_view &view);

// Column and row of a data point, formed in double and stored as floats. The
// zero terms are kept so that a point with a non-number coordinate maps to a
// non-number position.
inline void plt_to_screen(const plot_map &m, float x, float y, float *sx, float *sy)
{
    *sx = static_cast<float>(double(m.a) * x + double(m.b) * y + double(m.c));
    *sy = static_cast<float>(double(m.d) * x + double(m.e) * y + double(m.f));
}
