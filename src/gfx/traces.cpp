// Traces and event marks of the panels.
//
// Every position is computed from the panel's data-to-screen map, kept as a
// single-precision float and handed to the primitives, which turn it into a
// pixel. The loops do no allocation and touch each point once, so a redraw
// costs time in proportion to the number of points.
#include "gfx/traces.h"

#include "app/settings.h"
#include "gfx/primitives.h"
#include "scale/frame.h"

#include <cmath>

namespace {

struct panel_map {
    float a, b, c, d, e, f;
};

panel_map map_of(const plot_file *file)
{
    panel_map m{};
    plt_map(&file->screen_box, &file->data_box, &m.a, &m.b, &m.c, &m.d, &m.e, &m.f);
    return m;
}

// Column and row of a data point, formed in double and stored as floats. The
// zero terms are kept so that a point with a non-number coordinate maps to a
// non-number position.
inline void to_screen(const panel_map &m, float x, float y, float *sx, float *sy)
{
    *sx = static_cast<float>(double(m.a) * x + double(m.b) * y + double(m.c));
    *sy = static_cast<float>(double(m.d) * x + double(m.e) * y + double(m.f));
}

// The colour cycle of one panel: the k-th trace that is on gets entry k of
// trace_colours (wrapping at n_trace_colours); with mono the colour current on
// entry stays.
struct colour_cycle {
    int index = 0;
    bool mono = plot_settings[::mono] != 0;

    void start()
    {
        index = 0;
        if (!mono)
            gr_set_color(plot_settings[trace_colours + index]);
    }
    void next()
    {
        ++index;
        if (index >= n_trace_colours || index >= 15)
            index = 0;
        if (!mono)
            gr_set_color(plot_settings[trace_colours + index]);
    }
};

// The plot area as floats: right, left, bottom and top of the screen box.
struct area {
    float right, left, bottom, top;
};

// A point lies inside when it is within half a pixel of the plot area; a
// non-number coordinate fails every comparison and is outside.
inline bool inside(const area &p, float sx, float sy)
{
    return p.right >= sx - 0.5 && p.left <= sx + 0.5 && p.bottom >= sy - 0.5 &&
           p.top <= sy + 0.5;
}

// The small square with both diagonals around a point, each side pulled in to
// the plot area's edge when it would lie outside.
inline void draw_square(const area &p, float sx, float sy)
{
    float r = sx + 1.0f;
    if (!(p.right >= r + 0.5))
        r = p.right;
    float l = sx - 1.0f;
    if (p.left > l - 0.5)
        l = p.left;
    float b = sy + 1.0f;
    if (!(p.bottom >= b + 0.5))
        b = p.bottom;
    float t = sy - 1.0f;
    if (p.top > t - 0.5)
        t = p.top;
    gr_lineto(l, b);
    gr_lineto(r, b);
    gr_lineto(r, t);
    gr_lineto(l, t);
    gr_lineto(l, b);
    gr_lineto(r, b);
    gr_lineto(l, t);
    gr_lineto(r, t);
}

void draw_trace(const sv_trace &trace, const panel_map &m, const area &p, bool with_squares)
{
    bool pen_up = true;
    const float *xs = trace.x;
    const float *ys = trace.y;
    const int n = trace.n_points;
    for (int i = 0; i < n; ++i) {
        float sx, sy;
        to_screen(m, xs[i], ys[i], &sx, &sy);
        if (!inside(p, sx, sy)) {
            pen_up = true;
            continue;
        }
        if (pen_up) {
            gr_moveto(sx, sy);
            pen_up = false;
        } else {
            gr_lineto(sx, sy);
        }
        if (with_squares)
            draw_square(p, sx, sy);
        // Back to the point: right after a move this draws the lone point.
        gr_lineto(sx, sy);
    }
}

area area_of(const plot_file *file)
{
    return {file->screen_box.x_high, file->screen_box.x_low, file->screen_box.y_high,
            file->screen_box.y_low};
}

// One event mark: a square around the point, a stem and the boxed character
// near the top of the plot area, or near its bottom when the point is too
// close to the top for the box to stand above it.
void draw_mark(const sv_trace &trace, const sv_mark &mark, const plot_file *file,
               const panel_map &m, const area &p)
{
    const char text[2] = {mark.mark_char, '\0'};
    const float cw = static_cast<float>(gr_text_width(text) + 6);
    const float ch = static_cast<float>(gr_text_height() + 6);

    if (mark.point_index < 0 || mark.point_index >= trace.n_points)
        return;
    const float x = trace.x[mark.point_index];
    const float y = trace.y[mark.point_index];
    if (!(file->data_box.x_low <= x && x <= file->data_box.x_high))
        return;

    float sx, sy;
    to_screen(m, x, y, &sx, &sy);
    // A value that maps to no finite row has no place to be drawn at.
    if (!std::isfinite(sx) || !std::isfinite(sy))
        return;
    const float cx = sx;

    const bool box_at_top = sy > p.top + ch + 8.0f;
    float ty;
    if (box_at_top) {
        ty = p.top + ch + 2.0f;
    } else {
        int v = static_cast<int>((double(p.bottom) - p.top) * 0.1);
        if (v > 10)
            v = 10;
        ty = (p.bottom - 2.0f) - static_cast<float>(v);
    }

    gr_moveto(sx + 1.0f, sy - 3.0f);
    gr_lineto(sx + 3.0f, sy - 3.0f);
    gr_lineto(sx + 3.0f, sy + 3.0f);
    gr_lineto(sx - 3.0f, sy + 3.0f);
    gr_lineto(sx - 3.0f, sy - 3.0f);
    gr_lineto(sx, sy - 3.0f);

    if (box_at_top) {
        gr_lineto(cx, ty);
    } else {
        gr_lineto(cx, ty - ch);
        gr_moveto(cx, ty);
    }

    // The box is centred on the stem, but near the left or right edge of the
    // plot area it is moved inwards so that it stays within the panel; the
    // stem stays at its point's column.
    double box_left = double(cx) - cw * 0.5;
    if (box_left < p.left)
        box_left = p.left;
    else if (box_left + cw > p.right)
        box_left = p.right - double(cw);
    const double box_right = box_left + cw;

    gr_lineto(static_cast<float>(box_left), ty);
    gr_lineto(static_cast<float>(box_left), ty - ch);
    gr_lineto(static_cast<float>(box_right), ty - ch);
    gr_lineto(static_cast<float>(box_right), ty);
    gr_lineto(cx, ty);

    gr_text(static_cast<int32_t>(box_left + 2 + 1), static_cast<int32_t>(double(ty) - ch + 3),
            text);
}

} // namespace

void plt_traces(const plot_file *file)
{
    const int saved = gr_get_color();
    const panel_map m = map_of(file);
    const area p = area_of(file);
    const bool with_squares = plot_settings[squares] != 0;
    colour_cycle colours;
    colours.start();
    for (int k = 0; k < file->sv_count; ++k) {
        const sv_trace &trace = file->traces[k];
        if (!trace.on)
            continue;
        draw_trace(trace, m, p, with_squares);
        colours.next();
    }
    gr_set_color(saved);
}

void plt_marks(plot_list list)
{
    if (plot_settings[show_marks] == 0 || list == nullptr)
        return;
    for (plot_list it = list; *it != nullptr; ++it) {
        const plot_file *file = *it;
        const int saved = gr_get_color();
        const panel_map m = map_of(file);
        const area p = area_of(file);
        colour_cycle colours;
        colours.start();
        for (int k = 0; k < file->sv_count; ++k) {
            const sv_trace &trace = file->traces[k];
            if (!trace.on)
                continue;
            for (int j = 0; j < trace.n_marks; ++j)
                draw_mark(trace, trace.marks[j], file, m, p);
            colours.next();
        }
        gr_set_color(saved);
    }
}
