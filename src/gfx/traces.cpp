// Traces and event marks of the panels.
//
// Every position is computed from the panel's data-to-screen map, kept as a
// single-precision float and turned into a pixel as the primitives do. The
// reference drawing (traces_reference.cpp) hands every position to the
// primitives; the fast drawing (traces_fast.cpp), used for every picture
// that fits it, does the primitives' work itself a column at a time and
// paints the same pixels with far fewer device calls. With many points the
// traces are drawn in parallel on the worker threads (traces_parallel.cpp)
// and painted in the colour order.
#include "gfx/traces.h"

#include "gfx/segments.h"
#include "gfx/shown_points.h"
#include "gfx/sky.h"
#include "gfx/traces_internal.h"
#include "platform/workers.h"
#include "scale/transform.h"

#include <cmath>

namespace
{

// One event mark: a square around the point, a stem and the boxed character
// near the top of the plot area, or near its bottom when the point is too
// close to the top for the box to stand above it.
void draw_mark(gr_canvas &cv, const sv_trace &trace, const sv_mark &mark, const panel_view &view,
               const plot_transform &m, const trace_area &p)
{
    if (mark.point_index < 0 || mark.point_index >= trace.n_points)
        return;
    const int32_t i = mark.point_index;
    const float x = trace.x[i];
    if (!(view.data_box.x_low <= x && x <= view.data_box.x_high))
        return;
    const float y = trace.y[i];
    // The box's size is asked of the sink only for a mark that is drawn (the
    // queries change nothing).
    const char text[2] = {mark.mark_char, '\0'};
    const float cw = static_cast<float>(gr_text_width(cv, text) + 6);
    const float ch = static_cast<float>(gr_text_height(cv) + 6);

    float sx, sy;
    // A sky plot's mark stands on its point's place in the sky.
    if (m.x.kind == axis_kind::polar && trace.sky_east != nullptr)
        plt_sky_forward(m, trace.sky_east[i], trace.sky_north[i], &sx, &sy);
    else
        plt_forward(m, x, y, &sx, &sy);
    // A value that maps to no finite row has no place to be drawn at.
    if (!std::isfinite(sx) || !std::isfinite(sy))
        return;
    const float cx = sx;
    if (m.x.kind == axis_kind::polar) {
        // In the sky a stem would cross other tracks: the character stands
        // beside its point's square.
        gr_moveto(cv, sx - 3.0f, sy - 3.0f);
        gr_lineto(cv, sx + 3.0f, sy - 3.0f);
        gr_lineto(cv, sx + 3.0f, sy + 3.0f);
        gr_lineto(cv, sx - 3.0f, sy + 3.0f);
        gr_lineto(cv, sx - 3.0f, sy - 3.0f);
        gr_text(cv, static_cast<int32_t>(sx + 5.0f), static_cast<int32_t>(sy - ch + 3.0f), text);
        return;
    }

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

    gr_moveto(cv, sx + 1.0f, sy - 3.0f);
    gr_lineto(cv, sx + 3.0f, sy - 3.0f);
    gr_lineto(cv, sx + 3.0f, sy + 3.0f);
    gr_lineto(cv, sx - 3.0f, sy + 3.0f);
    gr_lineto(cv, sx - 3.0f, sy - 3.0f);
    gr_lineto(cv, sx, sy - 3.0f);

    if (box_at_top) {
        gr_lineto(cv, cx, ty);
    } else {
        gr_lineto(cv, cx, ty - ch);
        gr_moveto(cv, cx, ty);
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

    gr_lineto(cv, static_cast<float>(box_left), ty);
    gr_lineto(cv, static_cast<float>(box_left), ty - ch);
    gr_lineto(cv, static_cast<float>(box_right), ty - ch);
    gr_lineto(cv, static_cast<float>(box_right), ty);
    gr_lineto(cv, cx, ty);

    gr_text(cv, static_cast<int32_t>(box_left + 2 + 1), static_cast<int32_t>(double(ty) - ch + 3),
            text);
}

// The marked points of a long trace lie far apart in its arrays, so that
// each mark's x and y are a cache miss: those of the mark this many ahead
// are fetched while the marks before it are drawn (a zoom step over a month
// of data with a mark every two hours of each SV spent a third of its
// drawing thread's time waiting for them).
constexpr int MARK_AHEAD = 16;

void prefetch_mark(const sv_trace &trace, int j)
{
    if (j >= trace.n_marks)
        return;
    const int32_t i = trace.marks[j].point_index;
    if (i < 0 || i >= trace.n_points)
        return;
    __builtin_prefetch(trace.x + i);
    __builtin_prefetch(trace.y + i);
}

// Below this many points the threads cost more than they save.
constexpr long long PARALLEL_MIN_POINTS = 50000;

void draw_traces(gr_canvas &cv, const draw_style &style, const plot_file *file,
                 const panel_view &view, bool fast, bool parallel)
{
    // A zoomed window: only the points that can show are visited.
    shown_points window;
    file = plt_shown_points(file, view, &window);
    const int saved = gr_get_color(cv);
    const plot_map m = plt_affine(plt_transform_of(file, view));
    const trace_area p = trace_area_of(view);
    const bool with_squares = style.squares;
    const dev_sink &out = *cv.sink;
    fast = fast && trace_fast_fits(m, p);
    gr_pen_state pen = gr_get_pen(cv);
    bool drew = false;
    colour_cycle colours{cv, style, file, &view};
    colours.start();
    long long points = 0;
    int on = 0;
    for (int k = 0; k < file->sv_count; ++k) {
        if (panel_shows(view, k)) {
            points += file->traces[k].n_points;
            ++on;
        }
    }
    if (fast && !parallel && on > 1 && points >= PARALLEL_MIN_POINTS && workers_count() > 1) {
        workers_start(workers_count());
        parallel = true;
    }
    if (fast && parallel) {
        trace_draw_parallel(out, file, view, m, p, with_squares, pen, drew, colours);
    } else {
        for (int k = 0; k < file->sv_count; ++k) {
            const sv_trace &trace = file->traces[k];
            if (!panel_shows(view, k))
                continue;
            each_segment(trace, [&](const sv_trace &part) {
                if (fast)
                    trace_draw_fast(out, part, 0, part.n_points, m, p, with_squares, pen, drew);
                else
                    trace_draw_reference(cv, part, 0, part.n_points, m, p, with_squares);
            });
            colours.next();
        }
    }
    if (drew)
        gr_set_pen(cv, pen);
    gr_set_color(cv, saved);
}

} // namespace

void plt_traces(gr_canvas &cv, const draw_style &style, const plot_file *file,
                const panel_view &view)
{
    if (view.x_axis.kind == axis_kind::polar) {
        plt_sky_traces(cv, style, file, view);
        return;
    }
    draw_traces(cv, style, file, view, true, false);
}

void plt_traces_parallel(gr_canvas &cv, const draw_style &style, const plot_file *file,
                         const panel_view &view)
{
    draw_traces(cv, style, file, view, true, true);
}

void plt_traces_reference(gr_canvas &cv, const draw_style &style, const plot_file *file,
                          const panel_view &view)
{
    draw_traces(cv, style, file, view, false, false);
}

void plt_marks(gr_canvas &cv, const draw_style &style, plot_list list, const panel_views &views)
{
    if (!style.show_marks || list == nullptr)
        return;
    for (size_t f = 0; list[f] != nullptr; ++f) {
        const plot_file *file = list[f];
        const panel_view &view = views[f];
        const int saved = gr_get_color(cv);
        const plot_transform m = plt_transform_of(file, view);
        const trace_area p = trace_area_of(view);
        colour_cycle colours{cv, style, file, &view};
        colours.start();
        for (int k = 0; k < file->sv_count; ++k) {
            const sv_trace &trace = file->traces[k];
            if (!panel_shows(view, k))
                continue;
            for (int j = 0; j < trace.n_marks; ++j) {
                prefetch_mark(trace, j + MARK_AHEAD);
                draw_mark(cv, trace, trace.marks[j], view, m, p);
            }
            colours.next();
        }
        gr_set_color(cv, saved);
    }
}
