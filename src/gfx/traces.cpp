// Traces and event marks of the panels.
//
// Every position is computed from the panel's data-to-screen map, kept as a
// single-precision float and turned into a pixel as the primitives do. The
// reference drawing (traces_reference.cpp) hands every position to the
// primitives; the fast drawing (traces_fast.cpp), used for every picture
// that fits it, does the primitives' work itself a column at a time and
// paints the same pixels with far fewer device calls. With many points the
// traces are drawn in parallel on the worker threads (traces_parallel.cpp)
// and painted in the colour order. A mark is found its place, then drawn
// with the primitives; with many marks the places are found on the worker
// threads and the marks drawn in order from them.
//
// Sections: one mark (its place, its drawing); the traces of a panel; the
// marks of every panel.
#include "gfx/traces.h"

#include "gfx/segments.h"
#include "gfx/shown_points.h"
#include "gfx/sky.h"
#include "gfx/traces_internal.h"
#include "platform/workers.h"
#include "scale/transform.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace
{

// One event mark: a square around the point, a stem and the boxed character
// near the top of the plot area, or near its bottom when the point is too
// close to the top for the box to stand above it.
// Where a mark stands on the screen: false when it is not drawn (its point
// is missing, lies outside the data box or maps to no finite place).
bool mark_place(const sv_trace &trace, const sv_mark &mark, const panel_view &view,
                const plot_transform &m, float *sx, float *sy)
{
    if (mark.point_index < 0 || mark.point_index >= trace.n_points)
        return false;
    const int32_t i = mark.point_index;
    const float x = trace.x[i];
    if (!(view.data_box.x_low <= x && x <= view.data_box.x_high))
        return false;
    // A sky plot's mark stands on its point's place in the sky.
    if (m.x.kind == axis_kind::polar && trace.sky_east != nullptr)
        plt_sky_forward(m, trace.sky_east[i], trace.sky_north[i], sx, sy);
    else
        plt_forward(m, x, trace.y[i], sx, sy);
    // A value that maps to no finite row has no place to be drawn at.
    return std::isfinite(*sx) && std::isfinite(*sy);
}

// The mark of character c whose point stands at sx, sy.
void draw_mark_at(gr_canvas &cv, char c, float sx, float sy, const plot_transform &m,
                  const trace_area &p)
{
    // The box's size is asked of the sink only for a mark that is drawn (the
    // queries change nothing).
    const char text[2] = {c, '\0'};
    const float cw = static_cast<float>(gr_text_width(cv, text) + 6);
    const float ch = static_cast<float>(gr_text_height(cv) + 6);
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

void draw_mark(gr_canvas &cv, const sv_trace &trace, const sv_mark &mark, const panel_view &view,
               const plot_transform &m, const trace_area &p)
{
    float sx, sy;
    if (mark_place(trace, mark, view, m, &sx, &sy))
        draw_mark_at(cv, mark.mark_char, sx, sy, m, p);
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

namespace
{

// With this many marks over the panels their places are found on the
// worker threads, all panels' at once: each place costs a miss or two in
// the arrays (see MARK_AHEAD), while the drawing thread draws the marks one
// after another.
constexpr long long PARALLEL_MIN_MARKS = 2048;

// The places of the marks of a panel's shown traces, trace after trace.
struct mark_places {
    const plot_file *file = nullptr;
    const panel_view *view = nullptr;
    plot_transform m{};
    std::vector<int> traces;   // the traces shown, in order
    std::vector<size_t> first; // the first place of each
    struct place {
        float sx, sy;
        bool drawn;
    };
    std::vector<place> at;
};

// Every panel's places; task k places the marks of trace tasks[k].second
// (its position among the shown ones) of panel tasks[k].first.
struct marks_work {
    std::vector<mark_places> panels;
    std::vector<std::pair<size_t, size_t>> tasks;
};

void place_marks(void *arg, int k)
{
    marks_work &w = *static_cast<marks_work *>(arg);
    const auto [f, t] = w.tasks[static_cast<size_t>(k)];
    mark_places &pw = w.panels[f]; // tasks write places of their own
    const sv_trace &trace = pw.file->traces[pw.traces[t]];
    mark_places::place *out = pw.at.data() + pw.first[t];
    for (int j = 0; j < trace.n_marks; ++j) {
        prefetch_mark(trace, j + MARK_AHEAD);
        out[j].drawn = mark_place(trace, trace.marks[j], *pw.view, pw.m, &out[j].sx, &out[j].sy);
    }
}

// The shown traces of a panel and, when placed in parallel, room for the
// places of their marks; the number of marks.
long long list_marks(mark_places &w, const plot_file *file, const panel_view &view, bool room)
{
    w.file = file;
    w.view = &view;
    w.m = plt_transform_of(file, view);
    long long marks = 0;
    for (int k = 0; k < file->sv_count; ++k) {
        if (!panel_shows(view, k))
            continue;
        const int n = std::max(file->traces[k].n_marks, 0);
        w.first.push_back(w.at.size());
        w.traces.push_back(k);
        if (room)
            w.at.resize(w.at.size() + static_cast<size_t>(n));
        marks += n;
    }
    return marks;
}

// The marks of one panel, each drawn in turn: from its place when the
// places were found first, otherwise where mark_place puts it.
void draw_marks(gr_canvas &cv, const draw_style &style, const mark_places &w, bool placed)
{
    const int saved = gr_get_color(cv);
    const trace_area p = trace_area_of(*w.view);
    colour_cycle colours{cv, style, w.file, w.view};
    colours.start();
    for (size_t t = 0; t < w.traces.size(); ++t) {
        const sv_trace &trace = w.file->traces[w.traces[t]];
        for (int j = 0; j < trace.n_marks; ++j) {
            if (!placed) {
                draw_mark(cv, trace, trace.marks[j], *w.view, w.m, p);
                continue;
            }
            const mark_places::place &at = w.at[w.first[t] + static_cast<size_t>(j)];
            if (at.drawn)
                draw_mark_at(cv, trace.marks[j].mark_char, at.sx, at.sy, w.m, p);
        }
        colours.next();
    }
    gr_set_color(cv, saved);
}

enum class marks_mode { chosen, parallel, reference };

void each_panel_marks(gr_canvas &cv, const draw_style &style, plot_list list,
                      const panel_views &views, marks_mode mode)
{
    if (!style.show_marks || list == nullptr)
        return;
    size_t n = 0;
    while (list[n] != nullptr)
        ++n;
    marks_work w;
    w.panels.resize(n);
    const bool threads =
        mode == marks_mode::parallel || (mode == marks_mode::chosen && workers_count() > 1);
    long long marks = 0;
    for (size_t f = 0; f < n; ++f)
        marks += list_marks(w.panels[f], list[f], views[f], threads);
    const bool parallel = threads && (mode == marks_mode::parallel || marks >= PARALLEL_MIN_MARKS);
    if (parallel) {
        for (size_t f = 0; f < n; ++f)
            for (size_t t = 0; t < w.panels[f].traces.size(); ++t)
                w.tasks.push_back({f, t});
        workers_run(static_cast<int>(w.tasks.size()), place_marks, &w);
    }
    for (size_t f = 0; f < n; ++f)
        draw_marks(cv, style, w.panels[f], parallel);
}

} // namespace

void plt_marks(gr_canvas &cv, const draw_style &style, plot_list list, const panel_views &views)
{
    each_panel_marks(cv, style, list, views, marks_mode::chosen);
}

void plt_marks_parallel(gr_canvas &cv, const draw_style &style, plot_list list,
                        const panel_views &views)
{
    each_panel_marks(cv, style, list, views, marks_mode::parallel);
}

void plt_marks_reference(gr_canvas &cv, const draw_style &style, plot_list list,
                         const panel_views &views)
{
    each_panel_marks(cv, style, list, views, marks_mode::reference);
}
