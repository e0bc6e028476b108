#include "io/geometry.h"

#include <algorithm>
#include <cmath>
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

// The values of one trace: both traces' times ascend, so one walk along the
// geometry trace finds the nearest time for every point.
int64_t match_trace(const plot_file &data, const sv_trace &trace, const plot_file &geometry,
                    const sv_trace &source, double tolerance, float *out)
{
    int64_t matched = 0;
    int32_t j = 0;
    for (int32_t i = 0; i < trace.n_points; ++i) {
        const double when = io_point_time(data, trace, i);
        while (j + 1 < source.n_points && io_point_time(geometry, source, j + 1) <= when)
            ++j;
        double best = std::numeric_limits<double>::infinity();
        int32_t at = -1;
        for (int32_t k = j; k <= j + 1 && k < source.n_points; ++k) {
            const double d = std::fabs(io_point_time(geometry, source, k) - when);
            if (d < best) {
                best = d;
                at = k;
            }
        }
        if (at >= 0 && best <= tolerance && std::isfinite(source.y[at])) {
            out[i] = source.y[at];
            ++matched;
        }
    }
    return matched;
}

} // namespace

int64_t io_match_trace(const plot_file &data, int32_t t, const plot_file &geometry,
                       double tolerance, float *out)
{
    const sv_trace &trace = data.traces[t];
    std::fill(out, out + trace.n_points, std::numeric_limits<float>::quiet_NaN());
    for (int32_t s = 0; s < geometry.sv_count; ++s)
        if (io_same_sv(trace, geometry.traces[s]))
            return match_trace(data, trace, geometry, geometry.traces[s], tolerance, out);
    return 0;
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

bool io_values_within(const plot_file &file, float low, float high, float *bad)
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
