/*
 * Narrows a panel to the points near its plot area before its traces are drawn. The area's left
 * and right columns are mapped back to x values, plt_points_in turns these into an index range for
 * each trace that is on, and a second panel is built in store only if some range is shorter than
 * its trace. That panel borrows the x and y arrays of file, so file and store must both outlive
 * its use.
 */
#include "gfx/shown_points.h"

#include "scale/transform.h"
#include "scale/visible.h"

#include <algorithm>
#include <cmath>

const plot_file *plt_shown_points(const plot_file *file, const panel_view &view,
                                  shown_points *store)
{
    const plot_transform m = plt_transform_of(file, view);
    if (m.x.kind == axis_kind::polar || !axis_ascending(m.x))
        return file;
    // Columns left - 1 .. right + 1 as x values: a point beyond them maps at
    // least a pixel outside the area, so the clip test would drop it anyway.
    const double low = axis_inverse(m.x, static_cast<double>(view.screen_box.x_low) - 1.0);
    const double high = axis_inverse(m.x, static_cast<double>(view.screen_box.x_high) + 1.0);
    // Rounding to float can move a limit inward, so both are pushed one float outward.
    const float lo = std::nextafter(static_cast<float>(low), -INFINITY);
    const float hi = std::nextafter(static_cast<float>(high), INFINITY);

    std::vector<point_range> ranges(static_cast<size_t>(std::max(file->sv_count, 0)));
    bool cut = false;
    size_t breaks = 0;
    for (size_t t = 0; t < ranges.size(); ++t) {
        const sv_trace &trace = file->traces[t];
        ranges[t] = point_range{0, trace.n_points};
        // Hidden or empty traces keep their full range, so they never force a copy.
        if (!panel_shows(view, static_cast<int32_t>(t)) || trace.n_points <= 0)
            continue;
        ranges[t] = plt_points_in(trace, lo, hi);
        cut = cut || ranges[t].first != 0 || ranges[t].end != trace.n_points;
        // An upper bound, since uncut traces count too but store nothing.
        breaks += trace.breaks != nullptr ? static_cast<size_t>(trace.n_breaks) : 0;
    }
    if (!cut)
        return file;

    store->traces.assign(file->traces, file->traces + file->sv_count);
    store->breaks.clear();
    store->breaks.reserve(breaks); // no reallocation: the traces point into it
    for (size_t t = 0; t < ranges.size(); ++t) {
        sv_trace &trace = store->traces[t];
        const point_range r = ranges[t];
        if (r.first == 0 && r.end == trace.n_points)
            continue;
        trace.x += r.first;
        trace.y += r.first;
        trace.n_points = r.end - r.first;
        trace.n_marks = 0;
        trace.marks = nullptr;
        trace.n_loose = 0;
        trace.loose = nullptr;
        if (trace.breaks != nullptr) {
            // The segment starts inside the range, counted from its first point.
            const size_t at = store->breaks.size();
            // A start at r.first is dropped because the first segment begins there anyway. With
            // starts 100, 250, 400 and range 200 to 400, only 250 stays, as 50.
            for (int32_t k = 0; k < trace.n_breaks; ++k)
                if (trace.breaks[k] > r.first && trace.breaks[k] < r.end)
                    store->breaks.push_back(trace.breaks[k] - r.first);
            trace.n_breaks = static_cast<int32_t>(store->breaks.size() - at);
            trace.breaks = trace.n_breaks > 0 ? store->breaks.data() + at : nullptr;
        }
    }
    store->file = *file;
    store->file.traces = store->traces.data();
    return &store->file;
}
