// Ticks of a time-of-day x axis: an epoch e stands for the time
// start_s + (e - first_epoch) * interval_s seconds after midnight. The ticks
// fall on round times chosen for the range shown, so a caller that shows
// another range (a zoomed window, a shared range across panels) asks again
// with that range.
#pragma once

#include <string>
#include <vector>

// How epochs become times. An interval of 0 (or below) means the axis is in
// epochs and has no time ticks.
struct time_base {
    double first_epoch = 0.0; // the epoch shown at start_s
    double start_s = 0.0;     // seconds after midnight of first_epoch
    double interval_s = 0.0;  // seconds from one epoch to the next
    // On a GPS clock (COMPACT2 and COMPACT3 files): the GPS seconds of the
    // midnight that start_s counts from, which dates the axis; below 0 for
    // a time of day without a date.
    double midnight_gps_s = -1.0;
};

struct time_tick {
    double epoch;      // where the tick stands on the x axis, in epochs
    double seconds;    // its time, seconds after midnight of the first day
    bool labelled;     // a major tick, drawn with its label
    std::string label; // "hh:mm", "hh:mm:ss" or "d+hh:mm"; empty on minor ticks
};

struct time_ticks {
    double major_s = 0.0; // seconds between labelled ticks
    double minor_s = 0.0; // seconds between minor ticks (a divisor of major_s)
    bool with_seconds = false;
    const char *title = "TIME [hh:mm]"; // or "TIME [hh:mm:ss]"
    std::vector<time_tick> ticks;       // ascending; minor and major mixed
};

// The longest interval between epochs that the time axis takes: with it the
// times of any file (at most 2^24 epochs apart, as epochs are single
// precision) stay far inside what the labels and tick counts can hold.
constexpr double TIME_INTERVAL_MAX_S = 1e9;
// Times at or beyond this many seconds from midnight get no ticks, and "?"
// as their label: their whole seconds would not fit a 64-bit count.
constexpr double TIME_LABEL_MAX_S = 1e17;

bool time_base_on(const time_base &base);
// Seconds after midnight of the epoch, and the epoch of a time.
double time_of_epoch(const time_base &base, double epoch);
double epoch_of_time(const time_base &base, double seconds);

// The round step for a span of span_s seconds: the smallest of 1, 2, 5, 10,
// 15, 30 s, 1, 2, 5, 10, 15, 30 min, 1, 2, 3, 6, 12 h and 1, 2, 5, 10, 20,
// 50, ... days that gives at most 10 steps across the span. *minor_s gets
// the minor step that goes with it.
double time_major_step(double span_s, double *minor_s);

// The round step after major_s in the same list (the major step of a span
// that needs more than 10 of major_s), with its minor step in *minor_s.
double time_step_after(double major_s, double *minor_s);

// The label of a time: "hh:mm" ("hh:mm:ss" with seconds), preceded by the
// day count and '+' from the second day on ("1+02:30"); a time before
// midnight of the first day carries a '-' before the time it is short of it.
std::string time_label(double seconds, bool with_seconds);

// The ticks of the x range x_low to x_high (epochs, either order), every tick
// inside the range included, its ends too; coarser steps up the list of
// round steps that many times (for labels that would not fit). Empty when
// the base is off or the range holds no time (not finite, or of zero width).
time_ticks time_axis_ticks(double x_low, double x_high, const time_base &base, int coarser = 0);

// The axis title: the ticks' title, and on a GPS clock "GPS" and the date
// of its first day ("TIME [hh:mm] GPS 2013-05-16").
std::string time_axis_title(const time_ticks &ticks, const time_base &base);

struct plot_file;
using plot_list = plot_file **;
struct panel_view;

// The time base of a file: its first epoch, start and interval.
time_base plt_time_base(const plot_file *file);

// Panels of files with the same start and interval show the same times: the
// x range of each such file (the data box of its view, views[k] for list[k])
// widens to the times that all of them cover. Files on the GPS clock (see plt_gps_clock) share
// their range likewise, whatever their starts. Files without a time axis keep their ranges.
void plt_common_time_x(plot_list list, panel_view *views);

// Puts the COMPACT2 and COMPACT3 files of the list on one GPS clock: each
// gets a time axis of one second per unit of x, counted from the midnight
// before the earliest first record of them all, so that one time of day is
// one time in every panel. Other files are left as they are.
void plt_gps_clock(plot_list list);
