// What the files of the trace drawing share: the plot area and its point
// tests, the colour cycle, and the entries of the three drawings of a trace
// (traces_reference.cpp point by point through the primitives, the
// definition; traces_fast.cpp a column at a time, the same pixels and pen;
// traces_parallel.cpp the fast drawing of many traces on the worker threads).
#pragma once

#include "gfx/primitives.h"
#include "gfx/style.h"
#include "io/plot_data.h"
#include "scale/map.h"

// The plot area as floats: right, left, bottom and top of the screen box.
struct trace_area {
    float right, left, bottom, top;
};

inline trace_area trace_area_of(const panel_view &view)
{
    return {view.screen_box.x_high, view.screen_box.x_low, view.screen_box.y_high,
            view.screen_box.y_low};
}

// A point lies inside when it is within half a pixel of the plot area; a
// non-number coordinate fails every comparison and is outside.
static inline bool trace_inside(const trace_area &p, float sx, float sy)
{
    return p.right >= sx - 0.5 && p.left <= sx + 0.5 && p.bottom >= sy - 0.5 && p.top <= sy + 0.5;
}

// The small square with both diagonals around a point, each side pulled in to
// the plot area's edge when it would lie outside.
struct trace_square {
    float l, r, b, t;
};

static inline trace_square trace_square_around(const trace_area &p, float sx, float sy)
{
    const float r = sx + 1.0f, l = sx - 1.0f, b = sy + 1.0f, t = sy - 1.0f;
    return {p.left > l - 0.5 ? p.left : l, p.right >= r + 0.5 ? r : p.right,
            p.bottom >= b + 0.5 ? b : p.bottom, p.top > t - 0.5 ? p.top : t};
}

// The colour cycle of one panel: the k-th trace that is on gets entry k of
// trace_colours (wrapping at n_trace_colours); with mono the colour current on
// entry stays.
struct colour_cycle {
    gr_canvas &cv;
    const draw_style &style;
    const plot_file *file = nullptr;  // by system: whose traces take the colours
    const panel_view *view = nullptr; // and which of them are on
    int index = 0;
    int at = -1; // by system: the trace that is index-th on

    void start()
    {
        index = 0;
        at = next_on(-1);
        set();
    }
    void next()
    {
        ++index;
        if (index >= style.n_trace_colours || index >= STYLE_MAX_TRACE_COLOURS)
            index = 0;
        at = next_on(at);
        set();
    }
    int next_on(int k) const
    {
        if (!style.by_system || file == nullptr)
            return k;
        for (int i = k + 1; i < file->sv_count; ++i)
            if (view == nullptr || panel_shows(*view, i))
                return i;
        return k;
    }
    void set()
    {
        if (style.mono)
            return;
        if (style.by_system && file != nullptr && at >= 0)
            gr_set_color(cv, style_trace_colour(style, index, io_trace_id(file->traces[at])));
        else
            gr_set_color(cv, style.trace_colours[index]);
    }
};

// The points first to last - 1 of a trace, point by point through the
// primitives on the canvas.
void trace_draw_reference(gr_canvas &cv, const sv_trace &trace, int first, int last,
                          const plot_map &m, const trace_area &p, bool with_squares);

// Whether the fast drawing can take a panel: the map has no cross terms and
// every inside point, its square and every line between them has device
// coordinates of 16 bits, so that no coordinate wraps.
bool trace_fast_fits(const plot_map &m, const trace_area &p);

// The same pixels and pen as trace_draw_reference, a column at a time, with
// the pen of the primitives given in pen and handed back there; drew is set
// when some point was inside. The calls go to out, in the colour it has.
void trace_draw_fast(const dev_sink &out, const sv_trace &trace, int first, int last,
                     const plot_map &m, const trace_area &p, bool with_squares, gr_pen_state &pen,
                     bool &drew);

// The traces of a panel that are on, by the fast drawing on the worker
// threads, painted on out in the colour order as each is ready. Takes the
// pen and colours as trace_draw_fast does, the colour cycle started.
void trace_draw_parallel(const dev_sink &out, const plot_file *file, const panel_view &view,
                         const plot_map &m, const trace_area &p, bool with_squares,
                         gr_pen_state &pen, bool &drew, colour_cycle &colours);
