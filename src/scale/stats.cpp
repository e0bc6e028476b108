/*
 * Reduces traces to counts and moments, and merges two such results without going back to the
 * points. The file-wide pass runs the single-trace pass once per trace, as tasks that share one
 * job record but write separate result slots. Points whose value is not finite still count as
 * points and can open segments, but stay out of the moments. The elevation bands come from a walk
 * of their own, which reads x as degrees instead of epochs.
 */
#include "scale/stats.h"

#include "platform/workers.h"

#include <algorithm>
#include <cmath>

series_stats plt_trace_stats(const sv_trace &trace, double step)
{
    series_stats s;
    s.points = trace.n_points;
    s.marks = int64_t(trace.n_marks) + trace.n_loose;
    if (trace.n_points <= 0)
        return s;
    // One walk takes the segment starts (listed breaks, and steps longer than
    // one pass's step; a thousandth of the step absorbs the rounding of float
    // epochs) and the sums of the values.
    int64_t segments = 1;
    // Cursor into the breaks, which must ascend without repeats because it moves only on a match.
    // Entries at or below 0 are skipped since point 0 already opens the first segment.
    int32_t next_break = 0;
    while (next_break < trace.n_breaks && trace.breaks[next_break] <= 0)
        ++next_break;
    // With a step of 30 the limit is 30.03: a gap of 30 continues the segment, a gap of 60 starts
    // another.
    const double longest = step * 1.001;
    double sum = 0.0, squares = 0.0;
    for (int32_t i = 0; i < trace.n_points; ++i) {
        if (i > 0) {
            bool starts = double(trace.x[i]) - trace.x[i - 1] > longest;
            if (trace.breaks != nullptr && next_break < trace.n_breaks &&
                trace.breaks[next_break] == i) {
                starts = true;
                ++next_break;
            }
            segments += starts ? 1 : 0;
        }
        const double v = trace.y[i];
        if (!std::isfinite(v))
            continue;
        // The first finite value seeds both extremes, so the initial zeros never compete with the
        // data.
        if (s.values == 0)
            s.min = s.max = v;
        s.min = std::min(s.min, v);
        s.max = std::max(s.max, v);
        sum += v;
        squares += v * v;
        ++s.values;
    }
    s.segments = segments;
    if (s.values == 0)
        return s;
    const double n = double(s.values);
    s.mean = sum / n;
    // The deviations in a second pass: no cancellation for values far from 0.
    for (int32_t i = 0; i < trace.n_points; ++i) {
        const double v = trace.y[i];
        if (std::isfinite(v))
            s.m2 += (v - s.mean) * (v - s.mean);
    }
    s.sd = std::sqrt(s.m2 / n);
    s.rms = std::sqrt(squares / n);
    return s;
}

namespace
{

struct stats_job {
    const plot_file *file;
    double step;
    std::vector<series_stats> out;
};

void stats_task(void *arg, int t)
{
    stats_job &job = *static_cast<stats_job *>(arg);
    job.out[static_cast<size_t>(t)] = plt_trace_stats(job.file->traces[t], job.step);
}

// Below this many points the threads cost more than they save.
constexpr int64_t STATS_PARALLEL_MIN_POINTS = 200000;

} // namespace

std::vector<series_stats> plt_file_stats(const plot_file &file, double step)
{
    // The results are sized before any task runs, so tasks fill their own element and the vector
    // never reallocates under them.
    stats_job job{&file, step,
                  std::vector<series_stats>(static_cast<size_t>(std::max(file.sv_count, 0)))};
    int64_t points = 0;
    for (int32_t t = 0; t < file.sv_count; ++t)
        points += file.traces[t].n_points;
    if (points >= STATS_PARALLEL_MIN_POINTS && file.sv_count > 1 && workers_count() > 1)
        workers_start(workers_count());
    workers_run(file.sv_count, stats_task, &job);
    return job.out;
}

series_stats plt_join_stats(const series_stats &a, const series_stats &b)
{
    series_stats s;
    s.points = a.points + b.points;
    s.segments = a.segments + b.segments;
    s.marks = a.marks + b.marks;
    s.values = a.values + b.values;
    // An empty side would bring its placeholder zeros into min and max; with both empty this also
    // avoids dividing by zero.
    if (a.values == 0 || b.values == 0) {
        const series_stats &only = a.values == 0 ? b : a;
        s.mean = only.mean, s.sd = only.sd, s.rms = only.rms;
        s.min = only.min, s.max = only.max, s.m2 = only.m2;
        return s;
    }
    const double na = double(a.values), nb = double(b.values), n = na + nb;
    const double delta = b.mean - a.mean;
    s.mean = a.mean + delta * nb / n;
    // Joining {1, 3} (mean 2, m2 2) with {5} gives delta 3, mean 3 and m2 2 + 0 + 9 * 2 * 1 / 3 =
    // 8.
    s.m2 = a.m2 + b.m2 + delta * delta * na * nb / n;
    s.sd = std::sqrt(s.m2 / n);
    s.rms = std::sqrt((a.rms * a.rms * na + b.rms * b.rms * nb) / n);
    s.min = std::min(a.min, b.min);
    s.max = std::max(a.max, b.max);
    return s;
}

std::vector<elevation_band> plt_elevation_bands(const plot_file &file)
{
    std::vector<elevation_band> bands(ELEVATION_BANDS);
    for (int32_t t = 0; t < file.sv_count; ++t) {
        const sv_trace &trace = file.traces[t];
        for (int32_t i = 0; i < trace.n_points; ++i) {
            const double el = trace.x[i], v = trace.y[i];
            if (!std::isfinite(v) || !(el >= 0.0 && el <= 90.0))
                continue;
            // 47.5 degrees falls in band 9; exactly 90 would give 18 and is held at 17.
            const int k = std::min(static_cast<int>(el / 5.0), ELEVATION_BANDS - 1);
            ++bands[static_cast<size_t>(k)].count;
            bands[static_cast<size_t>(k)].sum_squares += v * v;
        }
    }
    return bands;
}

double plt_band_rms(const elevation_band &band)
{
    return band.count > 0 ? std::sqrt(band.sum_squares / double(band.count)) : 0.0;
}
