/*
 * Turns an x window into the data box a panel shows. plt_window_box takes the window as x and asks
 * plt_visible_y for the y range, which in turn has plt_points_in bisect each shown trace and
 * merges the values found into one range. The bisection relies on x never decreasing along a
 * trace.
 */
#include "scale/visible.h"

#include "io/trace_summary.h"
#include "io/value_range.h"
#include "scale/stored.h"

#include <algorithm>

namespace
{

// Widens a range without width by half a unit each way.
void widen(float *low, float *high)
{
    if (*high > *low)
        return;
    const float h = *high;
    *low = store(static_cast<double>(h) - 0.5);
    *high = store(static_cast<double>(h) + 0.5);
}

} // namespace

point_range plt_points_in(const sv_trace &trace, float low, float high)
{
    // The negated comparison also turns away a bound that is not a number, which bisection could
    // not order.
    if (trace.n_points <= 0 || !(low <= high))
        return point_range{0, 0};
    const float *begin = trace.x;
    const float *end = trace.x + trace.n_points;
    // With x = 1, 2, 2, 5 and the window 2 .. 2 this gives first 1 and end 3, so both equal points
    // count.
    const float *first = std::lower_bound(begin, end, low);
    const float *last = std::upper_bound(first, end, high);
    return point_range{static_cast<int32_t>(first - begin), static_cast<int32_t>(last - begin)};
}

bool plt_visible_y(const plot_file &file, const panel_view &view, float low, float high,
                   float *y_low, float *y_high)
{
    value_range range;
    for (int32_t t = 0; t < file.sv_count; ++t) {
        const sv_trace &trace = file.traces[t];
        if (!panel_shows(view, t))
            continue;
        const point_range r = plt_points_in(trace, low, high);
        if (r.end <= r.first)
            continue;
        // A long trace's range from its summaries: a window's range costs
        // about as many entries as the window has blocks' boundaries.
        const trace_summary *s = trace.summary;
        // The trace may begin partway into the summary's arrays: at an offset of 100, points 5 ..
        // 20 are its entries 105 .. 120. Unless y has the same offset and the range fits, the
        // values are read directly.
        const long long at = s != nullptr ? trace.x - s->x : 0;
        if (s != nullptr && trace.y - s->y == at && at >= 0 && at + r.end <= s->n_points)
            io_summary_range(*s, at + r.first, at + r.end, &range);
        else
            io_range_take_all(&range, trace.y + r.first, r.end - r.first);
    }
    if (range.seen) {
        *y_low = range.low;
        *y_high = range.high;
    }
    return range.seen;
}

plot_box plt_window_box(const plot_file &file, const panel_view &view, const plot_box &whole,
                        float low, float high, bool visible_y)
{
    plot_box box = whole;
    box.x_low = low;
    box.x_high = high;
    widen(&box.x_low, &box.x_high);
    // When no point is found, y keeps the range of whole, unwidened.
    if (visible_y && plt_visible_y(file, view, low, high, &box.y_low, &box.y_high))
        widen(&box.y_low, &box.y_high);
    return box;
}
