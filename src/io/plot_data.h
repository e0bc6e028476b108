// In-memory form of the loaded data: one plot_file per input file, one sv_trace
// per satellite, the event marks, the boxes and the axis descriptors, and the
// null-terminated list of loaded files.
#pragma once

#include "io/value_range.h"

#include <cstdint>

struct sv_mark {
    int32_t point_index; // index into x and y of the marked point
    char mark_char;      // drawn as this character
};

// A label of the SV line holds at most 8 characters: it stands in a panel
// title in place of "SVnn", and 8 keeps a title of many SVs readable on a
// 320-pixel screen.
constexpr int SV_LABEL_MAX = 9; // terminator included

// A mark of a missing value that no later point of its SV took.
struct sv_loose_mark {
    float epoch; // the epoch of the missing value
    char mark_char;
};

struct trace_summary;

struct sv_trace {
    int32_t n_points;
    int32_t sv_number;
    int32_t on; // 1 when the trace is shown
    float *x;   // epoch of each point (room for n_points + 1)
    float *y;   // value of each point (room for n_points + 1)
    int32_t n_marks;
    sv_mark *marks; // room for n_marks + 1
    // Read with gaps: the indices of the points that begin a segment of the
    // trace's line, ascending (the first point among them); null otherwise.
    int32_t n_breaks = 0;
    int32_t *breaks = nullptr;
    // Read with gaps: marks of missing values after the trace's last point.
    int32_t n_loose = 0;
    sv_loose_mark *loose = nullptr;
    // Read with labels: the SV line's label of the SV, or empty.
    char label[SV_LABEL_MAX] = {};
    // The ranges of the x and y values of the first range_points points,
    // when the reading took them (a reading in parallel pieces does); they
    // hold for the trace while range_points equals n_points.
    int32_t range_points = 0;
    value_range x_range = {};
    value_range y_range = {};
    // Summaries of the points at several resolutions (io/trace_summary.h),
    // made after loading where pictures are drawn again and again; null
    // otherwise. They describe the arrays x and y point to.
    const trace_summary *summary = nullptr;
};

// In a data box: the data ranges. In a screen box: x_high the right column,
// x_low the left column, y_high the bottom row and y_low the top row.
struct plot_box {
    float x_high;
    float x_low;
    float y_high;
    float y_low;
};

struct unit_entry {
    char name[10];
    float factor; // size of the unit; only ratios of factors are used
};

// One axis: its title, its unit table (ended by an entry named "last") and
// the ticks, which are in display units.
struct axis_units {
    float minor_start;
    float minor_end;
    float minor_step;
    char label_format[10];
    float major_start;
    float major_end;
    float major_step;
    char title[40];
    unit_entry units[10];
    int32_t base_unit;
    int32_t display_unit;
};

constexpr int FILE_NAME_MAX = 244;

struct plot_file {
    char file_name[FILE_NAME_MAX]; // the path as given, cut to 243 characters
    int32_t cur_sv;
    int32_t sv_count;
    int32_t smooth_count;
    sv_trace *traces;
    plot_box screen_box;
    plot_box data_box;
    axis_units x_axis;
    axis_units y_axis;
    // The whole path as given on the command line, for titles and messages
    // when it is longer than file_name holds; null means file_name is whole.
    const char *path;
    // The epoch of the first record line (the reader sets it).
    float first_epoch;
    // With a time axis: the time of day of first_epoch and the seconds from
    // one epoch to the next; an interval of 0 means the x axis is in epochs.
    double time_start_s;
    double time_interval_s;
    // Lines of the panel's title as the layout placed it: 0 or 1 for one
    // line; more when a legend title wraps (set with screen_box).
    int32_t title_lines;
};

// A null-terminated array of plot_file pointers, one slot more than its files.
using plot_list = plot_file **;

void plot_list_new(plot_list *list);
plot_list plot_list_add(plot_list *list, plot_file *file);
int plot_list_len(plot_list list);

// The file's whole path: path when set, else file_name.
const char *plot_file_path(const plot_file *file);

// Zero-filled block of count elements of size bytes; on failure prints
// "calloc failed!\n<tag>\n" on standard error and exits with status -1.
void *safe_calloc(int count, int size, const char *tag);
void safe_free(void *block);
