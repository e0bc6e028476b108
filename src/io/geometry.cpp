#include "io/geometry.h"

#include "platform/workers.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

bool io_same_sv(const sv_trace &a, const sv_trace &b)
{
    return io_trace_id(a) == io_trace_id(b);
}

double io_point_time(const plot_file &file, const sv_trace &trace, int32_t i)
{
    return plot_file_gps(&file) ? plot_gps_time(&file, trace.x[i]) : double(trace.x[i]);
}

double io_time_interval(const plot_file &geometry)
{
    if (plot_file_gps(&geometry) && geometry.record_interval_s > 0.0)
        return geometry.record_interval_s;
    double step = std::numeric_limits<double>::infinity();
    for (int32_t t = 0; t < geometry.sv_count; ++t) {
        const sv_trace &trace = geometry.traces[t];
        for (int32_t i = 1; i < trace.n_points; ++i) {
            const double d =
                io_point_time(geometry, trace, i) - io_point_time(geometry, trace, i - 1);
            if (d > 0.0 && d < step)
                step = d;
        }
    }
    return std::isfinite(step) ? step : 1.0;
}

namespace
{

// The index of the nearest geometry record of every point of one trace
// (-1 where none lies within tolerance): both traces' times ascend, so one
// walk along the geometry trace finds the nearest time for every point. The
// times of the geometry records on either side of the point are kept while
// the walk stands, each worked out once.
template <class Take>
void walk_trace(const plot_file &data, const sv_trace &trace, const plot_file &geometry,
                const sv_trace &source, double tolerance, Take take)
{
    const int32_t n = source.n_points;
    if (n <= 0)
        return;
    int32_t j = 0;
    double at_j = io_point_time(geometry, source, 0);
    double at_next = n > 1 ? io_point_time(geometry, source, 1) : 0.0;
    for (int32_t i = 0; i < trace.n_points; ++i) {
        const double when = io_point_time(data, trace, i);
        while (j + 1 < n && at_next <= when) {
            ++j;
            at_j = at_next;
            if (j + 1 < n)
                at_next = io_point_time(geometry, source, j + 1);
        }
        // The nearer of the two, the earlier on a tie.
        double best = std::fabs(at_j - when);
        int32_t at = j;
        if (j + 1 < n && std::fabs(at_next - when) < best) {
            best = std::fabs(at_next - when);
            at = j + 1;
        }
        if (best <= tolerance)
            take(i, at);
    }
}

int64_t match_trace(const plot_file &data, const sv_trace &trace, const plot_file &geometry,
                    const sv_trace &source, double tolerance, float *out)
{
    int64_t matched = 0;
    walk_trace(data, trace, geometry, source, tolerance, [&](int32_t i, int32_t at) {
        if (std::isfinite(source.y[at])) {
            out[i] = source.y[at];
            ++matched;
        }
    });
    return matched;
}

// The geometry trace of the data trace's SV, or null.
const sv_trace *source_of(const sv_trace &trace, const plot_file &geometry)
{
    for (int32_t s = 0; s < geometry.sv_count; ++s)
        if (io_same_sv(trace, geometry.traces[s]))
            return &geometry.traces[s];
    return nullptr;
}

// Whether two geometry traces have their points at the same times.
bool same_times(const plot_file &a, const sv_trace &ta, const plot_file &b, const sv_trace &tb)
{
    if (ta.n_points != tb.n_points || plot_file_gps(&a) != plot_file_gps(&b))
        return false;
    if (plot_file_gps(&a) && a.gps_start_s != b.gps_start_s)
        return false;
    return ta.n_points <= 0 ||
           std::memcmp(ta.x, tb.x, sizeof(float) * static_cast<size_t>(ta.n_points)) == 0;
}

// The first value of each trace outside the range, found a trace a task on
// the worker threads (a geometry file is as long as a data file).
struct within_job {
    const plot_file *file;
    float low, high;
    std::vector<int32_t> first_bad; // per trace, -1 when all its values lie within
};

void within_task(void *arg, int t)
{
    within_job &job = *static_cast<within_job *>(arg);
    const sv_trace &trace = job.file->traces[t];
    int32_t bad = -1;
    for (int32_t i = 0; i < trace.n_points && bad < 0; ++i)
        if (!(trace.y[i] >= job.low && trace.y[i] <= job.high))
            bad = i;
    job.first_bad[static_cast<size_t>(t)] = bad;
}

// Below this many values the threads cost more than they save.
constexpr int64_t WITHIN_PARALLEL_MIN_POINTS = 200000;

} // namespace

int64_t io_match_trace(const plot_file &data, int32_t t, const plot_file &geometry,
                       double tolerance, float *out)
{
    const sv_trace &trace = data.traces[t];
    std::fill(out, out + trace.n_points, std::numeric_limits<float>::quiet_NaN());
    const sv_trace *source = source_of(trace, geometry);
    return source != nullptr ? match_trace(data, trace, geometry, *source, tolerance, out) : 0;
}

void io_match_pair_reference(const plot_file &data, int32_t t, const geometry_file &first,
                             const geometry_file &second, float *first_out, float *second_out)
{
    io_match_trace(data, t, *first.file, first.tolerance, first_out);
    io_match_trace(data, t, *second.file, second.tolerance, second_out);
}

void io_match_pair(const plot_file &data, int32_t t, const geometry_file &first,
                   const geometry_file &second, float *first_out, float *second_out)
{
    const sv_trace &trace = data.traces[t];
    const sv_trace *a = source_of(trace, *first.file);
    const sv_trace *b = source_of(trace, *second.file);
    // An azimuth and an elevation file of one run hold the same records: the
    // nearest record of a point is then the same in both, found by one walk.
    if (a == nullptr || b == nullptr || first.tolerance != second.tolerance ||
        !same_times(*first.file, *a, *second.file, *b)) {
        io_match_pair_reference(data, t, first, second, first_out, second_out);
        return;
    }
    const float none = std::numeric_limits<float>::quiet_NaN();
    std::fill(first_out, first_out + trace.n_points, none);
    std::fill(second_out, second_out + trace.n_points, none);
    walk_trace(data, trace, *first.file, *a, first.tolerance, [&](int32_t i, int32_t at) {
        if (std::isfinite(a->y[at]))
            first_out[i] = a->y[at];
        if (std::isfinite(b->y[at]))
            second_out[i] = b->y[at];
    });
}

geometry_values io_match_geometry(const plot_file &data, const plot_file &geometry)
{
    geometry_values g;
    const double tolerance = io_time_interval(geometry) * 0.5;
    g.traces.resize(static_cast<size_t>(data.sv_count));
    for (int32_t t = 0; t < data.sv_count; ++t) {
        std::vector<float> &out = g.traces[static_cast<size_t>(t)];
        out.resize(static_cast<size_t>(data.traces[t].n_points));
        const int64_t matched = io_match_trace(data, t, geometry, tolerance, out.data());
        g.matched += matched;
        g.unmatched += data.traces[t].n_points - matched;
    }
    return g;
}

bool io_values_within_reference(const plot_file &file, float low, float high, float *bad)
{
    for (int32_t t = 0; t < file.sv_count; ++t) {
        const sv_trace &trace = file.traces[t];
        for (int32_t i = 0; i < trace.n_points; ++i) {
            if (!(trace.y[i] >= low && trace.y[i] <= high)) {
                *bad = trace.y[i];
                return false;
            }
        }
    }
    return true;
}

bool io_values_within(const plot_file &file, float low, float high, float *bad)
{
    int64_t points = 0;
    for (int32_t t = 0; t < file.sv_count; ++t)
        points += file.traces[t].n_points;
    if (points < WITHIN_PARALLEL_MIN_POINTS || file.sv_count < 2 || workers_count() < 2)
        return io_values_within_reference(file, low, high, bad);
    within_job job{&file, low, high, std::vector<int32_t>(static_cast<size_t>(file.sv_count), -1)};
    workers_start(workers_count());
    workers_run(file.sv_count, within_task, &job);
    for (int32_t t = 0; t < file.sv_count; ++t) {
        const int32_t i = job.first_bad[static_cast<size_t>(t)];
        if (i >= 0) {
            *bad = file.traces[t].y[i];
            return false;
        }
    }
    return true;
}
