// The reference drawing of a trace: every position handed to the primitives,
// point by point. It defines the picture and the pen that the fast drawing
// (traces_fast.cpp) must leave, to the bit.
#include "gfx/traces_internal.h"

namespace
{

void draw_square(gr_canvas &cv, const trace_area &p, float sx, float sy)
{
    const trace_square q = trace_square_around(p, sx, sy);
    const float l = q.l, r = q.r, b = q.b, t = q.t;
    gr_lineto(cv, l, b);
    gr_lineto(cv, r, b);
    gr_lineto(cv, r, t);
    gr_lineto(cv, l, t);
    gr_lineto(cv, l, b);
    gr_lineto(cv, r, b);
    gr_lineto(cv, l, t);
    gr_lineto(cv, r, t);
}

} // namespace

void trace_draw_reference(gr_canvas &cv, const sv_trace &trace, int first, int last,
                          const plot_map &m, const trace_area &p, bool with_squares)
{
    bool pen_up = true;
    const float *xs = trace.x;
    const float *ys = trace.y;
    for (int i = first; i < last; ++i) {
        float sx, sy;
        plt_to_screen(m, xs[i], ys[i], &sx, &sy);
        if (!trace_inside(p, sx, sy)) {
            pen_up = true;
            continue;
        }
        if (pen_up) {
            gr_moveto(cv, sx, sy);
            pen_up = false;
        } else {
            gr_lineto(cv, sx, sy);
        }
        if (with_squares)
            draw_square(cv, p, sx, sy);
        // Back to the point: right after a move this draws the lone point.
        gr_lineto(cv, sx, sy);
    }
}
