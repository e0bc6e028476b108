#include "scale/time_ticks.h"

#include "io/gps_time.h"
#include "io/panel_view.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace
{

constexpr double DAY_S = 86400.0;
// A tick this close (in minor steps) to an end of the range still counts as
// inside it, so that a tick on the end is not lost to the rounding of the
// epoch-to-time sum.
constexpr double EDGE_SLACK = 1e-6;
// The steps are chosen for at most 10 labelled ticks and a handful of minor
// ones between; a range far beyond what a step can hold stops here.
constexpr long long MAX_TICKS = 1000;

struct step_pair {
    double major_s;
    double minor_s;
};

// The round steps below a day, each with its minor step.
constexpr step_pair SUB_DAY_STEPS[] = {
    {1, 0.2},    {2, 0.5},     {5, 1},        {10, 2},       {15, 5},       {30, 10},
    {60, 10},    {120, 30},    {300, 60},     {600, 120},    {900, 300},    {1800, 600},
    {3600, 600}, {7200, 1800}, {10800, 3600}, {21600, 3600}, {43200, 10800}};

} // namespace

// An interval that is not a number fails the first comparison. Check this before epoch_of_time,
// which divides by the interval.
bool time_base_on(const time_base &base)
{
    return base.interval_s > 0.0 && std::isfinite(base.interval_s) && std::isfinite(base.start_s);
}

// With first epoch 1, start 3600 and interval 30, epoch 3 is at 3660 seconds.
double time_of_epoch(const time_base &base, double epoch)
{
    return base.start_s + (epoch - base.first_epoch) * base.interval_s;
}

double epoch_of_time(const time_base &base, double seconds)
{
    return base.first_epoch + (seconds - base.start_s) / base.interval_s;
}

// Takes the smallest step that covers the span in ten. A span of 3600 s is too long for 300 s
// steps (3000) but fits 600 s ones, with minor ticks every 120 s.
double time_major_step(double span_s, double *minor_s)
{
    for (const step_pair &p : SUB_DAY_STEPS) {
        if (span_s <= 10.0 * p.major_s) {
            *minor_s = p.minor_s;
            return p.major_s;
        }
    }
    // Whole days: 1, 2, 5, 10, 20, 50, ...
    double days = 1.0;
    // The factors 2, 2.5, 2 repeat, so three passes multiply the step by ten. The limit on k ends
    // the loop even for an infinite span.
    for (int k = 0; span_s > 10.0 * days * DAY_S && k < 600; ++k)
        days *= (k % 3 == 1) ? 2.5 : 2.0;
    // Each minor step divides its major step evenly, which the labelling in time_axis_ticks relies
    // on: 4 parts for one day, 2 for two days, 5 from there on.
    if (days == 1.0)
        *minor_s = DAY_S / 4.0;
    else if (days == 2.0)
        *minor_s = DAY_S / 2.0;
    else
        *minor_s = days * DAY_S / 5.0;
    return days * DAY_S;
}

double time_step_after(double major_s, double *minor_s)
{
    for (const step_pair &p : SUB_DAY_STEPS) {
        if (p.major_s > major_s) {
            *minor_s = p.minor_s;
            return p.major_s;
        }
    }
    // Whole days: the step of a span of 15 of these (one day after any
    // step below it).
    return time_major_step(major_s < DAY_S ? 10.0 * DAY_S : 15.0 * major_s, minor_s);
}

std::string time_label(double seconds, bool with_seconds)
{
    if (!(std::fabs(seconds) < TIME_LABEL_MAX_S))
        return "?";
    // Labels stand on whole seconds; rounding keeps 59.9999 from showing 00.
    long long s = std::llround(seconds);
    const char *sign = "";
    if (s < 0) {
        sign = "-";
        s = -s;
    }
    const long long days = s / 86400;
    const long long rest = s % 86400;
    const int hh = static_cast<int>(rest / 3600);
    const int mm = static_cast<int>(rest / 60 % 60);
    const int ss = static_cast<int>(rest % 60);
    char text[48];
    const int n = days > 0 ? std::snprintf(text, sizeof text, "%s%lld+", sign, days)
                           : std::snprintf(text, sizeof text, "%s", sign);
    if (with_seconds)
        std::snprintf(text + n, sizeof text - n, "%02d:%02d:%02d", hh, mm, ss);
    else
        std::snprintf(text + n, sizeof text - n, "%02d:%02d", hh, mm);
    return text;
}

time_ticks time_axis_ticks(double x_low, double x_high, const time_base &base, int coarser)
{
    time_ticks out;
    if (!time_base_on(base))
        return out;
    double t_low = time_of_epoch(base, x_low);
    double t_high = time_of_epoch(base, x_high);
    if (t_low > t_high)
        std::swap(t_low, t_high);
    const double span = t_high - t_low;
    if (!(std::fabs(t_low) < TIME_LABEL_MAX_S) || !(std::fabs(t_high) < TIME_LABEL_MAX_S) ||
        !(span > 0.0))
        return out;

    double minor = 0.0;
    double major = time_major_step(span, &minor);
    for (int k = 0; k < coarser; ++k)
        major = time_step_after(major, &minor);
    out.major_s = major;
    out.minor_s = minor;
    out.with_seconds = major < 60.0;
    out.title = out.with_seconds ? "TIME [hh:mm:ss]" : "TIME [hh:mm]";

    const double k_low = std::ceil(t_low / minor - EDGE_SLACK);
    const double k_high = std::floor(t_high / minor + EDGE_SLACK);
    if (!(k_high - k_low < static_cast<double>(MAX_TICKS)))
        return out;
    const long long per_major = std::llround(major / minor);
    for (long long k = static_cast<long long>(k_low); k <= static_cast<long long>(k_high); ++k) {
        time_tick tick;
        tick.seconds = static_cast<double>(k) * minor;
        tick.epoch = epoch_of_time(base, tick.seconds);
        tick.labelled = (k % per_major + per_major) % per_major == 0;
        if (tick.labelled)
            tick.label = time_label(tick.seconds, out.with_seconds);
        out.ticks.push_back(tick);
    }
    return out;
}

time_base plt_time_base(const plot_file *file)
{
    time_base base{file->first_epoch, file->time_start_s, file->time_interval_s};
    if (plot_file_gps(file) && file->time_interval_s > 0.0)
        base.midnight_gps_s = file->gps_start_s - file->time_start_s;
    return base;
}

std::string time_axis_title(const time_ticks &ticks, const time_base &base)
{
    std::string title = ticks.title;
    if (base.midnight_gps_s >= 0.0) {
        char date[11];
        // The midnight is a whole day; half a second keeps the rounding of
        // the subtraction that found it off the day before.
        gps_date_text(base.midnight_gps_s + 0.5, date);
        title += " GPS ";
        title += date;
    }
    return title;
}

void plt_gps_clock(plot_list list)
{
    if (list == nullptr)
        return;
    double first = 0.0;
    bool any = false;
    for (plot_list f = list; *f != nullptr; ++f) {
        if (plot_file_gps(*f) && (!any || (*f)->gps_start_s < first)) {
            first = (*f)->gps_start_s;
            any = true;
        }
    }
    const double midnight = gps_midnight(first);
    for (plot_list f = list; *f != nullptr; ++f) {
        if (!plot_file_gps(*f))
            continue;
        (*f)->first_epoch = 0.0f;
        (*f)->time_start_s = (*f)->gps_start_s - midnight;
        (*f)->time_interval_s = 1.0;
    }
}

void plt_common_time_x(plot_list list, panel_view *views)
{
    if (list == nullptr)
        return;
    // Each file's times first, so that widening one file changes no other's.
    std::vector<std::pair<double, double>> times;
    for (size_t k = 0; list[k] != nullptr; ++k) {
        const time_base base = plt_time_base(list[k]);
        const double t0 = time_of_epoch(base, views[k].data_box.x_low);
        const double t1 = time_of_epoch(base, views[k].data_box.x_high);
        times.emplace_back(std::min(t0, t1), std::max(t0, t1));
    }
    for (size_t a = 0; list[a] != nullptr; ++a) {
        const time_base base = plt_time_base(list[a]);
        if (!time_base_on(base))
            continue;
        double low = times[a].first, high = times[a].second;
        for (size_t b = 0; list[b] != nullptr; ++b) {
            // Files on the GPS clock share one range, whatever their starts;
            // other files share theirs when start and interval agree.
            const bool gps = plot_file_gps(list[a]);
            const bool same_clock =
                gps ? plot_file_gps(list[b]) && time_base_on(plt_time_base(list[b]))
                    : !plot_file_gps(list[b]) && list[b]->time_start_s == base.start_s &&
                          list[b]->time_interval_s == base.interval_s;
            if (same_clock) {
                low = std::min(low, times[b].first);
                high = std::max(high, times[b].second);
            }
        }
        views[a].data_box.x_low = static_cast<float>(epoch_of_time(base, low));
        views[a].data_box.x_high = static_cast<float>(epoch_of_time(base, high));
    }
}
