#include "scale/autoscale.h"

#include "io/value_range.h"
#include "platform/workers.h"

#include <cfloat>
#include <cmath>
#include <vector>

namespace
{

// Gives an empty range (high not above low) a width of one unit centred on the
// old high. Values of 2^23 and more can absorb the half unit in single
// precision; they are widened by 32 units in the last place on either side
// instead, so the range stays strictly positive and wide enough for ticks
// that single precision can tell apart.
void widen(float *high, float *low)
{
    if (*high > *low)
        return;
    const float v = *high;
    float lo = static_cast<float>(static_cast<double>(v) - 0.5);
    float hi = static_cast<float>(static_cast<double>(v) + 0.5);
    if (!(hi > lo) && std::isfinite(v)) {
        const double half = std::ldexp(1.0, std::ilogb(v) - FLT_MANT_DIG + 1 + 5);
        lo = static_cast<float>(static_cast<double>(v) - half);
        hi = static_cast<float>(static_cast<double>(v) + half);
        if (std::isinf(hi))
            hi = FLT_MAX;
        if (std::isinf(lo))
            lo = -FLT_MAX;
    }
    *low = lo;
    *high = hi;
}

// Widens empty ranges and stores both into the view's data box.
void store_box(panel_view *view, value_range *x, value_range *y)
{
    widen(&x->high, &x->low);
    widen(&y->high, &y->low);
    view->data_box.x_high = x->high;
    view->data_box.x_low = x->low;
    view->data_box.y_high = y->high;
    view->data_box.y_low = y->low;
}

} // namespace

// The points visited one at a time, as the ranges are defined; plt_autoscale
// gives the same boxes faster. Kept for comparison in the tests.
void plt_autoscale_reference(const plot_file *file, panel_view *view, autoscale_range ranges,
                             bool all)
{
    value_range x;
    value_range y;
    const int n_traces = file->traces != nullptr ? file->sv_count : 0;

    if ((ranges & AUTOSCALE_X) != 0) {
        for (int t = 0; t < n_traces; ++t) {
            const sv_trace &trace = file->traces[t];
            for (int i = 0; i < trace.n_points; ++i)
                x.take(trace.x[i]);
        }
    } else {
        x.high = view->data_box.x_high;
        x.low = view->data_box.x_low;
    }

    if ((ranges & AUTOSCALE_Y) != 0) {
        for (int t = 0; t < n_traces; ++t) {
            const sv_trace &trace = file->traces[t];
            for (int i = 0; i < trace.n_points; ++i) {
                if (all || (panel_shows(*view, t) && trace.x[i] >= x.low && trace.x[i] <= x.high))
                    y.take(trace.y[i]);
            }
        }
    } else {
        y.high = view->data_box.y_high;
        y.low = view->data_box.y_low;
    }

    store_box(view, &x, &y);
}

namespace
{

// The ranges of the traces' x or y values, a trace a task on the worker
// threads, joined in the order of the traces.
struct ranges_job {
    const plot_file *file;
    std::vector<value_range> per_trace;
    bool y;
};

void range_task(void *arg, int k)
{
    ranges_job *job = static_cast<ranges_job *>(arg);
    const sv_trace &t = job->file->traces[k];
    io_range_take_all(&job->per_trace[static_cast<size_t>(k)], job->y ? t.y : t.x, t.n_points);
}

// Below this many points the threads cost more than they save.
constexpr long long SPLIT_MIN_POINTS = 200000;

// Whether every trace carries the ranges of all its points, taken as it was
// read.
bool ranges_loaded(const plot_file *file, int n_traces)
{
    for (int t = 0; t < n_traces; ++t)
        if (file->traces[t].range_points != file->traces[t].n_points)
            return false;
    return true;
}

void take_traces(value_range *e, const plot_file *file, int n_traces, bool y)
{
    if (n_traces > 0 && ranges_loaded(file, n_traces)) {
        for (int t = 0; t < n_traces; ++t)
            io_range_join(e, y ? file->traces[t].y_range : file->traces[t].x_range);
        return;
    }
    long long points = 0;
    for (int t = 0; t < n_traces; ++t)
        points += file->traces[t].n_points;
    if (points < SPLIT_MIN_POINTS || n_traces < 2 || workers_count() < 2) {
        for (int t = 0; t < n_traces; ++t)
            io_range_take_all(e, y ? file->traces[t].y : file->traces[t].x,
                              file->traces[t].n_points);
        return;
    }
    ranges_job job{file, std::vector<value_range>(static_cast<size_t>(n_traces)), y};
    workers_run(n_traces, range_task, &job);
    for (const value_range &t : job.per_trace)
        io_range_join(e, t);
}

} // namespace

void plt_autoscale(const plot_file *file, panel_view *view, autoscale_range ranges, bool all)
{
    if (!all) {
        plt_autoscale_reference(file, view, ranges, all);
        return;
    }
    value_range x;
    value_range y;
    const int n_traces = file->traces != nullptr ? file->sv_count : 0;
    if ((ranges & AUTOSCALE_X) != 0) {
        take_traces(&x, file, n_traces, false);
    } else {
        x.high = view->data_box.x_high;
        x.low = view->data_box.x_low;
    }
    if ((ranges & AUTOSCALE_Y) != 0) {
        take_traces(&y, file, n_traces, true);
    } else {
        y.high = view->data_box.y_high;
        y.low = view->data_box.y_low;
    }
    store_box(view, &x, &y);
}
