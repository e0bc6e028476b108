#include "scale/visible.h"

#include "scale/stored.h"

#include <algorithm>
#include <cmath>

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
    if (trace.n_points <= 0 || !(low <= high))
        return point_range{0, 0};
    const float *begin = trace.x;
    const float *end = trace.x + trace.n_points;
    const float *first = std::lower_bound(begin, end, low);
    const float *last = std::upper_bound(first, end, high);
    return point_range{static_cast<int32_t>(first - begin), static_cast<int32_t>(last - begin)};
}

bool plt_visible_y(const plot_file &file, float low, float high, float *y_low, float *y_high)
{
    bool seen = false;
    float lo = 0.0f, hi = 0.0f;
    for (int32_t t = 0; t < file.sv_count; ++t) {
        const sv_trace &trace = file.traces[t];
        if (trace.on == 0)
            continue;
        const point_range r = plt_points_in(trace, low, high);
        for (int32_t i = r.first; i < r.end; ++i) {
            const float v = trace.y[i];
            if (!std::isfinite(v))
                continue;
            if (!seen) {
                lo = hi = v;
                seen = true;
            } else {
                lo = std::min(lo, v);
                hi = std::max(hi, v);
            }
        }
    }
    if (seen) {
        *y_low = lo;
        *y_high = hi;
    }
    return seen;
}

plot_box plt_window_box(const plot_file &file, const plot_box &whole, float low, float high,
                        bool visible_y)
{
    plot_box box = whole;
    box.x_low = low;
    box.x_high = high;
    widen(&box.x_low, &box.x_high);
    if (visible_y && plt_visible_y(file, low, high, &box.y_low, &box.y_high))
        widen(&box.y_low, &box.y_high);
    return box;
}
