// Matching a data file's points with a geometry file by identity and time:
// one walk along the geometry's points for each trace, the same walk over a
// file read in full (its traces' points) and over a table of the values-only
// reading (its slots that hold a number); the range check of the values.
//
// Sections: times and identities; the walk; files read in full; geometry
// tables (the values-only reading).
#include "io/geometry.h"

#include "platform/workers.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

// ---- times and identities ---------------------------------------------------------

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

// ---- the walk -----------------------------------------------------------------------

namespace
{

// The slot of the nearest geometry point of every point of one trace (none
// where no point lies within tolerance): both traces' times ascend, so one
// walk along the geometry's points finds the nearest time for every point.
// The times of the geometry points on either side of the point are kept
// while the walk stands, each worked out once. gps: the geometry's times are
// seconds after start_s.
struct walk_source {
    geometry_cursor points;
    bool gps;
    double start_s;
    double time(const geometry_cursor &c) const
    {
        const float x = c.time();
        return gps ? start_s + static_cast<double>(x) : static_cast<double>(x);
    }
};

template <class Take>
void walk_points(const plot_file &data, const sv_trace &trace, const walk_source &source,
                 double tolerance, Take take)
{
    geometry_cursor j = source.points;
    j.advance();
    if (j.done())
        return;
    geometry_cursor next = j;
    next.advance();
    double at_j = source.time(j);
    double at_next = next.done() ? 0.0 : source.time(next);
    for (int32_t i = 0; i < trace.n_points; ++i) {
        const double when = io_point_time(data, trace, i);
        while (!next.done() && at_next <= when) {
            j = next;
            at_j = at_next;
            next.advance();
            if (!next.done())
                at_next = source.time(next);
        }
        // The nearer of the two, the earlier on a tie.
        double best = std::fabs(at_j - when);
        int32_t at = j.k;
        if (!next.done() && std::fabs(at_next - when) < best) {
            best = std::fabs(at_next - when);
            at = next.k;
        }
        if (best <= tolerance)
            take(i, at);
    }
}

template <class Take>
void walk_trace(const plot_file &data, const sv_trace &trace, const plot_file &geometry,
                const sv_trace &source, double tolerance, Take take)
{
    const geometry_run whole{0, 0, source.n_points};
    const walk_source from{{source.x, source.y, &whole, &whole, source.n_points, false},
                           plot_file_gps(&geometry),
                           geometry.gps_start_s};
    walk_points(data, trace, from, tolerance, take);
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

// ---- files read in full --------------------------------------------------------------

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

// ---- geometry tables (the values-only reading) ----------------------------------

namespace
{

walk_source source_in(const geometry_table &table, const geometry_trace &trace)
{
    return {io_cursor_of(table, trace), table.format != io_format::compact, table.gps_start_s};
}

const geometry_trace *table_source_of(const sv_trace &trace, const geometry_table &table)
{
    const sv_id id = io_trace_id(trace);
    for (const geometry_trace &g : table.traces)
        if (g.id == id)
            return &g;
    return nullptr;
}

int64_t match_points(const plot_file &data, const sv_trace &trace, const walk_source &source,
                     double tolerance, float *out)
{
    int64_t matched = 0;
    const float *values = source.points.values;
    walk_points(data, trace, source, tolerance, [&](int32_t i, int32_t at) {
        if (std::isfinite(values[at])) {
            out[i] = values[at];
            ++matched;
        }
    });
    return matched;
}

// Whether two tables' traces have their points at the same times: their
// slots in the same runs of the same record times, with a number in the
// same slots.
bool same_points(const geometry_table &a, const geometry_trace &ta, const geometry_table &b,
                 const geometry_trace &tb)
{
    if (ta.own_times != nullptr || tb.own_times != nullptr || ta.n != tb.n ||
        a.format != b.format || a.gps_start_s != b.gps_start_s ||
        a.record_times.size() != b.record_times.size() || ta.runs.size() != tb.runs.size())
        return false;
    for (size_t k = 0; k < ta.runs.size(); ++k) {
        const geometry_run &ra = ta.runs[k], &rb = tb.runs[k];
        if (ra.record != rb.record || ra.slot != rb.slot || ra.count != rb.count)
            return false;
        if (&a != &b &&
            std::memcmp(a.record_times.data() + ra.record, b.record_times.data() + rb.record,
                        sizeof(float) * static_cast<size_t>(ra.count)) != 0)
            return false;
    }
    // Non-numbers in the same slots, on the bits (a loop the compiler turns
    // into vector operations): a non-number's bits without the sign lie
    // above those of infinity.
    uint32_t differ = 0;
    for (int32_t k = 0; k < ta.n; ++k) {
        uint32_t a_bits, b_bits;
        std::memcpy(&a_bits, &ta.values[k], sizeof a_bits);
        std::memcpy(&b_bits, &tb.values[k], sizeof b_bits);
        differ |= static_cast<uint32_t>((a_bits & 0x7fffffffu) > 0x7f800000u) ^
                  static_cast<uint32_t>((b_bits & 0x7fffffffu) > 0x7f800000u);
    }
    return differ == 0;
}

struct table_within_job {
    const geometry_table *table;
    float low, high;
    std::vector<int32_t> first_bad; // per trace, -1 when all its values lie within
};

void table_within_task(void *arg, int t)
{
    table_within_job &job = *static_cast<table_within_job *>(arg);
    const geometry_trace &trace = job.table->traces[static_cast<size_t>(t)];
    geometry_cursor c = io_cursor_of(*job.table, trace);
    int32_t bad = -1;
    for (c.advance(); !c.done() && bad < 0; c.advance())
        if (!(c.value() >= job.low && c.value() <= job.high))
            bad = c.k;
    job.first_bad[static_cast<size_t>(t)] = bad;
}

} // namespace

double io_time_interval(const geometry_table &geometry)
{
    if (geometry.format != io_format::compact && geometry.record_interval_s > 0.0)
        return geometry.record_interval_s;
    double step = std::numeric_limits<double>::infinity();
    for (const geometry_trace &trace : geometry.traces) {
        const walk_source source = source_in(geometry, trace);
        geometry_cursor c = source.points;
        c.advance();
        if (c.done())
            continue;
        double before = source.time(c);
        for (c.advance(); !c.done(); c.advance()) {
            const double now = source.time(c);
            const double d = now - before;
            if (d > 0.0 && d < step)
                step = d;
            before = now;
        }
    }
    return std::isfinite(step) ? step : 1.0;
}

int64_t io_match_trace(const plot_file &data, int32_t t, const geometry_table &geometry,
                       double tolerance, float *out)
{
    const sv_trace &trace = data.traces[t];
    std::fill(out, out + trace.n_points, std::numeric_limits<float>::quiet_NaN());
    const geometry_trace *source = table_source_of(trace, geometry);
    return source != nullptr
               ? match_points(data, trace, source_in(geometry, *source), tolerance, out)
               : 0;
}

void io_match_pair_reference(const plot_file &data, int32_t t, const geometry_source &first,
                             const geometry_source &second, float *first_out, float *second_out)
{
    io_match_trace(data, t, *first.table, first.tolerance, first_out);
    io_match_trace(data, t, *second.table, second.tolerance, second_out);
}

void io_match_pair(const plot_file &data, int32_t t, const geometry_source &first,
                   const geometry_source &second, float *first_out, float *second_out)
{
    const sv_trace &trace = data.traces[t];
    const geometry_trace *a = table_source_of(trace, *first.table);
    const geometry_trace *b = table_source_of(trace, *second.table);
    if (a == nullptr || b == nullptr || first.tolerance != second.tolerance ||
        !same_points(*first.table, *a, *second.table, *b)) {
        io_match_pair_reference(data, t, first, second, first_out, second_out);
        return;
    }
    const float none = std::numeric_limits<float>::quiet_NaN();
    std::fill(first_out, first_out + trace.n_points, none);
    std::fill(second_out, second_out + trace.n_points, none);
    const float *av = a->values.get(), *bv = b->values.get();
    walk_points(data, trace, source_in(*first.table, *a), first.tolerance,
                [&](int32_t i, int32_t at) {
                    first_out[i] = av[at];
                    second_out[i] = bv[at];
                });
}

bool io_values_within(const geometry_table &table, float low, float high, float *bad)
{
    // The reading took each trace's range: the points need no second look
    // unless a value lies outside.
    bool inside = true;
    for (const geometry_trace &t : table.traces)
        inside = inside && t.has_range && (t.low > t.high || (t.low >= low && t.high <= high));
    if (inside)
        return true;
    const int n = static_cast<int>(table.traces.size());
    table_within_job job{&table, low, high, std::vector<int32_t>(table.traces.size(), -1)};
    if (n > 1 && workers_count() > 1) {
        workers_start(workers_count());
        workers_run(n, table_within_task, &job);
    } else {
        for (int t = 0; t < n; ++t)
            table_within_task(&job, t);
    }
    for (int t = 0; t < n; ++t) {
        const int32_t k = job.first_bad[static_cast<size_t>(t)];
        if (k >= 0) {
            *bad = table.traces[static_cast<size_t>(t)].values[k];
            return false;
        }
    }
    return true;
}
