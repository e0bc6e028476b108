#include "gfx/sky.h"

#include "gfx/title_wrap.h"
#include "platform/workers.h"
#include "scale/labels.h"
#include "scale/transform.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <vector>

namespace
{

constexpr int CIRCLE_STEPS = 96;

void ring(gr_canvas &cv, const plot_transform &t, float elevation)
{
    for (int k = 0; k <= CIRCLE_STEPS; ++k) {
        float sx, sy;
        plt_forward(t, 360.0f * k / CIRCLE_STEPS, elevation, &sx, &sy);
        if (k == 0)
            gr_moveto(cv, sx, sy);
        else
            gr_lineto(cv, sx, sy);
    }
}

void text_at(gr_canvas &cv, float cx, float cy, const char *text)
{
    const int w = gr_text_width(cv, text), h = gr_text_height(cv);
    gr_text(cv, static_cast<int32_t>(cx - w * 0.5f), static_cast<int32_t>(cy - h * 0.5f), text);
}

// The colour bar's box: from the bar's column to a third of its room, the
// plot area's height less a margin.
gr_rect bar_box(const panel_view &view)
{
    const plot_box &s = view.screen_box;
    const float left = plt_sky_bar_left(s, 80.0f) + 8.0f;
    const float width = std::max((s.x_high - left) / 4.0f, 4.0f);
    const float margin = (s.y_high - s.y_low) * 0.1f;
    return gr_rect{static_cast<int32_t>(left + width), static_cast<int32_t>(left),
                   static_cast<int32_t>(s.y_high - margin), static_cast<int32_t>(s.y_low + margin)};
}

void colour_bar(gr_canvas &cv, const draw_style &style, const panel_view &view)
{
    const gr_rect bar = bar_box(view);
    const double height = double(bar.y_high) - bar.y_low;
    for (int k = 0; k < SKY_COLOUR_COUNT; ++k) {
        const int top =
            bar.y_low + static_cast<int>(height * (SKY_COLOUR_COUNT - 1 - k) / SKY_COLOUR_COUNT);
        const int bottom =
            bar.y_low + static_cast<int>(height * (SKY_COLOUR_COUNT - k) / SKY_COLOUR_COUNT);
        const gr_rect part{bar.x_high, bar.x_low, bottom, top};
        gr_box(cv, &part, style.mono ? style.fg_colour : SKY_COLOURS[k]);
    }
    // Ticks at the distance axis's major steps, labelled in its unit.
    gr_set_color(cv, style.fg_colour);
    const axis_units &y = view.y_axis;
    const double low = style.sky_abs ? 0.0 : view.data_box.y_low;
    const double high = view.data_box.y_high;
    const float q = unit_ratio(y);
    char format[10], text[text_size];
    const char *fmt = label_format(y, format);
    const tick_run run = data_ticks(y.major_start, y.major_step, y.major_end, q);
    walk_ticks(run.start, run.step, run.end, [&](float v) {
        if (v < low || v > high || !(high > low))
            return;
        const float row = static_cast<float>(bar.y_high - (v - low) / (high - low) * height);
        gr_moveto(cv, static_cast<float>(bar.x_high), row);
        gr_lineto(cv, static_cast<float>(bar.x_high + 3), row);
        print_value(text, fmt, static_cast<double>(v) / q + 0.0); // no "-0"
        remove_spaces(text);
        gr_text(cv, bar.x_high + 6, static_cast<int32_t>(row - gr_text_height(cv) * 0.5f), text);
    });
    char unit[16];
    std::snprintf(unit, sizeof unit, "[%s]", y.units[std::clamp(y.display_unit, 0, 9)].name);
    gr_text(cv, bar.x_low, bar.y_low - gr_text_height(cv) - 4, unit);
}

} // namespace

namespace
{

// The colour scale of a panel: its value range, taken once for all points.
struct sky_scale {
    double low, high;
    bool magnitude;
};

sky_scale sky_scale_of(const panel_view &view, bool magnitude)
{
    return {magnitude ? 0.0 : view.data_box.y_low, view.data_box.y_high, magnitude};
}

int sky_colour(const sky_scale &scale, float value)
{
    const double v = scale.magnitude ? std::fabs(double(value)) : double(value);
    const double share = scale.high > scale.low ? (v - scale.low) / (scale.high - scale.low) : 0.5;
    const int k = static_cast<int>(std::floor(share * SKY_COLOUR_COUNT));
    return SKY_COLOURS[std::clamp(k, 0, SKY_COLOUR_COUNT - 1)];
}

} // namespace

int plt_sky_colour(const panel_view &view, float value, bool magnitude)
{
    return sky_colour(sky_scale_of(view, magnitude), value);
}

void plt_sky_frame(gr_canvas &cv, const plot_file *file, const panel_view &view)
{
    const plot_transform t = plt_transform_of(file, view);
    ring(cv, t, 0.0f);
    ring(cv, t, 30.0f);
    ring(cv, t, 60.0f);
    for (float az : {0.0f, 90.0f}) {
        float ax, ay, bx, by;
        plt_forward(t, az, 0.0f, &ax, &ay);
        plt_forward(t, az + 180.0f, 0.0f, &bx, &by);
        gr_moveto(cv, ax, ay);
        gr_lineto(cv, bx, by);
    }
    // Ring labels just right of the north line, compass letters outside.
    const int h = gr_text_height(cv);
    for (float el : {0.0f, 30.0f, 60.0f, 90.0f}) {
        float sx, sy;
        plt_forward(t, 0.0f, el, &sx, &sy);
        char text[8];
        std::snprintf(text, sizeof text, "%d", static_cast<int>(el));
        gr_text(cv, static_cast<int32_t>(sx + 3.0f), static_cast<int32_t>(sy + 2.0f), text);
    }
    const char *letters[4] = {"N", "E", "S", "W"};
    const float out = t.sky.radius + h;
    text_at(cv, t.sky.cx, t.sky.cy - out, letters[0]);
    text_at(cv, t.sky.cx + out, t.sky.cy, letters[1]);
    text_at(cv, t.sky.cx, t.sky.cy + out, letters[2]);
    text_at(cv, t.sky.cx - out, t.sky.cy, letters[3]);
}

namespace
{

// A dot of the sky: its pixel and colour.
struct sky_dot {
    int32_t x, y, colour;
};

struct sky_bounds {
    int32_t x_low = INT32_MAX, x_high = INT32_MIN, y_low = INT32_MAX, y_high = INT32_MIN;
};

struct sky_job {
    const plot_file *file;
    const panel_view *view;
    const draw_style *style;
    plot_transform t;
    std::vector<int> traces; // the traces that are on, in order
    std::vector<std::vector<sky_dot>> dots;
    std::vector<sky_bounds> bounds; // per trace: the pixels its dots span
};

// The dots of one trace. A track of 1-second points lands many times on one
// pixel: a dot is kept only where the pixel or the colour changes, which
// leaves the picture as it is.
void dots_of(const sky_job &job, const sv_trace &trace, int32_t from, int32_t to,
             std::vector<sky_dot> &dots)
{
    // The loop's inputs in locals: the stores into dots could otherwise
    // alias them, and they would be loaded again for every point.
    const plot_transform t = job.t;
    const sky_scale scale = sky_scale_of(*job.view, job.style->sky_abs);
    const bool mono = job.style->mono;
    const int fg = job.style->fg_colour;
    const float *east = trace.sky_east, *north = trace.sky_north, *y = trace.y;
    // Whether a point repeats the dot before follows no pattern on noisy
    // values, so the dots go through a buffer without a branch on it: each is
    // written, and kept by counting it only when it differs.
    constexpr int BUFFER = 1024;
    sky_dot buffer[BUFFER + 1];
    int kept = 0;
    sky_dot last{INT32_MIN, INT32_MIN, -1};
    for (int32_t i = from; i < to; ++i) {
        float sx, sy;
        plt_sky_forward(t, east[i], north[i], &sx, &sy);
        const sky_dot d{gr_round(sx), gr_round(sy), mono ? fg : sky_colour(scale, y[i])};
        buffer[kept] = d;
        kept += (d.x != last.x) | (d.y != last.y) | (d.colour != last.colour);
        last = d;
        if (kept == BUFFER) {
            dots.insert(dots.end(), buffer, buffer + kept);
            kept = 0;
        }
    }
    dots.insert(dots.end(), buffer, buffer + kept);
}

// A run of one trace's points, worked out as a task of its own so that the
// threads share the long traces.
struct sky_chunk {
    int32_t from, to;
    std::vector<sky_dot> dots;
};
constexpr int32_t SKY_CHUNK_POINTS = 1 << 14;

struct chunked_job {
    sky_job *job;
    std::vector<sky_chunk> chunks;
    std::vector<size_t> first; // per trace: its first chunk; one more at the end
};

void chunk_task(void *arg, int c)
{
    chunked_job &w = *static_cast<chunked_job *>(arg);
    const size_t k = static_cast<size_t>(
        std::upper_bound(w.first.begin(), w.first.end(), static_cast<size_t>(c)) - w.first.begin() -
        1);
    sky_chunk &chunk = w.chunks[static_cast<size_t>(c)];
    dots_of(*w.job, w.job->file->traces[w.job->traces[k]], chunk.from, chunk.to, chunk.dots);
}

// A trace's dots: its chunks' in turn, where a chunk's first dot is kept
// only when it differs from the last of the chunk before (the dot of the
// point before it), as one walk over the trace keeps it; and their bounds.
void join_task(void *arg, int k)
{
    chunked_job &w = *static_cast<chunked_job *>(arg);
    const size_t t = static_cast<size_t>(k);
    std::vector<sky_dot> &dots = w.job->dots[t];
    size_t total = 0;
    for (size_t c = w.first[t]; c < w.first[t + 1]; ++c)
        total += w.chunks[c].dots.size();
    dots.reserve(total);
    for (size_t c = w.first[t]; c < w.first[t + 1]; ++c) {
        const std::vector<sky_dot> &part = w.chunks[c].dots;
        auto from = part.begin();
        if (!dots.empty() && from != part.end() && from->x == dots.back().x &&
            from->y == dots.back().y && from->colour == dots.back().colour)
            ++from;
        dots.insert(dots.end(), from, part.end());
    }
    sky_bounds &b = w.job->bounds[t];
    for (const sky_dot &d : dots) {
        b.x_low = std::min(b.x_low, d.x), b.x_high = std::max(b.x_high, d.x);
        b.y_low = std::min(b.y_low, d.y), b.y_high = std::max(b.y_high, d.y);
    }
}

// Below this many points the threads cost more than they save.
constexpr int64_t SKY_PARALLEL_MIN_POINTS = 50000;

} // namespace

namespace
{

// The dots of the traces that are on: in chunks on the worker threads, or
// (the reference) in one walk over each trace.
sky_job sky_dots(const draw_style &style, const plot_file *file, const panel_view &view,
                 bool chunked)
{
    sky_job job{file, &view, &style, plt_transform_of(file, view), {}, {}, {}};
    int64_t points = 0;
    for (int k = 0; k < file->sv_count; ++k) {
        const sv_trace &trace = file->traces[k];
        if (panel_shows(view, k) && trace.sky_east != nullptr && trace.n_points > 0) {
            job.traces.push_back(k);
            points += trace.n_points;
        }
    }
    job.dots.resize(job.traces.size());
    job.bounds.resize(job.traces.size());
    const int n = static_cast<int>(job.traces.size());
    if (!chunked) {
        for (size_t k = 0; k < job.traces.size(); ++k) {
            const sv_trace &trace = file->traces[job.traces[k]];
            dots_of(job, trace, 0, trace.n_points, job.dots[k]);
        }
        return job;
    }
    if (n > 1 && points >= SKY_PARALLEL_MIN_POINTS && workers_count() > 1)
        workers_start(workers_count());
    chunked_job w{&job, {}, {}};
    for (const int k : job.traces) {
        w.first.push_back(w.chunks.size());
        const int32_t count = file->traces[k].n_points;
        for (int32_t from = 0; from < count; from += SKY_CHUNK_POINTS)
            w.chunks.push_back({from, std::min(count, from + SKY_CHUNK_POINTS), {}});
    }
    w.first.push_back(w.chunks.size());
    workers_run(static_cast<int>(w.chunks.size()), chunk_task, &w);
    workers_run(n, join_task, &w);
    return job;
}

// The dots' grid of pixels, and per pixel the number of the last dot there
// (the dots numbered in the order of painting).
struct covering {
    const sky_job *job;
    int32_t x_low, y_low;
    int64_t width;
    std::vector<int32_t> last;
    std::vector<int32_t> first_number; // per trace: its first dot's number
    std::vector<std::vector<bool>> covered;
    size_t cell(const sky_dot &d) const
    {
        return static_cast<size_t>((int64_t(d.y) - y_low) * width + (int64_t(d.x) - x_low));
    }
};

void covered_task(void *arg, int k)
{
    covering &c = *static_cast<covering *>(arg);
    const std::vector<sky_dot> &dots = c.job->dots[static_cast<size_t>(k)];
    std::vector<bool> &covered = c.covered[static_cast<size_t>(k)];
    covered.resize(dots.size());
    int32_t number = c.first_number[static_cast<size_t>(k)];
    for (size_t i = 0; i < dots.size(); ++i)
        covered[i] = c.last[c.cell(dots[i])] != number++;
}

// Marks the dots that a later dot at the same pixel paints over whole (its
// box is the same box): only the last dot at a pixel, in the order of
// painting, can show. The grid is filled in painting order; the marking,
// trace by trace, runs on the worker threads. Empty (every dot kept) when
// the dots spread over more pixels than are worth a grid.
std::vector<std::vector<bool>> covered_dots(const sky_job &job)
{
    sky_bounds all;
    int64_t count = 0;
    for (size_t k = 0; k < job.dots.size(); ++k) {
        const sky_bounds &b = job.bounds[k];
        all.x_low = std::min(all.x_low, b.x_low), all.x_high = std::max(all.x_high, b.x_high);
        all.y_low = std::min(all.y_low, b.y_low), all.y_high = std::max(all.y_high, b.y_high);
        count += static_cast<int64_t>(job.dots[k].size());
    }
    constexpr int64_t GRID_MAX = int64_t(1) << 24;
    const int64_t width = int64_t(all.x_high) - all.x_low + 1,
                  height = int64_t(all.y_high) - all.y_low + 1;
    if (count == 0 || count >= INT32_MAX || width * height > GRID_MAX)
        return {};
    covering c{&job, all.x_low, all.y_low, width, {}, {}, {}};
    c.last.assign(static_cast<size_t>(width * height), -1);
    c.first_number.resize(job.dots.size());
    int32_t number = 0;
    for (size_t k = 0; k < job.dots.size(); ++k) {
        c.first_number[k] = number;
        for (const sky_dot &d : job.dots[k])
            c.last[c.cell(d)] = number++;
    }
    c.covered.resize(job.dots.size());
    workers_run(static_cast<int>(job.dots.size()), covered_task, &c);
    return std::move(c.covered);
}

// The colour bar, then trace by trace its dots (those not covered) as boxes
// of the sink and its SV's name just beyond the last point of its track.
void paint_sky(gr_canvas &cv, const draw_style &style, const plot_file *file,
               const panel_view &view, const sky_job &job,
               const std::vector<std::vector<bool>> &covered)
{
    const int saved = gr_get_color(cv);
    colour_bar(cv, style, view);
    const dev_sink &out = *cv.sink;
    for (size_t k = 0; k < job.traces.size(); ++k) {
        int set = -1;
        for (size_t i = 0; i < job.dots[k].size(); ++i) {
            if (!covered.empty() && covered[k][i])
                continue;
            const sky_dot &d = job.dots[k][i];
            if (d.colour != set) {
                out.set_color(out.self, d.colour);
                set = d.colour;
            }
            out.fill_rect(out.self, d.x - 1, d.y - 1, d.x + 1, d.y + 1);
        }
        const sv_trace &trace = file->traces[job.traces[k]];
        const int32_t last = trace.n_points - 1;
        float sx, sy;
        plt_sky_forward(job.t, trace.sky_east[last], trace.sky_north[last], &sx, &sy);
        char name[16];
        plt_sv_name(trace, name);
        gr_set_color(cv, style.fg_colour);
        gr_text(cv, static_cast<int32_t>(sx + 4.0f), static_cast<int32_t>(sy + 2.0f), name);
    }
    gr_set_color(cv, saved);
}

} // namespace

void plt_sky_traces_reference(gr_canvas &cv, const draw_style &style, const plot_file *file,
                              const panel_view &view)
{
    paint_sky(cv, style, file, view, sky_dots(style, file, view, false), {});
}

void plt_sky_traces(gr_canvas &cv, const draw_style &style, const plot_file *file,
                    const panel_view &view)
{
    // A day of 1-second tracks comes back to the same pixels again and
    // again: only the dots that can show are painted (and recorded).
    const sky_job job = sky_dots(style, file, view, true);
    paint_sky(cv, style, file, view, job, covered_dots(job));
}
