#include "gfx/frame.h"

#include "gfx/primitives.h"
#include "gfx/sky.h"
#include "scale/labels.h"
#include "scale/stored.h"
#include "scale/time_ticks.h"
#include "scale/transform.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace
{

// The column of a time and the row of a distance, through the panel's transform.
float column_of(const plot_transform &m, float x)
{
    float sx, sy;
    plt_forward(m, x, 0.0f, &sx, &sy);
    return sx;
}

float row_of(const plot_transform &m, float y)
{
    float sx, sy;
    plt_forward(m, 0.0f, y, &sx, &sy);
    return sy;
}

// Length of the minor tick marks: a tenth of the panel's width, at most 10.
float minor_length(const plot_box &s)
{
    const float length = store((static_cast<double>(s.x_high) - s.x_low) * 0.1);
    return length > 10.0f ? 10.0f : length;
}

// With a time base, the time ticks of the panel's x range; none otherwise.
// The step grows until no two labels, centred under their ticks, come closer
// than two pixels (labels of many days, or a short interval on a long file,
// would run into each other).
time_ticks panel_time_ticks(gr_canvas &cv, const plot_file *file, const panel_view &view)
{
    const plot_transform t = plt_transform_of(file, view);
    constexpr int MAX_COARSER = 40;
    time_ticks ticks;
    for (int coarser = 0; coarser <= MAX_COARSER; ++coarser) {
        ticks = time_axis_ticks(view.data_box.x_low, view.data_box.x_high, plt_time_base(file),
                                coarser);
        bool fit = true;
        double right = -1e300;
        for (const time_tick &tick : ticks.ticks) {
            if (!tick.labelled)
                continue;
            const double col = column_of(t, static_cast<float>(tick.epoch));
            const double w = gr_text_width(cv, tick.label.c_str());
            const double left = std::min(col - w * 0.5, col + w * 0.5);
            fit = fit && left >= right + 2.0;
            right = std::max(col - w * 0.5, col + w * 0.5);
        }
        if (fit)
            break;
    }
    return ticks;
}

// The last pixel of a text of this extent from first, held within int (a
// tick far outside the panel has its place saturated).
int last_pixel(int first, int extent)
{
    return static_cast<int>(
        std::min<long long>(INT_MAX, static_cast<long long>(first) + extent - 1));
}

// Labels thinned to every k-th one: the smallest k for which each label kept
// leaves at least gap pixels free before the next one kept. spans holds each
// label's first and last pixel along the axis, in the ticks' order.
size_t label_stride(const std::vector<std::pair<int, int>> &spans, int gap)
{
    const size_t n = spans.size();
    for (size_t k = 1; k < n; ++k) {
        bool apart = true;
        for (size_t i = k; i < n && apart; i += k) {
            const auto &a = spans[i - k], &b = spans[i];
            apart = static_cast<long long>(std::max(a.first, b.first)) -
                        std::min(a.second, b.second) - 1 >=
                    gap;
        }
        if (apart)
            return k;
    }
    return std::max<size_t>(n, 1);
}

} // namespace

void plt_frame(gr_canvas &cv, const plot_file *file, const panel_view &view)
{
    const plot_box &s = view.screen_box;
    const plot_transform t = plt_transform_of(file, view);
    if (t.x.kind == axis_kind::polar) {
        plt_sky_frame(cv, file, view);
        return;
    }

    gr_moveto(cv, s.x_high, s.y_high);
    gr_lineto(cv, s.x_high, s.y_low);
    gr_lineto(cv, s.x_low, s.y_low);
    gr_lineto(cv, s.x_low, s.y_high);
    gr_lineto(cv, s.x_high, s.y_high);

    // Time marks stand on the bottom edge and point up into the panel: at
    // every round time with a time base, else at the descriptor's steps.
    float length = minor_length(s);
    const axis_units &x = view.x_axis;
    const float top = store(static_cast<double>(s.y_high) - length);
    const auto minor_mark = [&](float v) {
        const float col = column_of(t, v);
        gr_moveto(cv, col, s.y_high);
        gr_lineto(cv, col, top);
    };
    tick_run run{};
    if (t.x.kind == axis_kind::time_of_day) {
        for (const time_tick &tick : panel_time_ticks(cv, file, view).ticks)
            minor_mark(static_cast<float>(tick.epoch));
    } else {
        run = data_ticks(x.minor_start, x.minor_step, x.minor_end, unit_ratio(x));
        walk_ticks(run.start, run.step, run.end, minor_mark);
    }

    // Distance marks stand on the left edge and point right; their length
    // also comes from the panel's width.
    length = minor_length(s);
    const axis_units &y = view.y_axis;
    run = data_ticks(y.minor_start, y.minor_step, y.minor_end, unit_ratio(y));
    const float inner = store(static_cast<double>(s.x_low) + length);
    walk_ticks(run.start, run.step, run.end, [&](float v) {
        const float row = row_of(t, v);
        gr_moveto(cv, s.x_low, row);
        gr_lineto(cv, inner, row);
    });
}

namespace
{

// The distance title, one character per line at the screen's left, the block
// centred on the panel's middle and then moved down by one line. A fitting
// screen keeps it within the panel's rows (below the top of its title strip to
// the line under its axis title): moved up where it would pass them, closed up where it is
// taller, and cut to the letters that fit where even that is too tall; so it
// never runs into the next panel or the status line.
void distance_title(gr_canvas &cv, const plot_box &s, const char *text, bool fit)
{
    const int h = gr_text_height(cv);
    int pitch = h + 3;
    size_t n = std::strlen(text);
    const double middle = (static_cast<double>(s.y_high) - s.y_low) * 0.5 + s.y_low;
    float row = store(middle - static_cast<double>(n) * pitch * 0.5 + pitch);
    if (fit && n > 0) {
        // The panel's rows, but the gap of the letters' pitch at the top, so
        // that two panels' titles stay apart.
        const int first = trunc32(s.y_low) - h - 8 + (pitch - h);
        const int last = trunc32(s.y_high) + 2 * h + 12;
        const int room = last - first + 1;
        if (static_cast<int>(n - 1) * pitch + h > room)
            pitch = h;
        n = std::min(n, static_cast<size_t>(std::max(0, (room - h) / pitch + 1)));
        const int height = static_cast<int>(n - 1) * pitch + h;
        const double centred = middle - static_cast<double>(n) * pitch * 0.5 + pitch;
        const int top =
            std::clamp(trunc32(store(centred)), first, std::max(first, last + 1 - height));
        row = static_cast<float>(top);
    }
    for (size_t i = 0; i < n; ++i) {
        const char one[2] = {text[i], '\0'};
        gr_text(cv, 5, trunc32(row), one);
        row = store(static_cast<double>(row) + pitch);
    }
}

} // namespace

void plt_axis_labels(gr_canvas &cv, const plot_file *file, const panel_view &view, bool fit)
{
    plt_frame(cv, file, view);
    const plot_box &s = view.screen_box;
    const plot_transform t = plt_transform_of(file, view);
    if (t.x.kind == axis_kind::polar)
        return; // the sky's labels are its frame's
    char text[text_size];
    char format[10];

    // Time labels: a stub 2 pixels below the bottom edge, the label centred
    // under it with its top 3 pixels below the edge.
    const axis_units &x = view.x_axis;
    float q = unit_ratio(x);
    const char *fmt = label_format(x, format);
    // The labels first, so that a fitting screen can thin them; then each
    // stub with its label, in the order of the ticks.
    std::vector<std::pair<float, std::string>> marks; // column, label
    tick_run run{};
    const bool in_time = t.x.kind == axis_kind::time_of_day;
    if (in_time) {
        // Round times of day, and the title that names their form.
        const time_ticks ticks = panel_time_ticks(cv, file, view);
        for (const time_tick &tick : ticks.ticks)
            if (tick.labelled)
                marks.emplace_back(column_of(t, static_cast<float>(tick.epoch)), tick.label);
        std::snprintf(text, text_size, "%s", time_axis_title(ticks, plt_time_base(file)).c_str());
    } else {
        run = data_ticks(x.major_start, x.major_step, x.major_end, q);
        walk_ticks(run.start, run.step, run.end, [&](float v) {
            print_value(text, fmt, static_cast<double>(v) / q);
            remove_spaces(text);
            marks.emplace_back(column_of(t, v), text);
        });
    }
    // A fitting screen keeps each label within the screen's width.
    std::vector<std::pair<int, int>> spans;
    for (const auto &[col, label] : marks) {
        const int lw = gr_text_width(cv, label.c_str());
        int left = trunc32(col - lw * 0.5);
        if (fit || in_time)
            left = std::max(0, std::min(left, gr_screen_width(cv) - lw));
        spans.emplace_back(left, last_pixel(left, lw));
    }
    // Times of day are kept on the screen on every adapter (a later day's
    // "1+03:30" at the right edge of 640 columns would be cut), and thinned
    // should that bring two together; their step already keeps them apart
    // elsewhere, so the stride is 1 and nothing else changes.
    const size_t x_stride = fit || in_time ? label_stride(spans, gr_text_width(cv, " ") / 2) : 1;
    const int x_label_row = trunc32(s.y_high + 3.0);
    std::vector<std::pair<int, int>> x_drawn; // the spans of the labels drawn
    for (size_t i = 0; i < marks.size(); ++i) {
        const float col = marks[i].first;
        gr_moveto(cv, col, s.y_high);
        gr_lineto(cv, col, store(static_cast<double>(s.y_high) + 2.0));
        if (i % x_stride == 0) {
            gr_text(cv, spans[i].first, x_label_row, marks[i].second.c_str());
            x_drawn.push_back(spans[i]);
        }
    }

    // Time title, centred under the panel below the line of labels.
    if (!in_time)
        axis_title(text, "%.*s [%.*s]", x);
    int w = gr_text_width(cv, text);
    int h = gr_text_height(cv);
    const float title_x =
        store((static_cast<double>(s.x_high) - s.x_low) * 0.5 + s.x_low - w * 0.5);
    const float title_y = store(s.y_high + 3.0 + h + 5.0);
    gr_text(cv, trunc32(title_x), trunc32(title_y), text);

    // Distance labels: a stub 2 pixels left of the frame, the label ending
    // 3 pixels left of it and centred on the tick's row.
    const axis_units &y = view.y_axis;
    q = unit_ratio(y);
    fmt = label_format(y, format);
    run = data_ticks(y.major_start, y.major_step, y.major_end, q);
    marks.clear();
    spans.clear();
    const int lh = gr_text_height(cv);
    walk_ticks(run.start, run.step, run.end, [&](float v) {
        print_value(text, fmt, static_cast<double>(v) / q);
        remove_spaces(text);
        const float row = row_of(t, v);
        marks.emplace_back(row, text);
        const int top = trunc32(row - lh * 0.5);
        spans.emplace_back(top, last_pixel(top, lh));
    });
    const size_t y_stride = fit ? label_stride(spans, 1) : 1;
    for (size_t i = 0; i < marks.size(); ++i) {
        const float row = marks[i].first;
        gr_moveto(cv, s.x_low, row);
        gr_lineto(cv, store(static_cast<double>(s.x_low) - 2.0), row);
        const int lw = gr_text_width(cv, marks[i].second.c_str());
        const int left = trunc32(s.x_low - (lw + 3.0));
        // On a fitting screen the lowest label gives way to a time label
        // that stands at the frame's corner.
        const bool in_the_way =
            fit && spans[i].second >= x_label_row && spans[i].first < x_label_row + lh &&
            std::any_of(x_drawn.begin(), x_drawn.end(), [&](const std::pair<int, int> &x_span) {
                return x_span.first <= last_pixel(left, lw) && left <= x_span.second;
            });
        if (i % y_stride == 0 && !in_the_way)
            gr_text(cv, left, spans[i].first, marks[i].second.c_str());
    }

    axis_title(text, "%.*s -%.*s-", y);
    distance_title(cv, s, text, fit);
}

// Widest distance label as printed, blanks included: the left margin the
// layout keeps free for the labels.
int plt_y_label_width(gr_canvas &cv, const panel_view &view)
{
    const axis_units &y = view.y_axis;
    char text[text_size];
    char format[10];
    const char *fmt = label_format(y, format);
    int widest = 0;
    walk_ticks(y.major_start, y.major_step, y.major_end, [&](float v) {
        print_value(text, fmt, static_cast<double>(v));
        const int w = gr_text_width(cv, text);
        if (w > widest)
            widest = w;
    });
    return widest;
}
