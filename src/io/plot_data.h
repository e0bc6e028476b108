// In-memory form of the loaded data: one plot_file per input file, one sv_trace
// per satellite, the event marks, the box and axis types that a panel's view
// holds (io/panel_view.h), and the null-terminated list of loaded files. The
// series are made by the readers and the load phase (which also places them
// by the geometry files) and only read after it, but for the summaries that
// are attached before the keys (io/trace_summary.h), which change no value:
// what a panel shows of them is its view's.
#pragma once

#include "io/format_header.h"
#include "io/sv_id.h"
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
    float *x; // epoch of each point (room for n_points + 1)
    float *y; // value of each point (room for n_points + 1)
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
    // The SV's identity: from a COMPACT2 or COMPACT3 name, or from a COMPACT
    // label that reads as one ("05:G05"); otherwise system 0 and the number
    // (read it with io_trace_id, which also serves traces built by hand).
    sv_id id = {};
    // Placed by another file's geometry (io/geometry.h) in the load phase,
    // null otherwise; part of the series, as they come from the geometry:
    // with x holding each point's elevation, epoch its epoch; in a sky plot
    // (x the epochs as loaded) each point's place projected on the unit
    // circle, east and north of the zenith (scale/transform.h).
    const float *epoch = nullptr;
    const float *sky_east = nullptr;
    const float *sky_north = nullptr;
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

// What the values along an axis are. A time axis holds epochs, shown as
// epochs or (with a time base) as times of day; a value axis holds linear
// values. An x axis placed by another file's geometry holds degrees of
// elevation (--elevation) or is a sky plot (--sky), whose panel is polar:
// azimuth and elevation around a centre. Zero (epochs) is the kind of every
// axis as loaded.
enum class axis_kind : int32_t { epochs = 0, time_of_day, linear, degrees, polar };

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
    // Set for an x axis whose values are degrees or a sky plot's; epochs
    // otherwise (the time base tells epochs from times of day).
    axis_kind kind;
};

constexpr int FILE_NAME_MAX = 244;

struct plot_file {
    char file_name[FILE_NAME_MAX]; // the path as given, cut to 243 characters
    int32_t sv_count;
    int32_t smooth_count;
    sv_trace *traces;
    // The whole path as given on the command line, for titles and messages
    // when it is longer than file_name holds; null means file_name is whole.
    const char *path;
    // The epoch of the first record line (the reader sets it).
    float first_epoch;
    // With a time axis: the time of day of first_epoch and the seconds from
    // one epoch to the next; an interval of 0 means the x axis is in epochs.
    double time_start_s;
    double time_interval_s;
    // The format the file was read as. A COMPACT2 or COMPACT3 file keeps its
    // GPS time: x is seconds since its first record (float), which was at
    // gps_start_s (GPS seconds since 1980-01-06 00:00), and its records
    // follow each other by record_interval_s (T_SAMP, or a COMPACT3 file's
    // smallest step). Both are 0 for a COMPACT file, whose x is in epochs.
    io_format format;
    double gps_start_s;
    double record_interval_s;
};

// A null-terminated array of plot_file pointers, one slot more than its files.
using plot_list = plot_file **;

void plot_list_new(plot_list *list);
plot_list plot_list_add(plot_list *list, plot_file *file);
int plot_list_len(plot_list list);

// The file's whole path: path when set, else file_name.
const char *plot_file_path(const plot_file *file);

// Whether the file's x is GPS time (a COMPACT2 or COMPACT3 file), and the
// GPS seconds of an x of such a file.
inline bool plot_file_gps(const plot_file *file)
{
    return file->format != io_format::compact;
}
inline double plot_gps_time(const plot_file *file, float x)
{
    return file->gps_start_s + static_cast<double>(x);
}

// A trace's identity (system 0 and its sv_number when nothing else is known).
inline sv_id io_trace_id(const sv_trace &trace)
{
    if (trace.id.system != 0)
        return trace.id;
    return sv_id{0, trace.sv_number};
}
// The one name of a trace for titles, legend, readout and JSON: its label
// when read with labels, else the name of its identity ("G05", "SV05").
// Returns the length written (out: SV_NAME_MAX).
int io_trace_name(const sv_trace &trace, char *out);

// Zero-filled block of count elements of size bytes; on failure prints
// "calloc failed!\n<tag>\n" on standard error and exits with status -1.
void *safe_calloc(int count, int size, const char *tag);
void safe_free(void *block);
