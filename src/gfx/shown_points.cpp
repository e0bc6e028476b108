#include "gfx/shown_points.h"

#include "scale/map.h"
#include "scale/visible.h"

#include <cmath>

const plot_file *plt_shown_points(const plot_file *file, plot_file *copy,
                                  std::vector<sv_trace> *shown)
{
    const plot_map m = plt_map_of(file);
    if (!(m.a > 0.0f) || !std::isfinite(m.a) || !std::isfinite(m.c) || m.b != 0.0f)
        return file;
    // Columns left - 1 .. right + 1 as epochs: a point beyond them maps at
    // least a pixel outside the area, so the clip test would drop it anyway.
    const double low = (static_cast<double>(file->screen_box.x_low) - 1.0 - m.c) / m.a;
    const double high = (static_cast<double>(file->screen_box.x_high) + 1.0 - m.c) / m.a;
    const float lo = static_cast<float>(low), hi = static_cast<float>(high);
    bool cut = false;
    shown->assign(file->traces, file->traces + file->sv_count);
    for (sv_trace &trace : *shown) {
        if (trace.on == 0 || trace.n_points <= 0)
            continue;
        const point_range r =
            plt_points_in(trace, std::nextafter(lo, -INFINITY), std::nextafter(hi, INFINITY));
        if (r.first == 0 && r.end == trace.n_points)
            continue;
        cut = true;
        trace.x += r.first;
        trace.y += r.first;
        trace.n_points = r.end - r.first;
        trace.n_marks = 0;
        trace.marks = nullptr;
    }
    if (!cut)
        return file;
    *copy = *file;
    copy->traces = shown->data();
    return copy;
}
